// Where point location starts in a large plane.
//
// Point location walks from a start tile to the target, one tile at a time;
// from the plane's hint (the last tile touched) that is short for work that
// moves about locally, but paints or searches spread over a large plane in
// no order walk across a fair part of it each time (about a thousand steps
// a paint at 10^6 rectangles), so that their cost grows with the square of
// their number.  A plane whose locations walk far therefore gets a grid of
// start tiles beside it: each cell names a live tile whose lower-left corner
// lies in the cell, so that a location can start within a cell of its
// target.  Planes whose work stays local never make one.
//
// Entries stay valid because a tile's corner only moves when it is joined
// with the tile to its left or below, and a tile is only released when it
// is joined into another: TiJoinX and TiJoinY tell the grid, which hands
// the entry to the survivor (whose corner is then the released tile's) or
// drops it.  The grid is made from a walk of the plane, sized to about one
// cell for every two tiles over the bounding box of the paint, and each
// location that started from it leaves the tile it found there; it is made
// again when locations walk far once more (the plane grew, or the work moved
// beside the grid).  Measured on 10^6 random rectangles painted one by one:
// 596 s from the hint alone, about 8 s with the grid, which costs about one
// byte a tile.  A plane whose
// tiles are released all at once (DBPlaneFreeTiles, TiFreePlane, a new body
// tile linked in) drops its grid first.

#include <algorithm>
#include <cstdlib>

#include "tiles/tileIndex.h"
#include "tiles/tileWalk.h"
#include "tiles/tiles.h"

namespace {

constexpr unsigned kShortWalk = TI_SHORT_WALK;
// Steps a walk from the hint may take before it goes on from the grid.
constexpr unsigned kHintSteps = 16;
// Steps of long walks, per tile of the plane, that make the grid (anew).
constexpr uint64_t kRemake = 8;
// No grid for planes of fewer tiles.
constexpr uint64_t kMinTiles = 4096;
// Tiles per cell the grid is sized for.
constexpr uint64_t kTilesPerCell = 2;

void tiIndexFree(TiStartIndex *ix)
{
    if (ix != nullptr) {
        free(ix->si_cells);
        free(ix);
    }
}

// Makes the grid anew for the plane as it is (none for a small plane).
// Returns the number of tiles, which the walks of making it cost.
uint64_t tiIndexMake(Plane *plane)
{
    tiIndexFree(plane->pl_index);
    plane->pl_index = nullptr;

    uint64_t tiles = 0;
    dbWalkArea(dbPlaneTopLeft(plane), &tiInteriorRect, [&tiles](Tile *) {
        tiles++;
        return 0;
    });
    Rect box;
    if (tiles < kMinTiles || !DBBoundPlane(plane, &box))
        return tiles;

    // Over the paint, with a margin for growth, inside the interior.
    int64_t w = (int64_t)box.r_xtop - box.r_xbot, h = (int64_t)box.r_ytop - box.r_ybot;
    int64_t x0 = std::max<int64_t>(tiInteriorRect.r_xbot, box.r_xbot - w / 8 - 1);
    int64_t y0 = std::max<int64_t>(tiInteriorRect.r_ybot, box.r_ybot - h / 8 - 1);
    int64_t x1 = std::min<int64_t>(tiInteriorRect.r_xtop, box.r_xtop + w / 8 + 1);
    int64_t y1 = std::min<int64_t>(tiInteriorRect.r_ytop, box.r_ytop + h / 8 + 1);
    const uint64_t cells = std::max<uint64_t>(1, tiles / kTilesPerCell);
    int shift = 0;
    while ((uint64_t)(((x1 - x0) >> shift) + 1) * (uint64_t)(((y1 - y0) >> shift) + 1) > cells)
        shift++;

    // The grid only speeds the start of a walk: without memory for it the
    // plane does as before.
    TiStartIndex *ix = (TiStartIndex *)malloc(sizeof(TiStartIndex));
    if (ix == nullptr)
        return tiles;
    ix->si_x0 = (int)x0;
    ix->si_y0 = (int)y0;
    ix->si_shift = shift;
    ix->si_nx = (int)(((x1 - x0) >> shift) + 1);
    ix->si_ny = (int)(((y1 - y0) >> shift) + 1);
    ix->si_cells = (Tile **)calloc((size_t)ix->si_nx * ix->si_ny, sizeof(Tile *));
    if (ix->si_cells == nullptr) {
        free(ix);
        return tiles;
    }
    dbWalkArea(dbPlaneTopLeft(plane), &tiInteriorRect, [ix](Tile *tp) {
        if (Tile **c = tiIndexCell(ix, LEFT(tp), BOTTOM(tp)))
            *c = tp;
        return 0;
    });
    plane->pl_index = ix;
    return tiles;
}

// A start for a walk to (x, y): the entry of the cell nearest it or, when
// that is empty, of the cells around that one, nearest first, up to two
// cells away; null if none.
Tile *tiIndexStart(TiStartIndex *ix, int x, int y)
{
    Tile **c = tiIndexNearestCell(ix, x, y);
    if (*c != nullptr)
        return *c;
    int64_t cx = (c - ix->si_cells) % ix->si_nx, cy = (c - ix->si_cells) / ix->si_nx;
    for (int64_t r = 1; r <= 2; r++)
        for (int64_t j = std::max<int64_t>(0, cy - r); j <= std::min<int64_t>(ix->si_ny - 1, cy + r);
             j++)
            for (int64_t i = std::max<int64_t>(0, cx - r);
                 i <= std::min<int64_t>(ix->si_nx - 1, cx + r); i++) {
                if (std::max(std::llabs(i - cx), std::llabs(j - cy)) != r)
                    continue;
                if (Tile *e = ix->si_cells[j * ix->si_nx + i])
                    return e;
            }
    return nullptr;
}

// How far a tile's corner lies from the point, across and up.
inline int64_t tiCornerDistance(const Tile *tp, int x, int y)
{
    return std::llabs((int64_t)LEFT(tp) - x) + std::llabs((int64_t)BOTTOM(tp) - y);
}

}  // namespace

