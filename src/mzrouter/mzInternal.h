// What the maze router's files share: the styles being read, the route
// state, the hidden cells and planes, the search's queues and the
// number lines.
#pragma once

#include <cstdint>
#include <vector>

#include "debug/debug.h"
#include "mzrouter/mzrouter.h"

// ---- styles ----

struct MazeSpacingRule {
    RouteType *ms_routeType;
    TileType ms_type;                   // or MZ_SUBCELL
    int ms_spacing;                     // -1: no rule (NIL)
    int ms_spare;
};

struct MazeStyle {
    char *ms_name;                      // private copy
    List *ms_spacingRules;              // of MazeSpacingRule; emptied by MZAfterTech
    MazeParameters ms_parms;
    MazeStyle *ms_next;
};

extern MazeStyle *mzStyles;             // the most recently declared first
extern TileTypeBitMask mzRouteTypeMask; // residues of every route type of every style

// The lists of the style being read, and of the route in progress.
extern RouteLayer *mzRouteLayers;
extern RouteContact *mzRouteContacts;
extern RouteType *mzRouteTypes;

// Frees the records of a parameter set (and the set itself when record):
// every route type of its list with its planes, the layers' contact lists.
void mzFreeParms(MazeParameters *parms, bool record);
// Frees styles read before, with their rules and parameters.
void mzFreeStyles(MazeStyle *styles);

RouteType *mzFindRouteType(TileType type);
RouteLayer *mzFindRouteLayer(TileType type);
RouteContact *mzFindRouteContact(TileType type);
void mzInitRouteType(RouteType *rt, TileType type);
// New empty blockage planes of a route type, in both strip directions.
void mzNewBlockPlanes(RouteType *rt);
void mzSetDefaultParms(MazeParameters *parms);
// The residue layers of a type: the type itself for a layer.
TileTypeBitMask mzResidueMask(TileType type);

// ---- block codes ----

#define BLOCK_FREE 0
#define BLOCK_OWN 6
#define BLOCK_CWALK 7
#define BLOCK_WALKR 8
#define BLOCK_WALKL 9
#define BLOCK_WALKD 10
#define BLOCK_WALKU 11
#define BLOCK_DEST 12
#define BLOCK_BLOCKED 13

#define BOUNDS_DONE 6
#define BOUNDS_NEW 7

// Estimate-plane codes.
#define EST_SPACE 0
#define EST_SUBCELL 6
#define EST_FENCE 7
#define EST_DEST 8

// Extend codes.
#define EC_RIGHT 1
#define EC_LEFT 2
#define EC_UP 4
#define EC_DOWN 8
#define EC_CONTACTS 0x10
#define EC_WALKRIGHT 0x20
#define EC_WALKLEFT 0x40
#define EC_WALKUP 0x80
#define EC_WALKDOWN 0x100
#define EC_WALKCONTACT 0x200
#define EC_COMPLETE 0x400
#define EC_ALLDIRS (EC_RIGHT | EC_LEFT | EC_UP | EC_DOWN)

// ---- route state ----

extern RouteLayer *mzActiveLayers;      // through rl_nextActive
extern RouteType *mzActiveRTs;          // through rt_nextActive
extern int mzPenaltyMantissa, mzPenaltyShift;
extern DoubleInt mzWWidth, mzWRate, mzBloomDeltaCost;
extern int mzBoundsIncrement;
extern int mzEstimate, mzExpandDests, mzTopHintsOnly;
extern int mzMaxWalkLength;
extern Rect *mzBoundsHint;
extern int mzVerbosity, mzBloomLimit;
extern int mzContextRadius;
extern Rect mzBoundingRect;
extern CellUse *mzRouteUse;
// The search context of an area of the route cell, in its coordinates.
inline HierContext mzRouteContext(const Rect &area)
{
    return DBRootContext(mzRouteUse, &area);
}
extern int mzCellExpansionMask;
extern bool mzInsideFence;

void mzComputeDerivedParms();

