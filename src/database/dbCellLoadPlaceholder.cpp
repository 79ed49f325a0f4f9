// PLACEHOLDER until the cell-file reader exists: a cell that is not in
// memory yet stands empty, as one whose file was not found does.
//
// The reader replaces this file with the real DBCellLoad(def, fileName,
// recordName): read def's file along the cell paths, TRUE when it was read.

#include "database/database.h"
#include "database/databaseInt.h"

bool DBCellLoad(CellDef *def, const char *, bool)
{
    DBCellSetAvail(def);
    return true;
}
