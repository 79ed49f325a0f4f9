// The route's own notches.  The search keeps a route clear of other
// material but not of itself: a path that comes back beside itself (a hook
// into a destination, a detour round an obstacle) can leave a gap or notch
// narrower than the spacing of its layer.  Each such gap is filled with the
// layer: a closing of the route's paint by a square of the spacing, which
// adds only points between parts of the route, so the route comes no
// nearer to other material than it already was.

#include <vector>

#include "mzrouter/mzInternal.h"

static Rect mzGrown(const Rect &r, int d, const Rect &clip)
{
    Rect g = mzGrow(r, d);
    GeoClip(&g, &clip);
    return g;
}

static void mzFillPlane(int plane, TileType layer, int half)
{
    Plane *route = mzResultDef->cd_planes[plane];
    Rect area = mzGrown(mzResultDef->cd_bbox, 2 * half + 2, TiPlaneRect);
    TileTypeBitMask material = DBAllButSpaceBits, space, one;
    TTMaskSetOnlyType(&space, TT_SPACE);
    TTMaskSetOnlyType(&one, 1);

    // Grown by half the spacing, then shrunk by as much again.
    Plane *grown = DBPlaneCreate((ClientData)(intptr_t)TT_SPACE);
    for (const Rect &r : mzRectsOf(route, area, material)) {
        Rect g = mzGrown(r, half, area);
        DBPlanePaint(grown, &g, DBStdWriteTbl(1), nullptr);
    }
    Plane *closed = DBPlaneCreate((ClientData)(intptr_t)TT_SPACE);
    for (const Rect &r : mzRectsOf(grown, area, one))
        DBPlanePaint(closed, &r, DBStdWriteTbl(1), nullptr);
    for (const Rect &r : mzRectsOf(grown, area, space)) {
        Rect g = mzGrown(r, half, area);
        DBPlanePaint(closed, &g, DBStdWriteTbl(TT_SPACE), nullptr);
    }
    for (const Rect &r : mzRectsOf(closed, area, one))
        for (Rect gap : mzRectsOf(route, r, space)) {
            GeoClip(&gap, &r);
            if (gap.r_xbot < gap.r_xtop && gap.r_ybot < gap.r_ytop)
                DBPlanePaint(route, &gap, DBStdPaintTbl(layer, plane), nullptr);
        }
    DBPlaneFreeTiles(grown);
    TiFreePlane(grown);
    DBPlaneFreeTiles(closed);
    TiFreePlane(closed);
}

void mzFillNotches()
{
    if (mzResultDef == nullptr)
        return;
    for (RouteLayer *rl = mzActiveLayers; rl != nullptr; rl = rl->rl_nextActive) {
        RouteType *rt = &rl->rl_routeType;
        int half = rt->rt_spacing[rt->rt_tileType] / 2;
        if (half > 0 && rl->rl_planeNum > PL_SUBCELL)
            mzFillPlane(rl->rl_planeNum, rt->rt_tileType, half);
    }
}
