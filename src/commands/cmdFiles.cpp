// commands: cells and their files: save, writeall, flush, load, xload, and
// the search paths (path, addpath).

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/cmdInt.h"

#include "main/main.h"
#include "select/select.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windows.h"

// ---- save and writeall ----

void CmdSave(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 2) {
        TxError("Usage: %s [file]\n", cmd->tx_argv[0]);
        return;
    }
    if (EditCellUse == nullptr) {
        ReportBotch("CmdSave");
        return;
    }
    DBUpdateStamps();
    const char *name = cmd->tx_argc == 2 ? cmd->tx_argv[1] : nullptr;
    if (name != nullptr && CmdIllegalChars(name, "[],", "Cell name")) return;
    CmdSaveCell(EditCellUse->cu_def, name, false, true);
}

static int cmdChangedFunc(CellDef *def, ClientData cd)
{
    if (cmdCellChanged(def)) ((std::vector<CellDef *> *) cd)->push_back(def);
    return 0;
}

// The changed cells, by name: saving may rename a cell, which must not
// happen in the middle of a walk of the cell table.
static std::vector<CellDef *> cmdChangedCells()
{
    std::vector<CellDef *> cells;
    DBCellEnumDefs(0, cmdChangedFunc, (ClientData) &cells);
    std::sort(cells.begin(), cells.end(),
              [](CellDef *a, CellDef *b) { return strcmp(a->cd_name, b->cd_name) < 0; });
    return cells;
}

void CmdWriteAll(WindowRec *, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    if (argc > 2 || (argc == 2 && (cmd->tx_argv[1][0] == '\0' ||
                                   strncmp(cmd->tx_argv[1], "force", strlen(cmd->tx_argv[1])) != 0))) {
        TxError("Usage: %s [force]\n", cmd->tx_argv[0]);
        return;
    }
    bool force = argc == 2;
    DBUpdateStamps();

    enum { WRITE, FLUSH, SKIP, ABORT, AUTOWRITE };
    static const char *const answers[] = {"write", "flush", "skip", "abort", "autowrite", nullptr};
    bool autowrite = force;
    for (CellDef *def : cmdChangedCells()) {
        if (SigInterruptPending) break;
        int action = AUTOWRITE;
        if (!autowrite) {
            std::string prompt = def->cd_name;
            if (!(def->cd_flags & CELL_MODIFIED)) {
                bool stamps = def->cd_flags & CELL_CHILD_STAMPS_CHANGED;
                bool boxes = def->cd_flags & CELL_CHILD_BOXES_CHANGED;
                prompt += (stamps && boxes) ? "(bboxes/timestamps)" : stamps ? "(timestamps)" : "(bboxes)";
            }
            prompt += ": write, autowrite, flush, skip, or abort command? [write] ";
            char buf[50];
            action = cmdAsk(prompt.c_str(), answers, buf, (int) sizeof buf);
            // End of input confirms nothing: nothing more is written or
            // thrown away.
            if (action == -1) action = ABORT;
            if (action == -2) action = WRITE;
        }
        switch (action) {
        case AUTOWRITE:
            autowrite = true;
            TxPrintf("Writing '%s'\n", def->cd_name);
            CmdSaveCell(def, nullptr, force, true, true);
            break;
        case WRITE: CmdSaveCell(def, nullptr, force, true, true); break;
        case FLUSH: cmdFlushCell(def); break;
        case SKIP: break;
        default: return;
        }
    }
}

// ---- flush ----

void CmdFlush(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 2) {
        TxError("Usage: flush [cellname]\n");
        return;
    }
    CellDef *def;
    if (cmd->tx_argc == 2)
        def = DBCellFindDef(cmd->tx_argv[1]);
    else
        def = EditCellUse != nullptr ? EditCellUse->cu_def : nullptr;
    if (def == nullptr) return;
    if (cmdCellChanged(def)) {
        static const char *const yesNo[] = {"no", "yes", nullptr};
        std::string prompt =
            std::string("Really throw away all changes made to cell \"") + def->cd_name + "\"? [no] ";
        char buf[100];
        if (cmdAsk(prompt.c_str(), yesNo, buf, (int) sizeof buf) != 1) return;
    }
    if (!cmdFlushCell(def)) return;
    SelectClear();
    TxPrintf("[Flushed]\n");
}

// ---- load and xload ----

static void cmdLoadCommon(WindowRec *w, TxCommand *cmd, bool expanded)
{
    w = cmdLayoutWindow(w);
    if (w == nullptr) {
        TxError("Point to a window first.\n");
        return;
    }
    if (cmd->tx_argc > 2) {
        TxError("Usage: %s [name]\n", cmd->tx_argv[0]);
        return;
    }
    const char *name = cmd->tx_argc == 2 ? cmd->tx_argv[1] : nullptr;
    if (name != nullptr && CmdIllegalChars(name, "[],", "Cell name")) return;
    if (expanded)
        DBWLoadCellInWindow(w, name);
    else
        DBWLoadCellUnexpanded(w, name);
}

void CmdLoad(WindowRec *w, TxCommand *cmd)
{
    cmdLoadCommon(w, cmd, true);
}

void CmdXload(WindowRec *w, TxCommand *cmd)
{
    cmdLoadCommon(w, cmd, false);
}

// ---- search paths ----

static void cmdPathUsage(const char *name)
{
    TxError("Usage: %s [search|cell|sys] [[+]path]\n", name);
}

// Sets the path to the word, or appends what follows a leading "+".
static void cmdSetPath(char **path, const char *word)
{
    if (word[0] == '+')
        PathAppend(path, word + 1);
    else
        StrDup(path, word);
}

void CmdPath(WindowRec *, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    if (argc > 3) {
        cmdPathUsage(argv[0]);
        return;
    }
    static const char *const formats[] = {"Search path for cells is \"%s\"\n",
                                          "Cell library search path is \"%s\"\n",
                                          "System search path is \"%s\"\n"};
    char **paths[] = {&MainCellPath, &MainCellLibraryPath, &MainSystemPath};
    if (argc == 1) {
        for (int i = 0; i < 3; i++) TxPrintf(formats[i], *paths[i] != nullptr ? *paths[i] : "");
        return;
    }
    static const char *const options[] = {"search", "cell", "sys", "help", nullptr};
    int which = Lookup(argv[1], options);
    if (which == -1) {
        TxError("Ambiguous path option: \"%s\"\n", argv[1]);
        cmdPathUsage(argv[0]);
    } else if (which == 3) {
        cmdPathUsage(argv[0]);
    } else if (which >= 0) {
        if (argc == 2)
            TxPrintf(formats[which], *paths[which] != nullptr ? *paths[which] : "");
        else
            cmdSetPath(paths[which], argv[2]);
    } else if (argc == 2) {
        cmdSetPath(&MainCellPath, argv[1]);
    } else {
        cmdPathUsage(argv[0]);
    }
}

void CmdAddPath(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 2) {
        TxError("Usage: %s appended_search_path\n", cmd->tx_argv[0]);
        return;
    }
    PathAppend(&MainCellPath, cmd->tx_argv[1]);
}
