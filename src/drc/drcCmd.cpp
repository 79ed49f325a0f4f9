// The "drc" command of the layout command set: its options parsed, the box
// and the cell they work on found, and the checker's entry points called.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/commands.h"
#include "database/database.h"
#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "select/select.h"
#include "textio/textio.h"
#include "windows/windows.h"

// Carries out one ":drc" command. CmdDrc looks the option word up in this table, checks the number
// of words, fetches the box and its window for the options that work under the box, and then calls
// the checker's entry point. The table and the enum after it are one list in two forms: the index
// from Lookup is compared with the enum's values, so an option must stand at the same place in
// both. Options that work on errors or areas leave the checking itself to the checker.
static const char *const cmdDrcOption[] = {
    "*flatcheck             check box area by flattening",
    "*showint radius        show interaction area under box",
    "catchup                run checker and wait for it to complete",
    "check                  recheck area under box in all cells",
    "count                  count error tiles in each cell under box",
    "find [nth]             locate next (or nth) error in current cell",
    "help                   print this help information",
    "off                    turn off background checker",
    "on                     reenable background checker",
    "printrules [file]      print out design rules in file or on tty",
    "rulestats              print out stats about design rule database",
    "statistics             print out statistics gathered by checker",
    "why                    print out reasons for errors under box",
    nullptr,
};

// Counted from 0 in the table's order, so catchup is 2 and why is 12.
enum {
    DRC_FLATCHECK, DRC_SHOWINT, DRC_CATCHUP, DRC_CHECK, DRC_COUNT, DRC_FIND, DRC_HELP, DRC_OFF,
    DRC_ON, DRC_PRINTRULES, DRC_RULESTATS, DRC_STATISTICS, DRC_WHY
};

static void cmdDrcHelp(bool wizard)
{
    TxPrintf("DRC commands have the form \":drc option\",");
    TxPrintf(" where option is one of:\n");
    // The null entry ends the loop. Entries marked with '*' are listed only for "help wizard".
    for (const char *const *o = cmdDrcOption; *o != nullptr; o++)
        if (wizard || (*o)[0] != '*')
            TxPrintf("    %s\n", *o);
}

// The number a word begins with, as the decimal reading of a command's
// words does: 0 for none; a count beyond an int is held to its range.
static int cmdDrcNumber(const char *word)
{
    long long v = strtoll(word, nullptr, 10);
    // A long long holds more than an int, so the test comes before the cast: 3000000000 gives
    // 2147483647 and not a wrapped negative number.
    if (v > 0x7fffffff)
        return 0x7fffffff;
    if (v < -0x7fffffffLL - 1)
        return -0x7fffffff - 1;
    return (int)v;
}

