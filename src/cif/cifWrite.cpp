// cif: the CIF writer.  A cell hierarchy becomes one symbol per cell, each
// holding the boxes of its generated layers, its labels and the calls of
// its subcells, parents before children; or the whole hierarchy flattened
// into one symbol.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "cif/cifInt.h"

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "main/main.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

// A cell's client word while writing: 0 not met, negative numbered but not
// yet written, positive written.
static inline int cifNumber(const CellDef *def)
{
    return (int)(intptr_t)def->cd_client;
}
static inline void cifSetNumber(CellDef *def, int n)
{
    def->cd_client = (ClientData)(intptr_t)n;
}
// Counts down from -2 during a write. The number stays negative until the cell is written, and -1
// belongs to the root.
static int cifNextNumber;

// A value inside a header comment: a parenthesis that would close the
// comment, or one left open, is written as a bracket, so that no value can
// end the comment and put commands into the file.
static std::string cifCommentSafe(const char *text)
{
    std::string s = text;
    // Positions of the "(" not yet matched. For "a)b(c" the ")" finds the list empty and becomes
    // "]", and the "(" is still listed at the end and becomes "[", giving "a]b[c"; "(x)" stays as
    // it is.
    std::vector<size_t> open;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '(') {
            open.push_back(i);
        } else if (s[i] == ')') {
            if (open.empty())
                s[i] = ']';
            else
                open.pop_back();
        }
    }
    for (size_t i : open) s[i] = '[';
    return s;
}

// A name, label text or identifier as one word of its command: white space
// or a ";" would end it there and leave the rest to be read as commands,
// so each is written as "_".
static std::string cifWordSafe(const char *text)
{
    std::string s = text;
    for (char &c : s)
        if ((unsigned char)c <= ' ' || c == ';') c = '_';
    return s;
}

static void cifHeaderLine(FILE *f, const char *key, const char *value)
{
    fprintf(f, "( @@%s : %s );\n", key, cifCommentSafe(value).c_str());
}

void cifWriteHeader(FILE *f, CellDef *root)
{
    const char *user = getenv("USER"), *host = getenv("HOSTNAME");
    // A null pointer cannot be made into the std::string that cifCommentSafe builds, so an unset
    // variable is written as "?".
    cifHeaderLine(f, "user", user != nullptr ? user : "?");
    cifHeaderLine(f, "machine", host != nullptr ? host : "?");
    cifHeaderLine(f, "source", root->cd_file != nullptr ? root->cd_file : "?");
    cifHeaderLine(f, "tool", (std::string("Zamix ") + MainVersion).c_str());
    fprintf(f, "( @@patch : %d );\n", 0);
    cifHeaderLine(f, "patchnames", MainPatchList());
    cifHeaderLine(f, "compiled", MainCompileDate);
    cifHeaderLine(f, "technology", DBTechName != nullptr ? DBTechName : "");
    cifHeaderLine(f, "version", DBTechVersion != nullptr ? DBTechVersion : "unknown");
    if (DBTechDescription != nullptr) cifHeaderLine(f, "techdesc", DBTechDescription);
    cifHeaderLine(f, "style", CIFCurStyle->cs_name != nullptr ? CIFCurStyle->cs_name : "");
    time_t now = time(nullptr);
    char date[64];
    if (ctime_r(&now, date) == nullptr) date[0] = '\0';
    // ctime_r ends its text with a newline, which would split the header line; after a failure the
    // date is empty.
    date[strcspn(date, "\n")] = '\0';
    cifHeaderLine(f, "date", date);
}

// ---- one symbol ----

struct cifBoxArg {
    FILE *f;
    int reducer;
};

static int cifWriteBoxFunc(Tile *tile, ClientData cdata)
{
    cifBoxArg *arg = (cifBoxArg *)cdata;
    Rect r;
    TiToRect(tile, &r);
    // A box is written as width, height and centre. The values are doubled because a centre can
    // fall on half a unit: with reducer 1, x 10 to 13 and y 0 to 4 give "B 6 8 23 4", which the
    // symbol's scale halves again. The sums are taken in long long, as they could overflow an int.
    long long w = (long long)r.r_xtop - r.r_xbot, h = (long long)r.r_ytop - r.r_ybot;
    fprintf(arg->f, "    B %lld %lld %lld %lld;\n", w * 2 / arg->reducer, h * 2 / arg->reducer,
            ((long long)r.r_xbot + r.r_xtop) / arg->reducer,
            ((long long)r.r_ybot + r.r_ytop) / arg->reducer);
    cifStatRects.recent++;
    return 0;
}

