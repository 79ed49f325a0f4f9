// The extractor's drivers: start-up, the output file of a cell, the steps
// that write one cell's extraction file in their fixed order, and the
// choice of cells (all, out of date, a cell and its parents, an area).

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "commands/commands.h"
#include "debug/debug.h"
#include "dbwind/dbwind.h"
#include "extract/extInt.h"
#include "graphics/graphics.h"
#include "main/main.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

// Problems met in the cell being extracted: extFeedback raises the counts, and ExtExtractCell
// zeroes them before the passes and prints them after.
int extNumFatal = 0;
int extNumWarnings = 0;
// One use serves for whichever cell is being extracted: its cu_def is pointed at that cell, and
// its identity transform makes root and cell coordinates the same.
CellUse *extParentUse = nullptr;
CellUse *extCumUse = nullptr;

int extDebugID = 0;
int extDebAreaEnum, extDebArray, extDebHardWay, extDebHierCap, extDebHierAreaCap, extDebLabel,
    extDebLength, extDebNeighbor, extDebNoArray, extDebNoFeedback, extDebNoHard,
    extDebNoSubcell, extDebPerimeter, extDebResist, extDebVisOnly, extDebYank;

// Exists from extStartRun to the end of extProcessStack, so cells may be pushed only between the
// two.
static Stack *extDefStack = nullptr;

// Counts a problem and shows it on the layout. The nofeedback debug flag hides only the display;
// the counts still rise.
void extFeedback(bool fatal, Rect *area, const char *text, CellDef *def, int style)
{
    if (fatal)
        extNumFatal++;
    else
        extNumWarnings++;
    if (!DebugIsSet(extDebugID, extDebNoFeedback))
        DBWFeedbackAdd(area, text, def, 1, style);
}

// ---- the file format: header and use lines ----

void extWriteHeader(CellDef *def, FILE *f)
{
    ExtractStyle *st = ExtCurStyle;
    // Must stay the first line of the file: extTimestampStale reads that line alone to tell
    // whether the cell is out of date.
    fprintf(f, "timestamp %d\n", def->cd_timestamp);
    fprintf(f, "version %s\n", "5.1");
    fprintf(f, "tech %s\n", DBTechName != nullptr ? DBTechName : "");
    fprintf(f, "style %s\n", st->name);
    fprintf(f, "scale %d %d %d\n", st->rscale, st->cscale, st->lambda);
    fprintf(f, "resistclasses");
    for (int i = 0; i < st->numResistClasses; i++) fprintf(f, " %d", st->resistClassValue[i]);
    fprintf(f, "\n");
    // One line for each subcell use: cell name, use identifier, array bounds if it is an array,
    // and the six coefficients of its transform.
    DBEnumUses(
        def,
        [](CellUse *use, ClientData cd) -> int {
            FILE *f = (FILE *)cd;
            fprintf(f, "use %s %s", use->cu_def->cd_name, use->cu_id != nullptr ? use->cu_id : "");
            const ArrayInfo &ar = use->cu_array;
            // The bounds follow the identifier without a space. Four columns 10 apart in a single
            // row, with a row spacing of 8, read [0:3:10][0:0:8].
            if (DBUseIsArray(use))
                fprintf(f, "[%d:%d:%d][%d:%d:%d]", ar.ar_xlo, ar.ar_xhi, ar.ar_xsep, ar.ar_ylo,
                        ar.ar_yhi, ar.ar_ysep);
            const Transform &t = use->cu_transform;
            fprintf(f, " %d %d %d %d %d %d\n", t.t_a, t.t_b, t.t_c, t.t_d, t.t_e, t.t_f);
            return 0;
        },
        (ClientData)f);
}

// ---- one cell ----

