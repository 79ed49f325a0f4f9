// The edge-rule checker: every tile of an area is walked along its left and
// bottom edges, and each stretch of edge between two types is checked
// against the rules of that pair.

#include <algorithm>

#include "database/database.h"
#include "drc/drc.h"
#include "drc/drcInt.h"
#include "signals/signals.h"

DRCStat drcStatSquares, drcStatTiles, drcStatEdges, drcStatConstraints, drcStatMultiTile,
    drcStatInteractions, drcStatInteractionTiles, drcStatArrayTiles;

static char drcIllegalOverlapWhy[] = "Can't overlap those layers";
DRCRule drcIllegalOverlapRule = {0, {}, {}, nullptr, drcIllegalOverlapWhy, 0, 0, 0};

// ---- constraint areas ----

int drcConstraintTileFunc(Tile *tile, ClientData cdata)
{
    drcCheckArg *arg = (drcCheckArg *)cdata;
    if (drcTypeIn(&arg->rule->okTypes, TiGetType(tile)))
        return 0;
    Rect r;
    TiToRect(tile, &r);
    GeoClip(&r, arg->clip);
    GeoClip(&r, arg->constraint);
    if (r.r_xbot < r.r_xtop && r.r_ybot < r.r_ytop)
        drcReport(arg, &r, arg->rule);
    return 0;
}

// Searches the constraint area of a rule unless it lies wholly within
// `side`, the tile on its side of the edge, and that tile is allowed there.
// The search starts from `side` at the corner of the area nearest the
// edge's end where `side` is narrow: the top left for a reverse rule (side
// is the tile left of or below the edge, whose top right or bottom left is
// at hand), the bottom right for the others.  Point location from a wide
// tile to a corner beyond its far end would walk the whole row of tiles.
static void drcSearchConstraint(drcCheckArg *arg, DRCRule *rule, Rect *constraint, Tile *side,
                                bool fromBottom = false)
{
    if (constraint->r_xbot >= constraint->r_xtop || constraint->r_ybot >= constraint->r_ytop)
        return;
    Plane *plane = arg->cifPlanes != nullptr ? arg->cifPlanes[rule->plane]
                                             : arg->def->cd_planes[rule->plane];
    if (plane == nullptr)
        return;
    // A rule searched on another plane than the one walked cannot use the
    // side tile, whatever its flags say: a walk started from a tile of
    // another plane would leave that plane's hint on it.
    bool cross = (rule->flags & RULE_CROSS_PLANE) != 0 || plane != arg->plane;
    if (!cross && drcTypeIn(&rule->okTypes, TiGetType(side)) && LEFT(side) <= constraint->r_xbot
        && RIGHT(side) >= constraint->r_xtop && BOTTOM(side) <= constraint->r_ybot
        && TOP(side) >= constraint->r_ytop)
        return;
    drcStatMultiTile.recent++;
    arg->rule = rule;
    arg->constraint = constraint;
    TileTypeBitMask bad;
    TTMaskCom2(&bad, &rule->okTypes);
    TileSrFunc report = arg->cifPlanes != nullptr ? drcCifConstraintFunc : drcConstraintTileFunc;
    if (cross)
        DBSrPaintArea(nullptr, plane, constraint, &bad, report, (ClientData)arg);
    else if (fromBottom)
        DBSrPaintAreaDegenerate(side, plane, constraint, &bad, report, (ClientData)arg);
    else
        DBSrPaintArea(side, plane, constraint, &bad, report, (ClientData)arg);
}

// ---- the tiles beyond the ends of a piece ----
//
// Each finds the tile holding one unit square just beyond an end of the
// piece, on one side of the edge, by the stitches of the tiles at hand.

// Left edge at x: the tile left of x holding (x-1, pt), from a left tile.
static inline Tile *drcLeftAbove(Tile *left, int pt)
{
    while (TOP(left) <= pt)
        left = RT(left);
    return left;
}

// The tile left of x holding (x-1, pb-1), from the left tile of the piece.
static inline Tile *drcLeftBelow(Tile *left, int pb, int x)
{
    if (BOTTOM(left) < pb)
        return left;
    Tile *tp = LB(left);
    while (LEFT(TR(tp)) < x)
        tp = TR(tp);
    return tp;
}

// The tile right of x holding (x, pb-1), from the tile of the edge.
static inline Tile *drcRightBelow(Tile *tile, int pb)
{
    while (BOTTOM(tile) >= pb)
        tile = LB(tile);
    return tile;
}