static void cifWriteLabels(CellDef *def, FILE *f)
{
    CIFStyle *style = CIFCurStyle;
    // CIF units per layout unit, divided by the reducer. The corner sums below are already twice
    // the centre, so they match the doubled boxes: at scale 10 and reducer 1, a label from x 2 to
    // 4 is put at 60, which halves to 30, its centre 3 times 10.
    long long s = style->cs_scaleFactor / style->cs_reducer;
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next) {
        const Rect &r = lab->lab_rect;
        // As unsigned, a negative type is out of range too; such labels are written without a
        // layer name.
        int l = (unsigned)lab->lab_type < TT_MAXTYPES ? style->cs_labelLayer[lab->lab_type] : -1;
        if (CIFDoAreaLabels)
            fprintf(f, "95 %s %lld %lld %lld %lld", cifWordSafe(lab->lab_text).c_str(),
                    ((long long)r.r_xtop - r.r_xbot) * 2 * s, ((long long)r.r_ytop - r.r_ybot) * 2 * s,
                    ((long long)r.r_xbot + r.r_xtop) * s, ((long long)r.r_ybot + r.r_ytop) * s);
        else
            fprintf(f, "94 %s %lld %lld", cifWordSafe(lab->lab_text).c_str(),
                    ((long long)r.r_xbot + r.r_xtop) * s,
                    ((long long)r.r_ybot + r.r_ytop) * s);
        if (l >= 0) fprintf(f, " %s", style->cs_layers[l]->cl_name);
        fprintf(f, ";\n");
    }
}

static int cifWriteUseFunc(CellUse *use, ClientData cdata)
{
    FILE *f = (FILE *)cdata;
    CIFStyle *style = CIFCurStyle;
    long long s = style->cs_scaleFactor / style->cs_reducer;
    const Transform &t = use->cu_transform;
    const ArrayInfo &ar = use->cu_array;
    // The array bounds may run downwards. These are counts less one, so a use with equal bounds
    // still gets its single call from the inclusive loops.
    int nx = std::abs(ar.ar_xhi - ar.ar_xlo), ny = std::abs(ar.ar_yhi - ar.ar_ylo);
    int xstep = ar.ar_xhi >= ar.ar_xlo ? 1 : -1, ystep = ar.ar_yhi >= ar.ar_ylo ? 1 : -1;
    // With right-angle transforms a plain rotation has a equal to e and b opposite to d; otherwise
    // the cell is mirrored. R gives the direction of the x axis, and since MX has already reversed
    // that axis, its signs are turned: a -1, d 0, e 1 is written "MX R 1 0".
    bool mirrored = t.t_a != t.t_e || (t.t_a == 0 && t.t_b == t.t_d);
    // The subcell may still wait on the stack with a negative number; cifWriteStack numbers the
    // subcells before their calls are written.
    int number = std::abs(cifNumber(use->cu_def));
    for (int i = 0; i <= nx; i++) {
        for (int j = 0; j <= ny; j++) {
            if (CIFDoCellIdLabels && use->cu_id != nullptr && use->cu_id[0] != '\0') {
                fprintf(f, "91 %s", cifWordSafe(use->cu_id).c_str());
                // The label carries the array's own index, so bounds 3 to 1 give 3, 2, 1. With two
                // dimensions y comes first.
                int x = ar.ar_xlo + i * xstep, y = ar.ar_ylo + j * ystep;
                if (nx > 0 && ny > 0)
                    fprintf(f, "(%d,%d)", y, x);
                else if (nx > 0)
                    fprintf(f, "(%d)", x);
                else if (ny > 0)
                    fprintf(f, "(%d)", y);
                fprintf(f, ";\n");
            }
            fprintf(f, "C %d", number);
            if (mirrored)
                fprintf(f, " MX R %d %d", -t.t_a, -t.t_d);
            else
                fprintf(f, " R %d %d", t.t_a, t.t_d);
            // The element's offset is in the subcell's frame and is turned by the transform before
            // the translation is added. With a 0, b -1, d 1, e 0 and a column spacing of 10, the
            // element at i 2 moves by 20 in y and not in x.
            long long dx = (long long)t.t_a * ar.ar_xsep * i + t.t_c + (long long)t.t_b * ar.ar_ysep * j;
            long long dy = (long long)t.t_d * ar.ar_xsep * i + t.t_f + (long long)t.t_e * ar.ar_ysep * j;
            fprintf(f, " T %lld %lld;\n", dx * 2 * s, dy * 2 * s);
        }
    }
    return 0;
}

