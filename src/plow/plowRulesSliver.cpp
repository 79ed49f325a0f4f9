// The sliver rules: a moving edge must not leave a strip of material or
// space narrower than the width and spacing rules allow beside its ends,
// where the boundary that goes on above or below it stays, nor on the far
// side of a short plowed edge.

#include <algorithm>

#include "drc/drc.h"
#include "plow/plowInt.h"

#define PLOW_NO_TYPE (-1)

struct PlowSliver {
    PlowEdge *sl_edge;
    int sl_xlimit;
    int sl_ylimit;
    TileType sl_type;       // the sliver's type, none until the first boundary piece
    int sl_runningX;
    int sl_targetX;
};

// Whether a rule between the edge's left type and the sliver's type asks
// for more than d, with t not allowed within it.
static bool plowSliverRuleHit(const PlowSliver *s, int d, TileType t)
{
    TileType l = s->sl_edge->e_ltype;
    if (s->sl_type == PLOW_NO_TYPE)
        return false;
    for (PlowRule *list : {plowWidthRules[l][s->sl_type], plowSpacingRules[l][s->sl_type]})
        for (PlowRule *r = list; r != nullptr; r = r->pr_next)
            if (r->pr_dist > d && !TTMaskHasType(&r->pr_oktypes, t))
                return true;
    return false;
}

static int plowSliverCheck(PlowSliver *s, int candidate, int d, TileType t, bool last)
{
    if (plowSliverRuleHit(s, d, t))
        s->sl_targetX = candidate;
    return last;
}

// Along a piece of boundary going up (down): where it will lie after the
// plow, and whether a strip between it and the edge is too narrow.
static int plowSliverSide(PlowSliver *s, const PlowOutline *o, int a, bool first, Tile *sliver,
                          int d, TileType t, bool last, int along)
{
    if (a < s->sl_runningX)
        return 1;
    if (first)
        s->sl_type = TiGetType(sliver);
    if (o->o_prevDir == GEO_WEST || (o->o_prevDir == along && a > s->sl_runningX)) {
        s->sl_runningX = a;
        return plowSliverCheck(s, std::min(a, s->sl_xlimit), d, t, last);
    }
    s->sl_runningX = a;
    return last;
}

static int plowSliverTopProc(PlowOutline *o, ClientData cdata)
{
    PlowSliver *s = (PlowSliver *)cdata;
    PlowEdge *e = s->sl_edge;
    const Rect &seg = o->o_rect;
    TileType inside = TiGetType(o->o_inside);
    int d = seg.r_ybot - e->e_ytop;
    switch (o->o_currentDir) {
        case GEO_NORTH: {
            int a = plowTrailing(o->o_outside);
            bool last = a >= s->sl_xlimit || seg.r_ytop >= s->sl_ylimit;
            return plowSliverSide(s, o, a, seg.r_ybot == e->e_ytop, o->o_outside, d, inside,
                                  last, GEO_NORTH);
        }
        case GEO_EAST: {
            bool last = seg.r_xtop >= s->sl_xlimit;
            if (s->sl_type == PLOW_NO_TYPE)
                return last;
            int candidate = s->sl_xlimit;
            if (o->o_nextDir == GEO_NORTH)
                candidate = std::min(candidate, plowTrailing(o->o_nextOut));
            return plowSliverCheck(s, candidate, d, inside, last);
        }
        default:
            return 1;
    }
}

static int plowSliverBotProc(PlowOutline *o, ClientData cdata)
{
    PlowSliver *s = (PlowSliver *)cdata;
    PlowEdge *e = s->sl_edge;
    const Rect &seg = o->o_rect;
    TileType outside = TiGetType(o->o_outside);
    int d = e->e_ybot - seg.r_ytop;
    switch (o->o_currentDir) {
        case GEO_SOUTH: {
            int a = plowTrailing(o->o_inside);
            bool last = a >= s->sl_xlimit || seg.r_ybot <= s->sl_ylimit;
            return plowSliverSide(s, o, a, seg.r_ytop == e->e_ybot, o->o_inside, d, outside,
                                  last, GEO_SOUTH);
        }
        case GEO_EAST: {
            bool last = seg.r_xtop >= s->sl_xlimit;
            if (s->sl_type == PLOW_NO_TYPE)
                return last;
            int candidate = s->sl_xlimit;
            if (o->o_nextDir == GEO_SOUTH)
                candidate = std::min(candidate, plowTrailing(o->o_nextIn));
            return plowSliverCheck(s, candidate, d, outside, last);
        }
        default:
            return 1;
    }
}

