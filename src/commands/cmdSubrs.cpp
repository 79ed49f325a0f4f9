// commands: the routines every layout command shares: the window rule,
// layer lists, dialogue answers, saving a cell with its file-name
// dialogue, captions, the question before leaving, illegal characters and
// throwing away a cell's changes.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/cmdInt.h"

#include "select/select.h"

#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"
#include "windows/windows.h"

// Supplies the groundwork other commands stand on: it turns typed layer lists into type masks,
// asks questions at the terminal, and saves, renames and reloads cells. Questions go through
// cmdReadAnswer, with cmdAsk on top of it when the answer must come from a fixed list. CmdSaveCell
// settles a name, writes the file, and only then renames the cell and its window captions. The
// state shared here is global: the edit cell, its transform, and the client ID by which layout
// windows are told from others.
#define CMD_FILE_EXT ".zmx"

// WindCheckOnlyWindow gets the address of w and may change it, so the client is tested after that
// call. The result is nullptr both when there is no window and when the window belongs to another
// client.
WindowRec *cmdLayoutWindow(WindowRec *w)
{
    WindCheckOnlyWindow(&w);
    if (w != nullptr && w->w_client != DBWclientID) return nullptr;
    return w;
}

// Besides edits of its own, changed stamps or boxes of a cell's children count as a change;
// internal cells never count, whatever their other flags say.
bool cmdCellChanged(CellDef *def)
{
    return !(def->cd_flags & CELL_INTERNAL) &&
           (def->cd_flags & (CELL_MODIFIED | CELL_CHILD_STAMPS_CHANGED | CELL_CHILD_BOXES_CHANGED));
}

// ---- layer lists ----

// Longest layer name a list may hold.
#define CMD_MAX_LAYER_NAME 63

// The position of each word is its case number in CmdParseLayers, so moving a word here means
// changing the switch too.
static const char *const cmdSpecialLayers[] = {"$", "*", "errors", "labels", "subcell", nullptr};

// The types under the cursor in its layout window.
static bool cmdLayersUnderCursor(TileTypeBitMask *mask)
{
    Rect area;
    WindowRec *w = CmdGetRootPoint(nullptr, &area);
    if (w == nullptr || w->w_client != DBWclientID) return false;
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    DBTreeSrTypeMask((CellUse *) w->w_surface, &area, data->windowMask, mask);
    TTMaskAndMask(mask, &data->visibleTypes);
    // Space is put back into the mask, so "$" can still give space, while the design-rule types
    // drop out.
    TileTypeBitMask keep = DBAllButSpaceAndDRCBits;
    TTMaskSetType(&keep, TT_SPACE);
    TTMaskAndMask(mask, &keep);
    return true;
}

static void cmdLayerHelp()
{
    DBPrintLayerNames();
    for (int i = 0; cmdSpecialLayers[i] != nullptr; i++) TxPrintf("    %s\n", cmdSpecialLayers[i]);
}

