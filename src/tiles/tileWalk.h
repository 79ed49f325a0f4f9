// The stitch walk of the plane searches, private to the tile module: the
// area searches and the whole-plane operations of search.cpp and the
// start-point index of tileIndex.cpp use it.
#pragma once

#include <algorithm>

#include "tiles/tiles.h"

// ---- the stitch walk ----

// Each tile overlapping the area is visited after the tile whose right edge
// holds its lower-left corner (on the bottom row of the area, after its left
// neighbour), rows of tiles from the top left.  The walk reads the visited
// tile's stitches after the visit.  Visit(tile) returns nonzero to stop; the
// walk then returns 1.  The steps to the tile on the right and to the next
// row are taken with TiLocateNear on the plane (beside a tile as tall as
// many rows, or below one as wide as the layout, walking along its side
// would cost the whole row); a whole-plane walk, which never takes such a
// step, may give no plane.
inline Tile *tiStepNear(Plane *plane, Tile *tp, int x, int y)
{
    if (LEFT(tp) <= x && x < RIGHT(tp) && BOTTOM(tp) <= y && y < TOP(tp))
        return tp;
    return plane != nullptr ? TiLocateNear(plane, tp, x, y) : TiPointLocate(tp, x, y);
}

template <typename Visit>
inline int dbWalkArea(Plane *plane, Tile *tp, const Rect *rect, Visit &&visit)
{
    for (;;) {
        // A new row.
        if (TOP(tp) <= rect->r_ybot)
            return 0;
        for (;;) {
            if (visit(tp))
                return 1;

            // Move right when the tile there has its corner on this one.
            if (RIGHT(tp) < rect->r_xtop) {
                Tile *tpnew = tiStepNear(plane, TR(tp), RIGHT(tp),
                                         std::min(TOP(tp), rect->r_ytop) - 1);
                if (BOTTOM(tpnew) >= BOTTOM(tp) || BOTTOM(tp) <= rect->r_ybot) {
                    tp = tpnew;
                    continue;
                }
            }

            // Back left and down.
            for (;;) {
                if (LEFT(tp) <= rect->r_xbot) {
                    if (BOTTOM(tp) <= rect->r_ybot)
                        return 0;
                    tp = tiStepNear(plane, LB(tp), rect->r_xbot, BOTTOM(tp) - 1);
                    goto nextRow;
                }
                if (BOTTOM(tp) <= rect->r_ybot)
                    return 0;
                Tile *tpnew = LB(tp);
                tp = BL(tp);
                if (BOTTOM(tpnew) >= BOTTOM(tp) || BOTTOM(tp) <= rect->r_ybot) {
                    tp = tpnew;
                    break;
                }
            }
        }
    nextRow:;
    }
}

// Everything inside the boundary tiles.  Paint stops at TiPlaneRect, but a
// rectangle reaching its edge leaves a strip of tiles between it and the
// boundary, which the whole-plane operations must reach too.
inline const Rect tiInteriorRect = {{TI_MINFINITY + 2, TI_MINFINITY + 2},
                                    {TI_INFINITY, TI_INFINITY}};

// Where a walk of the whole plane starts: the top left of its interior.
inline Tile *dbPlaneTopLeft(Plane *plane)
{
    return TiPointLocate(TR(plane->pl_left), tiInteriorRect.r_xbot, tiInteriorRect.r_ytop - 1);
}

