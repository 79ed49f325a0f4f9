// cmwind: the colour-map window.  A window client named "color" that edits
// one entry of the display's colour map at a time with six bars (red,
// green, blue, hue, saturation, value) and their "-" and "+" pumps; a press
// in its colour box and a release elsewhere picks an entry by its pixel.
// Typed commands choose the entry and load and save colour-map files; every
// change is undoable.  The colour map itself is the graphics module's.
#pragma once

#include "windows/windows.h"

// Registers the "color" window client and its undo client; at start-up,
// after the layout windows.
void CMWinit();

// The window now edits the colour (its caption, view and bars follow).
void CMWloadWindow(WindowRec *w, int color);

// Changes one component (0 red, 1 green, 2 blue, 3 hue, 4 saturation,
// 5 value; 0.0 to 1.0) of the window's colour: set to value when absolute,
// else moved by it.
void CMWsetComponent(WindowRec *w, int component, double value, bool absolute);

// TRUE when the colour map may be replaced or the program may end: it is
// unmodified, or the user agrees to lose the changes.
bool CMWcheckWritten();

// For the tests: the colour map counts as unmodified and no pick is
// pending; the client stays registered.
void CMWReset();
