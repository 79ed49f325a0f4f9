// The estimate plane: the destinations and the obstacles no route crosses
// (unexpanded subcells, the blocked side of fences), split at their
// corners.  A shortest-path computation over the tile corners gives each
// corner its cost to the nearest destination; every tile keeps the few
// estimates from which the cost still to go from any of its points is the
// cheapest.

#include <climits>
#include <vector>

#include "mzrouter/mzInternal.h"
#include "signals/signals.h"
#include "textio/textio.h"

// Turns the painted estimate plane into a lookup table for the cost still to go. mzBuildEstimate
// paints and splits the plane, hangs a TileCosts record on every tile, spreads costs from the
// destinations over the tile corners and then gives each tile its trimmed list of estimates. After
// that mzEstimatedCost only has to find the tile of a point and take the smallest bound in its
// list. Painting and splitting must be over before the records are made, because vertices hold
// tile pointers. mzAllCosts lists the records so that mzCleanEstimate can free them, and this flag
// says whether there is anything to free or dump.
bool mzEstimateBuilt = false;

// One flag tells which corner of vx_tile a vertex is, and VX_DONE is added once its cost is final.
// The upper-right corner needs no flag: wherever four or three tiles meet there, it is also the
// lower-left, upper-left or lower-right corner of a neighbour.
#define VX_LL 1
#define VX_UL 2
#define VX_LR 4
#define VX_DONE 8

// The bound of coordinates that take part: corners beyond it are the
// plane's edges.
#define EST_LIMIT (TI_INFINITY - 10)

struct Vertex {
    int vx_flags;
    Tile *vx_tile;
    DoubleInt vx_cost;
};

// Stands for the bound e_cost + |x - e_x| * e_hCost + |y - e_y| * e_vCost. A rate of 0 means that
// the coordinate does not matter, as for a straight run to a destination.
struct Estimate {
    int e_x, e_y;
    DoubleInt e_cost;
    int e_hCost, e_vCost;
    Estimate *e_next;
};

// Hangs on the tile's client field. A cost of INT_MAX marks a tile that cannot be crossed, so it
// must be tested for before any multiplication by a length.
struct TileCosts {
    int tc_hCost, tc_vCost;
    Vertex tc_vxLL, tc_vxUL, tc_vxLR;
    Estimate *tc_estimates;
};

static std::vector<TileCosts *> mzAllCosts;

static inline TileCosts *mzCosts(Tile *t)
{
    ClientData c = TiGetClient(t);
    return c == CLIENTDEFAULT ? nullptr : (TileCosts *)c;
}

static inline Tile *mzEstTile(int x, int y, Tile *hint = nullptr)
{
    Point p = {x, y};
    return TiSrPoint(hint, mzEstimatePlane, &p);
}

static inline bool mzOutside(int v)
{
    return v < -EST_LIMIT || v > EST_LIMIT;
}

// ---- splitting at corners ----

// Cuts the space tiles that a ray from the point crosses along its line:
// horizontal rays split tiles at y, vertical ones at x.  The ray goes on
// from tile to tile until a tile that is not space, that has an edge on
// the line already, or that reaches the plane's edge.
static void mzCutRay(int x, int y, bool horizontal, bool forward)
{
    // A tile holds its left and bottom edges but not its right and top ones, so a backward ray has
    // to start one unit before the point. From x = 10 going left it starts at 9; if that tile
    // begins at 4, the next one is looked up at 3.
    int c = horizontal ? (forward ? x : x - 1) : (forward ? y : y - 1);
    for (;;) {
        Tile *t = horizontal ? mzEstTile(c, y) : mzEstTile(x, c);
        if (TiGetType(t) != EST_SPACE || (horizontal ? BOTTOM(t) : LEFT(t)) == (horizontal ? y : x))
            return;
        if (horizontal)
            TiSplitY(t, y);
        else
            TiSplitX(t, x);
        // A split at y leaves the left and right edges of t as they were, and a split at x its
        // bottom and top, so the extent along the ray can still be read from t.
        int lo = horizontal ? LEFT(t) : BOTTOM(t), hi = horizontal ? RIGHT(t) : TOP(t);
        int edgeLo = horizontal ? TiPlaneRect.r_xbot : TiPlaneRect.r_ybot;
        int edgeHi = horizontal ? TiPlaneRect.r_xtop : TiPlaneRect.r_ytop;
        if (forward ? hi >= edgeHi : lo <= edgeLo)
            return;
        c = forward ? hi : lo - 1;
    }
}

