// Edge processing: whether an edge from the queue still has to move, the
// drag of its boundary's straight continuation within the jog horizon, the
// rules that queue what must move with it, and the move itself, which
// raises trailing coordinates in the yank buffer and keeps its tiles
// joined.

#include <algorithm>

#include "debug/debug.h"
#include "drc/drc.h"
#include "plow/plowInt.h"
#include "textio/textio.h"

// This is the number of slots in the array below. plowFindWidthRules stops copying when they are
// full, so width rules further down a longer list are not measured.
#define PLOW_MAXWIDTHS 100

// The widths found at the edge being processed: copies of its width rules
// with the distance raised to the width of the material there.
static PlowRule plowWidthsFound[PLOW_MAXWIDTHS];

// While a flag is set, plowProcessEdge prints edges whose top (or bottom) end lies exactly at the
// matching point. The match has no effect on how the edge is processed.
bool plowWatchTop = false, plowWatchBot = false;
Point plowWatchTopPoint, plowWatchBotPoint;

static inline Plane *plowYankPlane(int pNum)
{
    return plowYankDef->cd_planes[pNum];
}

static inline bool plowIsBoundaryTile(const Tile *tp)
{
    return TiGetBody(tp) == TI_BOUNDARY_BODY;
}

// ---- tiles ----

Tile *plowSplitY(Tile *tile, int y)
{
    // The given tile keeps the part below y and the new tile takes the part above. Copying body
    // and client makes the halves agree, so a caller may then change one of them alone.
    Tile *upper = TiSplitY(tile, y);
    plowHintMade(upper);
    TiSetBody(upper, TiGetBody(tile));
    TiSetClient(upper, TiGetClient(tile));
    return upper;
}

// Two vertically adjacent tiles that agree in everything a plow looks at.
static bool plowJoinable(Tile *lower, Tile *upper)
{
    return !plowIsBoundaryTile(lower) && !plowIsBoundaryTile(upper)
           && TiGetType(lower) == TiGetType(upper) && LEFT(lower) == LEFT(upper)
           && RIGHT(lower) == RIGHT(upper) && TOP(lower) == BOTTOM(upper)
           && plowTrailing(lower) == plowTrailing(upper)
           && plowLeading(lower) == plowLeading(upper);
}

void plowMergeTop(Tile *tile, Plane *plane)
{
    // RT is the upper neighbour at the right end. When its left and right sides match the tile's
    // own, it is the sole neighbour above, so checking this one is enough.
    Tile *up = RT(tile);
    if (plowJoinable(tile, up)) {
        // The hint is updated before the join because TiJoinY frees its second tile. The tile
        // passed in survives, here and in plowMergeBottom, so callers may go on using it.
        plowHintJoined(up, tile);
        TiJoinY(tile, up, plane);
    }
}

void plowMergeBottom(Tile *tile, Plane *plane)
{
    Tile *down = LB(tile);
    if (plowJoinable(down, tile)) {
        plowHintJoined(down, tile);
        TiJoinY(tile, down, plane);
    }
}

// ---- moving an edge ----