// Reads the list from left to right. A sign stays in force until the next one, so "a,b-c,d" adds a
// and b, then takes away both c and d. An empty list succeeds with an empty mask. On false the
// mask may hold the part read so far and must not be used.
bool CmdParseLayers(const char *text, TileTypeBitMask *mask)
{
    TTMaskZero(mask);
    bool adding = true;
    const char *p = text;
    while (*p != '\0') {
        if (*p == ' ' || *p == ',') {
            p++;
            continue;
        }
        if (*p == '+' || *p == '-') {
            adding = (*p == '+');
            p++;
            continue;
        }
        // Separators and signs were dealt with above, so the length is at least 1 and each pass
        // moves p on. The limit of 63 leaves room in name for the ending null.
        size_t length = strcspn(p, " ,+-");
        if (length > CMD_MAX_LAYER_NAME) {
            TxError("Layer name too long (more than %d characters): \"%.*s...\"\n",
                    CMD_MAX_LAYER_NAME, 20, p);
            return false;
        }
        char name[CMD_MAX_LAYER_NAME + 1];
        memcpy(name, p, length);
        name[length] = '\0';
        p += length;

        TileTypeBitMask m;
        TTMaskZero(&m);
        switch (Lookup(name, cmdSpecialLayers)) {
        case 0:
            if (!cmdLayersUnderCursor(&m)) return false;
            break;
        case 1:
            m = DBAllButSpaceAndDRCBits;
            TTMaskClearType(&m, L_LABEL);
            TTMaskClearType(&m, L_CELL);
            break;
        case 2:
            TTMaskSetType(&m, TT_ERROR_P);
            TTMaskSetType(&m, TT_ERROR_S);
            TTMaskSetType(&m, TT_ERROR_PS);
            break;
        case 3: TTMaskSetType(&m, L_LABEL); break;
        case 4: TTMaskSetType(&m, L_CELL); break;
        default: {
            int type = DBTypeFind(name);
            if (type < 0) {
                TxError(type == -1 ? "Ambiguous layer: %s\n" : "Unrecognized layer: %s\n", name);
                cmdLayerHelp();
                return false;
            }
            TTMaskSetType(&m, type);
            break;
        }
        }
        if (adding)
            TTMaskSetMask(mask, &m);
        else
            TTMaskClearMask(mask, &m);
    }
    return true;
}

// ---- dialogue answers ----

int cmdReadAnswer(const char *prompt, char *buf, int len)
{
    // Gives 1 with the answer in buf, 0 when input ends, and -1 after a message when the answer
    // doesn't fit; buf is written only in the first case.
    TxPrintf("%s", prompt);
    TxFlush();
    // Read whole lines: what does not fit must not be left over to run as
    // the next command.
    char chunk[1024];
    std::string line;
    for (;;) {
        if (TxGetLine(chunk, (int) sizeof chunk) == nullptr) return 0;
        line += chunk;
        // A chunk of 1023 characters may be only part of the line, so reading goes on until a
        // shorter one comes.
        if (strlen(chunk) < sizeof chunk - 1) break;
    }
    if ((int) line.size() > len - 1) {
        TxError("That answer is too long (more than %d characters).\n", len - 1);
        return -1;
    }
    snprintf(buf, (size_t) len, "%s", line.c_str());
    return 1;
}

// Gives the index of the answer in the list, -1 when input ends and -2 for an empty answer.
// Answers that are too long or not found are asked for again, so callers see no other negative
// result.
int cmdAsk(const char *prompt, const char *const *answers, char *buf, int len)
{
    for (;;) {
        int got = cmdReadAnswer(prompt, buf, len);
        if (got == 0) return -1;
        if (got < 0) continue;
        if (buf[0] == '\0') return -2;
        int which = Lookup(buf, answers);
        if (which >= 0) return which;
    }
}

// Callers compare the answer with 1, the place of "yes", so an empty answer or the end of input
// counts as no.
static const char *const cmdYesNo[] = {"no", "yes", nullptr};

// ---- illegal characters ----

bool CmdIllegalChars(const char *text, const char *illegal, const char *what)
{
    for (const char *p = text; *p != '\0'; p++) {
        // Without the cast a byte such as 0xe9 could be negative where char is signed, and would
        // print with extra leading digits.
        unsigned char c = (unsigned char) *p;
        if (c < 0x20 || c == 0x7f || c >= 0x80) {
            TxError("%s contains illegal control character 0x%x\n", what, c);
            return true;
        }
        if (illegal != nullptr && strchr(illegal, c) != nullptr) {
            TxError("%s contains illegal character \"%c\"\n", what, c);
            return true;
        }
    }
    return false;
}

// ---- saving ----

