// The registrations of the modules above the database (see dbClients.h).
#include "database/database.h"
#include "database/databaseInt.h"

// Zero-initialised, so the notifiers below find null hooks and return quietly when a cell changes
// before any registration.
static DBRedisplayProcs dbRedisplay = {};
static ClientData dbRedisplayCd = nullptr;
static DBCheckProc dbCheck = nullptr;
static ClientData dbCheckCd = nullptr;
static DBSelectionProc dbSelection = nullptr;
static ClientData dbSelectionCd = nullptr;
// These point at the owner's string pointers, not at the strings, so the owner's variables must
// outlive the registration.
static char *const *dbCellPath = nullptr;
static char *const *dbLibraryPath = nullptr;
// Not static like the slots above: nothing here calls or returns the reader, so other sources use
// the pair directly.
DBCellReadProc dbCellReader = nullptr;
ClientData dbCellReaderCd = nullptr;

void DBSetRedisplayProcs(const DBRedisplayProcs *procs, ClientData cd)
{
    RegisterProcs(&dbRedisplay, &dbRedisplayCd, procs, cd);
}

void DBSetCheckProc(DBCheckProc proc, ClientData cd)
{
    // There is one slot, so a second registration replaces the first instead of joining it.
    dbCheck = proc;
    dbCheckCd = cd;
}

void DBSetSelectionProc(DBSelectionProc proc, ClientData cd)
{
    dbSelection = proc;
    dbSelectionCd = cd;
}

void DBSetCellPaths(char *const *cellPath, char *const *libraryPath)
{
    dbCellPath = cellPath;
    dbLibraryPath = libraryPath;
}

void DBSetCellReader(DBCellReadProc proc, ClientData cd)
{
    dbCellReader = proc;
    dbCellReaderCd = cd;
}

void dbAreaChanged(CellDef *def, Rect *area, int windowMask, TileTypeBitMask *types)
{
    // Each hook is tested separately, so a registered table may leave some of them null.
    if (dbRedisplay.dbr_areaChanged != nullptr)
        (*dbRedisplay.dbr_areaChanged)(def, area, windowMask, types, dbRedisplayCd);
}

void dbLabelChanged(CellDef *def, char *text, Rect *rect, int position, int windowMask)
{
    if (dbRedisplay.dbr_labelChanged != nullptr)
        (*dbRedisplay.dbr_labelChanged)(def, text, rect, position, windowMask, dbRedisplayCd);
}

void dbAllChanged()
{
    if (dbRedisplay.dbr_allChanged != nullptr) (*dbRedisplay.dbr_allChanged)(dbRedisplayCd);
}

void dbQueueCheck(CellDef *def, int operation, Rect *area)
{
    if (dbCheck != nullptr) (*dbCheck)(def, operation, area, dbCheckCd);
}

void DBQueueCheck(CellDef *def, int operation, Rect *area)
{
    dbQueueCheck(def, operation, area);
}

CellDef *dbSelectionDef()
{
    // Asked afresh on each call and not cached, so a selection cell that appears or changes later
    // is seen.
    return dbSelection != nullptr ? (*dbSelection)(dbSelectionCd) : nullptr;
}

const char *dbCellSearchPath()
{
    // Null means either that no path is registered or that the registered setting is itself null;
    // callers cannot tell which.
    return dbCellPath != nullptr ? *dbCellPath : nullptr;
}

const char *dbCellLibraryPath()
{
    return dbLibraryPath != nullptr ? *dbLibraryPath : nullptr;
}

void DBResetClients()
{
    DBSetRedisplayProcs(nullptr, nullptr);
    DBSetCheckProc(nullptr, nullptr);
    DBSetSelectionProc(nullptr, nullptr);
    DBSetCellPaths(nullptr, nullptr);
    DBSetCellReader(nullptr, nullptr);
    // Unlike the slots cleared above, this pointer goes back to a working function, not to null.
    dbPaintRecorder = dbUndoPaintRecord;
}