void mzMarkConnectedTiles(Rect *area, TileType type, int expand);
// Whether a tile, or an unexpanded use, is marked terminal material in the
// instance the search found it in.
bool mzTileIsOwn(Tile *tile, TreeContext *cxp);
bool mzUseIsOwn(HierContext *scx);
// Gives every marked tile and use back the default client word.
void mzUnmarkAll();
// Paints a type, a contact's image included, on every plane it goes on,
// unrecorded.
void mzPaintAllPlanes(CellDef *def, const Rect &r, TileType type);
// Paints the marked material of the terminals that lies near an area into
// a cell, as it is in the route cell.
void mzPaintOwnMaterial(CellDef *def, const Rect &near);
void mzPaintContact(RoutePath *path, RoutePath *prev);
// Fills the gaps of the painted route narrower than its layers' spacing
// to themselves.
void mzFillNotches();

RoutePath *mzPathAlloc();
void mzPathPoolReset();
RoutePath *mzCopyPath(RoutePath *path);
void mzFreePath(RoutePath *path);
bool mzLayerOrContactInMask(RouteLayer *layer, TileTypeBitMask *mask);

// The active route type of a layer type, or NULL.
RouteType *mzActiveRouteType(TileType type);

// Whether painting a type over material of another (a tile type on its
// plane) replaces that material by something that no longer joins all its
// layers (a via painted over a via it cannot stack on, poly over
// diffusion); and whether two contacts clash that way where they overlap.
bool mzPaintClashes(TileType painted, TileType existing);
bool mzContactsClash(TileType a, TileType b);
// The contact a path uses to change from one layer to the other, or NULL.
RouteContact *mzContactBetween(RouteLayer *layer, RouteLayer *other);
// Whether a contact placed at a point of the path would overlap an earlier
// contact of the same path that it clashes with.
bool mzContactClashesOnPath(RoutePath *path, RouteContact *contact, Point *at);

// ---- small geometry and searches ----

// A rectangle grown by d on every side.
inline Rect mzGrow(const Rect &r, int d)
{
    return Rect{{r.r_xbot - d, r.r_ybot - d}, {r.r_xtop + d, r.r_ytop + d}};
}
// Search procedures that collect the tiles found, or their rectangles, into
// a std::vector<Tile *> (a std::vector<Rect>) given as client data: the
// caller changes planes only after the search.
int mzCollectTileFunc(Tile *tile, ClientData cdata);
int mzCollectRectFunc(Tile *tile, ClientData cdata);
// The tiles of the mask on a plane over an area, and their rectangles.
std::vector<Tile *> mzTilesOf(Plane *plane, const Rect &area, const TileTypeBitMask &mask);
std::vector<Rect> mzRectsOf(Plane *plane, const Rect &area, const TileTypeBitMask &mask);

// ---- hidden cells and planes ----

extern CellDef *mzBlockDef;
extern Plane *mzBlockEmptyPlane;        // plane 3 of "__BLOCK" until one is shown
extern Plane *mzHBoundsPlane, *mzVBoundsPlane;
extern CellUse *mzDestAreasUse;
extern CellDef *mzDestAreasDef;
extern Plane *mzEstimatePlane;
extern Plane *mzHHintPlane, *mzVHintPlane;
extern Plane *mzHFencePlane;
extern Plane *mzHRotatePlane, *mzVRotatePlane;
extern CellUse *mzResultUse;
extern CellDef *mzResultDef;
extern CellDef *mzCheckDef;            // the route and its terminals, for the rules' check

extern PaintResultType mzBlockPaintTbl[TT_MAXTYPES][TT_MAXTYPES];
extern PaintResultType mzBoundsPaintTbl[TT_MAXTYPES][TT_MAXTYPES];
extern PaintResultType mzEstimatePaintTbl[TT_MAXTYPES][TT_MAXTYPES];
extern TileTypeBitMask mzHintTypesMask;

// Debugging client "mzrouter" and its flags.
extern int mzDebugID;
extern int mzDebStep;                   // "steppath"
extern int mzDebMaze;                   // "maze"
inline bool mzDebugMaze()
{
    return DebugIsSet(mzDebugID, mzDebMaze);
}

// An internal error of the router: reported, and the route is abandoned.
void mzBotch(const char *who, const char *what);
extern bool mzAbandon;

// ---- number lines ----

