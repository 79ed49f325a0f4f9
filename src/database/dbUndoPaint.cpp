// The paint engine's hook into the database's undo clients: one event of
// the "paint" client per tile whose type changes.

#include "database/databaseInt.h"
#include "undo/undo.h"

void dbUndoPaintRecord(PaintUndoInfo *undo, const Rect *area, TileType oldType,
                       TileType newType)
{
    // Nothing is recorded before the undo clients exist.
    if (dbUndoPaintClient < 0)
        return;
    if (undo->pu_def != dbUndoLastCell)
        dbUndoEdit(undo->pu_def);
    UndoPaintRec *rec = (UndoPaintRec *)UndoNewEvent(dbUndoPaintClient, UNDO_PAINT_RECSIZE);
    if (rec == nullptr)
        return;
    rec->upr_rect = *area;
    rec->upr_oldtype = (unsigned char)oldType;
    rec->upr_newtype = (unsigned char)newType;
    rec->upr_plane = (unsigned char)undo->pu_pNum;
}

void (*dbPaintRecorder)(PaintUndoInfo *, const Rect *, TileType, TileType) = dbUndoPaintRecord;
