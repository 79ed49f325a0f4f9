// debug: what only the debug module (and its tests) sees.
#pragma once

#include "debug/debug.h"

extern Histogram *histList;     // newest first

// The histogram of that key, or NULL.
Histogram *histFind(ClientData key, bool ptrKeys);
