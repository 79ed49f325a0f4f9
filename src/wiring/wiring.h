// wiring: the wiring tool.
//
// FIRST, MINIMAL FORM: only the start-up call exists today.
#pragma once

// Registers the wiring tool and its undo client; at start-up, after the
// selection.
void WireInit();
