// The layer types under a point of a cell hierarchy.
#include "database/database.h"

namespace {

struct dbTouchArg {
    Point point;            // in root coordinates
    TileTypeBitMask types;
    bool inSubcell;
};

// The point lies inside r or on its boundary.
inline bool dbPointOn(const Point *p, const Rect *r)
{
    return p->p_x >= r->r_xbot && p->p_x <= r->r_xtop && p->p_y >= r->r_ybot &&
           p->p_y <= r->r_ytop;
}

int dbTouchTileFunc(Tile *tile, TreeContext *cxp)
{
    dbTouchArg *arg = (dbTouchArg *) cxp->tc_filter->tf_arg;
    HierContext *scx = cxp->tc_scx;
    Rect r, root;
    TiToRect(tile, &r);
    GeoClip(&r, &scx->scx_area);
    GeoTransRect(&scx->scx_trans, &r, &root);
    if (dbPointOn(&arg->point, &root)) TTMaskSetType(&arg->types, TiGetType(tile));
    return 0;
}

int dbTouchUseFunc(HierContext *scx, ClientData cd)
{
    dbTouchArg *arg = (dbTouchArg *) cd;
    CellDef *def = scx->scx_use->cu_def;
    if (def == nullptr) return 0;
    // The element's box, carried up to the root.
    Rect root;
    GeoTransRect(&scx->scx_trans, &def->cd_bbox, &root);
    if (dbPointOn(&arg->point, &root)) {
        arg->inSubcell = true;
        return 1;
    }
    return 0;
}

}  // namespace

TileTypeBitMask TouchingTypes(CellUse *rootUse, int expansionMask, Point *point)
{
    dbTouchArg arg;
    arg.point = *point;
    TTMaskZero(&arg.types);
    arg.inSubcell = false;

    // A square one unit round the point, so that tiles and boxes whose edges
    // or corners pass through it overlap the area.
    HierContext scx;
    scx.scx_use = rootUse;
    scx.scx_x = rootUse->cu_array.ar_xlo;
    scx.scx_y = rootUse->cu_array.ar_ylo;
    scx.scx_area.r_xbot = point->p_x - 1;
    scx.scx_area.r_ybot = point->p_y - 1;
    scx.scx_area.r_xtop = point->p_x + 1;
    scx.scx_area.r_ytop = point->p_y + 1;
    scx.scx_trans = GeoIdentityTransform;

    DBTreeSrTiles(&scx, &DBAllButSpaceAndDRCBits, expansionMask, dbTouchTileFunc,
                  (ClientData) &arg);
    DBTreeSrUses(&scx, expansionMask, dbTouchUseFunc, (ClientData) &arg);

    if (arg.inSubcell) TTMaskSetType(&arg.types, L_CELL);
    return arg.types;
}