static void mzSplitAtPoint(int x, int y)
{
    if (mzOutside(x) || mzOutside(y))
        return;
    mzCutRay(x, y, true, true);
    mzCutRay(x, y, true, false);
    mzCutRay(x, y, false, true);
    mzCutRay(x, y, false, false);
    Tile *t = mzEstTile(x, y);
    if (TiGetType(t) == EST_SPACE) {
        // TiSplitX returns the right half, which holds the point, so the second split works on the
        // tile that now begins at x.
        if (LEFT(t) < x)
            t = TiSplitX(t, x);
        if (BOTTOM(t) < y)
            TiSplitY(t, y);
    }
}

// ---- vertices ----

// The vertex slot that owns the corner at the point, or NULL when no tile
// has a corner there.
static Vertex *mzVertexAt(int x, int y, Tile *hint = nullptr)
{
    Tile *a = mzEstTile(x, y, hint);
    if (LEFT(a) == x && BOTTOM(a) == y) {
        TileCosts *tc = mzCosts(a);
        return tc != nullptr ? &tc->tc_vxLL : nullptr;
    }
    if (LEFT(a) == x) {
        Tile *l = mzEstTile(x - 1, y, a);
        TileCosts *tc = mzCosts(l);
        if (BOTTOM(l) == y && tc != nullptr && (tc->tc_vxLR.vx_flags & VX_LR))
            return &tc->tc_vxLR;
        return nullptr;
    }
    if (BOTTOM(a) == y) {
        Tile *d = mzEstTile(x, y - 1, a);
        TileCosts *tc = mzCosts(d);
        if (LEFT(d) == x && tc != nullptr && (tc->tc_vxUL.vx_flags & VX_UL))
            return &tc->tc_vxUL;
    }
    return nullptr;
}

static Point mzVertexPoint(const Vertex *v)
{
    Tile *t = v->vx_tile;
    // VX_DONE is masked off because a vertex already carries it when its neighbours are relaxed.
    switch (v->vx_flags & ~VX_DONE) {
    case VX_UL: return Point{LEFT(t), TOP(t)};
    case VX_LR: return Point{RIGHT(t), BOTTOM(t)};
    default: return Point{LEFT(t), BOTTOM(t)};
    }
}

// Offers the vertex at the point a path through from, at unit cost times length. With from at 10,
// unit 2 and length 5 the offer is 20, taken only if the vertex costs more so far. An improved
// vertex is simply added to the heap again; its older entry is dropped later by the VX_DONE test.
static void mzRelax(Heap *heap, Vertex *from, int x, int y, int unit, int length)
{
    if (unit == INT_MAX)
        return;
    Vertex *to = mzVertexAt(x, y, from->vx_tile);
    if (to == nullptr || (to->vx_flags & VX_DONE))
        return;
    int64_t cost = MZDoubleValue(from->vx_cost) + (int64_t)unit * length;
    if (cost < MZDoubleValue(to->vx_cost)) {
        to->vx_cost = MZDoubleOf(cost);
        HeapAdd(heap, &to->vx_cost, (char *)to);
    }
}

static int mzTileH(Tile *t)
{
    TileCosts *tc = mzCosts(t);
    return tc != nullptr ? tc->tc_hCost : INT_MAX;
}
static int mzTileV(Tile *t)
{
    TileCosts *tc = mzCosts(t);
    return tc != nullptr ? tc->tc_vCost : INT_MAX;
}

static int mzMin(int a, int b)
{
    return a < b ? a : b;
}
static int mzMax(int a, int b)
{
    return a > b ? a : b;
}