void CIFGenCellLayers(CellDef *def)
{
    CIFStyle *style = CIFCurStyle;
    cifErrorDef = def;
    // Layers are clipped to the area asked for, so the halo leaves room for material that grows
    // past the cell's bounding box.
    Rect area = cifGrow(def->cd_bbox, style->cs_halo);
    CIFGenLayers(def, &area, CIFPlanes, &DBAllTypeBits, true, true);
    // The flattened cell of the flat writer has no subcells.
    if (def != CIFComponentDef) {
        CIFGenSubcells(def, &area, CIFPlanes);
        CIFGenArrays(def, &area, CIFPlanes);
    }
}

void cifWriteCell(CellDef *def, FILE *f)
{
    CIFStyle *style = CIFCurStyle;
    // The scale, reducer over 2, undoes the division and the doubling of the coordinates: at
    // reducer 5 a width of 100 is written as 40, and 40 * 5 / 2 is 100.
    fprintf(f, "DS %d %d 2;\n", std::abs(cifNumber(def)), style->cs_reducer);
    const char *name = def->cd_name;
    if (def == CIFComponentDef)
        fprintf(f, "9 %s;\n", name);
    else if (name != nullptr && name[0] != '\0') {
        if (strcmp(name, "(UNNAMED)") == 0)
            fprintf(f, "9 UNNAMED;\n");
        else if (CIFPathPrefix != nullptr && CIFPathPrefix[0] != '\0')
            fprintf(f, "9 %s;\n",
                    cifWordSafe((std::string(CIFPathPrefix) + "/" + name).c_str()).c_str());
        else
            fprintf(f, "9 %s;\n", cifWordSafe(name).c_str());
    }

    // CIFPlanes is shared by the cells in turn, so it must be filled for this cell before the loop
    // below reads it.
    CIFGenCellLayers(def);

    cifBoxArg arg = {f, style->cs_reducer};
    for (int i = 0; i < style->cs_nLayers; i++) {
        CIFLayer *layer = style->cs_layers[i];
        Rect bbox;
        // Temporary layers are not output, and a plane without material gets no "L" line.
        if ((layer->cl_flags & CIF_TEMP) || CIFPlanes[i] == nullptr ||
            !DBBoundPlane(CIFPlanes[i], &bbox))
            continue;
        fprintf(f, "L %s;\n", layer->cl_name);
        DBSrPaintArea(nullptr, CIFPlanes[i], &TiPlaneRect, &CIFSolidBits, cifWriteBoxFunc,
                      (ClientData)&arg);
    }
    cifWriteLabels(def, f);
    DBEnumUses(def, cifWriteUseFunc, (ClientData)f);
    fprintf(f, "DF;\n");
}

// ---- the hierarchy ----

struct cifReachArg {
    std::unordered_set<CellDef *> seen;
    std::vector<CellDef *> todo;
};

static int cifReachUseFunc(CellUse *use, ClientData cdata)
{
    cifReachArg *arg = (cifReachArg *)cdata;
    // The insertion succeeds just the first time a cell is met, so a cell with many uses is
    // checked once.
    if (arg->seen.insert(use->cu_def).second) arg->todo.push_back(use->cu_def);
    return 0;
}

// Whether def, grown by the halo, lies within the planes' reach at the
// style's scale; named when it does not.
static bool cifCellFits(CellDef *def)
{
    CIFStyle *style = CIFCurStyle;
    long long scale = style->cs_scaleFactor, reach = TiPlaneRect.r_xtop - 1;
    const Rect &r = def->cd_bbox;
    long long most = std::max({-(long long)r.r_xbot, -(long long)r.r_ybot, (long long)r.r_xtop,
                               (long long)r.r_ytop});
    // The grown box is compared in CIF units. With a reach of 1005, scale 10 and halo 7, an extent
    // of 93 gives 1000 and fits, while 94 gives 1010 and does not; the message's limit is the same
    // 1005 / 10 - 7 = 93.
    if ((most + style->cs_halo) * scale <= reach) return true;
    TxError("Cell %s reaches beyond %lld units from the origin, as far as CIF style %s can "
            "go; nothing was written.\n",
            def->cd_name, std::max(reach / scale - style->cs_halo, 0LL),
            style->cs_name != nullptr ? style->cs_name : "");
    return false;
}

bool CIFHierarchyFits(CellDef *root)
{
    cifReachArg arg;
    arg.seen.insert(root);
    arg.todo.push_back(root);
    while (!arg.todo.empty()) {
        CellDef *def = arg.todo.back();
        arg.todo.pop_back();
        if (!(def->cd_flags & CELL_AVAILABLE)) continue;
        if (!cifCellFits(def)) return false;
        DBEnumUses(def, cifReachUseFunc, (ClientData)&arg);
    }
    return true;
}

