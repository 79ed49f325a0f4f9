// mzrouter: the maze router.  It connects a set of start points to a set
// of destination rectangles with one route over the routing layers and
// contacts of a parameter set, keeping the spacings of the technology from
// the material of a cell hierarchy, and paints the cheapest route it finds
// into a hidden result cell, from which the caller copies it.  Parameter
// sets come from the styles of the technology's "mzrouter" section; a
// caller works on a copy of one (MZCopyParms).
//
// Calling order: MZInitRoute, any number of MZAddStart and MZAddDest,
// MZRoute, MZPaintPath on its result when there is one, MZClean.
#pragma once

#include "database/database.h"
#include "utils/utils.h"

struct WindowRec;
struct TxCommand;

// Index of the subcell entry of the per-type spacing tables.
#define MZ_SUBCELL TT_MAXTYPES
#define MZ_NSPACING (TT_MAXTYPES + 1)

// The geometry of a routed layer or contact type; the first member of
// every RouteLayer and RouteContact, so that a RouteType pointer to one of
// them is the record's own address.
struct RouteType {
    TileType rt_tileType;
    int rt_active;                      // FALSE: not used by routes
    int rt_width;
    int rt_spacing[MZ_NSPACING];        // per type and subcells; -1: no rule
    int rt_effWidth;                    // derived per route
    int rt_bloatLow[MZ_NSPACING];       // width + spacing - 1, or -1 (per route)
    int rt_bloatHigh[MZ_NSPACING];      // spacing, or -1 (per route)
    Plane *rt_hBlock;                   // block codes, horizontal strips
    Plane *rt_vBlock;                   // the same, vertical strips
    RouteType *rt_next;                 // layers' and contacts' types in declaration order
    RouteType *rt_nextActive;           // per route
};

struct RouteLayer {
    RouteType rl_routeType;
    int rl_planeNum;
    List *rl_contactL;                  // RouteContacts joining this layer, newest first
    int rl_hCost;                       // per unit of horizontal run
    int rl_vCost;                       // per unit of vertical run
    int rl_jogCost;                     // per change of direction
    int rl_hintCost;                    // per unit of run and unit of distance off a hint
    RouteLayer *rl_next;
    RouteLayer *rl_nextActive;
};

struct RouteContact {
    RouteType rc_routeType;
    RouteLayer *rc_rLayer1;
    RouteLayer *rc_rLayer2;
    int rc_cost;
    RouteContact *rc_next;
};

// One parameter set; callers copy a style's (MZCopyParms) and hand the
// copy to MZInitRoute.  -1 for mp_boundsIncrement and mp_maxWalkLength is
// AUTOMATIC: derived afresh for every route.
#define MZ_AUTOMATIC (-1)
// The largest width, spacing, blockage step or walk length taken: a route
// sums them, grows its areas by multiples of them and keeps the route area
// that far inside the plane, all of which must stay within coordinates.
#define MZ_MAX_DISTANCE (1 << 23)
struct MazeParameters {
    RouteLayer *mp_rLayers;             // declaration order
    RouteContact *mp_rContacts;
    RouteType *mp_rTypes;
    int mp_penaltyMantissa;             // penalty factor mantissa / 2^shift
    int mp_penaltyShift;
    DoubleInt mp_wWidth;                // width of the search's cost window
    DoubleInt mp_wRate;                 // step by which the window advances
    DoubleInt mp_bloomDeltaCost;        // cost step of one bloom
    int mp_boundsIncrement;             // blockage generation step, or AUTOMATIC
    int mp_estimate;                    // build the estimate plane's obstacles
    int mp_expandDests;                 // material connected to a destination is one too
    int mp_topHintsOnly;                // hints, fences and rotates of the top cell only
    int mp_maxWalkLength;               // walk into the destination's own area, or AUTOMATIC
    Rect *mp_boundsHint;                // confines the route when set
    int mp_verbosity;                   // 0 errors only, 1 brief, 2 statistics
    int mp_bloomLimit;                  // blooms before giving up; 0 no limit
};

// One point of a path found by the search.  Path points are the lower-left
// corners of the wire: a segment covers the squares of side width at its
// two ends and everything between.
struct RoutePath {
    RoutePath *rp_back;                 // towards the start; NULL at the start
    RouteLayer *rp_rLayer;
    int rp_orient;                      // 'H', 'V' or 'O' (start, contact)
    Point rp_entry;
    int rp_extendCode;                  // EC_ bits still to try
    DoubleInt rp_cost;                  // cost so far plus rp_togo
    DoubleInt rp_togo;                  // estimated cost still to go
    RoutePath *rp_lastContact;          // the path's latest point reached by a contact
};

// The first record of a list of route types (route layers, route
// contacts) whose type is the given one, or NULL.
RouteType *MZRouteTypeIn(RouteType *list, TileType type);
RouteLayer *MZRouteLayerIn(RouteLayer *list, TileType type);
RouteContact *MZRouteContactIn(RouteContact *list, TileType type);