// Follows the tile edges that leave the corner in up to four directions, each to the nearer end of
// the two tiles beside it. If the tiles above and below end at 30 and 20, the step right goes to
// 20.
static void mzRelaxVertex(Heap *heap, Vertex *v)
{
    Point p = mzVertexPoint(v);
    int x = p.p_x, y = p.p_y;
    Tile *hint = v->vx_tile;
    // Along the horizontal line through the point: the tiles above and below.
    Tile *ar = mzEstTile(x, y, hint), *br = mzEstTile(x, y - 1, hint);
    // The same tile on both sides means that the line runs through its interior, so there is no
    // edge to follow. Otherwise the cheaper side counts, which lets a path run along the border of
    // an obstacle at the rate of the space next to it.
    if (ar != br) {
        int nx = mzMin(RIGHT(ar), RIGHT(br));
        if (!mzOutside(nx))
            mzRelax(heap, v, nx, y, mzMin(mzTileH(ar), mzTileH(br)), nx - x);
    }
    Tile *al = mzEstTile(x - 1, y, hint), *bl = mzEstTile(x - 1, y - 1, hint);
    if (al != bl) {
        int nx = mzMax(LEFT(al), LEFT(bl));
        if (!mzOutside(nx))
            mzRelax(heap, v, nx, y, mzMin(mzTileH(al), mzTileH(bl)), x - nx);
    }
    // Along the vertical line: the tiles right and left of it.
    if (ar != al) {
        int ny = mzMin(TOP(ar), TOP(al));
        if (!mzOutside(ny))
            mzRelax(heap, v, x, ny, mzMin(mzTileV(ar), mzTileV(al)), ny - y);
    }
    if (br != bl) {
        int ny = mzMax(BOTTOM(br), BOTTOM(bl));
        if (!mzOutside(ny))
            mzRelax(heap, v, x, ny, mzMin(mzTileV(br), mzTileV(bl)), y - ny);
    }
}

// Starts from all destinations at once and takes vertices off the heap cheapest first. Each tile
// must already have its costs and corner owners.
static void mzComputeVertexCosts(const std::vector<Tile *> &tiles)
{
    Heap heap;
    HeapInitType(&heap, 1024, 0, 0, HE_DLONG);
    for (Tile *t : tiles) {
        if (TiGetType(t) != EST_DEST)
            continue;
        if (LEFT(t) < mzBoundingRect.r_xbot || LEFT(t) > mzBoundingRect.r_xtop
            || BOTTOM(t) < mzBoundingRect.r_ybot || BOTTOM(t) > mzBoundingRect.r_ytop)
            continue;
        TileCosts *tc = mzCosts(t);
        // Seeding one corner is enough, since the edges of a destination tile cost 0 to follow and
        // so pass the zero on to its other corners.
        tc->tc_vxLL.vx_cost = MZDoubleOf(0);
        HeapAdd(&heap, &tc->tc_vxLL.vx_cost, (char *)&tc->tc_vxLL);
    }
    HeapEntry top;
    while (HeapRemoveTop(&heap, &top) != nullptr) {
        Vertex *v = (Vertex *)top.he_id;
        if (v->vx_flags & VX_DONE)
            continue;
        v->vx_flags |= VX_DONE;
        mzRelaxVertex(&heap, v);
    }
    HeapKill(&heap, nullptr);
}

// ---- estimates ----

static int64_t mzBound(const Estimate *e, int x, int y)
{
    // The differences are taken in 64 bits, since coordinates and rates near the int limits would
    // overflow. An estimate of cost 10 at (0, 0) with rates 2 and 3 gives 10 + 8 + 15 = 33 at (4,
    // 5).
    int64_t dx = x > e->e_x ? (int64_t)x - e->e_x : (int64_t)e->e_x - x;
    int64_t dy = y > e->e_y ? (int64_t)y - e->e_y : (int64_t)e->e_y - y;
    int64_t v = MZDoubleValue(e->e_cost) + dx * e->e_hCost + dy * e->e_vCost;
    return v > MZ_DOUBLE_MAX_VALUE ? MZ_DOUBLE_MAX_VALUE : v;
}

