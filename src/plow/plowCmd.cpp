// The "plow" and "straighten" commands of the layout command set: options
// parsed, the edit cell, box and direction found, plowing's settings set
// and the engine called.

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "plow/plowInt.h"
#include "textio/textio.h"
#include "windows/windows.h"

// Turns a typed command into changes of plowing's global settings or into one call of the engine.
// CmdPlow looks its first word up in this table, tries it as a direction when no entry matches,
// checks the word count, and fetches the window, edit cell and box only for the options that need
// them. Settings such as the jog horizon stay in globals, so they hold for later plows.
// CmdStraighten takes the same window and direction helpers but turns the root box into edit
// coordinates itself.
static const char *const cmdPlowOption[] = {
    "boundary\tset boundary around area plowing may affect",
    "help\t\tprint this help information",
    "horizon n\tset the horizon for jog introduction to n lambda",
    "jogs\t\treenable jog insertion (set horizon to 0)",
    "selection [direction [amount]]\n\t\tplow the selection",
    "straighten\tautomatically straighten jogs after each plow",
    "noboundary\tremove boundary around area plowing may affect",
    "nojogs\t\tdisable jog insertion (infinite jog horizon)",
    "nostraighten\tdon't automatically straighten jogs after each plow",
    nullptr,
};

// The values are indices into cmdPlowOption, so both lists must keep the same order.
// PLOW_DIRECTION is 9, the index of the closing null entry: a lookup cannot return it, and CmdPlow
// assigns it by hand.
enum {
    PLOW_BOUNDARY,
    PLOW_HELP,
    PLOW_HORIZON,
    PLOW_JOGS,
    PLOW_SELECTION,
    PLOW_STRAIGHTEN,
    PLOW_NOBOUNDARY,
    PLOW_NOJOGS,
    PLOW_NOSTRAIGHTEN,
    PLOW_DIRECTION,
};

static void cmdPlowHelp()
{
    TxPrintf("Plow commands have the form \"plow option\",\n");
    TxPrintf("where option is one of:\n\n");
    for (const char *const *o = cmdPlowOption; *o != nullptr; o++)
        TxPrintf("  %s\n", *o);
    TxPrintf("\n");
    TxPrintf("Option may also be any Manhattan direction, which\n");
    TxPrintf("causes the plow to be moved in that direction.\n");
}

// The window rule of the layout commands: a command given no window takes
// the only open window; a window of another client counts as none.
static WindowRec *cmdPlowWindow(WindowRec *w)
{
    // This may replace w, but only the local copy; callers keep their own pointer and use the
    // result as a yes or no.
    WindCheckOnlyWindow(&w);
    if (w != nullptr && w->w_client != DBWclientID)
        return nullptr;
    return w;
}

// A Manhattan direction typed by the user, turned into the edit cell's
// orientation; -1 when the word is none.
static int cmdPlowDirection(const char *word, bool verbose)
{
    int dir = GeoNameToPos(word, true, verbose);
    if (dir < 0)
        return -1;
    // The user means a direction on the screen, while the engine works in the edit cell's
    // coordinates. If the cell is placed rotated, "right" can become the cell's up.
    return GeoTransPos(&RootToEditTransform, dir);
}

// The number a word begins with, 0 for none, held to an int's range.
static int cmdPlowNumber(const char *word)
{
    // Clamping comes before the cast because a plain cast would wrap: 3000000000 would turn into
    // -1294967296, whereas here it becomes INT_MAX. "12x" gives 12.
    return (int)std::clamp(strtoll(word, nullptr, 10), (long long)INT_MIN, (long long)INT_MAX);
}

