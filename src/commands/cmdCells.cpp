// commands: placing cells and moving through the hierarchy: getcell (get),
// dump, edit, down, flatten, identify, and the listings child, parent,
// list, listall and listtop.

#include <cstring>
#include <string>

#include "commands/cmdInt.h"

#include "select/select.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"
#include "windows/windows.h"

// ---- the reference points of getcell and dump ----

namespace {

// These values are positions in cmdRefKeywords, and those from KW_90 on, less KW_90, are positions
// in cmdRefTransforms, so the three lists must keep one order. The word "h" is found at 9, and 9 -
// 2 = 7 picks the eighth transform, the sideways flip.
enum { KW_CHILD, KW_PARENT, KW_90, KW_180, KW_270, KW_V, KW_90V, KW_180V, KW_270V, KW_H, KW_90H,
       KW_180H, KW_270H };

const char *const cmdRefKeywords[] = {"child", "parent", "90",   "180", "270",  "v",    "90v",
                                      "180v",  "270v",   "h",    "90h", "180h", "270h", nullptr};

// The transforms of the keywords from 90 on, as (a, b, c, d, e, f).
const Transform cmdRefTransforms[] = {
    {0, 1, 0, -1, 0, 0},  // 90: a quarter turn clockwise
    {-1, 0, 0, 0, -1, 0}, // 180
    {0, -1, 0, 1, 0, 0},  // 270
    {1, 0, 0, 0, -1, 0},  // v: upside down
    {0, 1, 0, 1, 0, 0},   // 90v
    {-1, 0, 0, 0, 1, 0},  // 180v: sideways
    {0, -1, 0, -1, 0, 0}, // 270v
    {-1, 0, 0, 0, 1, 0},  // h: sideways
    {0, -1, 0, -1, 0, 0}, // 90h
    {1, 0, 0, 0, -1, 0},  // 180h: upside down
    {0, 1, 0, 1, 0, 0},   // 270h
};

// cmdCorner switches on positions in this list, so a corner added here needs a case there.
const char *const cmdCorners[] = {"ll", "lr", "ul", "ur", nullptr};

void cmdDumpUsage(const char *name)
{
    TxError("Usage: %s cellName [child refPointChild] [parent refPointParent]\n", name);
    TxError("       [transform [refPointTrans]],\n");
    TxError("       where the refPoints are either a single label name,\n");
    TxError("       or ll for lower left corner, or lr for lower right corner\n");
    TxError("       or ul for upper left corner, or ur for upper right corner\n");
    TxError("       or a pair of integer coordinates, and the transform is one of\n");
    TxError("       90, 180, 270, v, 90v, 180v, 270v, h, 90h, 180h, 270h.\n");
}

// Adds to StrIsInt that an empty word or a lone sign is no number, so a label called "-" can still
// be given as a reference point.
bool cmdIsInteger(const char *s)
{
    return s[0] != '\0' && StrIsInt(s) && !(s[1] == '\0' && (s[0] == '-' || s[0] == '+'));
}

// which is a position in cmdCorners, found by the caller not to be negative. For a box from (0, 0)
// to (10, 4), 1 gives (10, 0) and 2 gives (0, 4).
Point cmdCorner(const Rect &r, int which)
{
    switch (which) {
    case 0: return r.r_ll;
    case 1: return Point{r.r_xtop, r.r_ybot};
    case 2: return Point{r.r_xbot, r.r_ytop};
    default: return r.r_ur;
    }
}

// cd is the Point to fill. Returning 1 stops the search at the first label found, and lets
// cmdChildPoint tell a match from a search that ran out with 0.
int cmdFirstLabelFunc(Rect *rect, const char *, Label *, ClientData cd)
{
    *(Point *) cd = rect->r_ll;
    return 1;
}

// What the reference point parsers share during one run of cmdDumpParseArgs. It owns nothing: use
// is the caller's, and def is the cell that use refers to.
struct cmdDumpState {
    const char *name;       // the command's name in messages
    TxCommand *cmd;
    CellUse *use;
    CellDef *def;
};

// A pair of integers at word i: 1 (i moved past them), 0 when word i is no
// integer, -1 after a message when the second is missing.
int cmdCoordinatePair(cmdDumpState *st, int &i, Point *p)
{
    char **argv = st->cmd->tx_argv;
    // Neither i nor p has been touched yet, so the caller can go on to try the word as a corner or
    // a label.
    if (!cmdIsInteger(argv[i])) return 0;
    // The count is tested before the second word is read. Once the first word is an integer no
    // other meaning is tried: "child 5 ll" is an error, not a label called "5".
    if (i + 1 >= st->cmd->tx_argc || !cmdIsInteger(argv[i + 1])) {
        TxError("Must provide two coordinates\n");
        cmdDumpUsage(st->name);
        return -1;
    }
    *p = Point{StrToIntClamped(argv[i]), StrToIntClamped(argv[i + 1])};
    i += 2;
    return 1;
}

// A reference point of the cell (child coordinates) starting at word i; the
// words taken are added to i.  FALSE after a message.
bool cmdChildPoint(cmdDumpState *st, int &i, Point *p)
{
    const char *word = st->cmd->tx_argv[i];
    // Integers are tried first, then corner names, then labels, so a label called "ll" or "12"
    // can't be reached by its name.
    int pair = cmdCoordinatePair(st, i, p);
    if (pair != 0) return pair > 0;
    int corner = Lookup(word, cmdCorners);
    if (corner >= 0) {
        *p = cmdCorner(st->def->cd_bbox, corner);
        i += 1;
        return true;
    }
    // The use has the identity transform, so the point found is in the cell's own coordinates, as
    // the corners are.
    if (DBSrLabelByName(st->use, word, cmdFirstLabelFunc, (ClientData) p) == 0) {
        TxError("Couldn't find label \"%s\" in cell \"%s\".\n", word, st->def->cd_name);
        return false;
    }
    i += 1;
    return true;
}

// The box's lower-left corner, which must lie in the edit cell's root.
bool cmdBoxInEditRoot(cmdDumpState *st, Rect *box)
{
    CellDef *root;
    // Having a box isn't enough: its coordinates can be taken for a place in the edit cell only
    // when both hang under the same root.
    if (!DBWGetBox(&root, box) || root != EditRootDef) {
        TxError("The box's lower-left corner must point to the place\n");
        TxError("    in the edit cell where you'd like to put \"%s\".\n", st->def->cd_name);
        return false;
    }
    return true;
}

// A reference point in the edit cell, held in root coordinates.
bool cmdParentPoint(cmdDumpState *st, int &i, Point *p)
{
    const char *word = st->cmd->tx_argv[i];
    Point inEdit;
    // Typed numbers are edit cell coordinates and must go through the transform, while the corners
    // of the box are in root coordinates already.
    int pair = cmdCoordinatePair(st, i, &inEdit);
    if (pair < 0) return false;
    if (pair > 0) {
        GeoTransPoint(&EditToRootTransform, &inEdit, p);
        return true;
    }
    int corner = Lookup(word, cmdCorners);
    if (corner >= 0) {
        Rect box;
        if (!cmdBoxInEditRoot(st, &box)) return false;
        *p = cmdCorner(box, corner);
        i += 1;
        return true;
    }
    // The walk covers the edit cell's own labels and not those of its subcells. The first one in
    // list order with exactly this text is taken, by its lower-left corner.
    CellDef *edit = EditCellUse->cu_def;
    for (Label *lab = edit->cd_labels; lab != nullptr; lab = lab->lab_next) {
        if (strcmp(lab->lab_text, word) != 0) continue;
        GeoTransPoint(&EditToRootTransform, &lab->lab_rect.r_ll, p);
        i += 1;
        return true;
    }
    TxError("Couldn't find label \"%s\" in edit cell.\n", word);
    return false;
}

} // namespace

