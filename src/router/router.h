// router: the channel routing of a layout.  The routers route on a uniform
// grid with two layers joined by one contact (the technology's "router"
// section).  The routing area is cut into channels around the subcells;
// each channel gets its pins and the layout's obstacles, is routed by the
// greedy channel router (again mirrored when errors remain) and painted back
// as wires and contacts; contacts can then be saved by swapping layers.
// Progress is reported as milestones, routing errors as feedback.
#pragma once

#include "database/database.h"
#include "gcr/gcr.h"
#include "netlist/netlist.h"
#include "tiles/tiles.h"

// ---- the routers' technology parameters ----
//
// Set once per technology load by the "router" section and only read
// afterwards.  Before the first load the three widths are 2 and the rest 0.
extern TileType RtrLayer1Type;          // first routing layer (metal)
extern TileType RtrLayer2Type;          // second routing layer (poly)
extern TileType RtrContactType;         // joins the two
extern int RtrLayer1Width;
extern int RtrLayer2Width;
extern int RtrContactWidth;
extern int RtrLayer1Surround;           // of the contact, >= 0
extern int RtrLayer2Surround;
extern int RtrGridSpacing;              // > 0
extern TileTypeBitMask RtrLayer1Obstacles;
extern TileTypeBitMask RtrLayer2Obstacles;
extern int RtrLayer1Seps[TT_MAXTYPES];  // separation each wire keeps from a type
extern int RtrLayer2Seps[TT_MAXTYPES];

// Derived when the section ends.  A routed wire or contact at grid line g
// covers g + RtrContactOffset .. g + RtrContactOffset + RtrContactWidth; an
// obstacle tile of type t spanning [lo, hi] on an axis blocks exactly the
// grid lines g with lo - RtrSepUp[t] < g < hi + RtrSepDown[t].
extern int RtrContactOffset;
extern int RtrSepUp[TT_MAXTYPES];
extern int RtrSepDown[TT_MAXTYPES];
extern int RtrMaxSepUp;
extern int RtrMaxSepDown;

// The section's start, line and end procedures.  A wrong line is reported
// and still accepted: the section never fails a technology load.
void RtrTechInit();
bool RtrTechLine(const char *sectionName, int argc, char *argv[]);
void RtrTechFinal();

// ---- the routing grid and the channels of a decomposition ----

extern Point RtrGridOrigin;             // (0, 0): grid lines at origin + k * spacing
// The grid line at or below (left of) v, and at or above (right of) it, of
// the axis whose grid passes through origin.
inline int RtrGridDown(int v, int origin)
{
    int g = RtrGridSpacing, d = v - origin;
    return origin + (d >= 0 ? d / g : -((-d + g - 1) / g)) * g;
}
inline int RtrGridUp(int v, int origin)
{
    int down = RtrGridDown(v, origin);
    return down == v ? v : down + RtrGridSpacing;
}
extern Rect rtrRouteArea;               // the routing area, rounded
// The channel plane (plane 2 of the channel cell): space tiles are
// channels, type 1 obstacles; NULL before the first decomposition.  A
// channel tile's client word is its channel.
extern Plane *RtrChannelPlane;
extern HashTable rtrChannelTable;       // channel tile -> GCRChannel
extern GCRChannel *rtrChannelList;      // the channels made, newest first

// The channel of the channel-plane tile at a point, or NULL.
GCRChannel *RtrChannelAt(const Point *p);
// The hidden cell "__CHANNEL__", made on first use.
CellDef *RtrFindChannelDef();
// Cuts the area (rounded in place to channel boundaries) into channels
// around the subcells of rootUse; the channel cell, or NULL when the
// rounded area is empty.  The net list is not used.
CellDef *RtrDecompose(CellUse *rootUse, Rect *area, NLNetList *netList);
// Selects the netlist of that name ("-": the root cell's), builds its net
// list and decomposes the area.
CellDef *RtrFindChannels(CellUse *rootUse, Rect *area, const char *netListName);
// DBSrPaintArea callback over the channel plane inside rtrRouteArea: a
// space tile becomes a channel.
int rtrMakeChannel(Tile *tile, ClientData cdata);
// Every space tile of the channel plane inside rtrRouteArea made a
// channel, listed afresh in rtrChannelList.
void rtrMakeChannels();
// The nets of the current netlist built into list, under the milestone
// "Building netlist"; their number, "No nets to route." printed for none.
int rtrBuildNetList(CellUse *use, NLNetList *list);
// The nets of the current netlist built into list and the area decomposed
// into channels, listed in rtrChannelList; false, with the reason printed,
// when there is nothing to route.  The caller frees the list either way.
bool rtrBuildChannels(CellUse *use, Rect *area, NLNetList *list);
// Grows r by high at its high edges and low at its low edges, then out to
// channel boundaries.
void rtrRoundRect(Rect *r, int high, int low);