static void mzAddEstimate(TileCosts *tc, int x, int y, DoubleInt cost, int h, int v)
{
    Estimate *e = (Estimate *)mallocZamix(sizeof(Estimate));
    e->e_x = x;
    e->e_y = y;
    e->e_cost = cost;
    e->e_hCost = h;
    e->e_vCost = v;
    e->e_next = tc->tc_estimates;
    tc->tc_estimates = e;
}

static void mzCornerEstimates(Tile *t)
{
    TileCosts *tc = mzCosts(t);
    const Point corners[4] = {{LEFT(t), BOTTOM(t)}, {RIGHT(t), BOTTOM(t)},
                              {RIGHT(t), TOP(t)}, {LEFT(t), TOP(t)}};
    for (const Point &c : corners) {
        if (mzOutside(c.p_x) || mzOutside(c.p_y))
            continue;
        Vertex *v = mzVertexAt(c.p_x, c.p_y, t);
        // A corner that the search never reached still has the maximum cost and says nothing about
        // the way to a destination.
        if (v == nullptr || MZDoubleValue(v->vx_cost) >= MZ_DOUBLE_MAX_VALUE)
            continue;
        mzAddEstimate(tc, c.p_x, c.p_y, v->vx_cost, tc->tc_hCost, tc->tc_vCost);
    }
}

// Looks from the tile in each of the four directions, through space tiles only, and adds an
// estimate if the first other tile is a destination. With the right edge at 20, the destination's
// left edge at 50 and a rate of 2, it stores 60 at x = 20, so x = 15 gets 70. The other coordinate
// is stored as 0 with rate 0 and has no effect.
static void mzStraightEstimates(Tile *t)
{
    TileCosts *tc = mzCosts(t);
    Tile *d;
    for (d = t; TiGetType(d) == EST_SPACE; d = TR(d)) {}
    // When t is itself a destination, d is still t and the difference is minus its width; the rate
    // of 0 turns this into an estimate of 0.
    if (TiGetType(d) == EST_DEST)
        mzAddEstimate(tc, RIGHT(t), 0, MZDoubleOf((int64_t)(LEFT(d) - RIGHT(t)) * tc->tc_hCost),
                      tc->tc_hCost, 0);
    for (d = t; TiGetType(d) == EST_SPACE; d = BL(d)) {}
    if (TiGetType(d) == EST_DEST)
        mzAddEstimate(tc, LEFT(t), 0, MZDoubleOf((int64_t)(LEFT(t) - RIGHT(d)) * tc->tc_hCost),
                      tc->tc_hCost, 0);
    for (d = t; TiGetType(d) == EST_SPACE; d = RT(d)) {}
    if (TiGetType(d) == EST_DEST)
        mzAddEstimate(tc, 0, TOP(t), MZDoubleOf((int64_t)(BOTTOM(d) - TOP(t)) * tc->tc_vCost), 0,
                      tc->tc_vCost);
    for (d = t; TiGetType(d) == EST_SPACE; d = LB(d)) {}
    if (TiGetType(d) == EST_DEST)
        mzAddEstimate(tc, 0, BOTTOM(t), MZDoubleOf((int64_t)(BOTTOM(t) - TOP(d)) * tc->tc_vCost),
                      0, tc->tc_vCost);
}

// Whether a's bound nowhere in the tile exceeds b's.
static bool mzDominates(const Estimate *a, const Estimate *b, Tile *t)
{
    // Away from its own point a's bound only grows, so it cannot be below b's cost at b's point if
    // it starts above it.
    if (MZDoubleValue(b->e_cost) < MZDoubleValue(a->e_cost))
        return false;
    // Checking b's own point is enough where b grows at the tile's rate, because a grows no faster
    // from there. Where b is flat in a coordinate, the tile edge farthest from a is the worst case
    // and is checked instead: with a at x = 2 in a tile from 0 to 10, that is x = 10.
    int x = b->e_x, y = b->e_y;
    if (b->e_hCost == 0)
        x = a->e_x - LEFT(t) > RIGHT(t) - a->e_x ? LEFT(t) : RIGHT(t);
    if (b->e_vCost == 0)
        y = a->e_y - BOTTOM(t) > TOP(t) - a->e_y ? BOTTOM(t) : TOP(t);
    return mzBound(a, x, y) <= MZDoubleValue(b->e_cost);
}