// Loads the cell named by the first argument and turns the remaining words into a search context
// whose transform leads from the cell to the root. Nothing is placed here; getcell and dump differ
// in what they do with the result. scx keeps a pointer to use, so the caller must keep use alive
// as long as it works with scx. After false, neither is to be used.
bool cmdDumpParseArgs(const char *name, WindowRec *, TxCommand *cmd, CellUse *use,
                      HierContext *scx)
{
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    if (argc < 2) {
        TxError("Missing cell name in \"%s\" command.\n", name);
        cmdDumpUsage(name);
        return false;
    }
    if (EditCellUse == nullptr) {
        TxError("There is no edit cell.\n");
        return false;
    }
    if (CmdIllegalChars(argv[1], "", "Cell name")) return false;

    CellDef *def = DBCellFindDef(argv[1]);
    if (def == nullptr) def = DBCellCreateDef(argv[1], nullptr);
    if (def == nullptr) return false;
    // The mark of an earlier failed search is dropped before the load, so this attempt doesn't
    // start with it.
    def->cd_flags &= ~CELL_NOT_FOUND;
    if (!DBCellLoad(def, nullptr, true)) return false;
    // The bounding box must be up to date before the words are parsed: the corners, the default
    // points and the search area are read from it.
    DBRecomputeCellBbox(def);
    *use = CellUse{};
    use->cu_def = def;
    use->cu_transform = GeoIdentityTransform;
    // With all bits set the use counts as expanded whatever window mask it is tested against.
    use->cu_expandMask = -1;
    use->cu_id = nullptr;

    // Tested after the load, because the answer depends on what the cell contains. If A already
    // holds B, placing A in B would make A contain itself.
    if (DBDefIsAncestor(def, EditCellUse->cu_def)) {
        TxError("The edit cell is already a desecendant of \"%s\",\n", def->cd_name);
        TxError("    which means that you're trying to create a circular\n");
        TxError("    structure.  This isn't legal.\n");
        return false;
    }

    cmdDumpState st = {name, cmd, use, def};
    bool haveChild = false, haveParent = false;
    Point childPoint = {0, 0}, parentPoint = {0, 0};
    Transform trans = GeoIdentityTransform;
    // The header has no step: the keyword is passed below and the parsers move i over the words
    // they take. A clause given twice overwrites the first, and transforms aren't combined either:
    // "90 180" is a half turn, not three quarters.
    for (int i = 2; i < argc;) {
        int kw = Lookup(argv[i], cmdRefKeywords);
        if (kw < 0) {
            TxError("Unrecognized parent/child keyword: \"%s\"\n", argv[i]);
            cmdDumpUsage(name);
            return false;
        }
        i++;
        if (kw == KW_CHILD || kw == KW_PARENT) {
            // The parsers read the word at i without testing the count, so it has to exist before
            // they are called.
            if (i >= argc) {
                TxError("Keyword must be followed by a reference point\n");
                cmdDumpUsage(name);
                return false;
            }
            if (kw == KW_CHILD) {
                if (!cmdChildPoint(&st, i, &childPoint)) return false;
                haveChild = true;
            } else {
                if (!cmdParentPoint(&st, i, &parentPoint)) return false;
                haveParent = true;
            }
            continue;
        }
        const Transform &t = cmdRefTransforms[kw - KW_90];
        // The point that stays in place: the one given, else the lower-left
        // corner of the cell.
        Point fixed = def->cd_bbox.r_ll;
        // A word that is itself a keyword starts the next clause, so in "90 parent 0 0" the cell
        // turns about its lower-left corner. A label named like a keyword can't serve as the fixed
        // point here.
        if (i < argc && Lookup(argv[i], cmdRefKeywords) < 0 && !cmdChildPoint(&st, i, &fixed))
            return false;
        Point moved;
        // The table's transforms turn about the origin, so the fixed point drifts and is then
        // shifted back. For 90 and the point (2, 1), moved is (1, -2) and the shift is (1, 3),
        // which brings (2, 1) back to itself.
        GeoTransPoint(&t, &fixed, &moved);
        GeoTranslateTrans(&t, fixed.p_x - moved.p_x, fixed.p_y - moved.p_y, &trans);
    }

    if (!haveChild) childPoint = def->cd_bbox.r_ll;
    // The box is consulted only when no parent point was given, so "parent 0 0" works without one.
    if (!haveParent) {
        Rect box;
        if (!cmdBoxInEditRoot(&st, &box)) return false;
        parentPoint = box.r_ll;
    }
    // Turned about its reference point, the cell moves by the way from the
    // child's point to the parent's.
    scx->scx_use = use;
    scx->scx_x = scx->scx_y = 0;
    scx->scx_area = def->cd_bbox;
    // Continuing the 90 example with the child's point (2, 1) and the parent's (10, 5), the way is
    // (8, 4). The offsets grow from (1, 3) to (9, 7), and (2, 1) lands on (10, 5).
    GeoTranslateTrans(&trans, parentPoint.p_x - childPoint.p_x, parentPoint.p_y - childPoint.p_y,
                      &scx->scx_trans);
    return true;
}

