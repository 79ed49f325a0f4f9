// What only the design-rule checker's own files use.
#pragma once

#include "database/database.h"
#include "drc/drc.h"

// ---- the rules ----

// The types whose paint in different cells must overlap exactly or not at
// all.
extern TileTypeBitMask drcExactOverlapMask;

// Section lines read, and rules the final pass removed.
extern int drcRuleLineCount;
extern int drcRulesRemoved;

// A private copy of a why text, kept until the section is read again.
char *drcSaveWhy(const char *text);
void drcFreeWhyTexts(void);

// The constant rules whose violations the checks report themselves.
extern DRCRule drcIllegalOverlapRule;   // a tile of error_s in flattened paint
extern DRCRule drcSubcellExactRule;     // exact overlap between subcells
extern DRCRule drcArrayExactRule;       // exact overlap between array elements

// True for a real type of the mask (the plane's boundary tiles carry none).
inline bool drcTypeIn(const TileTypeBitMask *mask, TileType type)
{
    return (unsigned)type < TT_MAXTYPES && TTMaskHasType(mask, type);
}

// ---- small geometry ----

inline Rect drcGrow(Rect r, int d)
{
    r.r_xbot -= d;
    r.r_ybot -= d;
    r.r_xtop += d;
    r.r_ytop += d;
    return r;
}

inline bool drcEmpty(const Rect &r)
{
    return r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop;
}

// The largest multiple of step not above v, below zero too.
inline int drcFloor(int v, int step)
{
    int q = v / step;
    if (v % step != 0 && v < 0)
        q--;
    return q * step;
}

// The context of a search from a root use over an area of its cell.
inline HierContext drcRootContext(CellUse *use, const Rect &area)
{
    HierContext scx;
    scx.scx_use = use;
    scx.scx_x = use->cu_array.ar_xlo;
    scx.scx_y = use->cu_array.ar_ylo;
    scx.scx_area = area;
    scx.scx_trans = GeoIdentityTransform;
    return scx;
}

// ---- one check ----

// What one check hands through the edge engine and the special checks.
struct drcCheckArg {
    CellDef *def;               // whose planes are searched; given to the callback
    Plane *plane;               // the paint plane being walked
    Rect *area;                 // whose tiles are examined
    Rect *clip;                 // reported violations are clipped to it
    int *errors;                // reports so far
    DRCRule *rule;              // the rule being applied
    Rect *constraint;           // the constraint area being searched
    DRCViolationProc proc;
    ClientData clientData;
    // Rules on CIF layers (drcCif.cpp): the planes constraint areas are
    // searched on and the scale of CIF units (none: the cell's own planes).
    Plane **cifPlanes = nullptr;
    int cifScale = 0;
};

// Reports one violation: the callback, and one more in the count.
inline void drcReport(drcCheckArg *arg, Rect *area, DRCRule *rule)
{
    (*arg->proc)(arg->def, area, rule, arg->clientData);
    (*arg->errors)++;
}

int drcEdgeTileFunc(Tile *tile, ClientData arg);
int drcConstraintTileFunc(Tile *tile, ClientData arg);
// The left and bottom edges of a tile within arg's area, each piece
// against a neighbour of another type checked against `rules`, or against
// the rules of the pair of types when none is given.
void drcTileEdges(Tile *tile, drcCheckArg *arg, DRCRule *rules);

// ---- rules on CIF layers (drcCif.cpp) ----

// The line handlers of the "drc" section: the halo each contributes, in
// layout units.
int drcRuleCifstyle(int argc, char *argv[]);
int drcCifRuleWidth(int argc, char *argv[]);
int drcCifRuleSpacing(int argc, char *argv[]);
int drcCifRuleArea(int argc, char *argv[]);
int drcCifRuleMaxwidth(int argc, char *argv[]);
void drcCifTechInit(void);
void drcCifTechFinal(void);
// At the end of a check of paint: the rules on CIF layers over the area.
void drcCifRunRules(drcCheckArg *arg);
// A CIF tile in a constraint area: reported, in layout units, unless it
// is of the rule's allowed types.
int drcCifConstraintFunc(Tile *tile, ClientData arg);

// A new rule, in no list.
DRCRule *drcNewRule(int distance, const TileTypeBitMask *ok, const TileTypeBitMask *corner,
                    int cornerDistance, char *why, int flags, int plane);

// Numbers of the section's lines: FALSE after a complaint when the word's
// number does not fit (an int; a rule distance).
bool drcReadInt(const char *word, int *value);
bool drcReadDistance(const char *word, int *value);

// The special rules, met at the left edge of tile.
int drcAreaRuleCheck(Tile *tile, drcCheckArg *arg, DRCRule *rule);
int drcMaxwidthRuleCheck(Tile *tile, drcCheckArg *arg, DRCRule *rule);
int drcCheckRectSize(Tile *tile, drcCheckArg *arg, DRCRule *rule);

// ---- statistics ----

struct DRCStat {
    long long recent;
    long long total;
};
extern DRCStat drcStatSquares;          // step squares
extern DRCStat drcStatTiles;            // tiles visited by edge walks
extern DRCStat drcStatEdges;            // edge pieces with rules
extern DRCStat drcStatConstraints;      // rules applied at pieces
extern DRCStat drcStatMultiTile;        // constraint areas searched
extern DRCStat drcStatInteractions;     // interaction areas found
extern DRCStat drcStatInteractionTiles; // tiles visited during interaction checks
extern DRCStat drcStatArrayTiles;       // tiles visited during array checks

// ---- the checker's scratch cell ----

// "__DRCYANK__", into which interaction checks flatten paint, with a use
// of it expanded everywhere, and a second use whose definition is pointed
// at the cell being checked so that searches can start there as a root.
extern CellDef *drcYankDef;
extern CellUse *drcYankUse;
extern CellUse *drcRootUse;

// Violations reported since the last "why" report began.
extern int drcViolationCount;

// The background checker's scratch planes: the new errors of a square, and
// where its errors changed.  The error types, and whether any display
// style shows check tiles.
extern Plane *drcNewErrorPlane;
extern Plane *drcSavedErrorPlane;
extern TileTypeBitMask drcErrorTypesMask;
extern bool drcShowCheckTiles;
void drcBackgroundInit(void);
// Forgets every pending cell (for tests).
void drcResetPending(void);

// Empties the scratch cell and flattens the paint of the subtree of
// context scx (every level) within its area into it, through the check
// paint table.
void drcFlattenInto(HierContext *scx);

// The exact-overlap check of the tiles of cell-context scx within its
// area against the flattened paint of the scratch cell; violations are
// clipped to clip and reported with rule.
int drcExactOverlapCheck(HierContext *scx, Rect *clip, DRCRule *rule, DRCViolationProc proc,
                         ClientData cdata);
