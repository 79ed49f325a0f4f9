// The illegal-edge rules, which push away what would come next to a moving
// edge's left type on top of or below its right material although the
// design rules forbid it there, and the cell rules, which keep subcells and
// the paint around them together.

#include <algorithm>

#include "drc/drc.h"
#include "plow/plowInt.h"

// ---- illegal edges ----

struct PlowIllegal {
    PlowEdge *il_edge;
    // The first walk gives up at this x, the edge's new position, since the left type does not get
    // as far as material that starts there or beyond.
    int il_xlimit;
    // Stays 0 until the first walk finds an illegal type, then bounds the second walk: a y above
    // the edge's top for the top rule, below its bottom for the bottom rule.
    int il_ylimit;
    TileType il_found;      // -1 until found
    int il_foundX;
};

// Whether the checker allows type a right of type l across a vertical edge.
static bool plowAllowed(TileType l, TileType a)
{
    for (DRCRule *r = DRCRuleTable[l][a]; r != nullptr; r = r->next) {
        // Special rules have no say here. One ordinary rule whose okTypes leave out a is enough to
        // forbid it, and an empty list allows it.
        if (r->flags & RULE_SPECIAL)
            continue;
        if (!TTMaskHasType(&r->okTypes, a))
            return false;
    }
    return true;
}

// The reach of the spacing rules of the edge's left type against the type
// beside the illegal one that do not allow it: at least one unit.
static int plowIllegalReach(TileType l, TileType beside, TileType a)
{
    // Given rules of 3 and 5 that leave out a and one of 8 that lists it, the result is 5. With no
    // such rule it stays 1, so the second walk still has a unit of height to push.
    int m = 1;
    for (PlowRule *r = plowSpacingRules[l][beside]; r != nullptr; r = r->pr_next)
        if (!TTMaskHasType(&r->pr_oktypes, a))
            m = std::max(m, r->pr_dist);
    return m;
}

// First walk of the top rule. Going east, the inside tile lies above the boundary and the right
// material below it. Returning 1 ends the walk, so the first illegal tile met is the one recorded.
static int plowIllegalTopProc(PlowOutline *o, ClientData cdata)
{
    PlowIllegal *il = (PlowIllegal *)cdata;
    if (o->o_currentDir != GEO_EAST || o->o_rect.r_xbot >= il->il_xlimit)
        return 1;
    PlowEdge *e = il->il_edge;
    TileType a = TiGetType(o->o_inside);
    // A tile that begins left of the edge already reached past its old x before the plow, so the
    // move does not newly bring it there.
    if (plowAllowed(e->e_ltype, a) || LEFT(o->o_inside) < e->e_x)
        return 0;
    il->il_found = a;
    il->il_foundX = o->o_rect.r_xbot;
    // BL is the left neighbour at the tile's bottom, which is where the boundary runs. With the
    // edge's top at 10 and a reach of 4, the limit is 14.
    il->il_ylimit = e->e_ytop + plowIllegalReach(e->e_ltype, TiGetType(BL(o->o_inside)), a);
    return 1;
}

// Mirror of the top walk: the outline is now that of the right type itself, so going east the
// candidate is the outside tile.
static int plowIllegalBotProc(PlowOutline *o, ClientData cdata)
{
    PlowIllegal *il = (PlowIllegal *)cdata;
    if (o->o_currentDir != GEO_EAST || o->o_rect.r_xbot >= il->il_xlimit)
        return 1;
    PlowEdge *e = il->il_edge;
    Tile *below = o->o_outside;
    TileType a = TiGetType(below);
    if (plowAllowed(e->e_ltype, a) || LEFT(below) < e->e_x)
        return 0;
    // The left neighbour of the material below that reaches up to the
    // segment.
    Point p = {LEFT(below) - 1, o->o_rect.r_ybot - 1};
    // A tile has a stitch to its left neighbour at the bottom but none to the one at its top,
    // hence the point search.
    Tile *beside = TiSrPoint(nullptr, plowYankDef->cd_planes[e->e_pNum], &p);
    il->il_found = a;
    il->il_foundX = o->o_rect.r_xbot;
    il->il_ylimit = e->e_ybot - plowIllegalReach(e->e_ltype, TiGetType(beside), a);
    return 1;
}

static void plowIllegalPush(PlowIllegal *il, const Rect &piece, Tile *right, TileType ltype,
                            TileType rtype)
{
    PlowEdge *e = il->il_edge;
    // Where the found material's left side will already lie at the edge's new x or beyond, another
    // push would gain nothing.
    if (plowTrailing(right) < e->e_newx)
        plowPushPiece(piece, e->e_newx, e->e_pNum, ltype, rtype);
}