// ---- getcell and dump ----

void CmdGetCell(WindowRec *w, TxCommand *cmd)
{
    // dummy just carries the cell through the parsing. The use that ends up in the edit cell is a
    // separate one, created below from the same definition.
    CellUse dummy;
    HierContext scx;
    if (!cmdDumpParseArgs("getcell", w, cmd, &dummy, &scx)) return;
    CellDef *edit = EditCellUse->cu_def;
    CellUse *use = DBCellCreateUse(dummy.cu_def, nullptr);
    // A failure here needs nothing but the delete. Once the id is linked, backing out has to
    // unlink it first, as the duplicate case below does.
    if (!DBLinkUseId(use, edit)) {
        TxError("Could not link in new cell\n");
        DBCellDeleteUse(use);
        return;
    }
    Transform t;
    // The parser works in root coordinates but a use's transform leads into its parent, so the
    // step from root to edit cell is appended.
    GeoTransTrans(&scx.scx_trans, &RootToEditTransform, &t);
    DBSetTrans(use, &t);
    // The position is part of what makes a duplicate, so this comes after the transform is set and
    // before the use is placed.
    if (DBCellFindDup(use, edit) != nullptr) {
        TxError("Can't place a cell on an exact copy of itself.\n");
        DBUnlinkUseId(use, edit);
        DBCellDeleteUse(use);
        return;
    }
    DBPlaceCell(use, edit);
    Rect rootBox;
    // cu_bbox is in the edit cell's coordinates, while the box and the selection are kept in the
    // root's.
    GeoTransRect(&EditToRootTransform, &use->cu_bbox, &rootBox);
    DBWSetBox(EditRootDef, &rootBox);
    SelectClear();
    SelectCell(use, EditRootDef, &scx.scx_trans, false);
    // The edit cell may have grown with the new use. The same area is then redrawn, with -1 for
    // all windows, and queued for checking.
    DBRecomputeCellBbox(edit);
    DBWAreaChanged(edit, &use->cu_bbox, -1, &DBAllButSpaceBits);
    DBQueueCheck(edit, TT_CHECKPAINT, &use->cu_bbox);
}

