// The layout commands of the simulator: rsim and startrsim start it and
// talk to it, simcmd sends it a command (once per selected node when the
// command takes node names), getnode prints the selected nodes' names and
// sets how they are found.

#include <cstring>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "sim/simInt.h"
#include "textio/textio.h"
#include "windows/windows.h"

// The longest command line simcmd sends.
#define CMD_SIM_LINE 208

// The check gets the address of w and may change it, so null and the client are tested only
// afterwards.
static bool simLayoutWindow(WindowRec *w)
{
    WindCheckOnlyWindow(&w);
    return w != nullptr && w->w_client == DBWclientID;
}

// What rsim and startrsim share before they talk: FALSE when the command
// ends here.
static bool cmdRsimStart(WindowRec *w, TxCommand *cmd, const char *usage, const char *running,
                         const char *argv0)
{
    // Argument count and SimRsimRunning decide together. Bare "rsim" with a simulator running
    // falls through to the talk, and "rsim file" with none running starts one first. The other two
    // pairings end here with a message.
    if (cmd->tx_argc == 1 && !SimRsimRunning) {
        TxPrintf("%s", usage);
        return false;
    }
    if (cmd->tx_argc > 1 && SimRsimRunning) {
        TxPrintf("%s", running);
        return false;
    }
    if (!simLayoutWindow(w)) {
        TxError("Put the cursor in a layout window.\n");
        return false;
    }
    if (cmd->tx_argc > 1) {
        // SimStartSimulator needs a NULL-ended vector whose word 0 may differ from what was typed:
        // "startrsim a" is passed as "rsim", "a", NULL. The copy leaves the command's own words
        // alone, and first must outlive the call because argv[0] points into it.
        std::vector<char *> argv(cmd->tx_argv, cmd->tx_argv + cmd->tx_argc);
        std::string first = argv0 != nullptr ? argv0 : cmd->tx_argv[0];
        argv[0] = first.data();
        argv.push_back(nullptr);
        SimStartSimulator(argv.data());
    }
    return true;
}

void CmdRsim(WindowRec *w, TxCommand *cmd)
{
    if (cmdRsimStart(w, cmd, "usage: rsim [options] file\n",
                     "Simulator already running.  You cannot start another.\n", nullptr))
        SimTalkToSimulator(0);
}

void CmdStartRsim(WindowRec *w, TxCommand *cmd)
{
    if (cmdRsimStart(w, cmd, "usage: startrsim [options] file\n",
                     "Simulator already running.  You cannont start another.\n", "rsim"))
        SimTalkToSimulator(1);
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
    if (!simLayoutWindow(w)) {
        TxError("Put the cursor in a layout window.\n");
        return;
    }
    // A unique prefix of a node command is replaced by the full name, and the line then runs for
    // each selected node. Anything else goes out once, as typed.
    const char *full = SimLookupNodeCmd(cmd->tx_argv[1]);
    std::string line = full != nullptr ? full : cmd->tx_argv[1];
    line += ' ';
    for (int i = 2; i < cmd->tx_argc; i++) {
        line += cmd->tx_argv[i];
        line += ' ';
    }
    // Cut, the line would be another command.
    if (line.size() >= CMD_SIM_LINE) {
        // The size counts the space added after every word, so a line of 207 passes and one of 208
        // is refused.
        TxError("The simulator command is too long (more than %d characters).\n",
                CMD_SIM_LINE - 1);
        return;
    }
    if (full != nullptr) {
        SimRunOnSelection(line.c_str());
        return;
    }
    // The reply is read only after a successful write; otherwise none would be coming.
    if (SimWriteNodeCommand(line.c_str(), "")) SimPrintReply();
}

void CmdGetNode(WindowRec *w, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    const char *const *argv = cmd->tx_argv;
    if (argc == 1 || (argc == 2 && strcmp(argv[1], "fast") == 0)) {
        if (!simLayoutWindow(w)) {
            TxError("Put the cursor in a layout window\n");
            return;
        }
        if (argc == 1) {
            SimPrintSelNodeNames();
        } else {
            // Forces the list to be rebuilt from the selection instead of reusing an earlier one.
            SimRecomputeSel = 1;
            SimPrintSelShortNames();
        }
        // Aliases last for one printing. The table is emptied but stays initialised, as it must
        // while SimUseAliases is set.
        if (SimUseAliases) {
            HashKill(&SimAliasNames);
            HashInit(&SimAliasNames, 120, HT_STRINGKEYS);
        }
        return;
    }
    if (argc == 2 && strcmp(argv[1], "abort") == 0) {
        // SimAbortNamesEmpty tells whether the table exists, so a repeated "getnode abort" does
        // not kill it twice.
        if (!SimAbortNamesEmpty) {
            HashKill(&SimAbortNames);
            SimAbortNamesEmpty = 1;
            SimRecomputeSel = 1;
        }
        return;
    }
    if (argc == 3 && strcmp(argv[1], "abort") == 0) {
        if (SimAbortNamesEmpty) {
            HashInit(&SimAbortNames, 50, HT_STRINGKEYS);
            SimAbortNamesEmpty = 0;
        }
        SimRecomputeSel = 1;
        // The result is dropped because the call is made only to enter the name.
        HashFind(&SimAbortNames, argv[2]);
        return;
    }
    if (argc == 3 && strcmp(argv[1], "alias") == 0) {
        if (strcmp(argv[2], "on") == 0) {
            // A repeated "on" keeps the existing table rather than initialising over it.
            if (!SimUseAliases) HashInit(&SimAliasNames, 120, HT_STRINGKEYS);
            SimUseAliases = 1;
            return;
        }
        if (strcmp(argv[2], "off") == 0) {
            if (SimUseAliases) HashKill(&SimAliasNames);
            SimUseAliases = 0;
            return;
        }
    }
    TxError("Usage: getnode [abort [str]]\n");
    TxError("   or: getnode alias on\n");
    TxError("   or: getnode alias off\n");
    TxError("   or: getnode fast\n");
}
