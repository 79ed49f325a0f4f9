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
// A start near the target is not enough: a walk that has to go up or down
// leaves a tile at its right (upward) or left (downward) end, so a start in
// the row of tiles above or below, across a strip of space as wide as the
// plane, comes out at the strip's far end and walks back along the whole
// row (measured: 600 steps a location in a 316-wide array of instances).
// So the cells are about as high as the plane's tiles (the median height,
// rounded down to a power of two) and up to sixteen times as wide, and a
// location that the hint and the nearest cell's entry do not serve within a
// few steps tries the entries of the cells around the target, those whose
// rows hold the target's first, each for a few steps only.
//
// Entries stay valid because a tile's corner only moves when it is joined
// with the tile to its left or below, and a tile is only released when it
// is joined into another: TiJoinX and TiJoinY tell the grid, which hands
// the entry to the survivor (whose corner is then the released tile's) or
// drops it.  The grid is made from a walk of the plane, sized to about one
// cell for every two tiles over the bounding box of the paint, and each
// location leaves the tile it found in its cell; it is made again when
// locations walk far once more (the plane grew, or the work moved beside
// the grid), after long walks of several times the plane's tiles, so that
// making it costs a fraction of the walks it saves.  Measured on 10^6
// random rectangles painted one by one: 596 s from the hint alone, about
// 8 s with the grid, which costs about one byte a tile.  A plane whose
// tiles are released all at once (DBPlaneFreeTiles, TiFreePlane, a new body
// tile linked in) drops its grid first.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tiles/tileIndex.h"
#include "tiles/tileWalk.h"
#include "tiles/tiles.h"