static void mzTrimEstimates(Tile *t)
{
    TileCosts *tc = mzCosts(t);
    std::vector<Estimate *> all;
    for (Estimate *e = tc->tc_estimates; e != nullptr; e = e->e_next)
        all.push_back(e);
    // Each estimate is compared with those kept and those still to come, not with the ones
    // dropped. Of two equal estimates the earlier therefore goes and the later stays, rather than
    // both being lost.
    Estimate *kept = nullptr;
    for (size_t i = 0; i < all.size(); i++) {
        Estimate *b = all[i];
        bool dominated = false;
        for (Estimate *a = kept; a != nullptr && !dominated; a = a->e_next)
            dominated = mzDominates(a, b, t);
        for (size_t j = i + 1; j < all.size() && !dominated; j++)
            dominated = mzDominates(all[j], b, t);
        if (dominated) {
            freeZamix(b);
        } else {
            b->e_next = kept;
            kept = b;
        }
    }
    tc->tc_estimates = kept;
}

// ---- building ----

static void mzPaintEst(const Rect *r, int code)
{
    Rect c = *r;
    GeoClip(&c, &mzBoundingRect);
    // The paint table of the code decides what results where areas overlap, so the order of
    // painting matters: obstacles come before walks and destinations. Areas that clipping leaves
    // empty are not painted.
    if (c.r_xbot < c.r_xtop && c.r_ybot < c.r_ytop)
        DBPlanePaint(mzEstimatePlane, &c, mzEstimatePaintTbl[code], nullptr);
}

// Paints the bounding box of the subcell, brought into the coordinates of the search's root.
// Returning 0 lets the search go on to the next use.
static int mzEstCellFunc(HierContext *scx, ClientData)
{
    Rect box;
    GeoTransRect(&scx->scx_trans, &scx->scx_use->cu_def->cd_bbox, &box);
    mzPaintEst(&box, EST_SUBCELL);
    return 0;
}

static void mzEstimateObstacles()
{
    // All layers share this one plane, so a single active layer with a negative subcell spacing is
    // enough to keep every subcell from being an obstacle.
    bool subcellsBlock = mzCellExpansionMask != 0;
    for (RouteLayer *rl = mzActiveLayers; rl != nullptr; rl = rl->rl_nextActive)
        if (rl->rl_routeType.rt_spacing[MZ_SUBCELL] < 0)
            subcellsBlock = false;
    if (subcellsBlock) {
        HierContext scx = mzRouteContext(mzBoundingRect);
        GeoClip(&scx.scx_area, &mzRouteUse->cu_def->cd_bbox);
        if (scx.scx_area.r_xbot < scx.scx_area.r_xtop && scx.scx_area.r_ybot < scx.scx_area.r_ytop)
            DBTreeSrUses(&scx, mzCellExpansionMask, mzEstCellFunc, nullptr);
    }
    TileTypeBitMask blocked;
    // When routing inside the fence, the area without fence is the blocked side; otherwise the
    // fence itself is.
    TTMaskSetOnlyType(&blocked, mzInsideFence ? TT_SPACE : TT_FENCE);
    for (const Rect &r : mzRectsOf(mzHFencePlane, mzBoundingRect, blocked))
        mzPaintEst(&r, EST_FENCE);
}

