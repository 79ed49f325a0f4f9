// grouter: the global router.  Before the channels are wired, every net is
// given a chain of crossings: pins on the shared edges of neighbouring
// channels, found by a best-first search over a map of the channels that
// closes stretches whose columns or tracks are full.  The chosen pins are
// left marked with their net and a segment number for the channel router.
// Here too: congestion pricing, the router's debugging flags and
// statistics, and its debugging command with the display of the subcell
// sides under the box.
#pragma once

#include "database/database.h"
#include "gcr/gcr.h"
#include "netlist/netlist.h"
#include "windows/windows.h"

// Registers the debugging command's handler and the global router's
// entry with the route drivers; once at start-up.
void GlInit();

// Gives every net of the list (two terminals or more) a chain of crossings
// through the channels (linked by gcr_next), smallest nets first.  The
// channels' pins carry the terminals' stem reservations (segment -1); after
// the call every pin taken carries its net and segment, and every channel's
// and net's client word is NULL again.  FALSE when the route was given up
// after an internal error (the caller must then stop).
bool GlGlobalRoute(GCRChannel *channels, NLNetList *netList);

// The command "*groute": the debugging flags, a kept net name, the sides of
// the subcells under the box.
void GlTest(WindowRec *w, TxCommand *cmd);

// ---- debugging flags of the client "grouter" ----
//
// Registered on first use (by the command or a route).
void glInitDebug();
extern int glDebugID;           // -1 until registered
extern int glDebAllPoints, glDebChan, glDebCross, glDebFast, glDebHeap, glDebHisto, glDebLog,
    glDebGreedy, glDebMaze, glDebNet, glDebNewHeaps, glDebPen, glDebShowPins, glDebStemsOnly,
    glDebStraight, glDebTiles, glDebVerbose;
// FALSE while the client is not registered.
bool glDebugSet(int flag);

// ---- sides of subcells facing free space ----

struct RtrSide {
    int side_dir;               // 3, 7, 1 or 5: the pass that found it
    Transform side_trans;       // the pass's coordinates back to the layout's
    Point side_line[2];         // (x, ylo) and (x, yhi)
    Rect side_search;           // the strip just inside the subcell
    Rect side_used;             // from x out to the grid line beyond the separation
    int side_spare;             // 0
};
typedef int (*RtrSideFunc)(RtrSide *side, ClientData cdata);
// proc(side, cdata) for every stretch of a subcell edge in the area (root
// coordinates) that faces free space at least minWidth deep (-1: any),
// east, west, north and south in turn; 1 as soon as proc returns nonzero.
int RtrEnumSides(CellUse *rootUse, const Rect *area, int minWidth, RtrSideFunc proc,
                 ClientData cdata);
