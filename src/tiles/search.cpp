// Area searches of one plane: the enumeration that lets its procedure
// release tiles, and the stitch walks filtered by type or client.

#include <algorithm>
#include <vector>

#include "signals/signals.h"
#include "tiles/tileWalk.h"
#include "tiles/tiles.h"

// ---- the enumeration that lets its procedure release tiles ----

namespace {
// One column of tiles to the right of a visited tile, walked downward:
// the tile to visit next and how far down the column reaches.
struct TiSrColumn {
    Tile *tp;
    int bottom;     // the bottom of the tile whose right side this is
    int floor;      // the column ends where a tile's top is at or below it
    int top;        // the top of tp (not read: the tile above may be gone)
};

// The columns still to walk, innermost last.  A row of many tiles nests as
// deep as it is long, so they live here and not on the call stack; the
// first few need no allocation.
class TiSrColumns {
public:
    bool empty() const { return n_ == 0; }
    TiSrColumn &back() { return base_[n_ - 1]; }
    void pop() { n_--; }
    void push(const TiSrColumn &c)
    {
        if (n_ == cap_) {
            if (spill_.empty())
                spill_.assign(local_, local_ + n_);
            spill_.resize(cap_ * 2);
            cap_ *= 2;
            base_ = spill_.data();
        }
        base_[n_++] = c;
    }

private:
    TiSrColumn local_[32];
    std::vector<TiSrColumn> spill_;
    TiSrColumn *base_ = local_;
    size_t n_ = 0, cap_ = 32;
};
}  // namespace

// Gives tp to the procedure and queues the column to its right.  What is
// needed of tp is read first: the procedure may release it.
static inline int tiSrAreaVisit(Tile *tp, const Rect *rect, TileSrFunc func, ClientData cdata,
                                TiSrColumns &columns)
{
    int tpRight = RIGHT(tp);
    int tpBottom = BOTTOM(tp);
    Tile *tpTR = TR(tp);
    if ((*func)(tp, cdata))
        return 1;
    if (tpRight < rect->r_xtop) {
        // The first tile, holding tp's upper right corner, reaches above the
        // floor.
        int floor = tpBottom <= rect->r_ybot ? rect->r_ybot : tpBottom;
        columns.push({tpTR, tpBottom, floor, floor + 1});
    }
    return 0;
}

// Visits tp and then, depth first, the tiles to the right of each tile
// visited: in each column from the top down, the tiles whose bottom is at
// or above the bottom of the tile left of the column (all of them, where
// that tile reaches the area's bottom), each followed by the columns to
// its own right before the next one.
static int tiSrAreaFrom(Tile *tp, const Rect *rect, TileSrFunc func, ClientData cdata)
{
    TiSrColumns columns;
    if (tiSrAreaVisit(tp, rect, func, cdata, columns))
        return 1;
    while (!columns.empty()) {
        TiSrColumn &c = columns.back();
        if (c.top <= c.floor) {
            columns.pop();
            continue;
        }
        if (SigInterruptPending)
            return 1;
        // Everything needed of the tile is read before the procedure sees it.
        Tile *cur = c.tp;
        int curBottom = BOTTOM(cur);
        bool inColumn = curBottom < rect->r_ytop
                        && (c.bottom <= rect->r_ybot || curBottom >= c.bottom);
        c.tp = LB(cur);
        c.top = curBottom;  // the tile below touches this one's bottom
        if (inColumn && tiSrAreaVisit(cur, rect, func, cdata, columns))
            return 1;
    }
    return 0;
}