ExtNodeRegion *extFlatCell(CellDef *def, FILE *f)
{
    ExtRegion *trans = extFindTransistors(def);
    // The node search takes only tiles marked ExtUnvisited, so marks left by the transistor search
    // have to go first. The transistor list is kept until its lines are written.
    ExtClearTileMarks(def, ExtUnvisited);
    ExtNodeRegion *nodes = nullptr;
    // Each step is skipped once an interrupt is pending, while the releases at the end still run.
    if (!SigInterruptPending)
        nodes = ExtCollectNodes(def, nullptr);
    if (!SigInterruptPending)
        ExtAttachLabels(def, ExtCurStyle->nodeConnect);
    if (!SigInterruptPending && (ExtDoWarn & EXT_WARNDUP))
        extCheckLabels(def, nodes);
    HashTable coupling;
    // Records that the table was set up. An interrupt can arrive after that point, so the release
    // must depend on this flag and not on the interrupt state.
    bool couple = false;
    if (!SigInterruptPending && (ExtOptions & EXT_DOCOUPLING)) {
        HashInit(&coupling, 256, HT_TWOWORDKEYS);
        couple = true;
        ExtComputeCoupling(def, &coupling, nullptr);
    }
    if (!SigInterruptPending)
        extWriteNodes(nodes, f);
    if (!SigInterruptPending && couple)
        extWriteCoupling(&coupling, f);
    if (!SigInterruptPending)
        extWriteTransistors(def, trans, f);
    if (couple)
        extFreeCapTable(&coupling);
    ExtFreeRegionList(trans);
    // The nodes are handed to the caller, which must free them: the tiles' client fields still
    // point at them.
    return nodes;
}

// Writes all of one cell's file in a fixed order: header, the cell's own nodes and devices,
// subcell interactions, arrays, then path lengths if asked. Undo recording is off for the
// duration, and no path leaves before it is turned on again.
void extWriteCellFile(CellDef *def, FILE *f, bool doLength)
{
    UndoDisable();
    ExtNodeRegion *nodes = nullptr;
    if (!SigInterruptPending)
        extWriteHeader(def, f);
    if (!SigInterruptPending)
        nodes = extFlatCell(def, f);
    extParentUse->cu_def = def;
    if (!SigInterruptPending)
        extSubtreeCell(extParentUse, f);
    if (!SigInterruptPending)
        extArrayCell(extParentUse, f);
    // The node list lives through the subtree and array passes. Tiles still hold pointers to the
    // freed nodes after this, so their marks are reset straight away.
    ExtFreeRegionList((ExtRegion *)nodes);
    ExtClearTileMarks(def, ExtUnvisited);
    if (!SigInterruptPending && doLength && (ExtOptions & EXT_DOLENGTH))
        extWritePathLengths(extParentUse, f);
    UndoEnable();
}

// Finds the file's base name from the given name, else from the cell's file without its extension,
// else from the cell name. Reading and writing both go through here, so the stamp check looks for
// the same name that extraction writes.
FILE *ExtOpenOutput(CellDef *def, const char *name, const char *mode, char **fullName)
{
    char base[512];
    if (name != nullptr) {
        snprintf(base, sizeof base, "%s", name);
    } else if (def->cd_file != nullptr) {
        snprintf(base, sizeof base, "%s", def->cd_file);
        char *dot = strrchr(base, '.');
        char *slash = strrchr(base, '/');
        // Only a dot in the last path component starts an extension: "lib.v2/alu.mag" becomes
        // "lib.v2/alu", while "lib.v2/alu" stays whole.
        if (dot != nullptr && (slash == nullptr || dot > slash))
            *dot = '\0';
    } else {
        snprintf(base, sizeof base, "%s", def->cd_name);
    }
    return PathOpen(base, mode, ".ext", MainCellPath, MainCellLibraryPath, fullName);
}

static const char *plural(int n)
{
    return n == 1 ? "" : "s";
}