// Takes the same words as getcell but creates no use of its own: the context goes straight to
// SelectDump, while dummy, which it points to, is still alive.
void CmdDump(WindowRec *w, TxCommand *cmd)
{
    CellUse dummy;
    HierContext scx;
    if (!cmdDumpParseArgs("dump", w, cmd, &dummy, &scx)) return;
    SelectDump(&scx);
}

// ---- edit and down ----

namespace {

// The result is 0 on each path, so the search goes on to the remaining windows.
int cmdShowEditFunc(WindowRec *w, ClientData)
{
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    CellUse *root = (CellUse *) w->w_surface;
    if (root == nullptr || root->cu_def != EditRootDef) return 0;
    // Windows with this flag don't set the edit cell's paint apart, so a change of edit cell
    // leaves their picture as it was.
    if (!(data->flags & DBW_ALLSAME)) {
        Rect r;
        GeoTransRect(&EditToRootTransform, &EditCellUse->cu_def->cd_bbox, &r);
        DBWAreaChanged(EditRootDef, &r, data->windowMask, &DBAllButSpaceBits);
    }
    // The unit squares around the edit cell's origin are marked separately, since the origin may
    // lie outside the bounding box and the step above may have been skipped.
    if (data->flags & DBW_GRID) {
        Rect square = {{-1, -1}, {1, 1}}, r;
        GeoTransRect(&EditToRootTransform, &square, &r);
        DBWAreaChanged(EditRootDef, &r, data->windowMask, &DBAllButSpaceBits);
    }
    return 0;
}

// The edit cell drawn again (its paint changes style) in the windows on its
// root.
void cmdShowEditCell()
{
    if (EditCellUse == nullptr || EditRootDef == nullptr || DBWclientID == nullptr) return;
    WindSearch(DBWclientID, nullptr, nullptr, cmdShowEditFunc, nullptr);
}

// A snapshot of the four globals that together say which cell is edited and where it sits under
// its root. They must change as a group; restore sets them but redraws nothing.
struct cmdEditState {
    CellUse *use;
    CellDef *root;
    Transform editToRoot, rootToEdit;
    void save()
    {
        use = EditCellUse;
        root = EditRootDef;
        editToRoot = EditToRootTransform;
        rootToEdit = RootToEditTransform;
    }
    void restore() const
    {
        EditCellUse = use;
        EditRootDef = root;
        EditToRootTransform = editToRoot;
        RootToEditTransform = rootToEdit;
    }
};

struct cmdPickArgs {
    Rect point;         // the cursor's pixel in root coordinates
    bool havePoint;
    bool elements;      // edit takes the array element under the cursor
    // Set as soon as the selection holds a cell, even if the cursor is over none of them.
    bool any;
};

// Each selected cell becomes the edit cell in turn; the one under the
// cursor stops the enumeration.
int cmdPickEditFunc(CellUse *, CellUse *real, Transform *realToRoot, ClientData cd)
{
    cmdPickArgs *args = (cmdPickArgs *) cd;
    args->any = true;
    // The globals are written before the cursor is tested, so if no selected cell lies under it,
    // the last one enumerated stays the edit cell. A caller that may reject the choice must save
    // the old state first.
    EditToRootTransform = *realToRoot;
    GeoInvertTrans(realToRoot, &RootToEditTransform);
    EditCellUse = real;
    EditRootDef = SelectRootDef;
    if (!args->havePoint) return 0;

    // The use's box in the root: its box in the parent, taken up through
    // the parent's own transform to the root.
    Transform useInv, parentToRoot;
    // realToRoot is the use's transform followed by the parent's, so undoing the first leaves the
    // second. With a use shifted by 10 and a total shift of 110, parentToRoot shifts by 100, and a
    // box from 10 to 20 goes to 110 to 120.
    GeoInvertTrans(&real->cu_transform, &useInv);
    GeoTransTrans(&useInv, realToRoot, &parentToRoot);
    Rect box;
    GeoTransRect(&parentToRoot, &real->cu_bbox, &box);
    const Rect &p = args->point;
    // The comparisons are strict: a cell that merely shares an edge with the cursor's pixel isn't
    // under it.
    if (!(box.r_xbot < p.r_xtop && box.r_xtop > p.r_xbot && box.r_ybot < p.r_ytop &&
          box.r_ytop > p.r_ybot))
        return 0;
    if (args->elements) {
        Transform rootToParent;
        GeoInvertTrans(&parentToRoot, &rootToParent);
        Rect inParent;
        GeoTransRect(&rootToParent, &p, &inParent);
        int xlo, xhi, ylo, yhi;
        DBArrayOverlap(real, &inParent, &xlo, &xhi, &ylo, &yhi);
        // If the pixel covers several elements, the one at the low indices is taken. Its own
        // transform is applied before the way to the root, and the inverse must then be made anew
        // to match.
        GeoTransTrans(DBArrayElementTransform(real, xlo, ylo), realToRoot, &EditToRootTransform);
        GeoInvertTrans(&EditToRootTransform, &RootToEditTransform);
    }
    return 1;
}

// True means the cell is refused and the message has been printed. format must hold one %s, which
// gets the file name, or the cell name when there is no file.
bool cmdEditReadOnly(CellDef *def, const char *format)
{
    if (!(def->cd_flags & CELL_READ_ONLY)) return false;
    TxError(format, def->cd_file != nullptr ? def->cd_file : def->cd_name);
    return true;
}

} // namespace

