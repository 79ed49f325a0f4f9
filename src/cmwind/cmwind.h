// cmwind: the colour-map editing window.
//
// FIRST, MINIMAL FORM: only the start-up call exists today.
#pragma once

// Registers the "color" window client; at start-up, after the layout windows.
void CMWinit();
