// The interactive router's test command "*iroute": its debugging flags
// and its parameter records.

#include "irouter/irInternal.h"
#include "irouter/irouter.h"
#include "textio/textio.h"

// Serves "*iroute" from one table of subcommand rows: IRTest hands it to the shared MZ dispatcher
// and the help subcommand hands it to the shared MZ help printer, so a new row reaches both.
static void irDebugTstCmd(WindowRec *, TxCommand *cmd)
{
    MZTestDebugFlags(irDebugId, cmd, "Too many args on '*iroute debug'\n");
}

static void irHelpTstCmd(WindowRec *w, TxCommand *cmd);

static void irParmsTstCmd(WindowRec *, TxCommand *)
{
    MZPrintRouteLayers(irRouteLayers);
    TxMore("");
    MZPrintRouteContacts(irRouteContacts);
}

// No count is passed along with the table, so the row of nulls marks its end and must stay last.
static const MZTestCmdRow irTestCommands[] = {
    {"debug", irDebugTstCmd, "set or clear debug flags", "debug [flag] [value]"},
    {"help", irHelpTstCmd, "summarize *iroute subcommands", "help [subcommand]"},
    {"parms", irParmsTstCmd, "print internal data structures", "parms"},
    {nullptr, nullptr, nullptr, nullptr},
};

static void irHelpTstCmd(WindowRec *, TxCommand *cmd)
{
    MZTestHelp("*iroute", irTestCommands, cmd);
}

void IRTest(WindowRec *w, TxCommand *cmd)
{
    MZTestDispatch("*iroute", irTestCommands, w, cmd);
}