void CmdEdit(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 1) {
        TxError("Usage: edit\nMaybe you want the \"load\" command\n");
        return;
    }
    if (EditCellUse == nullptr) return;
    if (cmdEditReadOnly(EditCellUse->cu_def, "File %s is not writeable.  EDIT not set.\n"))
        return;
    // The area to redraw is worked out from the edit globals, so the old edit cell is marked
    // before they change and the new one again at the end.
    cmdShowEditCell();
    cmdPickArgs args;
    args.havePoint = DBWGetPoint(nullptr, &args.point) != nullptr;
    args.elements = true;
    args.any = false;
    // The old half of the undo record is made while the globals still describe the old edit cell;
    // the new half follows once the choice is settled.
    DBWUndoOldEdit(EditCellUse, EditRootDef, &EditToRootTransform, &RootToEditTransform);

    cmdEditState old;
    old.save();
    SelEnumCells(false, nullptr, nullptr, cmdPickEditFunc, (ClientData) &args);
    // By now the enumeration has overwritten the globals, so refusing the picked cell means
    // putting all four back.
    if (cmdEditReadOnly(EditCellUse->cu_def, "File %s is not writeable.  Edit not set.\n")) {
        old.restore();
        return;
    }
    // With nothing selected the globals still hold the old edit cell, and the remaining steps run
    // with it.
    if (!args.any) TxError("You haven't selected a new cell to edit.\n");
    CmdSetWindCaption(EditCellUse, EditRootDef);
    DBWUndoNewEdit(EditCellUse, EditRootDef, &EditToRootTransform, &RootToEditTransform);
    cmdShowEditCell();
}