// Returns the name to write the cell under (the given name, or the answer
// in a buffer the next dialogue overwrites), or NULL to give up.
static const char *cmdSaveWhatPrompt(CellDef *def, const char *name, bool checkExisting,
                                     bool noninteractive)
{
    static char answer[256];
    char prompt[600];
    for (;;) {
        if (name == nullptr) {
            if (noninteractive) {
                TxError("Can't write file named '%s'\n", def->cd_name);
                return nullptr;
            }
            snprintf(prompt, sizeof prompt, "File for cell %s: [hit return to abort save] ",
                     def->cd_name);
            int got = cmdReadAnswer(prompt, answer, (int) sizeof answer);
            if (got < 0) continue;
            if (got == 0 || answer[0] == '\0') {
                TxPrintf("Cell not saved.\n");
                return nullptr;
            }
            if (CmdIllegalChars(answer, "[],", "Cell name")) continue;
            name = answer;
        }
        // The cell's own name passes without the overwrite and duplicate questions below.
        if (strcmp(name, def->cd_name) == 0) return name;

        // Does the file exist here?
        std::string file = name;
        // The length is tested first because the subtraction is unsigned: for "ab", 2 - 4 would
        // wrap round to a huge position. "ab" becomes "ab.zmx", and "ab.zmx" stays as it is.
        if (file.size() < strlen(CMD_FILE_EXT) ||
            file.compare(file.size() - strlen(CMD_FILE_EXT), std::string::npos, CMD_FILE_EXT) != 0)
            file += CMD_FILE_EXT;
        char *realName = nullptr;
        FILE *f = PathOpen(file.c_str(), "r", nullptr, ".", nullptr, &realName);
        if (f != nullptr) {
            fclose(f);
            std::string found = realName != nullptr ? realName : file;
            if (noninteractive) {
                TxError("Overwriting file '%s' with cell '%s'\n", found.c_str(), def->cd_name);
            } else {
                char yes[100];
                snprintf(prompt, sizeof prompt, "File %s already exists.  Overwrite it with %s? [no] ",
                         found.c_str(), def->cd_name);
                // Clearing name sends the loop back to asking for another one. If input has ended,
                // that question gives up the save.
                if (cmdAsk(prompt, cmdYesNo, yes, (int) sizeof yes) != 1) {
                    name = nullptr;
                    continue;
                }
            }
        }
        if (checkExisting && DBCellFindDef(name) != nullptr) {
            TxError("Can't rename cell '%s' to '%s' because that cell already exists.\n",
                    def->cd_name, name);
            if (noninteractive) return nullptr;
            name = nullptr;
            continue;
        }
        return name;
    }
}

// The two caption callbacks read this differently: after a rename def is the renamed cell and name
// its new name, while for the edit captions def is the edit root and name the cell being edited.
struct cmdCaptionArgs {
    CellDef *def;
    const char *name;
};

static int cmdRenamedCaptionFunc(WindowRec *w, ClientData cd)
{
    cmdCaptionArgs *args = (cmdCaptionArgs *) cd;
    CellUse *root = (CellUse *) w->w_surface;
    if (root == nullptr || root->cu_def != args->def) return 0;
    std::string caption = std::string(args->name) + " [NOT BEING EDITED]";
    WindCaption(w, caption.c_str());
    StrDup(&w->w_iconName, args->name);
    WindIconChanged(w);
    return 0;
}