static int cifClearNumberFunc(CellDef *def, ClientData)
{
    // A number left from an earlier write would make cifNumberChildFunc take the cell as already
    // met and never push it.
    cifSetNumber(def, 0);
    return 0;
}

static int cifNumberChildFunc(CellUse *use, ClientData cdata)
{
    CellDef *def = use->cu_def;
    if (cifNumber(def) == 0) {
        // Numbering at the first meeting puts the cell on the stack once, however many parents use
        // it.
        cifSetNumber(def, cifNextNumber--);
        StackPush((ClientData)def, (Stack *)cdata);
    }
    return 0;
}

// Writes the cells from the stack until it is empty, each after the cell
// that first uses it.
static void cifWriteStack(Stack *stack, FILE *f)
{
    for (CellDef *def; (def = (CellDef *)StackPop(stack)) != nullptr;) {
        // After an interrupt the remaining entries are popped without being written, so the loop
        // still ends with an empty stack.
        if (cifNumber(def) >= 0 || SigInterruptPending) continue;
        cifSetNumber(def, -cifNumber(def));
        if (!(def->cd_flags & CELL_AVAILABLE) && !DBCellLoad(def, nullptr, true)) continue;
        // This must come before cifWriteCell, whose calls would otherwise name symbol 0. The last
        // subcell pushed is written first, so the symbols need not appear in the order of their
        // numbers.
        DBEnumUses(def, cifNumberChildFunc, (ClientData)stack);
        cifWriteCell(def, f);
    }
}

static void cifReportProblems(int before)
{
    if (DBWFeedbackCount > before)
        TxPrintf("%d problems occurred.  See feedback entries.\n", DBWFeedbackCount - before);
}

// The writers need a style that divides CIF coordinates.
static bool cifStyleWrites()
{
    CIFStyle *style = CIFCurStyle;
    // The coordinates are divided by the reducer, so 0 cannot be used; having no style at all gets
    // the same message.
    if (style != nullptr && style->cs_reducer != 0) return true;
    TxError("The current CIF output style can only be used for writing\n");
    TxError("Calma output.  Try picking another output style.\n");
    return false;
}

// Writes root and every cell below it, root first as symbol 1.
static void cifWriteAll(CellDef *root, FILE *f)
{
    DBCellEnumDefs(0, cifClearNumberFunc, nullptr);
    cifSetNumber(root, -1);
    cifNextNumber = -2;
    Stack *stack = StackNew(100);
    StackPush((ClientData)root, stack);
    cifWriteStack(stack, f);
    StackFree(stack);
    // An interrupt can leave the root at -1, and CIFWrite puts this number into the closing call.
    cifSetNumber(root, std::abs(cifNumber(root)));
}

// False means an error on f. A refused style or hierarchy has already been reported and returns
// true, with nothing written to f.
bool CIFWrite(CellDef *root, FILE *f)
{
    int before = DBWFeedbackCount;
    cifMakeCell();
    CIFDummyUse->cu_def = root;
    // CIFHierarchyFits descends only into available cells, so the subcells are read in before it
    // runs.
    DBReadCellsInArea(CIFDummyUse, &root->cd_bbox);
    DBFixTimestamps();
    if (!cifStyleWrites() || !CIFHierarchyFits(root)) return true;
    cifWriteHeader(f, root);
    cifWriteAll(root, f);
    cifReportProblems(before);
    cifErrorDef = nullptr;
    fprintf(f, "C %d;\nEnd\n", cifNumber(root));
    return ferror(f) == 0;
}

// Flattens the hierarchy into CIFComponentDef and writes that as the single symbol 1. The result
// has the same meaning as that of CIFWrite.
bool CIFWriteInverted(CellDef *root, FILE *f)
{
    int before = DBWFeedbackCount;
    // The flattened paint is all in the root's frame.
    if (!cifStyleWrites() || !cifCellFits(root)) return true;
    cifMakeCell();
    // Turned off only after the checks, so that their early return cannot leave undo disabled.
    UndoDisable();
    cifWriteHeader(f, root);
    Rect area = cifGrow(root->cd_bbox, CIFCurStyle->cs_halo);
    DBDefClearAll(CIFComponentDef);
    cifFlattenCell(root, &area, &DBAllButSpaceAndDRCBits, CIFComponentUse);
    // CIFGenCellLayers takes its area from the bounding box, which must first be brought up to
    // date with the flattened paint.
    DBRecomputeCellBbox(CIFComponentDef);
    cifWriteAll(CIFComponentDef, f);
    DBDefClearAll(CIFComponentDef);
    fprintf(f, "C %d;\nEnd\n", 1);
    bool ok = ferror(f) == 0;
    cifReportProblems(before);
    cifErrorDef = nullptr;
    UndoEnable();
    return ok;
}
