// The start-point index of a plane, private to the tile module: a grid of
// cells over the part of the plane that holds its paint, each naming a live
// tile whose lower-left corner lies in the cell.  Cells are 2^xshift wide
// and 2^yshift high.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tiles/tiles.h"

struct TiStartIndex {
    int si_x0, si_y0;       // lower-left corner of cell (0, 0)
    int si_xshift, si_yshift;
    int si_nx, si_ny;       // cells across and up
    Tile **si_cells;        // si_nx * si_ny entries, row by row; null: none
};

// The entry of the cell holding (x, y), or null outside the grid.
inline Tile **tiIndexCell(TiStartIndex *ix, int x, int y)
{
    // Unsigned: a point left of or below the grid wraps to a huge index.
    uint64_t cx = (uint64_t)((int64_t)x - ix->si_x0) >> ix->si_xshift;
    uint64_t cy = (uint64_t)((int64_t)y - ix->si_y0) >> ix->si_yshift;
    if (cx >= (uint64_t)ix->si_nx || cy >= (uint64_t)ix->si_ny)
        return nullptr;
    return &ix->si_cells[cy * (uint64_t)ix->si_nx + cx];
}

// The entry of the cell nearest (x, y): beside the grid, the nearest cell
// on its edge.
inline Tile **tiIndexNearestCell(TiStartIndex *ix, int x, int y)
{
    int64_t cx = std::clamp<int64_t>(((int64_t)x - ix->si_x0) >> ix->si_xshift, 0, ix->si_nx - 1);
    int64_t cy = std::clamp<int64_t>(((int64_t)y - ix->si_y0) >> ix->si_yshift, 0, ix->si_ny - 1);
    return &ix->si_cells[cy * ix->si_nx + cx];
}

// tile2 is about to be released, joined into tile1, whose lower-left corner
// was oldLL1 before the join: no entry may name tile2, and an entry naming
// tile1 must lie in the cell of its corner.
void tiIndexJoined(TiStartIndex *ix, Tile *tile1, Tile *tile2, Point oldLL1);