void CmdSaveCell(CellDef *def, const char *name, bool noninteractive, bool tryRename,
                 bool stamped)
{
    cmdBeforeSave();

    // Stays nullptr when a named cell that has a file is saved without a new name; DBCellSave then
    // gets no name, and no rename follows.
    const char *fileName = nullptr;
    if (strcmp(def->cd_name, "(UNNAMED)") == 0) {
        if (name == nullptr) TxPrintf("Must specify name for cell %s.\n", "(UNNAMED)");
        fileName = cmdSaveWhatPrompt(def, name, true, noninteractive);
        if (fileName == nullptr) return;
    } else if (name != nullptr) {
        fileName = cmdSaveWhatPrompt(def, name, true, noninteractive);
        if (fileName == nullptr) return;
    } else if (def->cd_file == nullptr) {
        fileName = cmdSaveWhatPrompt(def, def->cd_name, true, noninteractive);
        if (fileName == nullptr) return;
    }
    // The name may live in the dialogue's buffer, which the save may reuse.
    std::string chosen = fileName != nullptr ? fileName : "";

    // (Saving many cells stamps them all once: each stamping looks at every
    // cell.)
    if (!stamped) DBUpdateStamps();
    // A failed write leaves the cell's file as it was.
    std::string oldFile = def->cd_file != nullptr ? def->cd_file : "";
    // Kept apart from oldFile, since an empty string there could also mean that the cell had no
    // file.
    bool hadFile = def->cd_file != nullptr;
    if (!DBCellSave(def, fileName != nullptr ? chosen.c_str() : nullptr)) {
        StrDup(&def->cd_file, hadFile ? oldFile.c_str() : nullptr);
        TxError("Could not write file.  Cell not written.\n");
        return;
    }

    // The rename comes after a successful write, so a failed write leaves the cell's name alone.
    // If the rename itself fails, the file has been written but the cell keeps its old name.
    if (!tryRename || fileName == nullptr || chosen == def->cd_name) return;
    if (!DBCellRenameDef(def, chosen.c_str())) {
        TxError("Zamix error: there is already a cell named \"%s\"\n", chosen.c_str());
        return;
    }
    if (EditCellUse != nullptr && def == EditCellUse->cu_def) {
        CmdSetWindCaption(EditCellUse, EditRootDef);
    } else {
        cmdCaptionArgs args = {def, def->cd_name};
        WindSearch(DBWclientID, nullptr, nullptr, cmdRenamedCaptionFunc, (ClientData) &args);
    }
}

// ---- captions ----

static int cmdCaptionFunc(WindowRec *w, ClientData cd)
{
    cmdCaptionArgs *args = (cmdCaptionArgs *) cd;
    CellUse *root = (CellUse *) w->w_surface;
    if (root == nullptr) return 0;
    CellDef *r = root->cu_def;
    std::string caption;
    // With root "chip" and edit cell "alu" the caption reads "chip EDITING alu".
    if (r == args->def && args->name != nullptr)
        caption = std::string(r->cd_name) + " EDITING " + args->name;
    else
        caption = std::string(r->cd_name) + " [NOT BEING EDITED]";
    WindCaption(w, caption.c_str());
    StrDup(&w->w_iconName, r->cd_name);
    WindIconChanged(w);
    return 0;
}

void CmdSetWindCaption(CellUse *editUse, CellDef *rootDef)
{
    if (DBWclientID == nullptr) return;
    cmdCaptionArgs args = {rootDef, editUse != nullptr ? editUse->cu_def->cd_name : nullptr};
    WindSearch(DBWclientID, nullptr, nullptr, cmdCaptionFunc, (ClientData) &args);
}

// ---- points ----

WindowRec *CmdGetRootPoint(Point *point, Rect *area)
{
    WindowRec *w = DBWGetPoint(point, area);
    if (w == nullptr) TxError("Crosshair not in a valid window for this command\n");
    return w;
}

// Works on local copies, so either result may be nullptr when the caller doesn't want it. Without
// a valid window both are left untouched.
WindowRec *CmdGetEditPoint(Point *point, Rect *area)
{
    Point p;
    Rect r;
    WindowRec *w = CmdGetRootPoint(&p, &r);
    if (w == nullptr) return nullptr;
    if (point != nullptr) GeoTransPoint(&RootToEditTransform, &p, point);
    if (area != nullptr) GeoTransRect(&RootToEditTransform, &r, area);
    return w;
}

// ---- leaving ----

static int cmdCountFunc(CellDef *def, ClientData cd)
{
    if (cmdCellChanged(def)) (*(int *) cd)++;
    return 0;
}

