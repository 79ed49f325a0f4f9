// Painting and erasing one type, or every type of a mask, in a cell.  The
// callers redraw, queue checks and recompute the bounding box.

#include "database/database.h"
#include "database/databaseInt.h"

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
