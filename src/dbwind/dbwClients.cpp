// What the layout windows register with the modules below them when they
// start: the redisplay of changed cells with the cell database, and their
// part in the window commands with the window manager.
#include "database/database.h"
#include "dbwind/dbwInt.h"
#include "dbwind/dbwind.h"
#include "windows/windows.h"

static void dbwAreaChangedProc(CellDef *def, Rect *area, int windowMask, TileTypeBitMask *types,
                               ClientData)
{
    DBWAreaChanged(def, area, windowMask, types);
}

static void dbwLabelChangedProc(CellDef *def, char *text, Rect *rect, int position,
                                int windowMask, ClientData)
{
    DBWLabelChanged(def, text, rect, position, windowMask);
}

static void dbwAllChangedProc(ClientData)
{
    WindAreaChanged(nullptr, nullptr);
}

static int dbwWindowMaskProc(WindowRec *w, ClientData)
{
    if (DBWclientID == nullptr || w->w_client != DBWclientID || w->w_surface == nullptr ||
        w->w_clientData == nullptr)
        return 0;
    return ((LayoutWinData *) w->w_clientData)->windowMask;
}

static void dbwWindowAreaProc(CellDef *def, Rect *area, int windowMask, ClientData)
{
    DBWAreaChanged(def, area, windowMask, nullptr);
}

static const char *dbwStyleTypeProc(ClientData)
{
    return DBWStyleType;
}

void dbwRegisterClients()
{
    static const DBRedisplayProcs redisplay = {dbwAreaChangedProc, dbwLabelChangedProc,
                                               dbwAllChangedProc};
    DBSetRedisplayProcs(&redisplay, nullptr);
    static const WindLayoutProcs layout = {dbwWindowMaskProc, dbwWindowAreaProc,
                                           dbwStyleTypeProc};
    WindSetLayoutProcs(&layout, nullptr);
}
