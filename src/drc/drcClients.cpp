// What the checker registers with the modules below it when it starts: its
// queue with the cell database, its background run with the main loop, its
// command with the layout command table.
#include "commands/commands.h"
#include "database/database.h"
#include "drc/drc.h"
#include "textio/textio.h"

static void drcQueueProc(CellDef *def, int operation, Rect *area, ClientData)
{
    DRCQueueCheck(def, operation, area);
}

static bool drcPendingProc(ClientData)
{
    return DRCPendingList != nullptr && DRCBackgroundOn;
}

static void drcRunProc(ClientData)
{
    DRCRunBackground();
}

void drcRegisterClients()
{
    DBSetCheckProc(drcQueueProc, nullptr);
    static const TxCheckerProcs checker = {drcPendingProc, drcRunProc};
    TxSetCheckerProcs(&checker, nullptr);
    CmdRegisterHandler("drc", CmdDrc);
}
