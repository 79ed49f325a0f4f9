// FIRST, MINIMAL FORM of the edit cell, the box, the loading of cells into
// layout windows and the redisplay requests of changed cells, which
// start-up and the cell database call.  There is no cell reader yet, so no
// window ever shows a cell, there is no edit cell and no box, and a change
// to a cell has nothing to redraw.
#include "dbwind/dbwind.h"

CellUse *EditCellUse = nullptr;

void DBWLoadAllWindows(const char *)
{
}

void DBWSetBox(CellDef *, Rect *)
{
}

void DBWAreaChanged(CellDef *, Rect *, int, TileTypeBitMask *)
{
}

void DBWLabelChanged(CellDef *, char *, Rect *, int, int)
{
}
