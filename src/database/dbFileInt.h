// What only the cell-file reader and writer share inside the database.
#pragma once

#include <cstdio>

#include "database/database.h"

// The extension of layout cell files.
#define DB_FILE_EXT ".zmx"

// Opens the file of def for reading (fileName instead of the cell's own
// when given); none when it is nowhere.  Flags the cell available, and
// read-only when the file is not writable or is locked.
FILE *dbCellOpenFile(CellDef *def, const char *fileName, bool recordName);

// The file a cell flagged CELL_FILE_INCOMPLETE was read from (none for
// another cell), and forgetting it once the cell was saved elsewhere.
const char *dbFileIncompleteSource(CellDef *def);
void dbFileIncompleteForget(CellDef *def);

// 0 when path is a regular file this user may write; otherwise -1 (errno
// EACCES when the file exists but may not be written).
int dbFileWritable(const char *path);

// Writes def to the open stream in the cell-file format; FALSE after an
// output error (reported).  On success the cell counts as saved.
bool dbWriteCellBody(CellDef *def, FILE *f);

// The bytes the last dbWriteCellBody wrote.
extern long dbFileBytesWritten;

// The work of DBCellSave.  An emergency copy is written also for a cell
// that may not be written over its own file (read-only or locked).
bool dbCellSave(CellDef *def, const char *fileName, bool emergency);