// The tile right of x holding (x, pt), from the tile of the edge.
static inline Tile *drcRightAbove(Tile *tile, int pt, int x)
{
    if (TOP(tile) > pt)
        return tile;
    Tile *tp = RT(tile);
    while (LEFT(tp) > x)
        tp = BL(tp);
    return tp;
}

// Bottom edge at y: the tile below y holding (pr, y-1), from a lower tile.
static inline Tile *drcBelowRight(Tile *below, int pr)
{
    while (RIGHT(below) <= pr)
        below = TR(below);
    return below;
}

// The tile below y holding (pl-1, y-1), from the lower tile of the piece.
static inline Tile *drcBelowLeft(Tile *below, int pl, int y)
{
    if (LEFT(below) < pl)
        return below;
    Tile *tp = BL(below);
    while (BOTTOM(RT(tp)) < y)
        tp = RT(tp);
    return tp;
}

// The tile above y holding (pl-1, y), from the tile of the edge.
static inline Tile *drcAboveLeft(Tile *tile, int pl)
{
    while (LEFT(tile) >= pl)
        tile = BL(tile);
    return tile;
}

// The tile above y holding (pr, y), from the tile of the edge.
static inline Tile *drcAboveRight(Tile *tile, int pr, int y)
{
    if (RIGHT(tile) > pr)
        return tile;
    Tile *tp = TR(tile);
    while (BOTTOM(tp) > y)
        tp = LB(tp);
    return tp;
}

static inline bool drcIsCorner(const DRCRule *rule, const Tile *tp)
{
    return drcTypeIn(&rule->cornerTypes, TiGetType(tp));
}

// ---- the edges of one tile ----

// The rules of one piece of the tile's left edge at x, from pb to pt, with
// the tile `left` on its left.
static void drcLeftPiece(drcCheckArg *arg, Tile *tile, Tile *left, int x, int pb, int pt,
                         DRCRule *rules)
{
    for (DRCRule *rule = rules; rule != nullptr; rule = rule->next) {
        drcStatConstraints.recent++;
        if (rule->flags & RULE_SPECIAL) {
            arg->rule = rule;
            if (rule->flags & RULE_AREA)
                drcAreaRuleCheck(tile, arg, rule);
            else if (rule->flags & RULE_MAXWIDTH)
                drcMaxwidthRuleCheck(tile, arg, rule);
            else if (!drcTypeIn(&rule->okTypes, TiGetType(BL(tile)))
                     && !drcTypeIn(&rule->okTypes, TiGetType(LB(tile))))
                drcCheckRectSize(tile, arg, rule);
            continue;
        }
        int d = rule->distance, c = rule->cornerDistance;
        bool both = (rule->flags & RULE_BOTH_CORNERS) != 0;
        Rect con;
        con.r_ybot = pb;
        con.r_ytop = pt;
        Tile *side;
        if (rule->flags & RULE_REVERSE) {
            con.r_xbot = x - d;
            con.r_xtop = x;
            if (drcIsCorner(rule, drcRightBelow(tile, pb)))
                con.r_ybot = pb - c;
            if (both && drcIsCorner(rule, drcRightAbove(tile, pt, x)))
                con.r_ytop = pt + c;
            side = left;
        } else {
            con.r_xbot = x;
            con.r_xtop = x + d;
            if (drcIsCorner(rule, drcLeftAbove(left, pt)))
                con.r_ytop = pt + c;
            if (both && drcIsCorner(rule, drcLeftBelow(left, pb, x)))
                con.r_ybot = pb - c;
            side = tile;
        }
        drcSearchConstraint(arg, rule, &con, side, !(rule->flags & RULE_REVERSE));
    }
    drcStatEdges.recent++;
}