void tiIndexJoined(TiStartIndex *ix, Tile *tile1, Tile *tile2, Point oldLL1)
{
    if (Tile **c = tiIndexCell(ix, LEFT(tile2), BOTTOM(tile2)); c != nullptr && *c == tile2)
        *c = nullptr;
    if (oldLL1.p_x != LEFT(tile1) || oldLL1.p_y != BOTTOM(tile1))
        if (Tile **c = tiIndexCell(ix, oldLL1.p_x, oldLL1.p_y); c != nullptr && *c == tile1)
            *c = nullptr;
    if (Tile **c = tiIndexCell(ix, LEFT(tile1), BOTTOM(tile1)); c != nullptr && *c == nullptr)
        *c = tile1;
}

void TiPlaneDropIndex(Plane *plane)
{
    tiIndexFree(plane->pl_index);
    plane->pl_index = nullptr;
    plane->pl_farSteps = 0;
    plane->pl_remakeAt = kRemake * kMinTiles;
}

// The steps of long walks pay for making the grid (anew): once they come
// to several times the plane's tiles it is made (its two walks of the plane
// cost a fraction of what the long walks did).
void tiLongWalk(Plane *plane, unsigned steps)
{
    if ((plane->pl_farSteps += steps - kShortWalk) >= plane->pl_remakeAt) {
        uint64_t tiles = tiIndexMake(plane);
        plane->pl_farSteps = 0;
        plane->pl_remakeAt = kRemake * std::max(tiles, kMinTiles);
    }
}

Tile *tiLocateIndexed(Plane *plane, int x, int y)
{
    // Work that moves about locally finds its target from the hint in a
    // few steps.  Elsewhere, the grid's tile near the target is the start
    // when its corner lies nearer than the hint's; and a walk from the hint
    // that goes on long (it may have crossed a strip the width of the plane
    // and come out at its far end) goes on from that tile if it is nearer
    // than where the walk got to.
    TiStartIndex *ix = plane->pl_index;
    Tile *entry = tiIndexStart(ix, x, y);
    Tile *tp = plane->pl_hint;
    if (entry == nullptr || tiCornerDistance(entry, x, y) >= tiCornerDistance(tp, x, y)) {
        unsigned steps = kHintSteps;
        tp = tiPointWalk<true, true>(tp, x, y, &steps);
        if (steps <= kHintSteps)
            return tp;
        if (entry != nullptr && tiCornerDistance(entry, x, y) < tiCornerDistance(tp, x, y))
            tp = entry;
    } else {
        tp = entry;
    }
    unsigned steps = 0;
    tp = tiPointWalk<true>(tp, x, y, &steps);
    if (Tile **c = tiIndexCell(ix, LEFT(tp), BOTTOM(tp)))
        *c = tp;
    if (steps > kShortWalk)
        tiLongWalk(plane, steps);
    return tp;
}
