// The hint, fence and rotate planes of a route: the magnet, fence and
// rotate paint of the route cell copied into planes of the router's own,
// the hints and rotate areas in both strip directions so that they can be
// walked along rows and along columns.

#include "mzrouter/mzInternal.h"

void mzBuildHFRPlanes(CellUse *use, Rect *area)
{
    DBPlaneReset(mzHHintPlane);
    DBPlaneReset(mzVHintPlane);
    DBPlaneReset(mzHFencePlane);
    DBPlaneReset(mzHRotatePlane);
    DBPlaneReset(mzVRotatePlane);

    HierContext scx = DBRootContext(use, area);
    GeoClip(&scx.scx_area, &use->cu_def->cd_bbox);
    if (scx.scx_area.r_xbot >= scx.scx_area.r_xtop || scx.scx_area.r_ybot >= scx.scx_area.r_ytop)
        return;
    if (mzTopHintsOnly)
        DBNoTreeSrTiles(&scx, &mzHintTypesMask, mzCellExpansionMask, mzBuildHFRFunc,
                        (ClientData)&scx.scx_area);
    else
        DBTreeSrTiles(&scx, &mzHintTypesMask, mzCellExpansionMask, mzBuildHFRFunc,
                      (ClientData)&scx.scx_area);
}

int mzBuildHFRFunc(Tile *tile, TreeContext *cxp)
{
    Rect r, root;
    TiToRect(tile, &r);
    GeoClip(&r, &cxp->tc_scx->scx_area);
    GeoTransRect(&cxp->tc_scx->scx_trans, &r, &root);
    TileType type = TiGetType(tile);
    switch (type) {
    case TT_MAGNET:
        DBPlanePaint(mzHHintPlane, &root, DBStdPaintTbl(TT_MAGNET, PL_M_HINT), nullptr);
        DBPlanePaintVertical(mzVHintPlane, &root, DBStdPaintTbl(TT_MAGNET, PL_M_HINT), nullptr);
        break;
    case TT_FENCE:
        DBPlanePaint(mzHFencePlane, &root, DBStdPaintTbl(TT_FENCE, PL_F_HINT), nullptr);
        break;
    case TT_ROTATE:
        DBPlanePaint(mzHRotatePlane, &root, DBStdPaintTbl(TT_ROTATE, PL_R_HINT), nullptr);
        DBPlanePaintVertical(mzVRotatePlane, &root, DBStdPaintTbl(TT_ROTATE, PL_R_HINT),
                             nullptr);
        break;
    default:
        mzBotch("mzBuildHFRFunc", "a tile that is no hint, fence or rotate area");
        break;
    }
    return 0;
}