// Second walk of the top rule, up the left side of the found type, which is the outside tile. With
// a limit of 14, a piece from 10 to 18 is cut to 10 to 14, pushed, and ends the walk.
static int plowIllegalTopMoveProc(PlowOutline *o, ClientData cdata)
{
    PlowIllegal *il = (PlowIllegal *)cdata;
    if (o->o_currentDir != GEO_NORTH || o->o_rect.r_xbot >= il->il_edge->e_newx)
        return 1;
    Rect piece = o->o_rect;
    bool reached = piece.r_ytop >= il->il_ylimit;
    piece.r_ytop = std::min(piece.r_ytop, il->il_ylimit);
    plowIllegalPush(il, piece, o->o_outside, TiGetType(o->o_inside), TiGetType(o->o_outside));
    return reached;
}

// Going down around the found type itself puts that type inside, so the two tiles swap roles in
// the push.
static int plowIllegalBotMoveProc(PlowOutline *o, ClientData cdata)
{
    PlowIllegal *il = (PlowIllegal *)cdata;
    if (o->o_currentDir != GEO_SOUTH || o->o_rect.r_xbot >= il->il_edge->e_newx)
        return 1;
    Rect piece = o->o_rect;
    bool reached = piece.r_ybot <= il->il_ylimit;
    piece.r_ybot = std::max(piece.r_ybot, il->il_ylimit);
    plowIllegalPush(il, piece, o->o_inside, TiGetType(o->o_outside), TiGetType(o->o_inside));
    return reached;
}

static const int plowAllDirs = (1 << GEO_NORTH) | (1 << GEO_EAST) | (1 << GEO_SOUTH)
                               | (1 << GEO_WEST);
static const int plowNSW = (1 << GEO_NORTH) | (1 << GEO_SOUTH) | (1 << GEO_WEST);

// Two walks share il: the first looks along the top of the right material for an illegal type, the
// second starts where it was found and pushes its left side to the edge's new x.
void plowIllegalTopRule(PlowEdge *edge, PlowRule *)
{
    PlowIllegal il = {edge, edge->e_newx, 0, -1, 0};
    Point start = {edge->e_x, edge->e_ytop};
    TileTypeBitMask mask;
    TTMaskZero(&mask);
    TTMaskSetType(&mask, edge->e_rtype);
    TTMaskCom(&mask);
    plowSrOutlineDriver(edge->e_pNum, &start, mask, GEO_NORTH, plowAllDirs, plowIllegalTopProc,
                        (ClientData)&il);
    if (il.il_found < 0)
        return;
    start.p_x = il.il_foundX;
    // The outline is now that of everything but the found type, so the second walk follows the
    // found material instead of the edge's right type.
    TTMaskZero(&mask);
    TTMaskSetType(&mask, il.il_found);
    TTMaskCom(&mask);
    plowSrOutlineDriver(edge->e_pNum, &start, mask, GEO_NORTH, plowNSW, plowIllegalTopMoveProc,
                        (ClientData)&il);
}

void plowIllegalBotRule(PlowEdge *edge, PlowRule *)
{
    PlowIllegal il = {edge, edge->e_newx, 0, -1, 0};
    Point start = {edge->e_x, edge->e_ybot};
    TileTypeBitMask mask;
    TTMaskZero(&mask);
    TTMaskSetType(&mask, edge->e_rtype);
    plowSrOutlineDriver(edge->e_pNum, &start, mask, GEO_SOUTH, plowAllDirs, plowIllegalBotProc,
                        (ClientData)&il);
    if (il.il_found < 0)
        return;
    start.p_x = il.il_foundX;
    TTMaskZero(&mask);
    TTMaskSetType(&mask, il.il_found);
    plowSrOutlineDriver(edge->e_pNum, &start, mask, GEO_SOUTH, plowNSW, plowIllegalBotMoveProc,
                        (ClientData)&il);
}

// ---- cells ----

static inline Rect plowAround(int xbot, const PlowEdge *edge, int xtop)
{
    return Rect{{xbot, edge->e_ybot - DRCTechHalo}, {xtop, edge->e_ytop + DRCTechHalo}};
}

// A use near a moving edge moves with it, keeping at most the halo of the
// distance it had.
static int plowCellPushProc(Tile *tile, ClientData cdata)
{
    if (TiGetBody(tile) == TI_BOUNDARY_BODY)
        return 0;
    PlowEdge *edge = (PlowEdge *)cdata;
    const int d = edge->e_newx - edge->e_x;
    for (CellTileBody *ctb = (CellTileBody *)TiGetBody(tile); ctb != nullptr;
         ctb = ctb->ctb_next) {
        CellUse *use = ctb->ctb_use;
        const Rect &b = use->cu_bbox;
        // With an edge going from 10 to 30 and a halo of 5, a use starting at 13 keeps its gap of
        // 3 and moves 20; one starting at 25 has its gap of 15 cut to 5 and moves 10. A use
        // starting at or left of the edge moves the full 20.
        int move = b.r_xbot > edge->e_x
                       ? edge->e_newx + std::min(b.r_xbot - edge->e_x, DRCTechHalo) - b.r_xbot
                       : d;
        // One use can turn up in several tiles and near several edges; it is passed on again only
        // for a larger move than it has.
        if (use->cu_delta >= move)
            continue;
        PlowEdge e = {};
        // The use travels as an edge at its right side, with its box's full height. Its e_use is
        // what plowDragPaintCellsRule later reads the box from.
        e.e_x = b.r_xtop;
        e.e_ybot = b.r_ybot;
        e.e_ytop = b.r_ytop;
        e.e_newx = b.r_xtop + move;
        e.e_pNum = PL_SUBCELL;
        e.e_ltype = e.e_rtype = L_CELL;
        e.e_use = use;
        (*plowPropagateProc)(&e);
    }
    return 0;
}

