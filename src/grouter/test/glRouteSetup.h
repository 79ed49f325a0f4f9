// What a route does before the global router, for the test driver and the
// benchmark: the editor's set-up on the null display with the default
// technology from the CAD tree ($CAD_HOME), and the channels of an area
// with their obstacles, pins, hazards and the terminals' stems.
#pragma once

#include <cstdio>

#include "netlist/netlist.h"
#include "router/router.h"

// Once, before anything else.
void glTestStartUp();

// Decomposes the area of the root into channels and prepares them as the
// route core does; every terminal location gets a stem straight out of its
// cell to the nearest channel side facing it, and one that cannot is taken
// out of its terminal (reported on the file, when given).  The channels,
// or NULL when the area is too small.
GCRChannel *glTestChannels(CellUse *root, Rect *area, NLNetList *list, FILE *report);

// The pins of a side of the channel, and in *n how many there are inside
// its corners.
GCRPin *glTestSidePins(GCRChannel *ch, int side, int *n);