namespace {

constexpr unsigned kShortWalk = TI_SHORT_WALK;
// Steps a walk from one start may take before the next start is tried.
constexpr unsigned kTrySteps = 16;
// Steps of long walks, per tile of the plane, that make the grid (anew).
constexpr uint64_t kRemake = 8;
// No grid for planes of fewer tiles.
constexpr uint64_t kMinTiles = 4096;
// Tiles per cell the grid is sized for.
constexpr uint64_t kTilesPerCell = 2;
// Cells are at most 2^kAspectShift times as wide as high.
constexpr int kAspectShift = 4;
// Tile heights sampled for the cells' height.
constexpr size_t kHeightSamples = 4096;
// The longest wait for a remake, in doublings of the first.
constexpr int kMaxBackoff = 12;

void tiIndexFree(TiStartIndex *ix)
{
    if (ix != nullptr) {
        free(ix->si_cells);
        free(ix);
    }
}

// The median of the heights of (an even sample of) the plane's tiles, and
// the number of tiles.
int tiMedianHeight(Plane *plane, uint64_t *tiles)
{
    std::vector<int> heights;
    heights.reserve(2 * kHeightSamples);
    uint64_t n = 0, stride = 1;
    dbWalkArea(nullptr, dbPlaneTopLeft(plane), &tiInteriorRect, [&](Tile *tp) {
        if (n++ % stride == 0) {
            heights.push_back(TOP(tp) - BOTTOM(tp));
            if (heights.size() == 2 * kHeightSamples) {
                // Every other one kept: the sample stays even.
                for (size_t i = 0; i < kHeightSamples; i++)
                    heights[i] = heights[2 * i];
                heights.resize(kHeightSamples);
                stride *= 2;
            }
        }
        return 0;
    });
    *tiles = n;
    if (heights.empty())
        return 1;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

// Makes the grid anew for the plane as it is (none for a small plane).
// Returns the number of tiles, which the walks of making it cost.
uint64_t tiIndexMake(Plane *plane)
{
    tiIndexFree(plane->pl_index);
    plane->pl_index = nullptr;

    uint64_t tiles = 0;
    int height = tiMedianHeight(plane, &tiles);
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
    int yshift = 0, xshift = 0;
    while (yshift < 30 && ((int64_t)2 << yshift) <= height)
        yshift++;
    auto count = [&] {
        return (uint64_t)(((x1 - x0) >> xshift) + 1) * (uint64_t)(((y1 - y0) >> yshift) + 1);
    };
    // Wider cells first, up to 2^kAspectShift times as wide as high; then
    // both.
    while (count() > cells) {
        if (xshift < yshift + kAspectShift && ((x1 - x0) >> xshift) > 0)
            xshift++;
        else if (((y1 - y0) >> yshift) > 0)
            yshift++;
        else
            xshift++;
    }

    // The grid only speeds the start of a walk: without memory for it the
    // plane does as before.
    TiStartIndex *ix = (TiStartIndex *)malloc(sizeof(TiStartIndex));
    if (ix == nullptr)
        return tiles;
    ix->si_x0 = (int)x0;
    ix->si_y0 = (int)y0;
    ix->si_xshift = xshift;
    ix->si_yshift = yshift;
    ix->si_nx = (int)(((x1 - x0) >> xshift) + 1);
    ix->si_ny = (int)(((y1 - y0) >> yshift) + 1);
    ix->si_cells = (Tile **)calloc((size_t)ix->si_nx * ix->si_ny, sizeof(Tile *));
    if (ix->si_cells == nullptr) {
        free(ix);
        return tiles;
    }
    dbWalkArea(nullptr, dbPlaneTopLeft(plane), &tiInteriorRect, [ix](Tile *tp) {
        if (Tile **c = tiIndexCell(ix, LEFT(tp), BOTTOM(tp)))
            *c = tp;
        return 0;
    });
    plane->pl_index = ix;
    return tiles;
}

// How far a tile's corner lies from the point, across and up.
inline int64_t tiCornerDistance(const Tile *tp, int x, int y)
{
    return std::llabs((int64_t)LEFT(tp) - x) + std::llabs((int64_t)BOTTOM(tp) - y);
}

// Whether the tile's rows hold y: a walk from it to y needs no step up or
// down.
inline bool tiRowsHold(const Tile *tp, int y)
{
    return BOTTOM(tp) <= y && y < TOP(tp);
}

// The starts for a walk to (x, y), best first: those whose rows hold y, then
// the rest, each by the distance of its corner.
class TiStarts {
public:
    TiStarts(int x, int y) : x_(x), y_(y) {}
    void add(Tile *tp)
    {
        if (tp == nullptr || n_ == kMax)
            return;
        for (int k = 0; k < n_; k++)
            if (tile_[k] == tp)
                return;
        uint64_t c = (uint64_t)tiCornerDistance(tp, x_, y_);
        if (!tiRowsHold(tp, y_))
            c += (uint64_t)1 << 40;
        int k = n_++;
        for (; k > 0 && cost_[k - 1] > c; k--) {
            tile_[k] = tile_[k - 1];
            cost_[k] = cost_[k - 1];
        }
        tile_[k] = tp;
        cost_[k] = c;
    }
    int size() const { return n_; }
    Tile *operator[](int k) const { return tile_[k]; }

private:
    static constexpr int kMax = 10;
    int x_, y_;
    int n_ = 0;
    Tile *tile_[kMax];
    uint64_t cost_[kMax];
};

// Adds the entries of the cells around the one nearest (x, y), up to r
// cells away.
void tiAddCells(TiStartIndex *ix, int x, int y, int64_t r, TiStarts &starts)
{
    Tile **c = tiIndexNearestCell(ix, x, y);
    int64_t cx = (c - ix->si_cells) % ix->si_nx, cy = (c - ix->si_cells) / ix->si_nx;
    for (int64_t j = std::max<int64_t>(0, cy - r); j <= std::min<int64_t>(ix->si_ny - 1, cy + r);
         j++)
        for (int64_t i = std::max<int64_t>(0, cx - r);
             i <= std::min<int64_t>(ix->si_nx - 1, cx + r); i++)
            starts.add(ix->si_cells[j * ix->si_nx + i]);
}

// A start for a walk to (x, y): the entry of the cell nearest it or, when
// that is empty, of the cells around that one, nearest first, up to two
// cells away; null if none.
Tile *tiIndexStart(TiStartIndex *ix, int x, int y)
{
    Tile **c = tiIndexNearestCell(ix, x, y);
    if (*c != nullptr)
        return *c;
    // Each ring row by row, only its own cells: in an empty stretch of the
    // grid (space left by an erasure) most locations come here and find
    // nothing.
    int64_t cx = (c - ix->si_cells) % ix->si_nx, cy = (c - ix->si_cells) / ix->si_nx;
    for (int64_t r = 1; r <= 2; r++) {
        const int64_t i0 = cx - r, i1 = cx + r;
        const int64_t ilo = std::max<int64_t>(0, i0), ihi = std::min<int64_t>(ix->si_nx - 1, i1);
        for (int64_t j = std::max<int64_t>(0, cy - r); j <= std::min<int64_t>(ix->si_ny - 1, cy + r);
             j++) {
            Tile *const *row = &ix->si_cells[j * ix->si_nx];
            if (j == cy - r || j == cy + r) {
                for (int64_t i = ilo; i <= ihi; i++)
                    if (row[i] != nullptr)
                        return row[i];
            } else {
                if (i0 >= 0 && row[i0] != nullptr)
                    return row[i0];
                if (i1 < ix->si_nx && row[i1] != nullptr)
                    return row[i1];
            }
        }
    }
    return nullptr;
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
    plane->pl_indexTiles = 0;
    plane->pl_remakeBackoff = 0;
}

// The steps of long walks pay for making the grid (anew): once they come
// to several times the plane's tiles it is made (its two walks of the plane
// cost a fraction of what the long walks did).  Where the walks stay long
// with a grid that the plane has neither outgrown nor left (a layout whose
// locations the grid cannot serve, as in a fine mesh of crossing strips),
// making it again would not shorten them: each such remake waits twice as
// long as the one before, so that remaking stays a small part of the walks.
void tiLongWalk(Plane *plane, unsigned steps)
{
    if ((plane->pl_farSteps += steps - kShortWalk) < plane->pl_remakeAt)
        return;
    const TiStartIndex *old = plane->pl_index;
    const bool had = old != nullptr;
    int64_t ox0 = 0, oy0 = 0, ox1 = 0, oy1 = 0;
    if (had) {
        ox0 = old->si_x0;
        oy0 = old->si_y0;
        ox1 = ox0 + ((int64_t)old->si_nx << old->si_xshift);
        oy1 = oy0 + ((int64_t)old->si_ny << old->si_yshift);
    }
    const uint64_t oldTiles = plane->pl_indexTiles;
    uint64_t tiles = tiIndexMake(plane);
    const TiStartIndex *ix = plane->pl_index;
    const bool stuck = had && ix != nullptr && tiles < oldTiles + oldTiles / 4
                       && ix->si_x0 >= ox0 && ix->si_y0 >= oy0
                       && ix->si_x0 + ((int64_t)ix->si_nx << ix->si_xshift) <= ox1
                       && ix->si_y0 + ((int64_t)ix->si_ny << ix->si_yshift) <= oy1;
    plane->pl_remakeBackoff = stuck ? std::min(plane->pl_remakeBackoff + 1, kMaxBackoff) : 0;
    plane->pl_indexTiles = tiles;
    plane->pl_farSteps = 0;
    plane->pl_remakeAt = (kRemake * std::max(tiles, kMinTiles)) << plane->pl_remakeBackoff;
}

Tile *tiLocateFar(Plane *plane, Tile *reached, unsigned steps, int x, int y)
{
    if (plane->pl_index != nullptr)
        return tiLocateIndexed(plane, x, y);
    unsigned more = 0;
    reached = tiPointWalk<true>(reached, x, y, &more);
    tiLongWalk(plane, steps + more);
    return reached;
}

Tile *tiLocateIndexed(Plane *plane, int x, int y)
{
    TiStartIndex *ix = plane->pl_index;
    Tile *hint = plane->pl_hint;
    unsigned total = 0;
    // The tile reached nearest the target, by its corner; each start gets a
    // short walk, and true is the target's tile found (in best).
    Tile *best = nullptr;
    int64_t bestDistance = 0;
    auto tryFrom = [&](Tile *start) {
        unsigned steps = kTrySteps;
        Tile *end = tiPointWalk<true, true>(start, x, y, &steps);
        total += steps;
        int64_t d = tiCornerDistance(end, x, y);
        if (steps <= kTrySteps || best == nullptr || d < bestDistance) {
            best = end;
            bestDistance = d;
        }
        return steps <= kTrySteps;
    };
    bool found = false;
    if (tiIndexCell(ix, x, y) == nullptr) {
        // Beyond the grid (the paint grew past it) no entry is near: the
        // walk goes from the hint, and being long it makes the grid anew.
        unsigned steps = 0;
        best = tiPointWalk<true>(hint, x, y, &steps);
        total = steps;
        found = true;
    } else {
        // Work that moves about locally finds its target from the hint: the
        // hint goes first when its rows hold the target or its corner is
        // nearer than that of the entry of the cell nearest the target
        // (looked for only when needed: the hint mostly serves).
        bool hintFirst = tiRowsHold(hint, y);
        if (hintFirst && tryFrom(hint))
            return best;
        Tile *nearest = tiIndexStart(ix, x, y);
        if (!hintFirst) {
            hintFirst = nearest == nullptr
                        || tiCornerDistance(hint, x, y) <= tiCornerDistance(nearest, x, y);
            if (hintFirst && tryFrom(hint))
                return best;
        }
        // Elsewhere that entry mostly does; then the entries of the cells
        // around it and the hint, best first.
        found = nearest != nullptr && tryFrom(nearest);
        if (!found) {
            TiStarts starts(x, y);
            tiAddCells(ix, x, y, 1, starts);
            starts.add(hint);
            for (int k = 0; k < starts.size() && !found; k++)
                if (starts[k] != nearest && !(hintFirst && starts[k] == hint))
                    found = tryFrom(starts[k]);
        }
    }
    Tile *tp = best;
    if (!found) {
        // None got there in a few steps: the walk goes on from the tile
        // reached nearest the target.
        unsigned steps = 0;
        tp = tiPointWalk<true>(tp, x, y, &steps);
        total += steps;
    }
    if (Tile **c = tiIndexCell(ix, LEFT(tp), BOTTOM(tp)))
        *c = tp;
    if (total > kShortWalk)
        tiLongWalk(plane, total);
    return tp;
}
