// What the benchmarks of layout editing share: the default technology with
// its styles on the null display, the window manager and the layout client.
#pragma once

#include "windows/windows.h"

// Sets up once (text output off); returns the first layout window.
WindowRec *LayoutBenchSetup();
