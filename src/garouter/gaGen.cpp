// Channel definitions generated for an area: every subcell becomes a strip
// across the whole area, written as a river channel, and the space between
// the strips as normal channels, one "garoute channel" line each.

#include "garouter/gaInternal.h"

#include "dbwind/dbwind.h"

namespace {

// Turns the subcells in an area into strips painted on a scratch plane, then reads that plane back
// tile by tile as channel commands. The scratch cell is made once, kept between calls and cleared
// at the start of each run. A use search paints type 1 strips into it, so the space left over is
// what lies between the subcells. The tile search must follow the use search, since it prints both
// kinds from the finished plane.
CellUse *gaGenUse = nullptr;
CellDef *gaGenDef = nullptr;

struct GAGen {
    int orient;
    Rect area;
    PlaneMask planes;
    FILE *f;
};

int gaGenUseFunc(HierContext *scx, ClientData cdata)
{
    GAGen *gen = (GAGen *) cdata;
    CellDef *def = scx->scx_use->cu_def;
    Rect box = GeoNullRect;
    bool any = false;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        Rect r;
        // The planes mask is coarser than the obstacle types: any paint on a plane that can hold
        // an obstacle counts towards the subcell's size.
        if (!PlaneMaskHasPlane(gen->planes, p) || def->cd_planes[p] == nullptr) continue;
        if (!DBBoundPlane(def->cd_planes[p], &r)) continue;
        if (any)
            GeoInclude(&r, &box);
        else
            box = r;
        any = true;
    }
    if (!any) return 0;
    Rect r;
    GeoTransRect(&scx->scx_trans, &box, &r);
    GeoClip(&r, &gen->area);
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop) return 0;
    int g = RtrGridSpacing, h = g / 2, h2 = g - h;
    const Point &o = RtrGridOrigin;
    Rect strip = gen->area;
    if (gen->orient == 1) {
        // Both edges land midway between grid lines, at least the separation away from the
        // subcell. With spacing 8, origin 0, separations of 3 and a subcell from 21 to 42, 14 goes
        // down to 8 and gives 12, while 49 goes up to 56 and gives 52.
        strip.r_xbot = RtrGridDown(r.r_xbot - RtrMaxSepUp - h2, o.p_x) + h;
        strip.r_xtop = RtrGridUp(r.r_xtop + RtrMaxSepDown + h, o.p_x) - h2;
        DBPlanePaint(gaGenDef->cd_planes[2], &strip, DBStdWriteTbl(1), nullptr);
    } else {
        strip.r_ybot = RtrGridDown(r.r_ybot - RtrMaxSepUp - h2, o.p_y) + h;
        strip.r_ytop = RtrGridUp(r.r_ytop + RtrMaxSepDown + h, o.p_y) - h2;
        DBPlanePaintVertical(gaGenDef->cd_planes[2], &strip, DBStdWriteTbl(1), nullptr);
    }
    return 0;
}

int gaGenTileFunc(Tile *tile, ClientData cdata)
{
    GAGen *gen = (GAGen *) cdata;
    Rect r;
    TiToRect(tile, &r);
    // Strips were widened after their clip, so they can pass the area's edge and are cut back
    // here.
    GeoClip(&r, &gen->area);
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop) return 0;
    fprintf(gen->f, "garoute channel %d %d %d %d", r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
    if (TiGetBody(tile) == (ClientData) 1) fprintf(gen->f, " %s", gen->orient == 1 ? "h" : "v");
    fprintf(gen->f, "\n");
    return 0;
}

} // namespace

int GAGenChannels(int orient, Rect *area, FILE *f)
{
    if (gaGenUse == nullptr) DBNewYank("__GENCHANNEL__", &gaGenUse, &gaGenDef);
    int g = RtrGridSpacing, h = g / 2, h2 = g - h;
    const Point &o = RtrGridOrigin;
    if (orient == 1) {
        // The caller's area itself is shrunk so that its ends lie between grid lines. With spacing
        // 8 and origin 0, a range of 3 to 30 becomes 4 to 28.
        area->r_ytop = RtrGridDown(area->r_ytop - h2, o.p_y) + h2;
        area->r_ybot = RtrGridUp(area->r_ybot + h, o.p_y) - h;
    } else if (orient == 2) {
        area->r_xtop = RtrGridDown(area->r_xtop - h2, o.p_x) + h2;
        area->r_xbot = RtrGridUp(area->r_xbot + h, o.p_x) - h;
    }
    DBReadCellsInArea(EditCellUse, area);
    DBFixTimestamps();
    DBDefClearAll(gaGenDef);

    TileTypeBitMask obstacles;
    TTMaskSetMask3(&obstacles, &RtrLayer1Obstacles, &RtrLayer2Obstacles);
    TTMaskSetType(&obstacles, RtrLayer1Type);
    TTMaskSetType(&obstacles, RtrLayer2Type);
    TTMaskSetType(&obstacles, RtrContactType);
    GAGen gen = {orient, *area, DBTypeMaskPlanes(&obstacles), f};

    HierContext scx = DBRootContext(EditCellUse, area);
    DBSrUsesInArea(&scx, gaGenUseFunc, (ClientData) &gen);
    TiSrArea(nullptr, gaGenDef->cd_planes[2], area, gaGenTileFunc, (ClientData) &gen);
    return 0;
}
