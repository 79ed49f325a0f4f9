// commands: rsim, startrsim, simcmd and getnode until the simulator link
// installs its own handlers.  Their words are parsed here as the link will
// take them, the link's tables of abort names and aliases are kept, and
// where a command would talk to the simulator it says that the link is not
// in this version.

#include <cstring>
#include <string>

#include "commands/cmdInt.h"

#include "textio/textio.h"
#include "utils/utils.h"

// The longest command line simcmd sends.
#define CMD_SIM_LINE 208

// What rsim and startrsim share: FALSE when the command ends here.
static bool cmdRsimStart(WindowRec *w, TxCommand *cmd, const char *usage, const char *running)
{
    if (cmd->tx_argc == 1 && !SimRsimRunning) {
        TxPrintf("%s", usage);
        return false;
    }
    if (cmd->tx_argc > 1 && SimRsimRunning) {
        TxPrintf("%s", running);
        return false;
    }
    if (cmdLayoutWindow(w) == nullptr) {
        TxError("Put the cursor in a layout window.\n");
        return false;
    }
    return true;
}

void CmdRsim(WindowRec *w, TxCommand *cmd)
{
    if (cmdRsimStart(w, cmd, "usage: rsim [options] file\n",
                     "Simulator already running.  You cannot start another.\n"))
        cmdEngineMissing("rsim");
}

void CmdStartRsim(WindowRec *w, TxCommand *cmd)
{
    if (cmdRsimStart(w, cmd, "usage: startrsim [options] file\n",
                     "Simulator already running.  You cannont start another.\n"))
        cmdEngineMissing("startrsim");
}

void CmdSimCmd(WindowRec *w, TxCommand *cmd)
{
    if (!SimRsimRunning) {
        TxPrintf("You must first start the simulator by using the rsim command.\n");
        return;
    }
    if (cmd->tx_argc == 1) {
        TxPrintf("usage: simcmd command [options]\n");
        return;
    }
    if (cmdLayoutWindow(w) == nullptr) {
        TxError("Put the cursor in a layout window.\n");
        return;
    }
    std::string line = cmd->tx_argv[1];
    line += ' ';
    for (int i = 2; i < cmd->tx_argc; i++) {
        line += cmd->tx_argv[i];
        line += ' ';
    }
    if (line.size() >= CMD_SIM_LINE) {
        TxError("The simulator command is too long (more than %d characters).\n",
                CMD_SIM_LINE - 1);
        return;
    }
    cmdEngineMissing("simcmd");
}

void CmdGetNode(WindowRec *w, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    const char *const *argv = cmd->tx_argv;
    if (argc == 1 || (argc == 2 && strcmp(argv[1], "fast") == 0)) {
        if (cmdLayoutWindow(w) == nullptr) {
            TxError("Put the cursor in a layout window\n");
            return;
        }
        if (argc == 2) SimSelChanged = true;
        cmdEngineMissing("getnode");
        return;
    }
    if (argc == 2 && strcmp(argv[1], "abort") == 0) {
        if (!SimAbortTableEmpty) {
            HashKill(&SimAbortTable);
            SimAbortTableEmpty = true;
            SimSelChanged = true;
        }
        return;
    }
    if (argc == 3 && strcmp(argv[1], "abort") == 0) {
        if (SimAbortTableEmpty) {
            HashInit(&SimAbortTable, 50, HT_STRINGKEYS);
            SimAbortTableEmpty = false;
        }
        SimSelChanged = true;
        HashFind(&SimAbortTable, argv[2]);
        return;
    }
    if (argc == 3 && strcmp(argv[1], "alias") == 0) {
        if (strcmp(argv[2], "on") == 0) {
            if (!SimUseAliases) HashInit(&SimAliasTable, 120, HT_STRINGKEYS);
            SimUseAliases = true;
            return;
        }
        if (strcmp(argv[2], "off") == 0) {
            if (SimUseAliases) HashKill(&SimAliasTable);
            SimUseAliases = false;
            return;
        }
    }
    TxError("Usage: getnode [abort [str]]\n");
    TxError("   or: getnode alias on\n");
    TxError("   or: getnode alias off\n");
    TxError("   or: getnode fast\n");
}
