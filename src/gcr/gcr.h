// gcr: the greedy channel router.  A channel is a rectangle of the routing
// grid: columns 1..length across it, tracks 1..width along it, and pins on
// its four edges (index 0 and length+1, or width+1, are the edges).  The
// router wires it column by column, left to right, never backtracking; what
// it cannot connect it reports at a grid point and counts.  Here too: the
// channel records and their reoriented copies, channel files, and the
// printouts and checks that help to debug a route.
#pragma once

#include <cstdio>

#include "utils/utils.h"

struct GCRNet;
struct GCRChannel;

// ---- result bits: per grid cell of a channel ----
//
// Metal is the router's first layer and poly its second.  Tracks are wired
// in metal and columns in poly unless an obstacle forces the other layer.
#define GCRBLKM 0x0001  // Location is blocked with metal
#define GCRBLKP 0x0002  // Location is blocked with poly
#define GCRU 0x0004     // Connect from track upwards
#define GCRR 0x0008     // Connect to the right
#define GCRX 0x0010     // Metal/poly contact
#define GCRVL 0x0020    // Vacate track from left
#define GCRV2 0x0040    // Vacate track due to 2-layer obstacle
#define GCRTC 0x0080    // Track contact needed
#define GCRCC 0x0100    // Column contact needed
#define GCRTE 0x0200    // Track ends right of this point
#define GCRCE 0x0400    // Column ends beyond this point
#define GCRVM 0x0800    // Vertical poly changed to metal
#define GCRXX 0x1000    // Via not deleted
#define GCRVR 0x2000    // Vacate track from right
#define GCRVU 0x4000    // Vacate track from up
#define GCRVD 0x8000    // Vacate track from down
#define GCRBLKB (GCRBLKM | GCRBLKP)

// The names and descriptions of the sixteen bits, in bit order.
struct GCRFlagName {
    const char *name;   // "GCRBLKM", ...
    int value;
    const char *text;   // "Location is blocked with metal", ...
};
extern const GCRFlagName GCRFlagNames[16];

// Pin states.
#define GCR_PIN_FREE 0
#define GCR_PIN_HAZARD 1       // an obstacle in the channel lies near the pin
#define GCR_PIN_BLOCKED1 2     // one routing layer blocked at the pin
#define GCR_PIN_BLOCKED2 4     // both blocked
#define GCR_PIN_NEARBLOCK 8    // added beside a pin of state 2

// Channel types.
#define GCR_NORMAL 0
#define GCR_HRIVER 1    // wires only straight across, left to right
#define GCR_VRIVER 2    // wires only straight up

// Side codes of pins (compass positions).
#define GCR_TOP 1
#define GCR_RIGHT 3
#define GCR_BOTTOM 5
#define GCR_LEFT 7

// The net of a pin that can never be used.
#define GCR_BLOCKEDNETID ((GCRNet *) (intptr_t) -1)

// One position on an edge of a channel.
struct GCRPin {
    int gcr_x, gcr_y;           // grid position
    int gcr_state;              // GCR_PIN_...
    short gcr_size;             // extent of the obstacle at or near the pin
    short gcr_distance;         // for a hazard, from the edge to the obstacle
    int gcr_segment;            // segment of the net at this pin (-1 none)
    // Outside a route, the outside net (an NLNet, a channel file's small
    // net number, NULL, or GCR_BLOCKEDNETID); inside one, the pin's GCRNet.
    GCRNet *gcr_net;
    GCRPin *gcr_pNext, *gcr_pPrev;  // the net's pins left to right during a route
    int gcr_cost;               // the global router's best cost to reach it
    GCRChannel *gcr_channel;
    int gcr_side;               // GCR_TOP, ...
    GCRPin *gcr_linked;         // the pin at the same point in the next channel
    Point gcr_point;            // layout location
};

// A net of the channel router: the pins of one (segment, net) pair.
struct GCRNet {
    GCRNet *gcr_id;             // the pins' outside net value
    int gcr_dist;               // signed tracks to where it should go
    int gcr_sortDist;           // the sort key of the current phase
    int gcr_track;              // scratch: a track it holds
    GCRPin *gcr_firstPin;       // the next pin still to reach, NULL when all passed
    GCRPin *gcr_lastPin;
    GCRNet *gcr_next;
};

// The state of one track at the column being routed.
struct GCRColEl {
    GCRNet *gcr_h;              // the net on the track, from the left
    GCRNet *gcr_v;              // the net using this column's vertical wire here
    int gcr_hi, gcr_lo;         // the next tracks above and below of the same net, -1 none
    int gcr_hOk, gcr_lOk;       // the vertical connection to hi (lo) is made already
    int gcr_flags;              // result bits of the track in the next column, and more
    GCRNet *gcr_wanted;         // the net that has a right-edge pin on this track
};

