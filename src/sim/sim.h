// sim: the link to the external switch-level simulator.
//
// FIRST, MINIMAL FORM: only the start-up call exists today.
#pragma once

// Registers the simulator's button tool; last in the start-up's module
// initialisation.
void SimRegisterTool();