// Picks a cell as edit does, but without singling out an array element, and then shows it in the
// window. It makes no undo calls of its own.
void CmdDown(WindowRec *w, TxCommand *cmd)
{
    if (cmd->tx_argc > 1) {
        TxError("Usage: edit\nMaybe you want the \"load\" command\n");
        return;
    }
    // The cell is loaded into the window the command came from: with none
    // there is nowhere to go.
    if (w == nullptr || w->w_client != DBWclientID) {
        TxError("Put the cursor in a layout window\n");
        return;
    }
    if (EditCellUse == nullptr) return;
    cmdShowEditCell();
    cmdPickArgs args;
    args.havePoint = DBWGetPoint(nullptr, &args.point) != nullptr;
    args.elements = false;
    args.any = false;
    cmdEditState old;
    old.save();
    SelEnumCells(false, nullptr, nullptr, cmdPickEditFunc, (ClientData) &args);
    if (!args.any) TxError("You haven't selected a new cell to edit.\n");
    // A cell that may not be written is shown, as loading shows it, but the
    // edit cell stays where it was.
    CellDef *def = EditCellUse->cu_def;
    // def was taken before the globals are put back, so the picked cell is still the one loaded
    // below. With nothing selected, it is the current edit cell.
    if (cmdEditReadOnly(def, "File %s is not writeable.  Edit not set.\n")) old.restore();
    cmdShowEditCell();
    DBWLoadCellInWindow(w, def->cd_name);
}

