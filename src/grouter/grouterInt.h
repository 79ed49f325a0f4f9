// The global router's own records and procedures.
#pragma once

#include <cstdio>

#include "grouter/grouter.h"
#include "router/router.h"
#include "tiles/tiles.h"

// Blocked, or not reached yet, throughout the global router.
#define GL_INFINITY 67108860

// ---- density maps and the per-channel and per-net records ----

// Running counts of the wires across each column (or track) of a channel.
struct GlDensMap {
    short *dm_counts;           // [dm_entries]; entry 0 is never raised
    int dm_entries;             // size + 1
    int dm_max;                 // the largest count known, kept up to date
    int dm_capacity;            // tracks (by column) or columns (by track)
};

struct GlPenalty;

// The channel's client for one route.
struct GlChanInfo {
    GlDensMap gc_byTrack;       // the channel's own densities at the start
    GlDensMap gc_byColumn;
    GlDensMap gc_workByTrack;   // raised as nets are routed
    GlDensMap gc_workByColumn;
    GlPenalty *gc_penalties;    // the charges of the net being routed
};

// The net's client for one route; zero-filled when made.
struct GlNetInfo {
    ClientData gn_spare;        // always 0
    GlPenalty *gn_penalties;    // its charges
    List *gn_paths;             // copies of its routed paths (GlPoint chains)
};

#define GLCHAN(ch) ((GlChanInfo *) (ch)->gcr_client)
#define GLNET(net) ((GlNetInfo *) (net)->nnet_client)

void glDMAlloc(GlDensMap *map, int size, int capacity);
void glDMFree(GlDensMap *map);
void glDMCopy(const GlDensMap *source, GlDensMap *target);
int glDMMaxInRange(const GlDensMap *map, int lo, int hi);
void glDMInitFromChannel(GlChanInfo *info, GCRChannel *ch);
void glDensInitAll(GCRChannel *channels, NLNetList *netList);
void glDensFreeAll(GCRChannel *channels, NLNetList *netList);
// Raises the working maps of one channel for one segment between two of
// its pins; TRUE when some count reached or passed its map's maximum.
bool glDensAdjust(GlDensMap *byTrack, GlDensMap *byColumn, GCRPin *pinA, GCRPin *pinB,
                  NLNet *net, int segment);

// ---- the channel map ----

// Passage kinds, the bodies of the map's tiles.
#define GL_NORMAL 0     // in and out in every direction
#define GL_HRIVER 1     // only straight across, left to right or back
#define GL_VRIVER 2     // only straight across, bottom to top or back
#define GL_BLOCKED 3    // nothing passes; also everything outside the channels

#define GLBODY(tp) ((int) (intptr_t) TiGetBody(tp))
#define GLCHANNEL(tp) ((GCRChannel *) TiGetClient(tp))

extern Plane *glChanPlane;
extern TileTypeBitMask glMaskRiver, glMaskNormal, glMaskChannel;

void glChanBuildMap(GCRChannel *channels);
void glChanFreeMap();
void glChanSaturate(GCRChannel *ch);
Tile *glChanPinToTile(Tile *hint, GCRPin *pin);
bool glChanCutToArea(GCRChannel *ch);
int glChanRetypeFunc(int oldBody, int kind);
bool glChanRiverCutFunc(Tile *tile);
int glChanRiverCloseFunc(Tile *tile, ClientData cdata);
void glChanPause(const char *text);
int glChanHighlightTileFunc(Tile *tile, ClientData cdata);
void glChanCountCover(GCRChannel *channels, const TileTypeBitMask *mask);
int glChanFeedbackTile(Tile *tile, ClientData cdata);
// The channel's map tile is a river piece, a normal one.
inline bool glIsRiver(const Tile *tp)
{
    int b = (int) (intptr_t) tp->ti_body;
    return b == GL_HRIVER || b == GL_VRIVER;
}

// ---- crossing points and their costs ----

// One step of a chain, which runs from its newest point back to its start.
struct GlPoint {
    GCRPin *gl_pin;             // the crossing, seen from the point's channel
    Tile *gl_tile;              // the map piece the point lies in (NULL in start lists)
    GlPoint *gl_back;           // the previous point, NULL at the start
    int gl_cost;                // of the chain up to and including this point
};

// The penalty settings, scaled by the grid spacing once per run.
extern int GlPenCrossing, GlPenJog, GlPenObstacle, GlPenObstacleSize, GlPenOneNeighbour,
    GlPenTwoNeighbours, GlPenTurn;

// A place in the point pool, to reset the pins reached after it.
struct GlPoolMark {
    struct GlPage *pm_page;
    int pm_used;
};

GlPoint *glPathNew(GCRPin *pin, int cost, GlPoint *back);
void glPathReset();
GlPoolMark glPathMark();
// Calls func for every pool point allocated after the mark.
void glPathSince(GlPoolMark mark, void (*func)(GlPoint *point));
GlPoint *glListAdd(GlPoint **list, GCRPin *pin, int cost);
GlPoint *glPathCopy(const GlPoint *path);
void glPathFree(GlPoint *path);

typedef int (*GlCrossFunc)(GlPoint *point, Tile *tile, GCRPin *pin, ClientData cdata);
int glCrossEnum(GlPoint *point, Tile *tile, GlCrossFunc proc, ClientData cdata);
int glCrossCost(GlPoint *later, GlPoint *point, GlPoint *previous);
void glCrossScalePenalties();
GlPoint *glCrossAdjust(GlPoint *later, GlPoint *point);

