// The emergency save of the terminate signal: every changed cell is written
// beside its file under a name of its own, so that nothing changed is lost
// and no cell file is replaced by a copy made in haste.

#include <string>

#include "database/database.h"
#include "database/dbFileInt.h"

static int dbEmergencyFunc(CellDef *def, ClientData)
{
    if (def->cd_flags & CELL_INTERNAL)
        return 0;
    std::string name = def->cd_file != nullptr ? def->cd_file : def->cd_name;
    if (name.size() > 506)
        name.resize(506);
    name += ".save";
    dbCellSave(def, name.c_str(), true);
    return 0;
}

void DBEmergencySave(void)
{
    DBUpdateStamps();
    DBCellEnumDefs(CELL_MODIFIED | CELL_CHILD_STAMPS_CHANGED | CELL_CHILD_BOXES_CHANGED,
                   dbEmergencyFunc, nullptr);
}