static void plowPushCells(PlowEdge *edge, const Rect &area)
{
    Plane *cells = plowYankDef->cd_planes[PL_SUBCELL];
    // Nothing to find when the hint tile holds no cell and covers the area.
    Tile *hint = cells->pl_hint;
    if (hint != nullptr && TiGetBody(hint) == nullptr && LEFT(hint) <= area.r_xbot
        && RIGHT(hint) >= area.r_xtop && BOTTOM(hint) <= area.r_ybot && TOP(hint) >= area.r_ytop)
        return;
    TiSrArea(nullptr, cells, &area, plowCellPushProc, (ClientData)edge);
}

void plowFindCellsRule(PlowEdge *edge, PlowRule *)
{
    // Starting one unit left of the edge takes in uses that end exactly at it.
    plowPushCells(edge, plowAround(edge->e_x - 1, edge, edge->e_newx + DRCTechHalo));
}

struct PlowCellDrag {
    Rect cd_area;
    int cd_move;
    int cd_pNum;
};

static void plowDragLine(const PlowCellDrag *cd, int x, const Tile *tile, int target)
{
    // Clipping keeps the parts of a tall tile beyond the halo out of the move; a tile with no
    // height left in the area gives no line.
    Rect line = {{x, std::max(BOTTOM(tile), cd->cd_area.r_ybot)},
                 {target, std::min(TOP(tile), cd->cd_area.r_ytop)}};
    if (line.r_ybot < line.r_ytop)
        plowAtomize(cd->cd_pNum, &line, plowPropagateFunc, nullptr);
}

// Paint over a moved use moves as the use does.
static int plowCellDragPaintProc(Tile *tile, ClientData cdata)
{
    PlowCellDrag *cd = (PlowCellDrag *)cdata;
    // The area starts one unit left of the use. For a use at 20, a tile starting at 20 or later
    // has its left side moved, while one from 10 to 24 keeps its left side and has its right side
    // moved.
    if (LEFT(tile) > cd->cd_area.r_xbot) {
        int target = LEFT(tile) + cd->cd_move;
        if (plowTrailing(tile) < target)
            plowDragLine(cd, LEFT(tile), tile, target);
    } else {
        int lead = plowLeading(tile);
        // Paint that will reach past the whole area has no right side near the use to drag.
        if (lead >= cd->cd_area.r_xtop)
            return 0;
        int target = RIGHT(tile) + cd->cd_move;
        if (lead < target)
            plowDragLine(cd, RIGHT(tile), tile, target);
    }
    return 0;
}

// Paint just right of a moved use keeps its distance, up to the halo.
static int plowCellShadowProc(PlowEdge *found, ClientData cdata)
{
    PlowEdge *edge = (PlowEdge *)cdata;
    // Same cap as for uses: with the edge going from 10 to 30 and a halo of 5, a boundary at 12
    // goes to 32 and one at 19 to 35.
    int target = edge->e_newx + std::min(found->e_x - edge->e_x, DRCTechHalo);
    if (found->e_newx < target) {
        found->e_newx = target;
        (*plowPropagateProc)(found);
    }
    return 0;
}

void plowDragPaintCellsRule(PlowEdge *edge, PlowRule *)
{
    // The edge must carry a use, as those made in plowCellPushProc do.
    const Rect b = edge->e_use->cu_bbox;
    PlowCellDrag cd;
    cd.cd_area = plowAround(b.r_xbot - 1, edge, b.r_xtop + DRCTechHalo);
    cd.cd_move = edge->e_newx - edge->e_x;
    Rect beyond = plowAround(edge->e_x - 1, edge, edge->e_newx + DRCTechHalo);
    TileTypeBitMask all = DBAllTypeBits;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        // plowDragLine takes its plane from here, so it must be set before each search.
        cd.cd_pNum = p;
        plowSrArea(p, &cd.cd_area, &all, plowCellDragPaintProc, (ClientData)&cd);
        plowSrShadow(p, &beyond, DBZeroTypeBits, plowCellShadowProc, (ClientData)edge);
    }
    // This search starts at the use's left side, not at the moving edge, so that other uses
    // overlapping it are found as well.
    plowPushCells(edge, plowAround(b.r_xbot - 1, edge, edge->e_newx + DRCTechHalo));
}