// Extracts a single cell into its own file. A null outName lets ExtOpenOutput derive the name from
// the cell. The subcells are read in but get no files of their own here.
void ExtExtractCell(CellDef *def, const char *outName, bool doLength)
{
    char *full = nullptr;
    FILE *f = ExtOpenOutput(def, outName, "w", &full);
    TxPrintf("Extracting %s into %s:\n", def->cd_name, full != nullptr ? full : "");
    if (f == nullptr) {
        int e = errno;
        TxError("Cannot open output file: ");
        TxError("%s: %s\n", full != nullptr ? full : "", strerror(e));
        return;
    }
    extNumFatal = extNumWarnings = 0;
    // Subcells never looked into are read first: the hierarchical passes
    // would take them for empty.
    extParentUse->cu_def = def;
    DBReadCellsInArea(extParentUse, &def->cd_bbox);
    extWriteCellFile(def, f, doLength);
    bool failed = ferror(f) != 0;
    // Closing flushes the last buffered output, so a full disk may show only now; ferror alone
    // would miss it.
    if (fclose(f) != 0)
        failed = true;
    // A file that could not be written whole is no extraction.
    if (failed)
        TxError("Error writing extraction file %s\n", full != nullptr ? full : "");
    if (extNumFatal > 0 || extNumWarnings > 0) {
        TxPrintf("%s:", def->cd_name);
        if (extNumFatal > 0)
            TxPrintf(" %d fatal error%s", extNumFatal, plural(extNumFatal));
        if (extNumWarnings > 0)
            TxPrintf(" %d warning%s", extNumWarnings, plural(extNumWarnings));
        TxPrintf("\n");
    }
}

// ---- choosing cells ----

static int extClearMark(CellDef *def, ClientData)
{
    def->cd_client = 0;
    return 0;
}

// cd_client is the visit mark of a run: 0 for not seen, 1 for waiting on the stack. extPushTree
// adds 2 for a cell that was seen and not pushed.
static void extPushDef(CellDef *def)
{
    def->cd_client = (ClientData)1;
    StackPush((ClientData)def, extDefStack);
}

// Must come before any push: marks left by other users of cd_client would make cells look already
// visited.
static void extStartRun()
{
    DBCellEnumDefs(0, extClearMark, nullptr);
    extDefStack = StackNew(100);
}

// Takes the cells in reverse order of pushing and extracts them or lists their names, then frees
// the stack. Since extPushTree pushes a cell ahead of what it finds below it, the root of such a
// run comes last.
static void extProcessStack(bool extract, CellDef *rootDef)
{
    int fatal = 0, warnings = 0;
    bool first = true;
    for (CellDef *def; (def = (CellDef *)StackPop(extDefStack)) != nullptr;) {
        def->cd_client = 0;
        // After an interrupt the rest is still popped, so that each cell's mark is cleared and the
        // stack is empty when freed.
        if (SigInterruptPending)
            continue;
        if (extract) {
            // Only the root of the run gets path lengths; with a null rootDef no cell does.
            ExtExtractCell(def, nullptr, def == rootDef);
            fatal += extNumFatal;
            warnings += extNumWarnings;
        } else {
            if (!first)
                TxPrintf(", ");
            TxPrintf("%s", def->cd_name);
            TxFlush();
            first = false;
        }
    }
    if (extract) {
        if (fatal > 0)
            TxError("Total of %d fatal error%s.\n", fatal, plural(fatal));
        if (warnings > 0)
            TxError("Total of %d warning%s.\n", warnings, plural(warnings));
    } else {
        TxPrintf("\n");
    }
    StackFree(extDefStack);
    extDefStack = nullptr;
}

// A cell is up to date only if its file opens and starts with exactly its present stamp. For a
// cell at 812, "timestamp 812" is current, while 811, 813 or an unreadable first line all count as
// stale.
bool extTimestampStale(CellDef *def)
{
    char *full;
    FILE *f = ExtOpenOutput(def, nullptr, "r", &full);
    if (f == nullptr)
        return true;
    char line[256];
    bool stale = true;
    if (fgets(line, sizeof line, f) != nullptr) {
        int stamp;
        if (sscanf(line, "timestamp %d", &stamp) == 1 && stamp == def->cd_timestamp)
            stale = false;
    }
    fclose(f);
    return stale;
}

