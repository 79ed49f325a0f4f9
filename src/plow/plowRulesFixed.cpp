// The rules that keep the shape of material a plow must not stretch or
// split: fixed types move as rigid blocks, short stubs beside a moving
// drag-type edge come along, contacts move on all their planes at once,
// and what lies on a covered type stays on it.

#include <algorithm>

#include "drc/drc.h"
#include "plow/plowInt.h"

static inline Plane *plowYankPlane(int pNum)
{
    return plowYankDef->cd_planes[pNum];
}

static inline bool plowIsFixed(const Tile *tp)
{
    return TiGetBody(tp) != TI_BOUNDARY_BODY && TTMaskHasType(&PlowFixedTypes, TiGetType(tp));
}

static inline TileType plowTypeAt(int pNum, int x, int y)
{
    Point p = {x, y};
    return TiGetType(TiSrPoint(nullptr, plowYankPlane(pNum), &p));
}

// The area a tile's left side sweeps when it moves by d.
static inline Rect plowLeftSweep(const Tile *tp, int d)
{
    return Rect{{LEFT(tp), BOTTOM(tp)}, {LEFT(tp) + d, TOP(tp)}};
}

// Outcome of moving one tile's side: the buffer was replaced and the rule
// must start over, or it may go on.
enum PlowSideResult { PLOW_RESTART, PLOW_GO_ON };

// Moves the left side of a tile by d, after making sure the buffer holds
// what lies around it.
static PlowSideResult plowMoveLeftSide(int pNum, Tile *tp, int d, PlowEdgeFunc proc,
                                       ClientData cdata)
{
    Rect area = plowLeftSweep(tp, d);
    if (plowYankMore(&area, 1, 1))
        return PLOW_RESTART;
    if (plowTrailing(tp) < area.r_xtop)
        plowAtomize(pNum, &area, proc, cdata);
    return PLOW_GO_ON;
}

// Every tile along the edge's left side, bottom up, handed to step; the
// walk starts over whenever the buffer grows.
template <typename Step>
static void plowWalkLeftSide(PlowEdge *edge, Step step)
{
restart:
    Point p = {edge->e_x - 1, edge->e_ybot};
    for (Tile *tp = TiSrPoint(nullptr, plowYankPlane(edge->e_pNum), &p);
         BOTTOM(tp) < edge->e_ytop; tp = RT(tp)) {
        if (step(tp) == PLOW_RESTART)
            goto restart;
    }
}

void plowFixedLeftRule(PlowEdge *edge, PlowRule *)
{
    const int d = edge->e_newx - edge->e_x;
    plowWalkLeftSide(edge, [&](Tile *tp) {
        return plowMoveLeftSide(edge->e_pNum, tp, d, plowPropagateFunc, nullptr);
    });
}

void plowFixedRightRule(PlowEdge *edge, PlowRule *)
{
    const int d = edge->e_newx - edge->e_x;
    const int pNum = edge->e_pNum;
restart:
    Point p = {edge->e_x, edge->e_ytop - 1};
    for (Tile *tp = TiSrPoint(nullptr, plowYankPlane(pNum), &p); TOP(tp) > edge->e_ybot;
         tp = LB(tp)) {
        // Its right side keeps the tile's width.
        Rect area = {{RIGHT(tp), BOTTOM(tp)}, {RIGHT(tp) + d, TOP(tp)}};
        if (plowYankMore(&area, 1, 1))
            goto restart;
        if (plowLeading(tp) < area.r_xtop)
            plowAtomize(pNum, &area, plowPropagateFunc, nullptr);
        // Fixed tiles resting on it or hanging below it come along.
        for (Tile *n = RT(tp); RIGHT(n) > LEFT(tp); n = BL(n)) {
            if (TiGetBody(n) == TI_BOUNDARY_BODY)
                break;
            if (plowIsFixed(n)
                && plowMoveLeftSide(pNum, n, d, plowPropagateFunc, nullptr) == PLOW_RESTART)
                goto restart;
        }
        for (Tile *n = LB(tp); LEFT(n) < RIGHT(tp); n = TR(n)) {
            if (TiGetBody(n) == TI_BOUNDARY_BODY)
                break;
            if (plowIsFixed(n)
                && plowMoveLeftSide(pNum, n, d, plowPropagateFunc, nullptr) == PLOW_RESTART)
                goto restart;
        }
    }
}

