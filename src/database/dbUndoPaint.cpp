// The paint engine's hook into the database's undo clients.
//
// PLACEHOLDER until the "paint" undo client exists: it must, when
// undo->pu_def is not the cell of the last recorded change, first record the
// cell change (dbUndoEdit), then make an event of the "paint" client with
// UndoNewEvent(client, UNDO_PAINT_RECSIZE) and, when that gives data, fill
// its UndoPaintRec with the area, the two types and undo->pu_pNum.  Until
// then paint changes are not recorded.

#include "database/databaseInt.h"

void dbUndoPaintRecord([[maybe_unused]] PaintUndoInfo *undo, [[maybe_unused]] const Rect *area,
                       [[maybe_unused]] TileType oldType, [[maybe_unused]] TileType newType)
{
}
