// commands: wire, the wiring tool from the keyboard, and shell, which runs
// a command of the user's through the system's command interpreter.

#include <cstdlib>
#include <string>

#include "commands/cmdInt.h"

#include "textio/textio.h"
#include "utils/utils.h"
#include "wiring/wiring.h"

static const char *const cmdWireOption[] = {
    "help                   print this help information",
    "horizontal             add a new horizontal wire leg",
    "leg                    add a new horizontal or vertical leg",
    "switch [layer width]   place contact and switch layers",
    "type [layer width]     select the type and size of wires",
    "vertical               add a new vertical wire leg",
    nullptr,
};

enum { WIRE_HELP, WIRE_HORIZONTAL_OPT, WIRE_LEG, WIRE_SWITCH, WIRE_TYPE, WIRE_VERTICAL_OPT };

// Widths beyond the planes' extent would overflow the leg's arithmetic.
#define CMD_WIRE_MAX_WIDTH 0x3fffffa

// The layer and width words of switch and type; FALSE after a message.
static bool cmdWireLayerWidth(TxCommand *cmd, int option, TileType *type, int *width)
{
    if (cmd->tx_argc == 2) {
        *type = -1;
        *width = 0;
        return true;
    }
    if (cmd->tx_argc == 4) {
        *type = DBTypeFind(cmd->tx_argv[2]);
        if (*type == -2) {
            TxError("Layer name \"%s\" doesn't exist.\n", cmd->tx_argv[2]);
            return false;
        }
        if (*type == -1) {
            TxError("Layer name \"%s\" is ambiguous.\n", cmd->tx_argv[2]);
            return false;
        }
        const char *w = cmd->tx_argv[3];
        if (StrIsInt(w)) {
            *width = StrToIntClamped(w);
            if (*width >= 1 && *width <= CMD_WIRE_MAX_WIDTH) return true;
        }
    }
    TxError("Wrong arguments.  The correct syntax is\n");
    TxError("    \"wire %s\"\n", cmdWireOption[option]);
    return false;
}

void CmdWire(WindowRec *, TxCommand *cmd)
{
    int option = cmd->tx_argc < 2 ? -3 : Lookup(cmd->tx_argv[1], cmdWireOption);
    if (option < 0 || option == WIRE_HELP) {
        if (option != -3 && option != WIRE_HELP)
            TxError("\"%s\" isn't a valid wire option.\n", cmd->tx_argv[1]);
        TxPrintf("Wiring commands have the form \":wire option\",");
        TxPrintf(" where option is one of:\n");
        for (int i = 0; cmdWireOption[i] != nullptr; i++) TxPrintf("    %s\n", cmdWireOption[i]);
        return;
    }
    TileType type;
    int width;
    switch (option) {
    case WIRE_HORIZONTAL_OPT: WireAddLeg(nullptr, nullptr, WIRE_HORIZONTAL); break;
    case WIRE_LEG: WireAddLeg(nullptr, nullptr, WIRE_CHOOSE); break;
    case WIRE_VERTICAL_OPT: WireAddLeg(nullptr, nullptr, WIRE_VERTICAL); break;
    case WIRE_SWITCH:
        if (cmdWireLayerWidth(cmd, option, &type, &width)) WireAddContact(type, width);
        break;
    case WIRE_TYPE:
        if (cmdWireLayerWidth(cmd, option, &type, &width)) WirePickType(type, width);
        break;
    default: break;
    }
}

// The words are the user's own command line for the shell: run as typed,
// with the terminal in its normal mode while the command has it.
void CmdShell(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc < 2) return;
    std::string line = cmd->tx_argv[1];
    for (int i = 2; i < cmd->tx_argc; i++) {
        line += ' ';
        line += cmd->tx_argv[i];
    }
    TxFlush();
    TxResetTerminal();
    int status = system(line.c_str());
    (void) status; // the command's own business
    TxSetTerminal();
}