// ---- the technology section ----

// The "mzrouter" section's procedures (after "planes" and "types").
void MZTechInit();
bool MZTechLine(const char *sectionName, int argc, char *argv[]);
void MZTechFinal();
// The router's client of the "drc" section, after the "mzrouter" section:
// width and spacing rules raise the route types' widths and spacings.
bool MZTechDRCLine(const char *sectionName, int argc, char *argv[]);
// Folds the styles' spacing lines in; once, after the technology is read
// (MZInit calls it).
void MZAfterTech();

// ---- the interface ----

// Once after the technology file: debugging flags, the hidden cells and
// planes, the "*mzroute" command.
void MZInit();
// A private copy of a parameter set with its own blockage planes; NULL for
// NULL.
MazeParameters *MZCopyParms(MazeParameters *parms);
// Whether a penalty factor, scaled by 2^shift, is a mantissa an int holds.
bool MZPenaltyFits(float penalty, int shift);
// Frees a copy made by MZCopyParms.
void MZFreeParms(MazeParameters *parms);
// The parameters of the style of exactly that name, or NULL.
MazeParameters *MZFindStyle(const char *name);

// Begins a route in the layout of routeUse (in its coordinates); the paint
// of uses expanded in expansionMask counts, the others block their whole
// box (0: every cell's paint counts).
void MZInitRoute(MazeParameters *parms, CellUse *routeUse, int expansionMask);
// A start point on the route layer of type.
void MZAddStart(Point *point, TileType type);
// A destination rectangle on the route layer of type: a wire of that layer
// that lies inside it ends the route.
void MZAddDest(Rect *area, TileType type);
// The last point of the cheapest path found, or NULL.
RoutePath *MZRoute();
// Paints the path into the result cell; its use, or NULL (and nothing
// painted) when the path failed a consistency check.
CellUse *MZPaintPath(RoutePath *path);
// Frees the route's state; nothing when no route is active.
void MZClean();
// The counts of the last search: points processed and added, blooms.
void MZSearchCounts(int *processed, int *added, int *blooms);

// The test command "*mzroute".
void MZTest(WindowRec *w, TxCommand *cmd);

// A subcommand of a test command ("*mzroute", "*iroute"); a table ends
// with a row without a name.
struct MZTestCmdRow {
    const char *tc_name;
    void (*tc_proc)(WindowRec *w, TxCommand *cmd);
    const char *tc_summary;
    const char *tc_usage;
};
// Runs the subcommand named by word 1, found by unique prefix.
void MZTestDispatch(const char *command, const MZTestCmdRow *table, WindowRec *w,
                    TxCommand *cmd);
// Its help subcommand: every row, or the usage of the one named by word 2.
void MZTestHelp(const char *command, const MZTestCmdRow *table, TxCommand *cmd);
// The debug subcommand of a test command: words 2 and 3 a flag of the
// debugging client and a boolean value (set it), no further word (list
// the flags); more words give tooMany.
void MZTestDebugFlags(int clientID, TxCommand *cmd, const char *tooMany);

// ---- printing ----

// The long name of a type as the printouts show it; "(unknown)" for a
// type without one.
const char *MZTypeName(TileType type);
void MZPrintRouteLayerNames(List *layers);      // List of RouteLayer
void MZPrintRouteContactNames(List *contacts);  // List of RouteContact
void MZPrintRouteLayers(RouteLayer *layers);
void MZPrintRouteLayer(RouteLayer *layer);
void MZPrintRouteType(RouteType *type);
void MZPrintRouteContacts(RouteContact *contacts);
void MZPrintRouteContact(RouteContact *contact);
void MZPrintRoutePath(RoutePath *path);
void MZPrintPathPoint(RoutePath *path);
void MZPrintDestTags(Rect *area);

// ---- large costs ----
//
// Costs are DoubleInts; these convert them to and from 64-bit integers,
// holding the result at the largest DoubleInt.
#define MZ_DOUBLE_MAX_VALUE ((int64_t)0x7fffffff * 2147483648LL + 0x7fffffff)
inline constexpr DoubleInt MZ_DOUBLE_MAX = {0x7fffffff, 0x7fffffff};
inline int64_t MZDoubleValue(DoubleInt d)
{
    return (int64_t)d.dl_high * 2147483648LL + (int64_t)d.dl_low;
}
inline DoubleInt MZDoubleOf(int64_t v)
{
    if (v < 0)
        v = 0;
    if (v > MZ_DOUBLE_MAX_VALUE)
        v = MZ_DOUBLE_MAX_VALUE;
    DoubleInt d;
    d.dl_high = (uint32_t)(v >> 31);
    d.dl_low = (uint32_t)(v & 0x7fffffff);
    return d;
}