// ---- milestones and feedback ----

void RtrMilestoneStart(const char *name);
void RtrMilestonePrint();       // "#", or "!" when feedback was added since
void RtrMilestoneDone();
void RtrRunStats();
// An error at a grid point of a channel: a feedback record of the current
// list.  net may be NULL.
void RtrChannelError(GCRChannel *ch, int col, int row, const char *msg, NLNet *net);
void rtrFBSave(const Rect *area, const char *text);
void RtrFBSwitch();             // errors go to list 1 from now on
void RtrFBPaint(int list);      // list becomes feedback; both are emptied
void rtrFBClear();

// ---- pins and hazards ----

void RtrPinsInit(GCRChannel *ch);
void rtrInitPinArray(GCRChannel *ch, int side, GCRPin *pins, int n);
GCRPin *RtrPointToPin(GCRChannel *ch, int side, const Point *point);
// TRUE when it changed a pin; repeated over all channels until none does.
bool RtrPinsBlock(GCRChannel *ch);
void RtrPinsLink(GCRChannel *ch);
void rtrShowPin(GCRPin *pin);
void RtrPinsFixStems(GCRChannel *ch);
void RtrHazards(GCRChannel *ch);
// The global router registers whether its "showpins" flag is set.
void RtrSetShowPinsProc(bool (*proc)());

// ---- the global router ----
//
// The global router lies above this module; it registers its entry and the
// flags the route drivers read when it initialises.  route gives every net
// of the list a chain of crossings, leaving the chosen pins with their net
// and segment; FALSE when it gave up after an internal error, and the route
// must then stop.
struct RtrGlobalRouter {
    bool (*gr_route)(GCRChannel *channels, NLNetList *netList);
    bool (*gr_stemsOnly)();     // its flag "stemsonly": stop after the stems
    bool (*gr_greedy)();        // its flag "greedy": no crossings taken
};
void RtrSetGlobalRouter(const RtrGlobalRouter *procs);
// NULL until one registers.
const RtrGlobalRouter *RtrGetGlobalRouter();
// The registered route; FALSE, after a message, when there is none.
bool RtrGlobalRoute(GCRChannel *channels, NLNetList *netList);

// The global router's "stemsonly" and "greedy" flags; FALSE without one.
bool RtrGlobalStemsOnly();
bool RtrGlobalGreedy();

// ---- terminal stems ----
//
// A stem joins a terminal location to a pin on a channel side: the
// location's stem point, direction (the side code it leaves by), channel
// and pin.  A location reaching several crossings is copied, one stem a
// copy, right after itself.

// Gives loc a stem; TRUE when it got one.  report: the reasons a location
// gets none become feedback.
typedef bool (*RtrStemFunc)(CellUse *rootUse, bool report, NLTermLoc *loc, NLTerm *term,
                            NLNet *net, NLNetList *list);
// func on every location of every terminal, then every location without a
// stem is dropped (when no location of its terminal got one and report is
// off, with the feedback "No crossing reachable from terminal").
void RtrStemProcessAll(CellUse *rootUse, NLNetList *list, bool report, RtrStemFunc func);
// The stem of a location outside every channel: a free pin on the nearest
// channel side up, down, right and left, claimed for the net (segment -1).
bool RtrStemAssignExt(CellUse *rootUse, bool report, NLTermLoc *loc, NLTerm *term, NLNet *net);
GCRPin *rtrStemTryPin(NLTermLoc *loc, int dir, Point *point, CellUse *use);
// The types connecting to the terminal's layer and the routing layers
// usable at the stem point (flags: the channel's result bits at the pin);
// FALSE when the terminal reaches no routing layer.
bool RtrStemContactTypes(CellUse *use, NLTermLoc *loc, int flags, TileTypeBitMask *termTypes,
                         TileTypeBitMask *layers);