namespace {
struct PushArg {
    bool onlyStale;
};

// Pushes a cell, then walks down through its uses. The mark makes a cell used in many places come
// up once, and internal cells are left out together with what is below them.
void extPushTree(CellDef *def, PushArg *a)
{
    if (def->cd_client != 0 || (def->cd_flags & CELL_INTERNAL))
        return;
    // When all cells are wanted, the test stops at the first operand and no extraction file is
    // opened.
    if (!a->onlyStale || extTimestampStale(def)) {
        extPushDef(def);
    } else {
        // The walk still goes on below an up-to-date cell, since a subcell may be stale on its
        // own.
        def->cd_client = (ClientData)2;     // visited, not pushed
    }
    DBEnumUses(
        def,
        [](CellUse *use, ClientData cd) -> int {
            extPushTree(use->cu_def, (PushArg *)cd);
            return 0;
        },
        (ClientData)a);
}

// Pushes a cell and all its ancestors, each once. Uses with a null cu_parent sit in no cell and
// lead nowhere.
void extPushParents(CellDef *def)
{
    if (def->cd_client != 0 || (def->cd_flags & CELL_INTERNAL))
        return;
    extPushDef(def);
    for (CellUse *u = def->cd_parents; u != nullptr; u = u->cu_nextuse)
        if (u->cu_parent != nullptr)
            extPushParents(u->cu_parent);
}
}

static void extAllOrChanged(CellUse *root, bool changed)
{
    if (ExtCurStyle == nullptr)
        return;
    // The tree is read in and its stamps settled before the walk, because extPushTree follows the
    // uses and compares cd_timestamp with the files.
    DBReadCellsInArea(root, &root->cu_def->cd_bbox);
    DBFixTimestamps();
    if (changed)
        DBUpdateStamps();
    extStartRun();
    PushArg a = {changed};
    extPushTree(root->cu_def, &a);
    extProcessStack(true, root->cu_def);
    // Clears the marks of 2 as well: those cells were never on the stack, so extProcessStack did
    // not reset them.
    DBCellEnumDefs(0, extClearMark, nullptr);
}

void ExtExtractAll(CellUse *root)
{
    extAllOrChanged(root, false);
}

void ExtExtractChanged(CellUse *root)
{
    extAllOrChanged(root, true);
}

static void extParents(CellUse *use, bool extract)
{
    extStartRun();
    extPushParents(use->cu_def);
    extProcessStack(extract, nullptr);
}

void ExtExtractParents(CellUse *use)
{
    extParents(use, true);
}

void ExtListParents(CellUse *use)
{
    extParents(use, false);
}

namespace {
struct TouchArg {
    // The use by which the search came up from below. It is left out, or each parent would count
    // as touched by the very child it was reached from.
    CellUse *through;
    bool found;
};

// True if the area holds any paint of the cell's own or any subcell other than the one given. The
// callbacks return 1 at the first hit to end the search early.
bool extCellTouches(CellDef *def, const Rect *area, CellUse *through)
{
    TouchArg a = {through, false};
    DBSrPaintArea(
        nullptr, def->cd_planes[PL_SUBCELL], area, &DBAllTypeBits,
        [](Tile *t, ClientData cd) -> int {
            TouchArg *a = (TouchArg *)cd;
            // Overlapping subcells share a tile, so its whole list has to be looked through.
            for (CellTileBody *b = (CellTileBody *)TiGetBody(t); b != nullptr; b = b->ctb_next)
                if (b->ctb_use != a->through) {
                    a->found = true;
                    return 1;
                }
            return 0;
        },
        (ClientData)&a);
    if (a.found)
        return true;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (DBSrPaintArea(nullptr, def->cd_planes[p], area, &DBAllButSpaceBits,
                          [](Tile *, ClientData) -> int { return 1; }, nullptr))
            return true;
    return false;
}

// Carries the area up through all parents, transformed at each step, and pushes the cells that
// have something of their own in it. The root is pushed without that test. The climb goes on even
// from a cell that was not pushed or was already marked, because the area may land elsewhere in a
// higher cell.
void extAreaUp(CellDef *def, const Rect *area, CellUse *through, CellDef *rootDef)
{
    if ((def == rootDef || extCellTouches(def, area, through)) && def->cd_client == 0
        && !(def->cd_flags & CELL_INTERNAL))
        extPushDef(def);
    for (CellUse *u = def->cd_parents; u != nullptr; u = u->cu_nextuse) {
        if (u->cu_parent == nullptr)
            continue;
        const ArrayInfo &ar = u->cu_array;
        // Array indices may run downward, so the step takes the sign of the range: from 3 to 1 the
        // loop visits 3, 2, 1 at offsets of 0, 1 and 2 spacings. The end is tested after the body,
        // so a use that is no array is handled once.
        int xs = ar.ar_xlo <= ar.ar_xhi ? 1 : -1, ys = ar.ar_ylo <= ar.ar_yhi ? 1 : -1;
        for (int y = ar.ar_ylo;; y += ys) {
            for (int x = ar.ar_xlo;; x += xs) {
                Transform t;
                GeoTransTranslate(std::abs(x - ar.ar_xlo) * ar.ar_xsep,
                                  std::abs(y - ar.ar_ylo) * ar.ar_ysep, &u->cu_transform, &t);
                Rect r;
                GeoTransRect(&t, area, &r);
                extAreaUp(u->cu_parent, &r, u, rootDef);
                if (x == ar.ar_xhi) break;
            }
            if (y == ar.ar_yhi) break;
        }
    }
}
}