// True means that leaving may go on: either no cell is changed or the user answered yes.
bool CmdWarnWrite()
{
    int count = 0;
    DBCellEnumDefs(0, cmdCountFunc, (ClientData) &count);
    if (count == 0) return true;
    char prompt[200];
    snprintf(prompt, sizeof prompt,
             "%d Zamix cell%s been modified.  Do you want to exit zamix and lose %s? [no] ",
             count, count == 1 ? " has" : "s have", count == 1 ? "it" : "them");
    char answer[40];
    return cmdAsk(prompt, cmdYesNo, answer, (int) sizeof answer) == 1;
}

// ---- throwing away changes ----

static void cmdQueueParents(CellDef *def)
{
    for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse)
        if (use->cu_parent != nullptr) DBQueueCheck(use->cu_parent, TT_CHECKPAINT, &use->cu_bbox);
}

// Puts the cell back to what its file holds. The parent of the edit cell is refused, because
// clearing it would take away the use being edited. Undo is flushed first, since its records
// describe contents about to vanish.
bool cmdFlushCell(CellDef *def)
{
    if (EditCellUse != nullptr && def == EditCellUse->cu_parent) {
        TxError("Cannot flush cell whose subcell is being edited.\n");
        TxError("%s not flushed\n", def->cd_name);
        return false;
    }
    UndoFlush();
    // Redisplay and parent checks run both before and after the reload because the box may change.
    // If it shrinks from 100 wide to 40, only this first call covers the strip from 40 to 100.
    DBWAreaChanged(def, &def->cd_bbox, -1, nullptr);
    cmdQueueParents(def);

    DBDefClearAll(def);
    DBCellClearAvail(def);
    DBCellLoad(def, nullptr, true);
    DBCellSetAvail(def);
    DBRecomputeCellBbox(def);
    DBCellSetModified(def, false);

    DBWAreaChanged(def, &def->cd_bbox, -1, &DBAllButSpaceBits);
    cmdQueueParents(def);
    return true;
}

// ---- small helpers of the later commands ----

int cmdMaskOneType(const TileTypeBitMask *mask)
{
    // Here 0 means that no type was found and -1 that there are several, so the scan relies on
    // types from TT_MAGNET up not being 0. Lower types in the mask are ignored.
    int found = 0;
    for (TileType t = TT_MAGNET; t < DBNumTypes; t++) {
        if (!TTMaskHasType(mask, t)) continue;
        if (found != 0) return -1;
        found = t;
    }
    return found;
}

static int cmdUnexpandChildFunc(CellUse *use, ClientData cd)
{
    DBUseSetExpanded(use, *(int *) cd, false);
    return 0;
}

void cmdExpandOneLevel(CellUse *use, int windowMask, bool expand)
{
    // The use is expanded first and then its direct children are closed, even those that were open
    // before. When unexpanding, the children keep their state.
    DBUseSetExpanded(use, windowMask, expand);
    // Exactly one more level shows.
    if (expand) DBEnumUses(use->cu_def, cmdUnexpandChildFunc, (ClientData) &windowMask);
}

// ---- the selected cell ----

struct cmdSelectedCellArgs {
    CellUse *use;
    Transform trans;
};

CellUse *CmdGetSelectedCell(Transform *trans)
{
    // The callback returns 1 to stop at the first cell, so with several selected the first one met
    // is used. With none the result is nullptr and trans is left as it was.
    cmdSelectedCellArgs args = {nullptr, GeoIdentityTransform};
    SelEnumCells(
        false, nullptr, nullptr,
        [](CellUse *, CellUse *real, Transform *realToRoot, ClientData cd) -> int {
            cmdSelectedCellArgs *a = (cmdSelectedCellArgs *) cd;
            a->use = real;
            a->trans = *realToRoot;
            return 1;
        },
        (ClientData) &args);
    if (args.use != nullptr && trans != nullptr) *trans = args.trans;
    return args.use;
}