// A stub: space on its left, no further from the edge than the halo and no
// wider than the narrowest rule that would otherwise keep it.
static int plowFixedStubProc(PlowEdge *piece, ClientData cdata)
{
    PlowEdge *edge = (PlowEdge *)cdata;
    if (piece->e_ltype != TT_SPACE || edge->e_x - piece->e_x > DRCTechHalo)
        return 0;
    int least = -1;
    for (PlowRule *r = plowWidthRules[TT_SPACE][piece->e_rtype]; r != nullptr; r = r->pr_next)
        if (least < 0 || r->pr_dist < least)
            least = r->pr_dist;
    for (PlowRule *r = plowSpacingRules[edge->e_rtype][edge->e_ltype]; r != nullptr;
         r = r->pr_next)
        if (!TTMaskHasType(&r->pr_oktypes, TT_SPACE) && (least < 0 || r->pr_dist < least))
            least = r->pr_dist;
    if (least >= 0 && edge->e_x - piece->e_x <= least)
        (*plowPropagateProc)(piece);
    return 0;
}

void plowFixedStubsRule(PlowEdge *edge, PlowRule *)
{
    const int d = edge->e_newx - edge->e_x;
    plowWalkLeftSide(edge, [&](Tile *tp) {
        return plowMoveLeftSide(edge->e_pNum, tp, d, plowFixedStubProc, (ClientData)edge);
    });
}

// The planes a contact occupies: its own and those of its images.
static PlaneMask plowContactPlanes(TileType type)
{
    PlaneMask planes = PlaneNumToMaskBit(DBTypePlaneTbl[type]);
    for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++)
        if (TTMaskHasType(&DBLayerTypeMaskTbl[type], t))
            planes |= PlaneNumToMaskBit(DBTypePlaneTbl[t]);
    return planes | DBConnPlanes[type];
}

static void plowContactRule(PlowEdge *edge, TileType contact)
{
    int home = DBTypePlaneTbl[contact];
    PlaneMask planes = plowContactPlanes(contact);
    for (int p = std::max(home - 1, PL_TECHDEPBASE); p <= home + 1 && p < DBNumPlanes; p++) {
        if (!PlaneMaskHasPlane(planes, p))
            continue;
        plowAtomize(p, &edge->e_rect, plowPropagateFunc, nullptr);
    }
}

void plowContactLeftRule(PlowEdge *edge, PlowRule *)
{
    plowContactRule(edge, edge->e_ltype);
}

void plowContactRightRule(PlowEdge *edge, PlowRule *)
{
    plowContactRule(edge, edge->e_rtype);
}

// The largest width rule of a type against space; 0 for none.
static int plowWidthOf(TileType t)
{
    int dist = 0;
    for (PlowRule *r = plowWidthRules[TT_SPACE][t]; r != nullptr; r = r->pr_next)
        dist = std::max(dist, r->pr_dist);
    return dist;
}

// Whether a tile of a type in touch lies along tp's top (bottom); the
// widest such type raises *dist.
static bool plowTouchesSide(Tile *tp, const TileTypeBitMask &touch, bool top, int *dist)
{
    bool found = false;
    if (top) {
        for (Tile *n = RT(tp); RIGHT(n) > LEFT(tp); n = BL(n)) {
            if (TiGetBody(n) == TI_BOUNDARY_BODY)
                break;
            if (TTMaskHasType(&touch, TiGetType(n))) {
                found = true;
                *dist = std::max(*dist, plowWidthOf(TiGetType(n)));
            }
        }
    } else {
        for (Tile *n = LB(tp); LEFT(n) < RIGHT(tp); n = TR(n)) {
            if (TiGetBody(n) == TI_BOUNDARY_BODY)
                break;
            if (TTMaskHasType(&touch, TiGetType(n))) {
                found = true;
                *dist = std::max(*dist, plowWidthOf(TiGetType(n)));
            }
        }
    }
    return found;
}