static void mzEstimateDests()
{
    Rect area = mzDestSearchArea();
    if (area.r_xbot >= area.r_xtop || area.r_ybot >= area.r_ytop)
        return;
    TileTypeBitMask types = mzTypesFromMagnet();
    TileTypeBitMask walks;
    TTMaskZero(&walks);
    // This relies on the walk codes and BLOCK_DEST lying in one consecutive range.
    for (int c = BLOCK_WALKR; c <= BLOCK_DEST; c++)
        TTMaskSetType(&walks, c);
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        Plane *plane = mzDestAreasDef->cd_planes[p];
        if (plane == nullptr)
            continue;
        for (Tile *d : mzTilesOf(plane, area, types)) {
            Rect r;
            TiToRect(d, &r);
            // Walks lie around the destination rather than in it, so the search on the block plane
            // has to reach out by the longest walk.
            r = mzGrow(r, mzMaxWalkLength);
            RouteType *rt = mzActiveRouteType(TiGetType(d));
            if (rt == nullptr) {
                mzBotch("mzAddDestTileEstFunc", "a destination of no active route type");
                continue;
            }
            for (Tile *b : mzTilesOf(rt->rt_hBlock, r, walks)) {
                Rect br;
                TiToRect(b, &br);
                mzPaintEst(&br, TiGetType(b) == BLOCK_DEST ? EST_DEST : EST_SPACE);
            }
        }
    }
}

// Gives the tile its record with its costs, no estimates and three vertices at the maximum cost.
// Only the lower-left vertex gets its flag here, since each tile owns that corner; the other two
// wait for mzAssignOwners.
static void mzAssignCosts(Tile *t, int hMin, int vMin)
{
    TileCosts *tc = (TileCosts *)mallocZamix(sizeof(TileCosts));
    mzAllCosts.push_back(tc);
    switch (TiGetType(t)) {
    case EST_SPACE:
        tc->tc_hCost = hMin;
        tc->tc_vCost = vMin;
        break;
    case EST_SUBCELL:
    case EST_FENCE:
        tc->tc_hCost = tc->tc_vCost = INT_MAX;
        break;
    case EST_DEST:
        tc->tc_hCost = tc->tc_vCost = 0;
        break;
    default:
        mzBotch("mzAssignCostsFunc", "an estimate tile of an unknown code");
        tc->tc_hCost = tc->tc_vCost = INT_MAX;
        break;
    }
    tc->tc_estimates = nullptr;
    Vertex *slots[3] = {&tc->tc_vxLL, &tc->tc_vxUL, &tc->tc_vxLR};
    for (Vertex *v : slots) {
        v->vx_flags = 0;
        v->vx_tile = t;
        v->vx_cost = MZ_DOUBLE_MAX;
    }
    tc->tc_vxLL.vx_flags = VX_LL;
    TiSetClient(t, (ClientData)tc);
}

// Ownership of the upper-left and lower-right corners, once every tile
// has its record: a tile beginning exactly at the corner owns it instead.
static void mzAssignOwners(Tile *t)
{
    TileCosts *tc = mzCosts(t);
    // If t begins at x = 10 and the tile above at 5, nothing else begins at this corner and t owns
    // it. If the one above also begins at 10, its lower-left vertex serves.
    Tile *above = mzEstTile(LEFT(t), TOP(t), t);
    if (TOP(t) < TiPlaneRect.r_ytop && LEFT(above) != LEFT(t))
        tc->tc_vxUL.vx_flags = VX_UL;
    Tile *right = mzEstTile(RIGHT(t), BOTTOM(t), t);
    if (RIGHT(t) < TiPlaneRect.r_xtop && BOTTOM(right) != BOTTOM(t))
        tc->tc_vxLR.vx_flags = VX_LR;
}

void mzBuildEstimate()
{
    if (mzEstimateBuilt)
        mzCleanEstimate();
    mzEstimateBuilt = true;

    // With mzEstimate off, obstacles are left out and only the destinations shape the estimates.
    if (mzEstimate)
        mzEstimateObstacles();
    mzEstimateDests();

    TileTypeBitMask notSpace = DBAllButSpaceBits;
    for (const Rect &r : mzRectsOf(mzEstimatePlane, TiPlaneRect, notSpace)) {
        mzSplitAtPoint(r.r_xbot, r.r_ybot);
        mzSplitAtPoint(r.r_xbot, r.r_ytop);
        mzSplitAtPoint(r.r_xtop, r.r_ytop);
        mzSplitAtPoint(r.r_xtop, r.r_ybot);
    }

    // The cheapest rate in each direction over all active layers keeps the estimate from charging
    // more per unit of space than some layer would. Without active layers both stay at INT_MAX and
    // space counts as blocked.
    int hMin = INT_MAX, vMin = INT_MAX;
    for (RouteLayer *rl = mzActiveLayers; rl != nullptr; rl = rl->rl_nextActive) {
        hMin = mzMin(hMin, rl->rl_hCost);
        vMin = mzMin(vMin, rl->rl_vCost);
    }
    std::vector<Tile *> tiles;
    TiSrArea(nullptr, mzEstimatePlane, &TiPlaneRect, mzCollectTileFunc, (ClientData)&tiles);
    for (Tile *t : tiles)
        mzAssignCosts(t, hMin, vMin);
    for (Tile *t : tiles)
        mzAssignOwners(t);
    mzComputeVertexCosts(tiles);
    for (Tile *t : tiles) {
        mzCornerEstimates(t);
        mzStraightEstimates(t);
    }
    for (Tile *t : tiles)
        mzTrimEstimates(t);
}