void plowMoveEdge(PlowEdge *edge)
{
    // Example: an edge at x 10 going to 15 over y 0 to 8, with one tile on each side reaching from
    // -4 to 12. Both tiles are split at 8 and at 0, and only the right tile's middle piece gets
    // trailing coordinate 15.
    Plane *plane = plowYankPlane(edge->e_pNum);
    const int x = edge->e_x, newx = edge->e_newx, ybot = edge->e_ybot, ytop = edge->e_ytop;

    Tile *left = plowLocate(edge->e_pNum, x - 1, ytop - 1);
    if (RIGHT(left) != x) {
        // The edge is not a boundary of the buffer: nothing to move.
        plowBotch("plowMoveEdge");
        return;
    }

    // The tiles right of the edge get the new trailing coordinate; tiles on
    // either side reaching past an end are split there, so that each tile's
    // right side keeps one trailing coordinate.
    Tile *tp = TR(left);
    if (plowTrailing(tp) < newx) {
        if (TOP(left) > ytop)
            plowSplitY(left, ytop);
        // The split leaves left ending at ytop, so its topmost right neighbour has to be looked up
        // again. It is now the tile holding the square just below ytop.
        tp = TR(left);
        if (TOP(tp) > ytop)
            plowSplitY(tp, ytop);
    } else {
        while (BOTTOM(tp) >= ytop)
            tp = LB(tp);
    }

    // This handles the tiles that end above ybot. The lowest one is left for the code below, since
    // it may reach past ybot and need a split. The trailing coordinate is set before the merge
    // because plowJoinable compares it.
    while (BOTTOM(tp) > ybot) {
        if (plowTrailing(tp) < newx)
            plowSetTrailing(tp, newx);
        plowMergeTop(tp, plane);
        tp = LB(tp);
    }

    Tile *bp;
    if (plowTrailing(tp) < newx) {
        if (BOTTOM(tp) < ybot) {
            tp = plowSplitY(tp, ybot);
            plowSetTrailing(tp, newx);
            bp = BL(tp);
        } else {
            plowSetTrailing(tp, newx);
            // Take the left neighbour before merging: if tp absorbed the tile below, BL would give
            // a tile beside that lower part instead.
            bp = BL(tp);
            plowMergeBottom(tp, plane);
        }
        if (BOTTOM(bp) < ybot)
            bp = plowSplitY(bp, ybot);
        else
            plowMergeBottom(bp, plane);
    } else {
        // Nothing is split here, so BL(tp) may lie wholly below the edge. Climb to the first left
        // tile that reaches above ybot.
        bp = BL(tp);
        while (TOP(bp) <= ybot)
            bp = RT(bp);
    }
    plowMergeTop(tp, plane);

    // The tiles left of the edge have new leading coordinates: join them
    // where they now agree.
    Tile *lp = RT(bp);
    // Each tile absorbs the one below it when they agree, so a run of equal tiles collapses
    // upwards into its top one.
    while (BOTTOM(lp) < ytop) {
        Tile *next = RT(lp);
        plowMergeBottom(lp, plane);
        lp = next;
    }
    // A tile starting exactly at ytop lies outside the edge, but may now agree with the piece just
    // below it.
    if (BOTTOM(lp) == ytop)
        plowMergeBottom(lp, plane);

    if (DebugIsSet(plowDebugID, plowDebMove))
        plowDebugEdge(edge, nullptr, "move");
}

// ---- the jog horizon ----