struct NumberLine {
    int nl_capacity;
    int nl_count;
    int *nl_entries;
};
void NumberLineInit(NumberLine *nl, int capacity);
void NumberLineInsert(NumberLine *nl, int value);
int *NumberLineFind(NumberLine *nl, int value);
void NumberLineClear(NumberLine *nl);
void NumberLineFree(NumberLine *nl);

extern NumberLine mzXAlignNL, mzYAlignNL;

// ---- hint, fence and rotate planes ----

void mzBuildHFRPlanes(CellUse *use, Rect *area);
int mzBuildHFRFunc(Tile *tile, TreeContext *cxp);

// ---- blockages ----

void mzGenBlockagesAtPoint(Point *point);
void mzExtendBlockBounds(Rect *area);
void mzBuildBlockages(Rect *area);
void mzBuildFenceBlockages(Rect *area);
void mzPaintBlockType(Rect *rect, TileType type, Rect *clip, int code);
void mzMarkDestAreas();
// Every type from magnet up: what blocks and what is a destination.
TileTypeBitMask mzTypesFromMagnet();
// The part of the route area the destination areas cover.
Rect mzDestSearchArea();
extern int mzBlockGenCalls;
extern double mzBlockGenArea;

// The tile of a plane at a point (searched from hint when given), and the
// code of a block plane there.
inline Tile *mzTileAt(Plane *plane, Point p, Tile *hint = nullptr)
{
    return TiSrPoint(hint, plane, &p);
}
inline Tile *mzTileAt(Plane *plane, int x, int y)
{
    return mzTileAt(plane, Point{x, y});
}
inline int mzCodeAt(Plane *plane, int x, int y)
{
    return TiGetType(mzTileAt(plane, x, y));
}

// ---- estimate plane ----

void mzBuildEstimate();
void mzCleanEstimate();
DoubleInt mzEstimatedCost(Point *point);
void mzDumpEstimates(Rect *area, FILE *file);
extern bool mzEstimateBuilt;

// ---- the search ----

struct MazeStartPoint {
    Point msp_point;
    TileType msp_type;
};
extern List *mzStartList;

void mzSetUpSearch();
void mzFreeSearch();
RoutePath *mzSearch();
// Whether the route of a path keeps the design rules on its own (the
// search keeps it clear of other material, not of itself).
bool mzPathIsClean(RoutePath *path);
void mzExtendPath(RoutePath *path);
void mzAddPoint(RoutePath *prev, Point *point, RouteLayer *layer, int orient, int extendCode,
                DoubleInt segmentCost);
void mzBloomInit(RoutePath *path);
void mzPrintStats();
void mzResetSearchStats();

extern int mzPathSource;
extern DoubleInt mzWInitialMinToGo, mzWInitialMaxToGo;
extern DoubleInt mzInitialEstimate;
extern bool mzSearchSetUp;

// The hint penalty of a straight run from a to b (either order) along the
// row (horizontal) or column of the other coordinate; the rotate-aware unit
// cost of a run at a point.
int64_t mzHintPenalty(RouteLayer *layer, bool horizontal, int a, int b, int other);
int mzRunUnitCost(RouteLayer *layer, bool horizontal, int x, int y);

// ---- extension, seeding and walks ----

void mzExtendRight(RoutePath *path);
void mzExtendLeft(RoutePath *path);
void mzExtendUp(RoutePath *path);
void mzExtendDown(RoutePath *path);

void mzStartTerm(MazeStartPoint *start);
void mzExtendInitPath(RoutePath *prev, RouteLayer *layer, int x, int y, DoubleInt cost,
                      int walked, int directions);
void mzStartViaContacts(RouteLayer *layer, int x, int y);
void mzExtendViaContacts(RoutePath *path);
void mzWalkRight(RoutePath *path);
void mzWalkLeft(RoutePath *path);
void mzWalkUp(RoutePath *path);
void mzWalkDown(RoutePath *path);
void mzWalkContact(RoutePath *path);

// The other layer of a contact, or NULL when the layer is neither.
RouteLayer *mzOtherLayer(RouteContact *rc, RouteLayer *layer);

// ---- printing ----

void mzPrintPathRecord(RoutePath *path);
int mzPrintDestTagFunc(Tile *tile, TreeContext *cxp);