struct GCRChannel {
    int gcr_type;               // GCR_NORMAL, GCR_HRIVER, GCR_VRIVER
    int gcr_length;             // columns
    int gcr_width;              // tracks
    Point gcr_origin;           // layout point of grid point (0, 0)
    Rect gcr_area;              // layout area
    Transform gcr_transform;    // this grid onto the grid of the first channel
    short *gcr_densityByColumn;         // [length + 2]
    short *gcr_densityByTrack;          // [width + 2]
    short gcr_maxColumnDensity, gcr_maxTrackDensity;
    short *gcr_initialDensityByColumn;  // [length + 2]
    short *gcr_initialDensityByTrack;   // [width + 2]
    GCRChannel *gcr_next;
    GCRPin *gcr_topPins;        // [length + 2], y = width + 1
    GCRPin *gcr_bottomPins;     // [length + 2], y = 0
    GCRPin *gcr_leftPins;       // [width + 2], x = 0
    GCRPin *gcr_rightPins;      // [width + 2], x = length + 1
    GCRNet *gcr_nets;           // during a route
    GCRColEl *gcr_column;       // [width + 2]: the column being routed
    int *gcr_density;           // [length + 2]: nets crossing each column
    unsigned short **gcr_result;  // [length + 2][width + 2]
    ClientData gcr_client;      // the global router's, while it runs
};

// ---- tunables and the error count ----
extern int gcrSteadyLookahead;     // 1
extern int gcrEndDistance;         // recomputed for every channel
extern int gcrMinJogLength;        // 1
extern int gcrTraceColumns;        // 0: print every routed column when set
extern int gcrSkipChecks;          // 1: no column consistency checks
extern int gcrVerbose;             // 0
extern float gcrHazardRatio;       // 0.7
extern int gcrShowRoutedChannel;   // 0: print the routed channel when set
extern int gcrReportBotches;       // 0: a failed check also lists the column
extern int gcrAskFlags;            // 0: the interactive flag display after a file route
extern Point gcrFileOrigin;        // origin of channels read from files
extern int gcrRouterErrors;        // errors of the current route
extern float rtrEndDistanceFactor; // 1.0: scales the end distance

// ---- what the router above provides ----
//
// The router registers these when its technology section starts: errors
// reported at grid points become its feedback; the grid spacing; the
// channel under a layout point for the flag display.  Without them errors
// are only counted, the spacing is 0 and no channel is found.
struct GCRRouterProcs {
    // net is the outside net value, or NULL.
    void (*gr_channelError)(GCRChannel *ch, int col, int row, const char *msg, GCRNet *net);
    int (*gr_gridSpacing)();
    // 0 with *ch set; 1 nothing decomposed yet; 2 the point is not in a
    // channel area; 3 that area has no channel.
    int (*gr_channelAt)(const Point *p, GCRChannel **ch);
};
void GCRSetRouterProcs(const GCRRouterProcs *procs);

// ---- internal errors ----
//
// A failed consistency check abandons the route (or decomposition) it
// happens in: while a guard is up, the first internal error is reported as
// ever and the run is marked abandoned; later ones of the same run are held
// back, so that one broken channel cannot exhaust the program's reports.
struct GCRAbandonGuard {
    GCRAbandonGuard();
    ~GCRAbandonGuard();
    GCRAbandonGuard(const GCRAbandonGuard &) = delete;
    GCRAbandonGuard &operator=(const GCRAbandonGuard &) = delete;

    void (*ag_proc)(ClientData);    // the reporter's procedure before the guard
    ClientData ag_cd;
    GCRAbandonGuard *ag_outer;
    bool ag_abandoned;
};
// Whether the run of the innermost guard is abandoned.
bool GCRAbandoned();
// ReportBotch, unless the guarded run is abandoned already.
void gcrBotch(const char *label);

// ---- channels ----
GCRChannel *GCRNewChannel(int length, int width);
void GCRFreeChannel(GCRChannel *ch);
// dst becomes src mirrored left to right, transposed, or copied unchanged.
void GCRFlipLeftRight(GCRChannel *src, GCRChannel *dst);
void gcrFlipXY(GCRChannel *src, GCRChannel *dst);
void GCRNoFlip(GCRChannel *src, GCRChannel *dst);