// The boundary piece moves to the target; a fixed type beside it no
// further than the edge itself moves.
static void plowSliverPush(PlowSliver *s, const Rect &seg, TileType ltype, TileType rtype)
{
    PlowEdge *e = s->sl_edge;
    int newx = s->sl_targetX;
    int own = seg.r_xbot + (e->e_newx - e->e_x);
    if (TTMaskHasType(&PlowFixedTypes, rtype) && own < newx)
        newx = own;
    plowPushPiece(seg, newx, e->e_pNum, ltype, rtype);
}

static int plowSliverTopInsideProc(PlowOutline *o, ClientData cdata)
{
    PlowSliver *s = (PlowSliver *)cdata;
    if (o->o_currentDir == GEO_SOUTH || plowTrailing(o->o_outside) >= s->sl_targetX)
        return 1;
    plowSliverPush(s, o->o_rect, TiGetType(o->o_inside), TiGetType(o->o_outside));
    return 0;
}

static int plowSliverBotInsideProc(PlowOutline *o, ClientData cdata)
{
    PlowSliver *s = (PlowSliver *)cdata;
    if (o->o_currentDir == GEO_NORTH || plowTrailing(o->o_inside) >= s->sl_targetX)
        return 1;
    plowSliverPush(s, o->o_rect, TiGetType(o->o_outside), TiGetType(o->o_inside));
    return 0;
}

static const int plowNES = (1 << GEO_NORTH) | (1 << GEO_EAST) | (1 << GEO_SOUTH);
static const int plowNS = (1 << GEO_NORTH) | (1 << GEO_SOUTH);

void plowSliverTopRule(PlowEdge *edge, PlowRule *rules)
{
    int reach = plowMaxDist[edge->e_ltype];
    if (reach == 0)
        return;
    Point start = {edge->e_x, edge->e_ytop};
    for (PlowRule *r = rules; r != nullptr; r = r->pr_next) {
        PlowSliver s = {edge, edge->e_newx, edge->e_ytop + reach, PLOW_NO_TYPE, edge->e_x,
                        edge->e_x};
        plowSrOutlineDriver(edge->e_pNum, &start, r->pr_ltypes, GEO_NORTH, plowNES,
                            plowSliverTopProc, (ClientData)&s);
        if (s.sl_targetX > edge->e_x)
            plowSrOutlineDriver(edge->e_pNum, &start, r->pr_ltypes, GEO_NORTH, plowNS,
                                plowSliverTopInsideProc, (ClientData)&s);
    }
}

void plowSliverBotRule(PlowEdge *edge, PlowRule *rules)
{
    int reach = plowMaxDist[edge->e_ltype];
    if (reach == 0)
        return;
    Point start = {edge->e_x, edge->e_ybot};
    for (PlowRule *r = rules; r != nullptr; r = r->pr_next) {
        PlowSliver s = {edge, edge->e_newx, edge->e_ybot - reach, PLOW_NO_TYPE, edge->e_x,
                        edge->e_x};
        TileTypeBitMask mask;
        TTMaskCom2(&mask, &r->pr_ltypes);
        plowSrOutlineDriver(edge->e_pNum, &start, mask, GEO_SOUTH, plowNES, plowSliverBotProc,
                            (ClientData)&s);
        if (s.sl_targetX > edge->e_x)
            plowSrOutlineDriver(edge->e_pNum, &start, mask, GEO_SOUTH, plowNS,
                                plowSliverBotInsideProc, (ClientData)&s);
    }
}

// ---- inside slivers ----

struct PlowInSliver {
    int is_x0;
    int is_areaBot;
    int is_x8;
    int is_areaTop;
    PlowEdge *is_edge;
    TileType is_first;
    void (*is_handler)(PlowInSliver *is, TileType type);
    // x0 and x8 where the strip's tiles lie now, not where they will lie:
    // what the tiles found beyond the edge are compared with.
    int is_x0Now;
    int is_x8Now;
};

static int plowInSliverAtomize(Tile *tile, ClientData cdata, int pNum)
{
    PlowInSliver *is = (PlowInSliver *)cdata;
    // Both sides in the same coordinates: where a strip tile has moved
    // already and the tile found here not yet (its edge still queued), the
    // one would otherwise pass the other over, and which depended on the
    // order the queue gave them.
    if (LEFT(tile) < is->is_x0Now)
        return 0;
    Rect line = {{LEFT(tile), std::max(BOTTOM(tile), is->is_areaBot)},
                 {is->is_edge->e_newx, std::min(TOP(tile), is->is_areaTop)}};
    if (line.r_ybot < line.r_ytop)
        plowAtomize(pNum, &line, plowPropagateFunc, nullptr);
    return 0;
}