void mzCleanEstimate()
{
    if (!mzEstimateBuilt)
        return;
    // The tiles' client fields point at the records being freed, so interrupts stay off until the
    // plane is reset as well.
    SigDisableInterrupts();
    for (TileCosts *tc : mzAllCosts) {
        Estimate *e = tc->tc_estimates;
        while (e != nullptr) {
            freeZamix(e);
            e = e->e_next;
        }
        freeZamix(tc);
    }
    mzAllCosts.clear();
    DBPlaneReset(mzEstimatePlane);
    SigEnableInterrupts();
    mzEstimateBuilt = false;
}

// Takes the smallest bound among the estimates of the tile that holds the point. A tile without a
// record or without estimates gives the maximum cost.
DoubleInt mzEstimatedCost(Point *point)
{
    TileCosts *tc = mzCosts(mzEstTile(point->p_x, point->p_y));
    int64_t best = MZ_DOUBLE_MAX_VALUE;
    if (tc != nullptr)
        for (Estimate *e = tc->tc_estimates; e != nullptr; e = e->e_next) {
            int64_t b = mzBound(e, point->p_x, point->p_y);
            if (b < best)
                best = b;
        }
    return MZDoubleOf(best);
}

// Prints the tiles that touch the area, to the file or, when it is null, to the terminal. Tiles
// that cannot be crossed show INT_MAX as their costs, which is 2147483647 for a 32-bit int.
void mzDumpEstimates(Rect *area, FILE *file)
{
    if (!mzEstimateBuilt) {
        TxPrintf("No estimate plane!\n");
        TxPrintf("(Must ``:*ir deb noclean true'' and do a route first.)\n");
        return;
    }
    std::vector<Tile *> tiles;
    TiSrArea(nullptr, mzEstimatePlane, area, mzCollectTileFunc, (ClientData)&tiles);
    for (Tile *t : tiles) {
        TileCosts *tc = mzCosts(t);
        if (tc == nullptr)
            continue;
        char line[200];
        auto out = [file](const char *text) {
            if (file != nullptr)
                fputs(text, file);
            else
                TxPrintf("%s", text);
        };
        snprintf(line, sizeof line, "\ntile %lx\t\t  (x: %d to %d, y: %d to %d)\n",
                 (unsigned long)(uintptr_t)t, LEFT(t), RIGHT(t), BOTTOM(t), TOP(t));
        out(line);
        if (file != nullptr)
            snprintf(line, sizeof line, "\thcost = %d ", tc->tc_hCost);
        else
            snprintf(line, sizeof line, "\thcost = %d, ", tc->tc_hCost);
        out(line);
        snprintf(line, sizeof line, "vcost = %d \n", tc->tc_vCost);
        out(line);
        out("\tEstimates:\n");
        for (Estimate *e = tc->tc_estimates; e != nullptr; e = e->e_next) {
            char cost[32];
            DoubleString(e->e_cost, cost);
            snprintf(line, sizeof line, "\t\t%s + ABS(x - %d)*%d + ABS(y - %d)*%d\n", cost,
                     e->e_x, e->e_hCost, e->e_y, e->e_vCost);
            out(line);
        }
    }
}