void plowDragEdge(PlowEdge *edge)
{
    const int horizon = plowJogHorizon;
    if (horizon == 0)
        return;
    const int x = edge->e_x;
    const int hi = edge->e_ytop + horizon, lo = edge->e_ybot - horizon;
    // outer records how far the continuation reaches, while the edge itself may stop earlier,
    // where the type on its other side changes. The difference between them is queued at the end.
    Rect outer = edge->e_rect;
    Rect g;
    g.r_xbot = x - 1;
    g.r_xtop = x + 1;
    bool other;
    int mark = 0;

    // Upwards along the left side of the boundary.
    for (;;) {
        Plane *plane = plowYankPlane(edge->e_pNum);
        Point p = {x - 1, edge->e_ytop};
        Tile *k = TiSrPoint(nullptr, plane, &p);
        g.r_ybot = g.r_ytop = edge->e_ytop;
        other = false;
        bool restart = false;
        while (!plowIsBoundaryTile(k) && RIGHT(k) == x && TiGetType(k) == edge->e_ltype
               && BOTTOM(k) < hi) {
            g.r_ytop = TOP(k);
            // When the buffer had to be extended, the tile in hand is dropped and the walk
            // restarts from the edge's end, with the plane and tile looked up afresh.
            if (plowYankMore(&g, 1, 1)) {
                restart = true;
                break;
            }
            if (!other) {
                // The right neighbours are visited from top to bottom, so mark ends at the lowest
                // one of another type. Once other is set, tiles higher up cannot overwrite it.
                for (Tile *n = TR(k); TOP(n) > g.r_ybot; n = LB(n)) {
                    if (TiGetType(n) != edge->e_rtype) {
                        other = true;
                        mark = BOTTOM(n);
                    }
                }
            }
            k = RT(k);
            g.r_ybot = g.r_ytop;
        }
        if (!restart)
            break;
    }
    // A continuation is taken whole or not at all. With a horizon of 3 and ytop 10, one ending at
    // 12 is dragged along, but one ending at 14 is left and a jog forms at 10.
    if (g.r_ytop <= hi && g.r_ytop > edge->e_ytop) {
        outer.r_ytop = g.r_ytop;
        edge->e_ytop = other ? mark : g.r_ytop;
    }

    // Downwards along its right side.
    for (;;) {
        Plane *plane = plowYankPlane(edge->e_pNum);
        Point p = {x, edge->e_ybot - 1};
        Tile *k = TiSrPoint(nullptr, plane, &p);
        g.r_ytop = g.r_ybot = edge->e_ybot;
        other = false;
        bool restart = false;
        while (!plowIsBoundaryTile(k) && LEFT(k) == x && TOP(k) > lo) {
            g.r_ybot = BOTTOM(k);
            if (plowYankMore(&g, 1, 1)) {
                restart = true;
                break;
            }
            if (!other && TiGetType(k) != edge->e_rtype) {
                other = true;
                mark = TOP(k);
            }
            // Going down, the walk follows right-hand tiles, so the left type is checked here. The
            // neighbours are climbed from the bottom, leaving r_ybot at the top of the highest one
            // that differs. If that is above the bottom of k, the continuation ends there.
            for (Tile *n = BL(k); BOTTOM(n) < g.r_ytop; n = RT(n))
                if (TiGetType(n) != edge->e_ltype)
                    g.r_ybot = TOP(n);
            if (g.r_ybot > BOTTOM(k))
                break;
            k = LB(k);
            g.r_ytop = g.r_ybot;
        }
        if (!restart)
            break;
    }
    if (g.r_ybot >= lo && g.r_ybot < edge->e_ybot) {
        outer.r_ybot = g.r_ybot;
        edge->e_ybot = other ? mark : g.r_ybot;
    }

    // What the edge itself could not take is queued in atomic pieces.
    if (outer.r_ytop > edge->e_ytop) {
        Rect a = {{outer.r_xbot, edge->e_ytop}, {outer.r_xtop, outer.r_ytop}};
        plowAtomize(edge->e_pNum, &a, [](PlowEdge *e, ClientData) { return plowQueueAdd(e); },
                    nullptr);
    }
    if (outer.r_ybot < edge->e_ybot) {
        Rect a = {{outer.r_xbot, outer.r_ybot}, {outer.r_xtop, edge->e_ybot}};
        plowAtomize(edge->e_pNum, &a, [](PlowEdge *e, ClientData) { return plowQueueAdd(e); },
                    nullptr);
    }
}

// ---- rules ----

PlowRule *plowFindWidthRules(PlowEdge *edge, const Rect *bbox, int *halo)
{
    // The result lives in a static array and lasts only until the next call. With no width rules
    // for the two types the result is null and halo is unchanged.
    const bool debug = DebugIsSet(plowDebugID, plowDebWidth);
    for (;;) {
        PlowRule *rules = plowWidthRules[edge->e_ltype][edge->e_rtype];
        if (rules == nullptr)
            return nullptr;
        int n = 0;
        bool again = false;
        for (PlowRule *r = rules; r != nullptr && n < PLOW_MAXWIDTHS; r = r->pr_next, n++) {
            PlowRule *found = &plowWidthsFound[n];
            *found = *r;
            found->pr_next = n + 1 < PLOW_MAXWIDTHS ? &plowWidthsFound[n + 1] : nullptr;
            Rect measured;
            int w = plowFindWidth(edge, r->pr_oktypes, bbox, &measured);
            // The measure may have run over the buffer's border.
            if (plowYankMore(&measured, 1, 1)) {
                if (debug)
                    TxPrintf("width: yank more and retry\n");
                again = true;
                break;
            }
            // The rule's distance is a lower limit: a distance of 3 becomes 8 where the material
            // is 8 wide, but stays 3 where it is 2 wide.
            found->pr_dist = std::max(found->pr_dist, w);
            *halo = std::max(*halo, w);
            if (debug)
                TxPrintf("width: %d types: %s\n", found->pr_dist,
                         DRCMaskToNames(&found->pr_oktypes));
        }
        if (again)
            continue;
        // Each copy was linked to the slot after it in advance, so the last one filled must be cut
        // off here. The list was not empty, so n is at least 1.
        plowWidthsFound[n - 1].pr_next = nullptr;
        if (debug)
            plowDebugEdge(edge, nullptr, "find width");
        return plowWidthsFound;
    }
}