int TiSrArea(Tile *hintTile, Plane *plane, const Rect *area, TileSrFunc func,
             ClientData cdata)
{
    Rect spare;
    const Rect *rect = TiClipToPlane(area, &spare);
    if (rect == nullptr)
        return 0;
    Tile *tp = hintTile ? TiPointLocate(hintTile, rect->r_xbot, rect->r_ytop - 1)
                        : TiLocate(plane, rect->r_xbot, rect->r_ytop - 1);
    plane->pl_hint = tp;

    int y = rect->r_ytop - 1;
    while (y >= rect->r_ybot) {
        if (SigInterruptPending)
            return 1;
        // Find the next tile down the left edge before the procedure may
        // release this one.  Below the last row any tile under it will do
        // for the hint: walking along the row below to the area's left
        // edge could cost the whole row when tp is as wide as the layout.
        // (The walks stay on tiles outside the area or not yet visited,
        // which the procedure cannot have released.)
        y = BOTTOM(tp) - 1;
        Tile *next = y >= rect->r_ybot ? TiPointLocate(tp, rect->r_xbot, y) : LB(tp);
        plane->pl_hint = next;
        if (tiSrAreaFrom(tp, rect, func, cdata))
            return 1;
        tp = next;
    }
    return 0;
}

// The walk of the area from the hint tile (else the plane's hint), which
// follows the walk; the tiles that pass the test go to the procedure.  An
// interrupt stops it.
template <typename Test>
[[gnu::always_inline]] static inline int dbSrPaintWith(Tile *hintTile, Plane *plane, const Rect *area, Test &&test,
                                TileSrFunc func, ClientData cdata)
{
    Rect spare;
    const Rect *rect = TiClipToPlane(area, &spare);
    if (rect == nullptr)
        return SigInterruptPending ? 1 : 0;
    Tile *start = hintTile ? TiPointLocate(hintTile, rect->r_xbot, rect->r_ytop - 1)
                           : TiLocate(plane, rect->r_xbot, rect->r_ytop - 1);
    return dbWalkArea(plane, start, rect, [&](Tile *tp) -> int {
        plane->pl_hint = tp;
        if (SigInterruptPending)
            return 1;
        return test(tp) && (*func)(tp, cdata);
    });
}

int DBSrPaintArea(Tile *hintTile, Plane *plane, const Rect *rect,
                  const TileTypeBitMask *mask, TileSrFunc func, ClientData cdata)
{
    return dbSrPaintWith(
        hintTile, plane, rect,
        [mask](const Tile *tp) { return TTMaskHasType(mask, TiGetType(tp)); }, func, cdata);
}

int DBSrPaintClient(Tile *hintTile, Plane *plane, const Rect *rect,
                    const TileTypeBitMask *mask, ClientData client, TileSrFunc func,
                    ClientData cdata)
{
    return dbSrPaintWith(
        hintTile, plane, rect,
        [mask, client](const Tile *tp) {
            return tp->ti_client == client && TTMaskHasType(mask, TiGetType(tp));
        },
        func, cdata);
}

int DBSrPaintAreaDegenerate(Tile *hintTile, Plane *plane, const Rect *rect,
                            const TileTypeBitMask *mask, TileSrFunc func,
                            ClientData cdata)
{
    Rect r = *rect;
    if (r.r_xtop == r.r_xbot)
        r.r_xtop = r.r_xbot + 1;
    if (r.r_ytop == r.r_ybot)
        r.r_ytop = r.r_ybot + 1;
    Rect spare;
    if (const Rect *in = TiClipToPlane(&r, &spare); in == nullptr)
        return SigInterruptPending ? 1 : 0;
    else
        r = *in;

    // The walk of dbWalkArea turned by a half turn: from the lower right,
    // rows from the bottom, each row right to left.
    Tile *tp = hintTile ? TiPointLocate(hintTile, r.r_xtop - 1, r.r_ybot)
                        : TiLocate(plane, r.r_xtop - 1, r.r_ybot);
    for (;;) {
        if (BOTTOM(tp) >= r.r_ytop)
            return 0;
        for (;;) {
            plane->pl_hint = tp;
            if (SigInterruptPending)
                return 1;
            if (TTMaskHasType(mask, TiGetType(tp)) && (*func)(tp, cdata))
                return 1;

            // (The steps as in dbWalkArea, with TiLocateNear.)
            if (LEFT(tp) > r.r_xbot) {
                Tile *tpnew = TiLocateNear(plane, BL(tp), LEFT(tp) - 1,
                                           std::max(BOTTOM(tp), r.r_ybot));
                if (TOP(tpnew) <= TOP(tp) || TOP(tp) >= r.r_ytop) {
                    tp = tpnew;
                    continue;
                }
            }

            for (;;) {
                if (RIGHT(tp) >= r.r_xtop) {
                    if (TOP(tp) >= r.r_ytop)
                        return 0;
                    tp = TiLocateNear(plane, RT(tp), r.r_xtop - 1, TOP(tp));
                    goto nextRow;
                }
                if (TOP(tp) >= r.r_ytop)
                    return 0;
                Tile *tpnew = RT(tp);
                tp = TR(tp);
                if (TOP(tpnew) <= TOP(tp) || TOP(tp) >= r.r_ytop) {
                    tp = tpnew;
                    break;
                }
            }
        }
    nextRow:;
    }
}