// A contact and the material it joins above or below it (in the frame)
// must keep touching when one of them moves.  The width rules of that
// material need not count the contact as their own (poly's leaves out
// the poly contact); then nothing drags either one, and the plow leaves
// an open behind that the checker cannot see.  So where they touch, the
// contact and what it joins on this plane are kept together as one piece
// of material is by its width rule: beside the moving side's ends.
void plowContactConnectRule(PlowEdge *edge, PlowRule *)
{
    const TileType moving = edge->e_rtype;
    if (moving == TT_SPACE || moving >= DBNumTypes)
        return;
    TileTypeBitMask joined;
    TTMaskAndMask3(&joined, &DBConnectTbl[moving], &DBPlaneTypes[edge->e_pNum]);
    TTMaskSetType(&joined, moving);
    // A moving contact drags the material it joins (fixed material comes
    // along already); moving material drags the contacts it joins.
    TileTypeBitMask touch = joined;
    TTMaskClearType(&touch, moving);
    int dist = 0;
    if (TTMaskHasType(&PlowContactTypes, moving)) {
        TTMaskClearMask(&touch, &PlowFixedTypes);
    } else {
        TTMaskAndMask(&touch, &PlowContactTypes);
        dist = plowWidthOf(moving);
    }
    if (TTMaskIsZero(&touch))
        return;

    bool top = false, bottom = false;
    for (Tile *tp = plowLocate(edge->e_pNum, edge->e_x, edge->e_ytop - 1);
         TOP(tp) > edge->e_ybot && TiGetBody(tp) != TI_BOUNDARY_BODY; tp = LB(tp)) {
        if (TiGetType(tp) != moving)
            continue;
        top |= TOP(tp) <= edge->e_ytop && plowTouchesSide(tp, touch, true, &dist);
        bottom |= BOTTOM(tp) >= edge->e_ybot && plowTouchesSide(tp, touch, false, &dist);
    }
    if ((!top && !bottom) || dist == 0)
        return;
    PlowRule piece = {};
    TTMaskCom2(&piece.pr_ltypes, &joined);
    piece.pr_oktypes = joined;
    piece.pr_dist = dist;
    piece.pr_pNum = (short)edge->e_pNum;
    piece.pr_flags = PR_WIDTH;
    if (top)
        plowPenumbraTopRule(edge, &piece);
    if (bottom)
        plowPenumbraBotRule(edge, &piece);
}

// Boundaries found beside an end of the edge are pushed to its new x.
static void plowPushBeside(PlowEdge *edge, int pNum, PlowRule *rules, bool top)
{
    for (PlowRule *r = rules; r != nullptr; r = r->pr_next) {
        Rect area = top ? Rect{{edge->e_x - 1, edge->e_ytop},
                               {edge->e_newx, edge->e_ytop + r->pr_dist}}
                        : Rect{{edge->e_x - 1, edge->e_ybot - r->pr_dist},
                               {edge->e_newx, edge->e_ybot}};
        PlowDistContext dc = {edge, nullptr};
        plowSrShadow(pNum < 0 ? r->pr_pNum : pNum, &area, r->pr_oktypes, plowApplyRuleDist,
                     (ClientData)&dc);
    }
}

static inline TileType plowTypeBeside(PlowEdge *edge, bool top)
{
    return plowTypeAt(edge->e_pNum, edge->e_x - 1, top ? edge->e_ytop : edge->e_ybot - 1);
}

void plowPenumbraTopFixedRule(PlowEdge *edge, PlowRule *)
{
    plowPushBeside(edge, -1, plowSpacingRules[edge->e_ltype][plowTypeBeside(edge, true)], true);
}

void plowPenumbraBotFixedRule(PlowEdge *edge, PlowRule *)
{
    plowPushBeside(edge, -1, plowSpacingRules[edge->e_ltype][plowTypeBeside(edge, false)],
                   false);
}

static void plowCoverRule(PlowEdge *edge, bool top)
{
    TileType above = plowTypeBeside(edge, top);
    if (above == TT_SPACE)
        return;
    plowPushBeside(edge, edge->e_pNum, plowWidthRules[edge->e_ltype][above], top);
    plowPushBeside(edge, edge->e_pNum, plowSpacingRules[edge->e_ltype][above], top);
}

void plowCoverTopRule(PlowEdge *edge, PlowRule *)
{
    plowCoverRule(edge, true);
}

void plowCoverBotRule(PlowEdge *edge, PlowRule *)
{
    plowCoverRule(edge, false);
}
