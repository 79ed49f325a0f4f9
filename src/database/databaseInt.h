// What only the database module itself uses.
#pragma once

#include "database/database.h"

// ---- paint ----

// Records one tile's change of type as an event of the "paint" undo client
// (first opening the cell when the last recorded change was to another
// cell).  The paint engine calls it only with undo given and recording on.
// It belongs with the database's undo clients.
void dbUndoPaintRecord(PaintUndoInfo *undo, const Rect *area, TileType oldType,
                       TileType newType);

// The work of DBPaintRect and DBEraseRect on a cell's plane array (planes[p]
// for p from 1 below DBNumPlanes), each changed tile recorded for undo as a
// change of def: paints (or erases) the type on every plane of its paint (erase)
// planes; erasing space paints space on every plane.  A type on several planes
// (a contact and its images) is always painted on all of them in full: an
// interrupt pending meanwhile is held back until the last plane is done, so
// that no contact is left without its images.  Marking the cell modified is
// the caller's.
void dbPaintTypePlanes(CellDef *def, Plane *const *planes, const Rect *area, TileType type,
                       bool erase);

// ---- cells ----

// The cell all paint and label undo events refer to, recording or replaying.
extern CellDef *dbUndoLastCell;
// Records that the following paint and label events belong to def.
void dbUndoEdit(CellDef *def);
// The index of the "paint" undo client; -1 until DBUndoInit.
extern int dbUndoPaintClient;

void dbCellPrintRelatives(CellDef *def, int parents, int children);
void dbResetCellPlane(Plane *plane);
// The definition made with that creation serial, or none once it is deleted.
CellDef *dbCellFindBySerial(uint64_t serial);
// Enters the use in the parent's identifier table under its identifier.
void dbUseIdHashEnter(CellUse *use, CellDef *parent);
// Adds or removes one use in the tiles of a subcell plane under its box.
void dbCellPlaneInsert(Plane *plane, CellUse *use);
void dbCellPlaneRemove(Plane *plane, CellUse *use);
void dbTypesInArea(CellUse *use, const Rect *area, TileTypeBitMask *mask);
TileType dbLabelBestType(CellDef *def, Label *label);
bool dbParseArrayIndex(const char *text, CellUse *use, HierContext *scx);
// Forgets a deleted definition's pending timestamp mismatches.
void dbStampForget(CellDef *def);
// Records that the parents of def knew it with another timestamp, and
// the box they knew (in def's coordinates).
void dbStampMismatch(CellDef *def, const Rect *area);

// Provided by the cell-file reader: reads def's file (TRUE at once when
// def is already available).
bool DBCellLoad(CellDef *def, const char *fileName, bool recordName);

// Calls into modules built on the database: redisplay by the layout
// windows, the background checker's queue and the selection cell.
void DBWAreaChanged(CellDef *def, Rect *area, int windowMask, TileTypeBitMask *types);
void DBWLabelChanged(CellDef *def, char *text, Rect *rect, int position, int windowMask);
void DRCQueueCheck(CellDef *def, int operation, Rect *area);
extern CellDef *SelectDef;