// ---- whole-plane operations ----

void DBPlaneSetClient(Plane *plane, ClientData client)
{
    dbWalkArea(nullptr, dbPlaneTopLeft(plane), &tiInteriorRect, [client](Tile *tp) -> int {
        tp->ti_client = client;
        return 0;
    });
}

void DBPlaneFreeTilesWith(Plane *plane, TileSrFunc release, ClientData cdata)
{
    // The walk may not release what it still has to read, so it only chains
    // the tiles through their client words; releasing the chain from its
    // head then frees the plane from the bottom right, leftward and upward.
    TiPlaneDropIndex(plane);
    Tile *chain = nullptr;
    dbWalkArea(nullptr, dbPlaneTopLeft(plane), &tiInteriorRect, [&](Tile *tp) -> int {
        if (release != nullptr)
            (*release)(tp, cdata);
        tp->ti_client = (ClientData)chain;
        chain = tp;
        return 0;
    });
    while (chain != nullptr) {
        Tile *next = (Tile *)chain->ti_client;
        TiFree(chain);
        chain = next;
    }
}

void DBPlaneFreeTiles(Plane *plane)
{
    DBPlaneFreeTilesWith(plane, nullptr, nullptr);
}

// The bound of nothing yet: inverted, so that every tile edge widens it.
static inline Rect dbBoundNone()
{
    return Rect{{TiPlaneRect.r_xtop, TiPlaneRect.r_ytop}, {TiPlaneRect.r_xbot, TiPlaneRect.r_ybot}};
}

// Hands out the bound found (a zero rectangle when there is no paint).
static inline bool dbBoundFound(const Rect &r, Rect *rect)
{
    if (r.r_xtop >= r.r_xbot && r.r_ytop >= r.r_ybot) {
        *rect = r;
        return true;
    }
    *rect = {{0, 0}, {0, 0}};
    return false;
}

bool DBBoundPlane(Plane *plane, Rect *rect)
{
    Rect r = dbBoundNone();
    for (Tile *tp = TR(plane->pl_left); tp != plane->pl_bottom; tp = LB(tp))
        if (RIGHT(tp) < r.r_xbot)
            r.r_xbot = RIGHT(tp);
    for (Tile *tp = BL(plane->pl_right); tp != plane->pl_top; tp = RT(tp))
        if (LEFT(tp) > r.r_xtop)
            r.r_xtop = LEFT(tp);
    r.r_ytop = BOTTOM(LB(plane->pl_top));
    r.r_ybot = TOP(RT(plane->pl_bottom));
    return dbBoundFound(r, rect);
}

bool DBBoundPlaneVert(Plane *plane, Rect *rect)
{
    Rect r = dbBoundNone();
    for (Tile *tp = RT(plane->pl_bottom); tp != plane->pl_left; tp = BL(tp))
        if (TOP(tp) < r.r_ybot)
            r.r_ybot = TOP(tp);
    for (Tile *tp = LB(plane->pl_top); tp != plane->pl_right; tp = TR(tp))
        if (BOTTOM(tp) > r.r_ytop)
            r.r_ytop = BOTTOM(tp);
    r.r_xtop = LEFT(BL(plane->pl_right));
    r.r_xbot = RIGHT(TR(plane->pl_left));
    return dbBoundFound(r, rect);
}

