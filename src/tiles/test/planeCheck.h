// Test helpers shared by the tile-plane and paint tests: an invariant
// checker for whole planes and a small raster that planes are compared with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tiles/tileIndex.h"
#include "tiles/tiles.h"

namespace planecheck {

// Every interior tile of the plane (the tiles overlapping TiPlaneRect),
// found by a walk over the stitches that gives up after limit tiles so that
// a broken plane cannot hang the test.
inline std::vector<Tile *> AllTiles(Plane *plane, size_t limit = 2000000)
{
    std::vector<Tile *> tiles;
    std::set<Tile *> seen;
    std::vector<Tile *> todo;
    Tile *start = TR(plane->pl_left);
    todo.push_back(start);
    seen.insert(start);
    auto interior = [plane](Tile *tp) {
        return tp != plane->pl_left && tp != plane->pl_right && tp != plane->pl_top
               && tp != plane->pl_bottom && tp != TI_NO_STITCH && tp != nullptr;
    };
    while (!todo.empty() && tiles.size() < limit) {
        Tile *tp = todo.back();
        todo.pop_back();
        tiles.push_back(tp);
        for (Tile *n : {LB(tp), BL(tp), TR(tp), RT(tp)})
            if (interior(n) && seen.insert(n).second)
                todo.push_back(n);
    }
    return tiles;
}

inline bool Contains(const Tile *tp, int x, int y)
{
    return LEFT(tp) <= x && x < RIGHT(tp) && BOTTOM(tp) <= y && y < TOP(tp);
}

enum class Strips { None, Horizontal, Vertical };

// Checks the four stitches of every tile, that the tiles cover the interior
// exactly, that the hint is a tile of the plane and, as asked, that the plane
// is in maximal horizontal or vertical strips.  Returns "" or what is wrong.
inline std::string Check(Plane *plane, Strips strips = Strips::Horizontal)
{
    std::ostringstream err;
    std::vector<Tile *> tiles = AllTiles(plane);
    std::set<Tile *> live(tiles.begin(), tiles.end());
    const int lo = TiPlaneRect.r_xbot, hi = TI_INFINITY;

    auto where = [](const Tile *tp) {
        std::ostringstream s;
        s << "[" << LEFT(tp) << "," << BOTTOM(tp) << " .. " << RIGHT(tp) << "," << TOP(tp)
          << " type " << TiGetType(tp) << "]";
        return s.str();
    };

    // The boundary tiles lead into the interior at its corners.
    if (!Contains(TR(plane->pl_left), lo, hi - 1)) err << "left boundary TR\n";
    if (!Contains(BL(plane->pl_right), hi - 1, lo)) err << "right boundary BL\n";
    if (!Contains(RT(plane->pl_bottom), hi - 1, lo)) err << "bottom boundary RT\n";
    if (!Contains(LB(plane->pl_top), lo, hi - 1)) err << "top boundary LB\n";

    __int128 area = 0;
    for (Tile *tp : tiles) {
        if (LEFT(tp) >= RIGHT(tp) || BOTTOM(tp) >= TOP(tp)) {
            err << "empty tile " << where(tp) << "\n";
            continue;
        }
        if (LEFT(tp) < lo || RIGHT(tp) > hi || BOTTOM(tp) < lo || TOP(tp) > hi)
            err << "tile outside the interior " << where(tp) << "\n";
        area += (__int128)(RIGHT(tp) - LEFT(tp)) * (TOP(tp) - BOTTOM(tp));

        // LB holds (x, y - 1), BL (x - 1, y), TR (right, top - 1), RT (right - 1, top).
        Tile *lb = LB(tp), *bl = BL(tp), *tr = TR(tp), *rt = RT(tp);
        bool bottomEdge = BOTTOM(tp) == lo, leftEdge = LEFT(tp) == lo;
        bool rightEdge = RIGHT(tp) == hi, topEdge = TOP(tp) == hi;
        if (bottomEdge ? lb != plane->pl_bottom
                       : !(live.count(lb) && Contains(lb, LEFT(tp), BOTTOM(tp) - 1)))
            err << "LB of " << where(tp) << "\n";
        if (leftEdge ? bl != plane->pl_left
                     : !(live.count(bl) && Contains(bl, LEFT(tp) - 1, BOTTOM(tp))))
            err << "BL of " << where(tp) << "\n";
        if (rightEdge ? tr != plane->pl_right
                      : !(live.count(tr) && Contains(tr, RIGHT(tp), TOP(tp) - 1)))
            err << "TR of " << where(tp) << "\n";
        if (topEdge ? rt != plane->pl_top
                    : !(live.count(rt) && Contains(rt, RIGHT(tp) - 1, TOP(tp))))
            err << "RT of " << where(tp) << "\n";
        if (!err.str().empty())
            continue;

        TileType type = TiGetType(tp);
        if (strips == Strips::Horizontal) {
            if (!rightEdge)
                for (Tile *n = tr; TOP(n) > BOTTOM(tp); n = LB(n))
                    if (TiGetType(n) == type)
                        err << "same type side by side: " << where(tp) << where(n) << "\n";
            if (!topEdge && TiGetType(rt) == type && LEFT(rt) == LEFT(tp)
                && RIGHT(rt) == RIGHT(tp))
                err << "unjoined column: " << where(tp) << where(rt) << "\n";
        } else if (strips == Strips::Vertical) {
            if (!topEdge)
                for (Tile *n = rt; RIGHT(n) > LEFT(tp); n = BL(n))
                    if (TiGetType(n) == type)
                        err << "same type one above the other: " << where(tp) << where(n)
                            << "\n";
            if (!rightEdge && TiGetType(tr) == type && BOTTOM(tr) == BOTTOM(tp)
                && TOP(tr) == TOP(tp))
                err << "unjoined row: " << where(tp) << where(tr) << "\n";
        }
    }
    if (err.str().empty() && area != (__int128)(hi - lo) * (hi - lo))
        err << "tiles do not cover the plane exactly\n";
    if (!live.count(plane->pl_hint))
        err << "hint is not a tile of the plane\n";
    // Every entry of the start-point index is a tile of the plane whose
    // lower-left corner lies in the entry's cell.
    if (TiStartIndex *ix = plane->pl_index)
        for (int j = 0; j < ix->si_ny; j++)
            for (int i = 0; i < ix->si_nx; i++) {
                Tile *e = ix->si_cells[(size_t)j * ix->si_nx + i];
                if (e == nullptr)
                    continue;
                if (!live.count(e)) {
                    err << "index cell " << i << "," << j << " names a released tile\n";
                    return err.str();
                }
                if (tiIndexCell(ix, LEFT(e), BOTTOM(e)) != &ix->si_cells[(size_t)j * ix->si_nx + i])
                    err << "index cell " << i << "," << j << " names " << where(e)
                        << ", whose corner lies elsewhere\n";
            }
    return err.str();
}

// The types of the cells of a square window [0, n) x [0, n); outside it a
// plane compared with a raster holds only space.
struct Raster {
    int n;
    std::vector<uint8_t> cells;
    explicit Raster(int size) : n(size), cells((size_t)size * size, 0) {}
    uint8_t &at(int x, int y) { return cells[(size_t)y * n + x]; }
    template <typename F> void apply(const Rect &r, F f)
    {
        for (int y = std::max(r.r_ybot, 0); y < std::min(r.r_ytop, n); y++)
            for (int x = std::max(r.r_xbot, 0); x < std::min(r.r_xtop, n); x++)
                at(x, y) = (uint8_t)f(at(x, y));
    }
};

// "" when the plane holds exactly the raster's types (and space outside).
inline std::string Compare(Plane *plane, Raster &raster)
{
    std::ostringstream err;
    std::vector<uint8_t> seen(raster.cells.size(), 0);
    for (Tile *tp : AllTiles(plane)) {
        TileType type = TiGetType(tp);
        bool inside = RIGHT(tp) > 0 && LEFT(tp) < raster.n && TOP(tp) > 0 && BOTTOM(tp) < raster.n;
        bool beyond = LEFT(tp) < 0 || RIGHT(tp) > raster.n || BOTTOM(tp) < 0 || TOP(tp) > raster.n;
        if (beyond && type != 0) {
            err << "paint outside the window at " << LEFT(tp) << "," << BOTTOM(tp) << "\n";
            break;
        }
        if (!inside)
            continue;
        for (int y = std::max(BOTTOM(tp), 0); y < std::min(TOP(tp), raster.n); y++)
            for (int x = std::max(LEFT(tp), 0); x < std::min(RIGHT(tp), raster.n); x++) {
                seen[(size_t)y * raster.n + x]++;
                if (raster.at(x, y) != type) {
                    err << "at " << x << "," << y << ": plane " << type << ", raster "
                        << (int)raster.at(x, y) << "\n";
                    return err.str();
                }
            }
    }
    for (uint8_t s : seen)
        if (s != 1) {
            err << "window cell covered " << (int)s << " times\n";
            break;
        }
    return err.str();
}

// A plane whose body tile covers TiPlaneRect with the given body.
inline Plane *NewPlane(TileType body = 0)
{
    Tile *tp = TiAlloc();
    TiSetType(tp, body);
    tp->ti_ll = TiPlaneRect.r_ll;
    return TiNewPlane(tp);
}

inline void FreePlane(Plane *plane)
{
    DBPlaneFreeTiles(plane);
    TiFreePlane(plane);
}

}  // namespace planecheck