// ---- the route ----
//
// Needs the pins with their nets and segments, the obstacle and vacate bits
// in the result grid and a column array; leaves the wiring in the result
// grid and gives every pin its outside net value back.  The number of
// errors.
int GCRRouteChannel(GCRChannel *ch);
void gcrRouteCol(GCRChannel *ch, int column);
void gcrExtend(GCRChannel *ch, int column);
bool gcrRiverRoute(GCRChannel *ch);
void gcrBuildNets(GCRChannel *ch);
void gcrSetEndDist(GCRChannel *ch);
int gcrDensity(GCRChannel *ch);
void gcrSetFlags(GCRChannel *ch);
void gcrInitCol(GCRChannel *ch, GCRPin *pins);
void gcrLinkPin(GCRPin *pin, HashTable *table, GCRChannel *ch);
void gcrUnlinkPin(GCRPin *pin);
void gcrWantRightPin(GCRChannel *ch, int track, int column);
void gcrWantRightPins(GCRChannel *ch);
// Reports an error at a grid point and counts it.
void gcrRouteError(GCRChannel *ch, int col, int row, const char *msg, GCRNet *net);

// Track operations on the column array.
bool gcrBlocked(GCRColEl *col, int t, GCRNet *net, int last);
bool gcrVertClear(GCRColEl *col, int from, int to);
void gcrMoveTrack(GCRColEl *col, GCRNet *net, int from, int to);
void gcrUnlinkTrack(GCRColEl *col, int t);
void LinkTrack(GCRColEl *col, GCRNet *net, int t, int width);
GCRColEl *gcrCopyCol(GCRColEl *col, int width);
void gcrShellSort(GCRNet **nets, int n, int order);
void gcrFeasible(GCRChannel *ch, int column);
void gcrFeasMove(GCRColEl *col, GCRNet *net, int edge, int track, int width);

// Vacating, classification and runs.
void gcrVacate(GCRChannel *ch, int column);
int gcrFindFreeTrack(GCRChannel *ch, int track, bool allowObstacle);
GCRNet **gcrClassify(GCRChannel *ch, int *count);
int gcrNextPinDist(GCRNet *net, int track);
int gcrRunLength(GCRColEl *col, int track, int d);
void gcrMakeRuns(GCRChannel *ch, int column, GCRNet **list, int n, bool runMode);
int gcrTryRun(GCRChannel *ch, GCRNet *net, int from, int to, int column);

// Collapse and uncollapse of split nets.
void gcrInitCollapse(int size);
void gcrCollapse(GCRColEl **col, int width, int lo, int hi, int score);
void gcrEvalPat(GCRColEl **col, int score, int width);
int gcrNextSplit(GCRColEl *col, int width, int i);
void gcrPickBest(GCRChannel *ch);
void gcrReduceRange(GCRColEl *col, int width);
void gcrUncollapse(GCRChannel *ch, GCRColEl **col, int width, int lo, int hi, int score);

// ---- channel files and debugging ----
//
// A channel file: "*", width, length; the left pins' nets; per column the
// bottom pin's net, a word per track ("." free, "m" metal, "p" poly, other
// both blocked) and the top pin's net; the right pins' nets.  Net 0: none.
GCRChannel *GCRRouteFromFile(const char *name);
// The channel of a file, not routed (with its column array), or NULL after
// a message.
GCRChannel *gcrReadChannelFile(const char *name);
bool gcrReadChannel(GCRChannel *ch, FILE *file);
GCRPin *gcrReadPins(FILE *file, int x, int width);
// "chan.%x" with the outside net values, "channel.%x" with small indices.
void GCRDumpChannel(GCRChannel *ch);
void gcrDumpChannelFile(GCRChannel *ch);
// "dens.%d.%d.%d.%d", the channel's densities against the router's maximum.
void gcrDumpDensity(GCRChannel *ch, int maximum);
void gcrShowResult(GCRChannel *ch, bool enabled);
void gcrPrintCol(GCRChannel *ch, int column, bool enabled);
void gcrStats(GCRChannel *ch);
void gcrCheckCol(GCRChannel *ch, int column, const char *label);
void gcrPrintColEl(GCRColEl *col, int top);
void gcrPrintPins(GCRChannel *ch);
void gcrPrintPinList(GCRPin *pin, bool forward);
void gcrShowFlagsInteractive(GCRChannel *ch);
// Feedback over the cells of the channel under the point carrying a flag.
void GCRShowFlags(const Point *point, const char *flagName);

// The outside net value a pin stands for, during a route or outside one.
GCRNet *gcrPinNetId(GCRChannel *ch, const GCRPin *pin);