// ---- neighbours a canonical plane would have merged ----

namespace {
struct EdgeSearch {
    const Rect *area;
    TileEdgeFunc func;
    ClientData cdata;
};
}  // namespace

static int dbEdgeNeighboursFunc(Tile *tile, ClientData cdata)
{
    const EdgeSearch *es = (const EdgeSearch *)cdata;
    const Rect *r = es->area;
    TileType type = TiGetType(tile);
    Tile *tp;

    if (RIGHT(tile) < r->r_xtop)
        for (tp = TR(tile); TOP(tp) > BOTTOM(tile); tp = LB(tp))
            if (TiGetType(tp) == type && (*es->func)(tile, GEO_EAST, es->cdata))
                return 1;
    if (LEFT(tile) > r->r_xbot)
        for (tp = BL(tile); BOTTOM(tp) < TOP(tile); tp = RT(tp))
            if (TiGetType(tp) == type && (*es->func)(tile, GEO_WEST, es->cdata))
                return 1;
    if (TOP(tile) < r->r_ytop) {
        tp = RT(tile);
        if (TiGetType(tp) == type && LEFT(tp) == LEFT(tile) && RIGHT(tp) == RIGHT(tile)
            && (*es->func)(tile, GEO_NORTH, es->cdata))
            return 1;
    }
    if (BOTTOM(tile) > r->r_ybot) {
        tp = LB(tile);
        if (TiGetType(tp) == type && LEFT(tp) == LEFT(tile) && RIGHT(tp) == RIGHT(tile)
            && (*es->func)(tile, GEO_SOUTH, es->cdata))
            return 1;
    }
    return 0;
}

static int dbEdgeNeighboursVertFunc(Tile *tile, ClientData cdata)
{
    const EdgeSearch *es = (const EdgeSearch *)cdata;
    const Rect *r = es->area;
    TileType type = TiGetType(tile);
    Tile *tp;

    if (TOP(tile) < r->r_ytop)
        for (tp = RT(tile); RIGHT(tp) > LEFT(tile); tp = BL(tp))
            if (TiGetType(tp) == type && (*es->func)(tile, GEO_NORTH, es->cdata))
                return 1;
    if (BOTTOM(tile) > r->r_ybot)
        for (tp = LB(tile); LEFT(tp) < RIGHT(tile); tp = TR(tp))
            if (TiGetType(tp) == type && (*es->func)(tile, GEO_SOUTH, es->cdata))
                return 1;
    if (RIGHT(tile) < r->r_xtop) {
        tp = TR(tile);
        if (TiGetType(tp) == type && BOTTOM(tp) == BOTTOM(tile) && TOP(tp) == TOP(tile)
            && (*es->func)(tile, GEO_EAST, es->cdata))
            return 1;
    }
    if (LEFT(tile) > r->r_xbot) {
        tp = BL(tile);
        if (TiGetType(tp) == type && BOTTOM(tp) == BOTTOM(tile) && TOP(tp) == TOP(tile)
            && (*es->func)(tile, GEO_WEST, es->cdata))
            return 1;
    }
    return 0;
}

static int dbSrEdges(Plane *plane, const Rect *rect, TileSrFunc check, TileEdgeFunc func,
                     ClientData cdata)
{
    TileTypeBitMask all;
    TTMaskSetAll(&all);
    EdgeSearch es = {rect, func, cdata};
    return DBSrPaintArea(nullptr, plane, rect, &all, check, (ClientData)&es);
}

int dbSrEdgeNeighbours(Plane *plane, const Rect *rect, TileEdgeFunc func, ClientData cdata)
{
    return dbSrEdges(plane, rect, dbEdgeNeighboursFunc, func, cdata);
}

int dbSrEdgeNeighboursVert(Plane *plane, const Rect *rect, TileEdgeFunc func,
                           ClientData cdata)
{
    return dbSrEdges(plane, rect, dbEdgeNeighboursVertFunc, func, cdata);
}
