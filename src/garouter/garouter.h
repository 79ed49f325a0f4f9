// garouter: the gate-array router.  It routes through channels the user
// defines one rectangle at a time, typically the wiring bays of a gate
// array: normal channels, wired by the channel router, and river channels,
// crossed only straight in one direction.  Before a route the channels get
// their obstacles, pins and hazards, and every terminal a stem: a terminal
// inside a river channel is brought straight across it to one or both of
// its ends (as straight wires, or through the maze router where those are
// blocked), one outside every channel to the nearest channel side.  Here
// too the route core that the channel-router driver shares, and the
// channel definitions generated for an area.
#pragma once

#include <cstdio>

#include "database/database.h"
#include "gcr/gcr.h"
#include "netlist/netlist.h"

struct WindowRec;
struct TxCommand;

// Start-up: the test command "*garoute" and the route core of the
// channel-router driver.
void GARegister();

// The module's own initialisation, once: its debugging flags and the
// channel plane, cleared.
void GAInit();

// Defines a channel of type 0 (normal), 1 (horizontal river: tracks run in
// x) or 2 (vertical river) over area, rounded in place to the channel
// boundaries around the grid lines inside it; FALSE, after a message, when
// it overlaps a channel defined before or holds no grid point.
bool GADefineChannel(int type, Rect *area);

// Routes the nets of the netlist of that name (NULL: the current one, or
// the routed cell's) through the channels defined; every definition is
// cleared afterwards.  The number of routing errors (feedback areas), or
// -1 when the route could not start.
int GARouteCmd(CellUse *routeUse, const char *netListName);

// The route core: channel set-up and stems, global routing, channel
// routing, paint-back and the stems painted; the number of feedback areas
// it added.
int GARoute(GCRChannel *channels, CellUse *routeUse, NLNetList *netList);

// Writes the channel definitions of area (rounded in place) as lines
// "garoute channel xbot ybot xtop ytop [h|v]": every subcell becomes a
// river strip the full height (orient 1, "h") or width (orient 2, "v") of
// the area, the space between strips normal channels.
int GAGenChannels(int orient, Rect *area, FILE *f);

// The test command: the debugging flags of the client "garouter".
void GATest(WindowRec *w, TxCommand *cmd);