void plowApplyRules(PlowEdge *edge)
{
    // Widths are measured first because wide material enlarges the halo. The area around the edge
    // is then yanked to that size before any rule procedure searches it.
    int halo = plowYankHalo;
    PlowRule *found = plowFindWidthRules(edge, &plowCellBbox, &halo);
    plowYankMore(&edge->e_rect, halo, 1);

    for (PlowRuleProc *pr = plowRuleProcs; pr < plowRuleProcsEnd; pr++) {
        if (!TTMaskHasType(&pr->prc_ltypes, edge->e_ltype)
            || !TTMaskHasType(&pr->prc_rtypes, edge->e_rtype))
            continue;
        PlowRule *rules = nullptr;
        switch (pr->prc_kind) {
            case PlowRulesWidth: rules = plowWidthRules[edge->e_ltype][edge->e_rtype]; break;
            case PlowRulesWidthsFound: rules = found; break;
            case PlowRulesSpacing: rules = plowSpacingRules[edge->e_ltype][edge->e_rtype]; break;
            case PlowRulesSpacingIfNone:
                // This continue belongs to the for loop: the procedure is skipped when spacing
                // rules exist for these types, and otherwise called with a null list.
                if (plowSpacingRules[edge->e_ltype][edge->e_rtype] != nullptr)
                    continue;
                break;
            default: break;
        }
        // plowQueueAdd passes this to its debug output, to show which rule asked for an edge.
        plowCurrentRule = pr;
        (*pr->prc_proc)(edge, rules);
    }
}

// ---- one edge ----

void plowProcessEdge(PlowEdge *edge, Rect *changed)
{
    const int d = edge->e_newx - edge->e_x;
    if ((plowWatchTop && edge->e_x == plowWatchTopPoint.p_x
         && edge->e_ytop == plowWatchTopPoint.p_y)
        || (plowWatchBot && edge->e_x == plowWatchBotPoint.p_x
            && edge->e_ybot == plowWatchBotPoint.p_y))
        plowDebugEdge(edge, nullptr, "matched edge");
    // This counts every edge taken up, including those found to need no move. plowMovedCount
    // counts only the others.
    plowProcessedCount++;

    if (edge->e_use != nullptr) {
        CellUse *use = edge->e_use;
        // cu_delta is the whole move given to the use so far, not a step. After a move of 4, a
        // request for 3 is dropped, and one for 6 makes the total 6.
        if (d <= use->cu_delta)
            return;
        GeoInclude(&edge->e_rect, changed);
        Rect reach = use->cu_bbox;
        reach.r_xtop = edge->e_newx;
        plowYankMore(&reach, plowYankHalo, 1);
        use->cu_delta = d;
        // cu_bbox itself stays unshifted, so the new place is worked out from it with the full
        // distance. Both the edge's rectangle and this box go into changed.
        Rect moved = use->cu_bbox;
        moved.r_xbot += d;
        moved.r_xtop += d;
        GeoInclude(&moved, changed);
        for (PlowRuleProc *pr = plowCellRuleProcs; pr < plowCellRuleProcsEnd; pr++) {
            if (!TTMaskHasType(&pr->prc_ltypes, edge->e_ltype)
                || !TTMaskHasType(&pr->prc_rtypes, edge->e_rtype))
                continue;
            plowCurrentRule = pr;
            (*pr->prc_proc)(edge, nullptr);
        }
        plowMovedCount++;
        return;
    }

    // Already far enough when every tile right of it is.
    bool needed = false;
    for (Tile *tp = plowLocate(edge->e_pNum, edge->e_x, edge->e_ytop - 1);
         TOP(tp) > edge->e_ybot; tp = LB(tp)) {
        // One tile that lags is enough. With newx 14, trailing coordinates 12 and 15 still need
        // the move, while 14 and 15 do not. This is how repeated requests for an edge die out.
        if (plowTrailing(tp) < edge->e_newx) {
            needed = true;
            break;
        }
    }
    if (!needed)
        return;

    plowMovedCount++;
    // The drag comes first so that changed, the rules and the move all see the lengthened edge.
    // The rules run while the tiles still hold their old trailing coordinates, and since they may
    // yank more, plowMoveEdge locates its tiles anew.
    if (plowJogHorizon > 0)
        plowDragEdge(edge);
    GeoInclude(&edge->e_rect, changed);
    plowApplyRules(edge);
    plowMoveEdge(edge);
}