// The rules of the type beside the short edge against the edge's own left
// type: what lies within them beyond the edge's other end is pushed too.
static void plowInSliverRules(PlowInSliver *is, TileType type, bool upper)
{
    PlowEdge *e = is->is_edge;
    int h = e->e_ytop - e->e_ybot;
    for (PlowRule *list : {plowSpacingRules[type][e->e_ltype], plowWidthRules[type][e->e_ltype]}) {
        for (PlowRule *q = list; q != nullptr; q = q->pr_next) {
            if ((q->pr_flags & PR_PENUMBRAONLY) || q->pr_dist <= h)
                continue;
            Rect area;
            if (upper) {
                is->is_areaBot = e->e_ytop - q->pr_dist;
                area = {{is->is_x0, e->e_ytop - q->pr_dist}, {is->is_x8, e->e_ybot}};
            } else {
                is->is_areaTop = e->e_ybot + q->pr_dist;
                area = {{is->is_x0, e->e_ytop}, {is->is_x8, e->e_ybot + q->pr_dist}};
            }
            TileTypeBitMask bad;
            TTMaskCom2(&bad, &q->pr_oktypes);
            struct Args {
                PlowInSliver *is;
                int pNum;
            } args = {is, q->pr_pNum};
            plowSrArea(q->pr_pNum, &area, &bad,
                       [](Tile *tile, ClientData cd) {
                           Args *a = (Args *)cd;
                           return plowInSliverAtomize(tile, (ClientData)a->is, a->pNum);
                       },
                       (ClientData)&args);
        }
    }
}

static void plowInSliverTopProc(PlowInSliver *is, TileType type)
{
    plowInSliverRules(is, type, true);
}

static void plowInSliverBotProc(PlowInSliver *is, TileType type)
{
    plowInSliverRules(is, type, false);
}

static int plowInSliverTileProc(Tile *tile, ClientData cdata)
{
    PlowInSliver *is = (PlowInSliver *)cdata;
    PlowEdge *e = is->is_edge;
    TileType t = TiGetType(tile);
    int lead = plowLeading(tile);
    if (is->is_first == PLOW_NO_TYPE) {
        is->is_first = t;
        is->is_x0 = is->is_x0Now = e->e_x;
        is->is_x8 = std::min(e->e_newx, lead);
        is->is_x8Now = std::min(e->e_newx, RIGHT(tile));
    } else if (t == is->is_first) {
        is->is_x8 = std::max(is->is_x8, std::min(e->e_newx, lead));
        is->is_x8Now = std::max(is->is_x8Now, std::min(e->e_newx, RIGHT(tile)));
    } else {
        TileType a = is->is_first;
        if ((e->e_ltype == TT_SPACE || e->e_rtype == TT_SPACE)
            && !TTMaskHasType(&PlowCoveredTypes, a) && !TTMaskHasType(&PlowCoveredTypes, t)
            && a == e->e_ltype && t == e->e_rtype) {
            (*is->is_handler)(is, a);
            is->is_x0 = is->is_x8;
            is->is_x0Now = is->is_x8Now;
            is->is_x8 = e->e_newx;
            (*is->is_handler)(is, t);
        } else {
            (*is->is_handler)(is, a);
        }
        return 1;
    }
    if (lead < e->e_newx)
        return 0;
    (*is->is_handler)(is, is->is_first);
    return 1;
}

void plowInSliverRule(PlowEdge *edge, PlowRule *)
{
    if (!(edge->e_flags & PlowEdgeInitial) || edge->e_ytop - edge->e_ybot >= DRCTechHalo)
        return;
    TileTypeBitMask all = DBAllTypeBits;
    PlowInSliver upper = {edge->e_x, 0, edge->e_x, edge->e_ybot, edge, PLOW_NO_TYPE,
                          plowInSliverTopProc, edge->e_x, edge->e_x};
    Rect strip = {{edge->e_x - 1, edge->e_ytop}, {edge->e_newx, edge->e_ytop + 1}};
    plowSrArea(edge->e_pNum, &strip, &all, plowInSliverTileProc, (ClientData)&upper);

    PlowInSliver lower = {edge->e_x, edge->e_ytop, edge->e_x, 0, edge, PLOW_NO_TYPE,
                          plowInSliverBotProc, edge->e_x, edge->e_x};
    strip = {{edge->e_x - 1, edge->e_ybot - 1}, {edge->e_newx, edge->e_ybot}};
    plowSrArea(edge->e_pNum, &strip, &all, plowInSliverTileProc, (ClientData)&lower);
}