// ---- flatten ----

namespace {

struct cmdFlattenArgs {
    DBLabelReplacer *dest;      // the labels of the flat cell, indexed
    Rect area;
};

// Copies one label into the flat cell, and returns 0 so the search continues. Labels partly
// outside the area are dropped; those touching its edge from inside are kept.
int cmdFlattenLabelFunc(HierContext *scx, Label *lab, TerminalPath *tpath, ClientData cd)
{
    cmdFlattenArgs *args = (cmdFlattenArgs *) cd;
    Rect r;
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &r);
    const Rect &a = args->area;
    if (!(r.r_xbot >= a.r_xbot && r.r_xtop <= a.r_xtop && r.r_ybot >= a.r_ybot &&
          r.r_ytop <= a.r_ytop))
        return 0;
    // The side on which the text stands has to turn with the cell, or a label from a rotated
    // subcell would point the wrong way.
    int pos = GeoTransPos(&scx->scx_trans, lab->lab_just);
    // The path of the cell the label came from is put in front, so equal names from different
    // subcells stay apart: path "a/" and label "in" give "a/in".
    std::string text = std::string(tpath->tp_first) + lab->lab_text;
    args->dest->put(&r, pos, text.c_str(), lab->lab_type);
    return 0;
}

} // namespace

void CmdFlatten(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 2) {
        TxError("usage: flatten destcell\n");
        return;
    }
    const char *name = cmd->tx_argv[1];
    // The name must be new, so flattening can't mix into a cell already in memory.
    if (DBCellFindDef(name) != nullptr) {
        TxError("%s already exists\n", name);
        return;
    }
    if (EditCellUse == nullptr) return;
    CellDef *dest = DBCellCreateDef(name, nullptr);
    if (dest == nullptr) {
        ReportBotch("CmdFlatten");
        return;
    }
    DBCellSetAvail(dest);
    // This use exists because the copy needs one as its target. It is deleted at the end, while
    // the cell stays.
    CellUse *target = DBCellCreateUse(dest, nullptr);
    target->cu_expandMask = -1;

    // Recording must be switched on again below, so no return may be added in between.
    UndoDisable();
    // Every level, whatever its expansion, in the edit cell's coordinates.
    HierContext scx;
    scx.scx_use = EditCellUse;
    // Together with the identity transform, the lowest array indices make the contents arrive
    // once, in the edit cell's own coordinates, even if the edit cell's use is an array.
    scx.scx_x = EditCellUse->cu_array.ar_xlo;
    scx.scx_y = EditCellUse->cu_array.ar_ylo;
    scx.scx_area = EditCellUse->cu_def->cd_bbox;
    scx.scx_trans = GeoIdentityTransform;
    DBCellCopyAllPaint(&scx, &DBAllButSpaceAndDRCBits, 0, target);
    char path[1024];
    path[0] = '\0';
    // The path starts empty, with both its start and its growing end at the buffer's first byte.
    // The limit is the last byte of the buffer.
    TerminalPath tpath = {path, path, path + sizeof path - 1};
    DBLabelReplacer labels(dest);
    cmdFlattenArgs args = {&labels, scx.scx_area};
    DBTreeSrLabels(&scx, &DBAllButSpaceAndDRCBits, 0, &tpath, cmdFlattenLabelFunc,
                   (ClientData) &args);
    UndoEnable();
    DBRecomputeCellBbox(dest);
    DBCellDeleteUse(target);
}

// ---- identify ----

namespace {

// The selection holds its own copy of a chosen cell, so there are two uses to rename: the copy and
// the one in the layout.
struct cmdFirstCellArgs {
    CellUse *selected;
    CellUse *real;
};

} // namespace

