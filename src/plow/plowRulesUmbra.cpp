// The umbra and penumbra rules: material that a moving edge sweeps over or
// comes within a rule distance of, in front of it (the umbra) and beside
// its ends (the penumbras), is pushed just far enough to keep the width and
// spacing the rules ask for, and never further than it was before.

#include <algorithm>

#include "plow/plowInt.h"

// A target at or left of the planned position is dropped, so e_newx only grows here. It is stored
// before the propagate procedure is called, which therefore sees the edge with its new position.
static inline bool plowPush(PlowEdge *found, int target)
{
    if (target <= found->e_newx)
        return false;
    found->e_newx = target;
    (*plowPropagateProc)(found);
    return true;
}

// Keeps the rule distance from the moving edge's new position, or the present separation if that
// is smaller. With a move from 10 to 18 and distance 5, an edge at 13 goes to 18 + 3 = 21, one at
// 20 to 18 + 5 = 23.
int plowApplyRuleDist(PlowEdge *found, ClientData context)
{
    PlowDistContext *dc = (PlowDistContext *)context;
    int separation = found->e_x - dc->dc_edge->e_x;
    // Without a rule the distance is 0, so material ahead is pushed just to the new position; a
    // negative separation is kept as it is.
    int d = std::min(dc->dc_rule != nullptr ? dc->dc_rule->pr_dist : 0, separation);
    plowPush(found, dc->dc_edge->e_newx + d);
    return 0;
}

int plowPenumbraCornerProc(PlowEdge *found, ClientData context)
{
    PlowDistContext *dc = (PlowDistContext *)context;
    // The shadow search does not test the type of its starting tile, so an edge seen straight from
    // a tile outside the OK types is skipped here.
    if (TTMaskHasType(&dc->dc_rule->pr_oktypes, found->e_ltype))
        plowApplyRuleDist(found, context);
    return 0;
}

void plowClearUmbraRule(PlowEdge *edge, PlowRule *)
{
    TileTypeBitMask own;
    TTMaskZero(&own);
    TTMaskSetType(&own, edge->e_rtype);
    PlowDistContext dc = {edge, nullptr};
    plowSrShadow(edge->e_pNum, &edge->e_rect, own, plowApplyRuleDist, (ClientData)&dc);
}

void plowUmbraRule(PlowEdge *edge, PlowRule *rules)
{
    for (PlowRule *r = rules; r != nullptr; r = r->pr_next) {
        Rect a = edge->e_rect;
        // Material that starts at or beyond the new position plus the distance is already clear,
        // so the search ends there.
        a.r_xtop = edge->e_newx + r->pr_dist;
        PlowDistContext dc = {edge, r};
        plowSrShadow(r->pr_pNum, &a, r->pr_oktypes, plowApplyRuleDist, (ClientData)&dc);
    }
}

struct PlowPenumbra {
    PlowEdge *pn_edge;
    PlowRule *pn_rule;
    int pn_xlimit;
    int pn_ylimit;
};

static int plowPenumbraTopProc(PlowOutline *o, ClientData cdata)
{
    PlowPenumbra *pn = (PlowPenumbra *)cdata;
    const Rect &s = o->o_rect;
    if (o->o_currentDir == GEO_SOUTH || s.r_xbot >= pn->pn_xlimit)
        return 1;
    PlowDistContext dc = {pn->pn_edge, pn->pn_rule};
    if (o->o_currentDir == GEO_NORTH) {
        // With a limit of 24, a segment from 20 to 30 is searched only up to 24, and the outline
        // walk then stops.
        Rect a = {{s.r_xbot, s.r_ybot}, {pn->pn_xlimit, std::min(s.r_ytop, pn->pn_ylimit)}};
        plowSrShadow(pn->pn_rule->pr_pNum, &a, pn->pn_rule->pr_oktypes, plowApplyRuleDist,
                     (ClientData)&dc);
        return s.r_ytop >= pn->pn_ylimit;
    }
    // West: the material turns back; only the corner beyond it is left.
    if (s.r_ytop < pn->pn_ylimit) {
        // Starts one unit left of the corner, so that a boundary exactly at the corner's x is
        // still seen.
        Rect a = {{s.r_xtop - 1, s.r_ytop}, {pn->pn_xlimit, pn->pn_ylimit}};
        plowSrShadow(pn->pn_rule->pr_pNum, &a, pn->pn_rule->pr_oktypes, plowPenumbraCornerProc,
                     (ClientData)&dc);
    }
    return 1;
}

static int plowPenumbraBotProc(PlowOutline *o, ClientData cdata)
{
    PlowPenumbra *pn = (PlowPenumbra *)cdata;
    const Rect &s = o->o_rect;
    if (o->o_currentDir == GEO_NORTH || s.r_xbot >= pn->pn_xlimit)
        return 1;
    PlowDistContext dc = {pn->pn_edge, pn->pn_rule};
    if (o->o_currentDir == GEO_SOUTH) {
        Rect a = {{s.r_xbot, std::max(s.r_ybot, pn->pn_ylimit)}, {pn->pn_xlimit, s.r_ytop}};
        plowSrShadow(pn->pn_rule->pr_pNum, &a, pn->pn_rule->pr_oktypes, plowApplyRuleDist,
                     (ClientData)&dc);
        return s.r_ybot <= pn->pn_ylimit;
    }
    if (pn->pn_ylimit < s.r_ybot) {
        Rect a = {{s.r_xtop - 1, pn->pn_ylimit}, {pn->pn_xlimit, s.r_ybot}};
        plowSrShadow(pn->pn_rule->pr_pNum, &a, pn->pn_rule->pr_oktypes, plowPenumbraCornerProc,
                     (ClientData)&dc);
    }
    return 1;
}

// East is left out: after their north and south tests both procedures treat what remains as west.
static const int plowPenumbraDirs = (1 << GEO_NORTH) | (1 << GEO_SOUTH) | (1 << GEO_WEST);

void plowPenumbraTopRule(PlowEdge *edge, PlowRule *rules)
{
    Point start = {edge->e_x, edge->e_ytop};
    for (PlowRule *r = rules; r != nullptr; r = r->pr_next) {
        PlowPenumbra pn = {edge, r, edge->e_newx + r->pr_dist, edge->e_ytop + r->pr_dist};
        plowSrOutlineDriver(edge->e_pNum, &start, r->pr_ltypes, GEO_NORTH, plowPenumbraDirs,
                            plowPenumbraTopProc, (ClientData)&pn);
    }
}

void plowPenumbraBotRule(PlowEdge *edge, PlowRule *rules)
{
    Point start = {edge->e_x, edge->e_ybot};
    for (PlowRule *r = rules; r != nullptr; r = r->pr_next) {
        PlowPenumbra pn = {edge, r, edge->e_newx + r->pr_dist, edge->e_ybot - r->pr_dist};
        TileTypeBitMask outside;
        // Going south, the left-hand types lie on the other side of the path, so the outline is
        // traced around their complement.
        TTMaskCom2(&outside, &r->pr_ltypes);
        plowSrOutlineDriver(edge->e_pNum, &start, outside, GEO_SOUTH, plowPenumbraDirs,
                            plowPenumbraBotProc, (ClientData)&pn);
    }
}