// What the mark procedure of a route gets with each path.
struct GlSegState {
    NLNet *ss_net;
    int ss_counter;             // 1 for each net, carried from terminal to terminal
};
typedef void (*GlMarkProc)(CellUse *rootUse, GlPoint *path, GlSegState *state, ClientData cdata);
void glCrossMark(CellUse *rootUse, GlPoint *path, GlSegState *state, ClientData cdata);
void glCrossTakePin(CellUse *rootUse, GCRPin *pin, NLNet *net, int segment);
void glCrossUnreserve(NLNet *net);
// The pin of the pin's channel straight across from it.
GCRPin *glOppositePin(GCRPin *pin);
inline int glPinDist(const GCRPin *a, const GCRPin *b)
{
    int dx = a->gcr_point.p_x - b->gcr_point.p_x, dy = a->gcr_point.p_y - b->gcr_point.p_y;
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
}

// ---- the search and multi-terminal routing ----

typedef GlPoint *(*GlLocProc)(GlPoint *startList, NLTermLoc *loc, int bound, bool fast);
int glMultiSteiner(CellUse *rootUse, NLNet *net, GlLocProc locProc, GlMarkProc markProc,
                   bool fast, ClientData cdata);
GlPoint *glProcessLoc(GlPoint *startList, NLTermLoc *loc, int bound, bool fast);
GlPoint *glMazeSearch(NLTermLoc *loc, int bound);
void glListToHeap(GlPoint *list, const Point *destination);
void glMultiAddStart(GlPoint *path, GlPoint **list);
void glMazeResetCost(GlPoolMark mark);
bool glMazeInPath(const GlPoint *point, const Tile *tile);
int glMultiStartCost(const NLTermLoc *loc);
void glPrintPoint(const GlPoint *path);
// While set, a terminal that cannot be reached is not reported (a trial
// route that a real one follows).
extern bool glQuiet;

// ---- the driver ----

// Routes the nets of the list, smallest first, with the mark procedure
// (and the nets' charges entered into the channels while each is routed);
// the number of terminal locations tried.
int glRouteNets(NLNetList *netList, CellUse *rootUse, GlMarkProc markProc, bool fast,
                bool charges);

// ---- the driver's statistics ----

extern int glCrossingsSeen, glCrossingsAdded, glCrossingsExpanded, glCrossingsUsed,
    glGoodRoutes, glBadRoutes, glNoRoutes;
extern FILE *glLogFile;
void glStatsInit();
// The counters and search records back to none.
void glStatsReset();
void glStatsAddSearch(int takenBefore, int addedBefore, int heapSize);
void glStatsPrint(int nets, int terminals);
void glHistoWrite();
// An internal error of the route: the first is reported, and the route is
// given up.
void glBotch(const char *name);
extern bool glBotched;

// ---- congestion pricing ----

// One over-full stretch of a channel's columns or tracks, or a charge for it.
struct GlPenalty {
    GCRChannel *pen_channel;
    int pen_alongColumns;       // 1 workByColumn, 0 workByTrack
    int pen_loIndex, pen_hiIndex;
    int pen_cost;               // 0 found; the charge; GL_INFINITY while pricing
    int pen_spare;              // 0
    GlPenalty *pen_next;
};

GlPenalty *glPenFindCongested(GCRChannel *channels);
GlPenalty *glPenScanDens(GlPenalty *list, GCRChannel *ch, GlDensMap *map, int alongColumns);
void glPenPriceRegion(GlPenalty *stretch, NLNet *nets);
struct GlNetList {
    NLNet *nl_net;
    int nl_cost;
    GlNetList *nl_next;
};
GlNetList *glPenNetsInRegion(GlPenalty *stretch, NLNet *nets);
typedef int (*GlPenCrossFunc)(GlPenalty *stretch, GCRPin *entry, GCRPin *exit, ClientData cdata);
int glPenEnumCross(GlPenalty *stretch, GlPoint *path, GlPenCrossFunc proc, ClientData cdata);
int glPenRerouteCost(GlPenalty *stretch, NLNet *net);
// What glPenSumFunc sums: the costs of the paths found, and how many.
struct GlPenSum {
    int ps_total;
    int ps_paths;
};
void glPenSumFunc(CellUse *rootUse, GlPoint *path, GlSegState *state, ClientData total);
int glPenDeleteNet(GlDensMap *map, List *paths, GlPenalty *stretch);
int glPenDensFunc(GlPenalty *stretch, GCRPin *entry, GCRPin *exit, ClientData map);
void glPenEnterNet(NLNet *net);
void glPenRemoveNet(NLNet *net);
void glPenSavePath(CellUse *rootUse, GlPoint *path, GlSegState *state, ClientData cdata);
void glPenClearPaths(NLNet *net);
void glPenDensNet(NLNet *net);
void glPenFreeList(GlPenalty *list);
// The pricing pass run before a route with the flag "penalties": a first
// route, the charges, and the channels, pins and map back as they were.
// The number of terminal locations the first route tried.
int glPenPricingPass(GCRChannel *channels, NLNetList *netList, bool fast);
// The charge of a step between two pins of one channel under the charges
// entered into it; GL_INFINITY for a stretch closed while pricing.
int glPenStepCost(GCRPin *entry, GCRPin *exit);

// ---- the debugging command's displays ----

void glShowCross(GCRPin *pin, NLNet *net, int segment, int kind);
void glShowPath(GlPoint *path, GlPoint *stop, int kind);
int glShowSearchArea(RtrSide *side, ClientData cdata);
extern char *glOnlyNet;