void CmdIdentify(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 2) {
        TxError("Usage: identify use_id\n");
        return;
    }
    const char *id = cmd->tx_argv[1];
    // Slashes separate the levels of a path, and brackets and commas belong to array subscripts,
    // so an id containing them would make such names ambiguous.
    if (CmdIllegalChars(id, "[],/", "Cell use id")) return;
    cmdFirstCellArgs first = {nullptr, nullptr};
    // Returning 1 ends the enumeration at once: with several cells selected, the first is renamed.
    SelEnumCells(
        false, nullptr, nullptr,
        [](CellUse *sel, CellUse *real, Transform *, ClientData cd) -> int {
            *(cmdFirstCellArgs *) cd = {sel, real};
            return 1;
        },
        (ClientData) &first);
    if (first.real == nullptr) {
        TxError("There isn't a selected subcell;  can't change ids.\n");
        return;
    }
    CellUse *real = first.real;
    if (EditCellUse == nullptr || !DBIsChild(real, EditCellUse)) {
        TxError("Cell %s (%s) isn't a child of the edit cell.\n",
                real->cu_id != nullptr ? real->cu_id : "", real->cu_def->cd_name);
        TxError("    Cell identifier not changed.\n");
        return;
    }
    // The layout's use goes first because the new id may clash there. The selection's copy follows
    // only on success, so the two keep the same id.
    if (!DBUseSetId(real, id)) {
        TxError("New name isn't unique within its parent definition.\n");
        TxError("    Cell identifier not changed.\n");
        return;
    }
    DBUseSetId(first.selected, id);
    // The inverted mask picks the windows in which the cell isn't expanded, where its id is drawn.
    DBWAreaChanged(real->cu_parent, &real->cu_bbox, ~real->cu_expandMask, &DBAllButSpaceBits);
    DBWHLRedraw(SelectRootDef, &first.selected->cu_bbox, true);
}

// ---- listings ----

static bool cmdListArgs(TxCommand *cmd, int most, const char *usage)
{
    // most counts the command word too, so 2 allows one argument and 1 allows none. usage is a
    // format with one %s for the word typed.
    if (cmd->tx_argc <= most) return true;
    TxError(usage, cmd->tx_argv[0]);
    return false;
}

void CmdChild(WindowRec *, TxCommand *cmd)
{
    if (!cmdListArgs(cmd, 2, "Usage: %s [cellname]\n")) return;
    // The two flags choose parents and children in that order; both false lists the cell itself.
    // Without an argument the name is passed as NULL.
    DBCellPrintList(cmd->tx_argc == 2 ? cmd->tx_argv[1] : nullptr, false, true, 0);
}

void CmdParent(WindowRec *, TxCommand *cmd)
{
    if (!cmdListArgs(cmd, 2, "Usage: %s [cellname]\n")) return;
    DBCellPrintList(cmd->tx_argc == 2 ? cmd->tx_argv[1] : nullptr, true, false, 0);
}

void CmdList(WindowRec *, TxCommand *cmd)
{
    if (!cmdListArgs(cmd, 2, "Usage: %s [cellname]\n")) return;
    DBCellPrintList(cmd->tx_argc == 2 ? cmd->tx_argv[1] : nullptr, false, false, 0);
}

void CmdListAll(WindowRec *, TxCommand *cmd)
{
    if (!cmdListArgs(cmd, 1, "Usage: %s\n")) return;
    // The last argument picks the kind of listing, and no name goes with it, so the command
    // refuses arguments.
    DBCellPrintList(nullptr, false, false, DB_LIST_ALL);
}

void CmdListTop(WindowRec *, TxCommand *cmd)
{
    if (!cmdListArgs(cmd, 1, "Usage: %s\n")) return;
    DBCellPrintList(nullptr, false, false, DB_LIST_TOP);
}