// The rules of one piece of the tile's bottom edge at y, from pl to pr,
// with the tile `below` under it.  Special rules belong to left edges.
static void drcBottomPiece(drcCheckArg *arg, Tile *tile, Tile *below, int y, int pl, int pr,
                           DRCRule *rules)
{
    for (DRCRule *rule = rules; rule != nullptr; rule = rule->next) {
        if (rule->flags & RULE_SPECIAL)
            continue;
        drcStatConstraints.recent++;
        int d = rule->distance, c = rule->cornerDistance;
        bool both = (rule->flags & RULE_BOTH_CORNERS) != 0;
        Rect con;
        con.r_xbot = pl;
        con.r_xtop = pr;
        Tile *side;
        if (rule->flags & RULE_REVERSE) {
            con.r_ybot = y - d;
            con.r_ytop = y;
            if (drcIsCorner(rule, drcAboveRight(tile, pr, y)))
                con.r_xtop = pr + c;
            if (both && drcIsCorner(rule, drcAboveLeft(tile, pl)))
                con.r_xbot = pl - c;
            side = below;
        } else {
            con.r_ybot = y;
            con.r_ytop = y + d;
            if (drcIsCorner(rule, drcBelowLeft(below, pl, y)))
                con.r_xbot = pl - c;
            if (both && drcIsCorner(rule, drcBelowRight(below, pr)))
                con.r_xtop = pr + c;
            side = tile;
        }
        drcSearchConstraint(arg, rule, &con, side, !(rule->flags & RULE_REVERSE));
    }
    drcStatEdges.recent++;
}

int drcEdgeTileFunc(Tile *tile, ClientData cdata)
{
    drcCheckArg *arg = (drcCheckArg *)cdata;
    if (SigInterruptPending)
        return 1;
    drcStatTiles.recent++;
    const Rect *area = arg->area;
    TileType type = TiGetType(tile);

    if (type == TT_ERROR_S) {
        Rect r;
        TiToRect(tile, &r);
        GeoClip(&r, area);
        if (r.r_xbot < r.r_xtop && r.r_ybot < r.r_ytop)
            drcReport(arg, &r, &drcIllegalOverlapRule);
    }
    drcTileEdges(tile, arg, nullptr);
    return 0;
}

void drcTileEdges(Tile *tile, drcCheckArg *arg, DRCRule *only)
{
    const Rect *area = arg->area;
    TileType type = TiGetType(tile);
    if (LEFT(tile) >= area->r_xbot) {
        int x = LEFT(tile);
        int ybot = std::max(BOTTOM(tile), area->r_ybot);
        int ytop = std::min(TOP(tile), area->r_ytop);
        for (Tile *left = BL(tile); BOTTOM(left) < ytop; left = RT(left)) {
            TileType ltype = TiGetType(left);
            if (ltype == type || (unsigned)ltype >= TT_MAXTYPES)
                continue;
            int pb = std::max(BOTTOM(left), ybot);
            int pt = std::min(TOP(left), ytop);
            if (pb >= pt)
                continue;
            DRCRule *rules = only != nullptr ? only : DRCRuleTable[ltype][type];
            if (rules != nullptr)
                drcLeftPiece(arg, tile, left, x, pb, pt, rules);
        }
    }

    if (BOTTOM(tile) >= area->r_ybot) {
        int y = BOTTOM(tile);
        int xbot = std::max(LEFT(tile), area->r_xbot);
        int xtop = std::min(RIGHT(tile), area->r_xtop);
        for (Tile *below = LB(tile); LEFT(below) < xtop; below = TR(below)) {
            TileType btype = TiGetType(below);
            if (btype == type || (unsigned)btype >= TT_MAXTYPES)
                continue;
            int pl = std::max(LEFT(below), xbot);
            int pr = std::min(RIGHT(below), xtop);
            if (pl >= pr)
                continue;
            DRCRule *rules = only != nullptr ? only : DRCRuleTable[btype][type];
            if (rules != nullptr)
                drcBottomPiece(arg, tile, below, y, pl, pr, rules);
        }
    }
}

int DRCCheckPaintArea(CellDef *def, Rect *area, Rect *clip, DRCViolationProc proc,
                      ClientData cdata)
{
    if (area->r_xbot >= area->r_xtop || area->r_ybot >= area->r_ytop)
        return 0;
    int errors = 0;
    drcCheckArg arg = {def, nullptr, area, clip, &errors, nullptr, nullptr, proc, cdata};
    // Tiles are not reset to CLIENTDEFAULT by a walk of each plane: every
    // mark a check makes is taken back by that check, so the cost stays
    // with the tiles in and around the area.
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        Plane *plane = def->cd_planes[p];
        if (plane == nullptr)
            continue;
        arg.plane = plane;
        DBSrPaintArea(nullptr, plane, area, &DBAllTypeBits, drcEdgeTileFunc, (ClientData)&arg);
    }
    drcCifRunRules(&arg);
    return errors;
}