// Paints the external stem of a location whose pin got a net; FALSE when
// it could not.
bool RtrStemPaintExt(CellUse *use, NLTermLoc *loc);
// The result bits of the channel at a pin.
int RtrPinFlags(const GCRPin *pin);
// A feedback area over the label grown by 1, in the routed cell.
void RtrStemFeedback(CellUse *rootUse, const Rect *label, const char *text);
// TRUE when the cell of use holds, at any level, paint of the mask that
// overlaps area.
bool RtrAnyPaint(CellUse *use, const Rect *area, const TileTypeBitMask *mask);

// ---- the route ----
//
// The route core (channel set-up with stems, global routing, channel
// routing, paint-back and stems painted) lies above this module; it
// registers here when it initialises.  It returns the number of routing
// errors, the feedback areas it added.
typedef int (*RtrRouteCoreProc)(GCRChannel *channels, CellUse *rootUse, NLNetList *netList);
void RtrSetRouteCore(RtrRouteCoreProc proc);
// Routes the current netlist's nets inside area (rounded in place) of the
// cell of rootUse through the channels of its decomposition.
void RtrRoute(CellUse *rootUse, Rect *area);

// ---- channel routing and paint-back ----

extern int rtrMaxMetalEnabled;          // 1: vertical poly to metal before painting
extern int rtrMaxMetalMinLength;        // 2
extern int rtrMetalLength, rtrPolyLength, rtrViaCount;

void RtrChannelBounds(const Rect *area, int *length, int *width, Point *origin);
// A channel of the type over area (on channel boundaries), with its grid;
// NULL when no grid line crosses it in one direction.
GCRChannel *rtrNewChannel(const Rect *area, int type);
void RtrChannelObstacles(CellUse *use, GCRChannel *ch);
void RtrChannelDensity(GCRChannel *ch);
void RtrChannelCleanObstacles(GCRChannel *ch);
// Routes the channel along its longer axis, again mirrored when errors
// remain, keeps the better result and adds its errors to *total.
void RtrChannelRoute(GCRChannel *ch, int *total);
void RtrPaintBack(GCRChannel *ch, CellDef *def);
void RtrPaintContact(CellDef *def, const Rect *r);
void rtrCountLength(TileType type, int length);
void rtrMaxMetal(GCRChannel *ch);
bool rtrEdgeMetalOk(GCRChannel *ch, int column, int side);
bool rtrNeedsVia(GCRChannel *ch, int column, int track);

// ---- via minimisation ----

// One step of a walk over connected tiles: the tile and the step before
// (the first step's has no tile), and the walk.
struct RtrPathElem;
typedef int (*RtrTravFunc)(Tile *tile, RtrPathElem *path);
struct RtrTravContext {
    CellDef *tc_def;
    Plane *tc_plane;                    // of the current search
    const TileTypeBitMask *tc_connect;  // per type, the types it connects to
    RtrTravFunc tc_client;
    ClientData tc_cdata;
    int tc_pass;                        // 0 marking, 1 unmarking
    Rect tc_bounds;
};
struct RtrPathElem {
    Tile *pe_tile;
    RtrPathElem *pe_prev;
    RtrTravContext *pe_ctx;
};
// client(tile, path) once for every tile connected to material of
// startMask under startArea, depth first; 1 when the client stopped it.
// Every tile's client word is CLIENTDEFAULT again afterwards.
int RtrTraverse(CellDef *def, const Rect *startArea, const TileTypeBitMask *startMask,
                const TileTypeBitMask *connect, const Rect *bounds, RtrTravFunc client,
                ClientData cdata);
// Replaces wires of one layer between two contacts by the other layer and
// removes the contacts no longer needed; the number removed.
int RtrViaMinimize(CellDef *def);
