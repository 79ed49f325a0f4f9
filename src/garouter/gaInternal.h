// The gate-array router's own declarations: its debugging flags, the
// channels defined, channel set-up, stems and the maze hookup.
#pragma once

#include "garouter/garouter.h"
#include "router/router.h"

// ---- debugging flags of the client "garouter" ----

extern int gaDebugID;           // -1 until GAInit
extern int gaDebChanOnly, gaDebChanStats, gaDebMaze, gaDebNoSimple, gaDebPaintStems,
    gaDebShowChans, gaDebShowMaze, gaDebStems, gaDebVerbose, gaDebNoClean;
// FALSE while the client is not registered.
bool gaDebug(int flag);

// ---- channels ----

extern GCRChannel *gaChannelList;       // newest first
void gaChannelInit();
void gaClearChannels();
// The channel plane afresh with the channels defined as its space, whatever
// a decomposition or route left there.
void gaChannelsToPlane();
void gaChannelInitAll(GCRChannel *channels, CellUse *routeUse, NLNetList *netList);
void gaPinStats(GCRChannel *channels);

// ---- stems ----

void gaStemAssignAll(CellUse *routeUse, NLNetList *netList);
void gaStemGridRange(int type, const Rect *r, int *low, int *high, int *middle);
GCRPin *gaStemCheckPin(CellUse *routeUse, NLTermLoc *loc, GCRChannel *river, int dir,
                       Point *point, NLNetList *netList);
void gaStemPaintAll(CellUse *routeUse, NLNetList *netList);
void gaStemPaint(CellUse *routeUse, NLTermLoc *loc);

// Set at every stem assignment, from the router's technology section.
extern int gaMetalClear, gaPolyClear, gaContactClear, gaStemWidth;
void gaStemSettings();

// ---- straight stems ----

struct GAStemLayer {
    TileType sl_type;
    int sl_width;
    Rect sl_direct;             // the label's edge straight to the end
    Rect sl_near;               // the label's edge to the far contact
    Rect sl_far;                // the far contact to the end
    bool sl_directClear, sl_viaClear;
};

struct GAStem {
    TileType st_labelType;
    Rect st_label;
    TileTypeBitMask st_termLayers;  // both routing layers for a contact label
    int st_dir;
    Point st_end;
    GAStemLayer st_layer[2];        // layer 1, layer 2
    Rect st_nearContact;            // on the label, at its edge
    Rect st_farContact;             // on the grid line next to the end
    bool st_nearClear, st_farClear;
};

// Fills stem for a straight stem from the location's label to end in
// direction dir; FALSE when none can start on the label.
bool gaStemSimpleInit(CellUse *routeUse, NLTermLoc *loc, Point *end, int dir, GAStem *stem);
// TRUE when a straight stem ending on layer dest is possible; painted into
// def when one is given.
bool gaStemSimpleRoute(GAStem *stem, TileType dest, CellDef *def);

// ---- maze-routed stems ----

bool gaMazeInit(CellUse *routeUse);
// A maze route from end to the location's label ending on a layer of
// destMask, inside the box of the two; painted into the routed cell when
// paint is set.
bool gaMazeRoute(CellUse *routeUse, NLTermLoc *loc, Point *end, TileTypeBitMask *destMask,
                 int dir, bool paint);