void CmdPlow(WindowRec *w, TxCommand *cmd)
{
    const char *word = cmd->tx_argc >= 2 ? cmd->tx_argv[1] : "";
    // -1 means ambiguous and -2 no match. With no argument -2 is used directly, so the command
    // ends in the invalid option message with an empty word.
    int option = cmd->tx_argc >= 2 ? Lookup(word, cmdPlowOption) : -2;
    int dir = -1;
    // Ambiguity ends the command before directions are tried, so a word that fits several options
    // is never read as a direction.
    if (option == -1) {
        TxError("Ambiguous plowing option: \"%s\"\n", word);
        TxError("  Type \"plow help\" for help.\n");
        return;
    }
    if (option < 0) {
        if (cmd->tx_argc >= 2)
            dir = cmdPlowDirection(word, false);
        if (dir < 0) {
            TxError("\"%s\" isn't a valid plow option.", word);
            TxError("  Type \"plow help\" for help.\n");
            return;
        }
        option = PLOW_DIRECTION;
    }

    bool wrongCount = false;
    switch (option) {
        case PLOW_BOUNDARY:
        case PLOW_JOGS:
        case PLOW_NOBOUNDARY:
        case PLOW_NOJOGS: wrongCount = cmd->tx_argc != 2; break;
        // Two words are enough here: "horizon" without a number only reports the current setting.
        case PLOW_HORIZON: wrongCount = cmd->tx_argc != 2 && cmd->tx_argc != 3; break;
        case PLOW_DIRECTION: wrongCount = cmd->tx_argc > 3; break;
        default: break;
    }
    if (wrongCount) {
        TxError("Wrong number of arguments to %s option.\n", word);
        TxError("Type \":plow help\" for help.\n");
        return;
    }

    CellDef *rootDef = nullptr;
    Rect editBox, rootBox;
    if (option == PLOW_BOUNDARY || option == PLOW_SELECTION || option == PLOW_NOBOUNDARY
        || option == PLOW_DIRECTION) {
        // The window is only tested for; the box calls below find the root cell themselves.
        if (cmdPlowWindow(w) == nullptr) {
            TxError("Point to a window first\n");
            return;
        }
        if (EditCellUse == nullptr) {
            TxError("There is no edit cell!\n");
            return;
        }
        if (!DBWGetEditBox(&editBox) || !DBWGetBox(&rootDef, &rootBox))
            return;
    }

    switch (option) {
        case PLOW_BOUNDARY:
            // The boundary needs both boxes: editBox limits the plow in the cell's own
            // coordinates, rootBox places the highlight in the root cell's windows.
            PlowSetBound(EditCellUse->cu_def, &editBox, rootDef, &rootBox);
            break;
        case PLOW_NOBOUNDARY:
            PlowClearBound();
            break;
        case PLOW_HELP:
            cmdPlowHelp();
            break;
        case PLOW_HORIZON:
            if (cmd->tx_argc == 3)
                plowJogHorizon = cmdPlowNumber(cmd->tx_argv[2]);
            if (plowJogHorizon == TI_INFINITY)
                TxPrintf("Jog horizon set to infinity.\n");
            else
                TxPrintf("Jog horizon set to %d units.\n", plowJogHorizon);
            break;
        case PLOW_JOGS:
            plowJogHorizon = 0;
            TxPrintf("Jog insertion re-enabled (horizon 0).\n");
            break;
        case PLOW_NOJOGS:
            plowJogHorizon = TI_INFINITY;
            TxPrintf("Jog insertion disabled.\n");
            break;
        case PLOW_STRAIGHTEN:
            plowDoStraighten = true;
            TxPrintf("Jogs will be straightened after each plow.\n");
            break;
        case PLOW_NOSTRAIGHTEN:
            plowDoStraighten = false;
            TxPrintf("Jogs will not be straightened automatically.\n");
            break;
        case PLOW_SELECTION:
            cmdPlowSelection(cmd, rootDef, &rootBox);
            break;
        case PLOW_DIRECTION: {
            TileTypeBitMask layers;
            // With no layer list given, the plow applies to this default list. A list that fails
            // to parse ends the command before anything is plowed.
            if (!CmdParseLayers(cmd->tx_argc == 3 ? cmd->tx_argv[2] : "*,l,subcell,space",
                                &layers))
                return;
            // On false, Plow has rewritten editBox to the smaller area it really plowed. That area
            // is turned back into root coordinates and the box moved there, so the user sees how
            // far the plow went.
            if (!Plow(EditCellUse->cu_def, &editBox, layers, dir)) {
                TxPrintf("Reduced plow size to stay within the boundary.\n");
                Rect r;
                GeoTransRect(&EditToRootTransform, &editBox, &r);
                DBWSetBox(rootDef, &r);
            }
            break;
        }
        default:
            break;
    }
}

void CmdStraighten(WindowRec *w, TxCommand *cmd)
{
    if (cmdPlowWindow(w) == nullptr) {
        TxError("Point to a window first\n");
        return;
    }
    // Exactly one argument is accepted; any other count yields -1 and so the usage message.
    int dir = cmd->tx_argc == 2 ? cmdPlowDirection(cmd->tx_argv[1], false) : -1;
    if (dir < 0) {
        TxError("Usage: straighten manhattan-direction\n");
        return;
    }
    if (EditCellUse == nullptr) {
        TxError("There is no edit cell!\n");
        return;
    }
    CellDef *rootDef;
    Rect rootBox, editBox;
    // rootDef is compared only once DBWGetBox has filled it in. The box must lie in the edit
    // cell's root, since RootToEditTransform has no meaning for coordinates of another root cell.
    if (!DBWGetBox(&rootDef, &rootBox) || rootDef != EditRootDef) {
        TxError("The box is not in a window over the edit cell.\n");
        return;
    }
    GeoTransRect(&RootToEditTransform, &rootBox, &editBox);
    PlowStraighten(EditCellUse->cu_def, &editBox, dir);
}
