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

    // A plain type erased where its plane holds no contact changes another
    // plane only where DBTypeEraseSkipPlanesTbl leaves that plane in; a
    // contact erased, only where it is.
    PlaneMask needed = 0;
    for (TileType t = TT_SPACE + 1; t < DBNumTypes; t++) {
        if (!TTMaskHasType(mask, t))
            continue;
        int p = DBTypePlaneTbl[t];
        if (p <= 0 || (home_ > 0 && p != home_)) {
            home_ = -1;
            return;
        }
        home_ = p;
        if (!TTMaskHasType(&DBContactBits, t))
            needed |= DBTypeErasePlanesTbl[t] & ~DBTypeEraseSkipPlanesTbl[t];
    }
    if (home_ > 0)
        quiet_ = planes_ & ~needed & ~PlaneNumToMaskBit(home_);
}

void DBMaskEraser::erase(CellDef *def, const Rect *area) const
{
    if (planes_ == 0 || dbEmptyArea(area) || SigInterruptPending)
        return;
    def->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    SigDisableInterrupts();
    PlaneMask left = planes_;
    if (quiet_ != 0 && PlaneMaskHasPlane(planes_, home_) && def->cd_planes[home_] != nullptr) {
        // The home plane first: where it held no contact, the quiet planes
        // cannot change and are not walked.
        PaintUndoInfo ui = {def, home_};
        if (!dbPlanePaintNoting(def->cd_planes[home_], area, rows_[home_], &DBContactBits, &ui))
            left &= ~quiet_;
        left &= ~PlaneNumToMaskBit(home_);
    }
    for (int p = 1; p < DBNumPlanes; p++) {
        if (!PlaneMaskHasPlane(left, p) || def->cd_planes[p] == nullptr)
            continue;
        PaintUndoInfo ui = {def, p};
        DBPlanePaint(def->cd_planes[p], area, rows_[p], &ui);
    }
    SigEnableInterrupts();
}
