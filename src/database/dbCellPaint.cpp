// Painting and erasing one type, or every type of a mask, in a cell.  The
// callers redraw, queue checks and recompute the bounding box.

#include "database/database.h"
#include "database/databaseInt.h"
#include "signals/signals.h"

void DBPaintRect(CellDef *def, const Rect *area, TileType type)
{
    def->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    dbPaintTypePlanes(def, def->cd_planes, area, type, false);
}

void DBEraseRect(CellDef *def, const Rect *area, TileType type)
{
    def->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    dbPaintTypePlanes(def, def->cd_planes, area, type, true);
}

void DBEraseRectOverType(CellDef *def, const Rect *area, TileType type)
{
    def->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    PlaneMask skip = type > TT_SPACE && type < DBNumTypes ? DBTypeEraseSkipPlanesTbl[type] : 0;
    dbPaintTypePlanes(def, def->cd_planes, area, type, true, skip);
}

void DBPaintRectMask(CellDef *def, const Rect *area, const TileTypeBitMask *mask)
{
    for (TileType t = TT_SPACE + 1; t < DBNumTypes; t++)
        if (TTMaskHasType(mask, t))
            DBPaintRect(def, area, t);
}

void DBEraseRectMask(CellDef *def, const Rect *area, const TileTypeBitMask *mask)
{
    for (TileType t = TT_SPACE + 1; t < DBNumTypes; t++)
        if (TTMaskHasType(mask, t))
            DBEraseRect(def, area, t);
}

DBMaskEraser::DBMaskEraser(const TileTypeBitMask *mask)
{
    // Each plane's row takes a type through the erasures of the mask's types
    // in DBEraseRectMask's order.
    for (int p = 0; p < MAXPLANES; p++)
        for (int t = 0; t < TT_MAXTYPES; t++)
            rows_[p][t] = (PaintResultType)t;
    for (TileType t = TT_SPACE + 1; t < DBNumTypes; t++) {
        if (!TTMaskHasType(mask, t))
            continue;
        PlaneMask pmask = DBTypeErasePlanesTbl[t];
        for (int p = 1; p < DBNumPlanes; p++) {
            if (!PlaneMaskHasPlane(pmask, p))
                continue;
            planes_ |= PlaneNumToMaskBit(p);
            const PaintResultType *row = DBStdEraseTbl(t, p);
            for (int u = 0; u < TT_MAXTYPES; u++)
                rows_[p][u] = row[rows_[p][u]];
        }
    }
}

void DBMaskEraser::erase(CellDef *def, const Rect *area) const
{
    if (planes_ == 0 || dbEmptyArea(area) || SigInterruptPending)
        return;
    def->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    SigDisableInterrupts();
    for (int p = 1; p < DBNumPlanes; p++) {
        if (!PlaneMaskHasPlane(planes_, p) || def->cd_planes[p] == nullptr)
            continue;
        PaintUndoInfo ui = {def, p};
        DBPlanePaint(def->cd_planes[p], area, rows_[p], &ui);
    }
    SigEnableInterrupts();
}