void CmdDrc(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc < 2) {
        TxError("No option given in \":drc\" command.\n");
        cmdDrcHelp(false);
        return;
    }
    const char *word = cmd->tx_argv[1];
    int option = Lookup(word, cmdDrcOption);
    if (option < 0) {
        TxError("%s isn't a valid drc option.\n", word);
        cmdDrcHelp(false);
        return;
    }
    // The count includes "drc" and the option itself: 2 means no argument, 3 means one optional
    // argument.
    int most = 2;
    if (option == DRC_FIND || option == DRC_PRINTRULES || option == DRC_HELP)
        most = 3;
    bool wrong = cmd->tx_argc > most;
    // The radius is required, so a bare ":drc showint" is refused as well as one with too many
    // words.
    if (option == DRC_SHOWINT)
        wrong = cmd->tx_argc != 3;
    if (wrong) {
        TxError("Wrong arguments in \"drc %s\" command:\n", word);
        TxError("    :drc %s\n", cmdDrcOption[option]);
        TxError("Try \":drc help\" for more help.\n");
        return;
    }

    Rect box;
    WindowRec *w = nullptr;
    // Only these options use the box. Without a box window the command ends here, before any case
    // can use a null rootUse.
    if (option == DRC_FLATCHECK || option == DRC_SHOWINT || option == DRC_CHECK
        || option == DRC_COUNT || option == DRC_WHY) {
        w = DBWGetBoxWindow(&box, nullptr);
        if (w == nullptr)
            return;
    }
    CellUse *rootUse = w != nullptr ? (CellUse *)w->w_surface : nullptr;

    switch (option) {
    case DRC_FLATCHECK:
        DRCCheckFlat(rootUse, &box);
        break;
    case DRC_SHOWINT: {
        // A word that is no number reads as radius 0, which passes the test below.
        int radius = cmdDrcNumber(cmd->tx_argv[2]);
        if (radius < 0) {
            TxPrintf("Radius must not be negative\n");
            return;
        }
        Rect area;
        CellDef *rootDef = rootUse->cu_def;
        if (DRCInteractionArea(rootDef, &box, radius, &area)) {
            // The area found is already clipped to the box, so each corner moves inward and the
            // lower left never passes the old upper right.
            DBWMoveBox(DBW_LOWER_LEFT, &area.r_ll, false, rootDef);
            DBWMoveBoxCorner(DBW_UPPER_RIGHT, &area.r_ur, false, rootDef);
        } else {
            TxPrintf("No interactions in this area for that radius.\n");
        }
        break;
    }
    case DRC_CATCHUP:
        DRCFinishPending();
        break;
    case DRC_CHECK:
        DRCMarkTree(rootUse, &box);
        break;
    case DRC_COUNT:
        DRCCountErrors(rootUse, &box);
        break;
    case DRC_FIND: {
        // 0 stands for "no number given", which asks for the next error.
        int n = cmd->tx_argc == 3 ? cmdDrcNumber(cmd->tx_argv[2]) : 0;
        // The first selected cell, else the edit cell: the cell whose errors
        // are found.
        Transform toRoot = EditToRootTransform;
        CellDef *root = EditRootDef;
        CellUse *use = CmdGetSelectedCell(&toRoot);
        if (use != nullptr) {
            root = SelectRootDef;
        } else {
            use = EditCellUse;
            // Set again, so that nothing the failed lookup may have left in toRoot is used with
            // the edit cell.
            toRoot = EditToRootTransform;
        }
        if (use == nullptr) {
            TxError("There is no edit cell!\n");
            return;
        }
        Rect area;
        int found = DRCFindError(use->cu_def, &area, n);
        if (found > 0) {
            Rect inRoot;
            // The error is found in the cell's own coordinates, but the box is placed in those of
            // the root cell. The explanation below takes the use and the untransformed area.
            GeoTransRect(&toRoot, &area, &inRoot);
            DBWSetBox(root, &inRoot);
            TxPrintf("Error area #%d:\n", found);
            DRCExplainArea(use, &area);
        } else {
            TxPrintf(n < 2 ? "There are no errors" : "There aren't that many errors");
            TxPrintf(" in %s.\n", use->cu_def->cd_name);
        }
        break;
    }
    case DRC_HELP:
        cmdDrcHelp(cmd->tx_argc == 3 && strcmp(cmd->tx_argv[2], "wizard") == 0);
        break;
    case DRC_OFF:
        // Stops only the background run: drcPendingProc then reports no work, while paint changes
        // still go to DRCQueueCheck.
        DRCBackgroundOn = 0;
        break;
    case DRC_ON:
        DRCBackgroundOn = 1;
        break;
    case DRC_PRINTRULES: {
        if (cmd->tx_argc == 3) {
            FILE *f = fopen(cmd->tx_argv[2], "w");
            if (f == nullptr) {
                TxError("Cannot write file %s\n", cmd->tx_argv[2]);
                return;
            }
            DRCPrintRules(f);
            fclose(f);
        } else {
            // The rules go straight to stdout, so text already printed through TxPrintf is pushed
            // out first to keep the order.
            TxFlush();
            DRCPrintRules(stdout);
            fflush(stdout);
        }
        break;
    }
    case DRC_RULESTATS:
        DRCTechSummary();
        break;
    case DRC_STATISTICS:
        DRCPrintStatistics();
        break;
    case DRC_WHY:
        DRCExplainArea(rootUse, &box);
        break;
    }
}
