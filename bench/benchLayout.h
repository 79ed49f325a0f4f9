// What the layout redisplay benchmarks share: the editor's start-up as far
// as the layout window (the default technology, a display type, its styles
// and colour map, the window manager and the layout client), and the big
// array they redraw.
#pragma once

#include "database/database.h"
#include "windows/windows.h"

// Starts the editor's modules on the display type ("NULL", "XWIND") and
// returns the first layout window; NULL when the display cannot be set.
// Quiet: terminal output is off afterwards.
WindowRec *BenchLayoutStart(const char *displayType);

// A 1000 x 1000 array (separations 22 and 20) of a cell of 10 rectangles on
// four layers and one label "in" at (1, 1); made once. *leaf (when given)
// receives the arrayed cell.
CellDef *BenchArray(CellDef **leaf = nullptr);

// Shows the cell in the window, whole or its lower-left hundredth (a tenth
// of each side), and redraws what that damaged.
void BenchShow(WindowRec *w, CellDef *def, bool corner);