void ExtExtractInArea(CellUse *root, const Rect *area, bool extract)
{
    extStartRun();
    Rect r = *area;
    // Grown by one unit so that material only abutting the area counts as touching it.
    r.r_xbot--, r.r_ybot--, r.r_xtop++, r.r_ytop++;
    extAreaUp(root->cu_def, &r, nullptr, root->cu_def);
    extProcessStack(extract, nullptr);
}

// ---- start-up ----

static const CmdExtractProcs extCommandProcs = {
    ExtExtractChanged, ExtExtractAll,    ExtExtractCell,    ExtExtractParents,
    ExtListParents,    ExtSelectStyle,   ExtUniqueAll,      ExtLengthDriver,
    ExtLengthReceiver, ExtLengthForget,
};

// Sets up the module's debug flags, scratch cells and name tables. It has to run before any
// extraction, and the commands are registered last, when all they rely on exists.
void ExtModuleInit()
{
    extDebugID = DebugNewClient("extract", 17);
    extDebAreaEnum = DebugAddFlag(extDebugID, "areaenum");
    extDebArray = DebugAddFlag(extDebugID, "array");
    extDebHardWay = DebugAddFlag(extDebugID, "hardway");
    extDebHierCap = DebugAddFlag(extDebugID, "hiercap");
    extDebHierAreaCap = DebugAddFlag(extDebugID, "hierareacap");
    extDebLabel = DebugAddFlag(extDebugID, "label");
    extDebLength = DebugAddFlag(extDebugID, "length");
    extDebNeighbor = DebugAddFlag(extDebugID, "neighbor");
    extDebNoArray = DebugAddFlag(extDebugID, "noarray");
    extDebNoFeedback = DebugAddFlag(extDebugID, "nofeedback");
    extDebNoHard = DebugAddFlag(extDebugID, "nohard");
    extDebNoSubcell = DebugAddFlag(extDebugID, "nosubcell");
    extDebPerimeter = DebugAddFlag(extDebugID, "perimeter");
    extDebResist = DebugAddFlag(extDebugID, "resist");
    extDebVisOnly = DebugAddFlag(extDebugID, "visonly");
    extDebYank = DebugAddFlag(extDebugID, "yank");

    CellDef *cum;
    DBNewYank("__ext_cumulative", &extCumUse, &cum);
    // A use needs a cell to be created, so it starts on the cumulative cell and is pointed at a
    // real one by each extraction.
    extParentUse = DBCellCreateUse(cum, "__ext_parent");
    DBSetTrans(extParentUse, &GeoIdentityTransform);
    extLengthTablesInit();

    CmdRegisterExtract(&extCommandProcs, nullptr);
    CmdRegisterHandler("*extract", ExtTestCommand);
}
