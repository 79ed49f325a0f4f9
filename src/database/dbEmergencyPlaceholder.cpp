// FIRST, MINIMAL FORM of the cell-file entry points that start-up and the
// terminate signal call, until cells are read and written.
//
// With no cell file reader there are no cells in memory to lose and no cell
// files to take a technology from.
#include "database/database.h"

const char *DBFileTechName(const char *)
{
    // No technology is recorded anywhere yet: start-up uses its default.
    return nullptr;
}

void DBEmergencySave(void)
{
    // Saves nothing: no cell can have been read or changed yet.
}
