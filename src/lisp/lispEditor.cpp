// The builtins that read the layout editor: the box, the cursor point, the
// paint and labels under the box or in the selection, the uses of the edit
// cell; and the zamix form, which names an editor command explicitly.
//
// The layout editor is above this module: its state comes through the
// procedures the layout commands register (LispSetEditorProcs); the cells
// themselves are searched here, through the database.
#include <string>
#include <vector>

#include "database/database.h"
#include "lisp/lispInt.h"
#include "textio/textio.h"
#include "tiles/tiles.h"

static LispEditorProcs lispEditor = {};
static ClientData lispEditorCd = nullptr;

void LispSetEditorProcs(const LispEditorProcs *procs, ClientData cd)
{
    RegisterProcs(&lispEditor, &lispEditorCd, procs, cd);
}

static void lispGetState(LispEditorState *state)
{
    *state = LispEditorState{};
    state->ls_rootToEdit = GeoIdentityTransform;
    if (lispEditor.le_state != nullptr)
        (*lispEditor.le_state)(state, lispEditorCd);
}

static bool lispParseLayers(const char *text, TileTypeBitMask *mask)
{
    TTMaskZero(mask);
    return lispEditor.le_parseLayers != nullptr
           && (*lispEditor.le_parseLayers)(text, mask, lispEditorCd);
}

static bool lispPointWindow(LispLayoutWindow *win, Point *point, Point *screen, bool complain)
{
    return lispEditor.le_pointWindow != nullptr
           && (*lispEditor.le_pointWindow)(win, point, screen, complain, lispEditorCd);
}

// ---- results ----

// A string field of an element: between double quotes, with a backslash
// before every double quote and every backslash, so that the reader ends
// the string at the right quote and an editor command given the string
// gets the text back exactly.
static std::string lispQuoted(const char *text)
{
    std::string s = "\"";
    for (const char *p = text; *p != 0; p++) {
        if (*p == '"' || *p == '\\')
            s += '\\';
        s += *p;
    }
    return s + "\"";
}

// The result of a list-valued query.  Each element is written as text in
// two pairs of parentheses, read back, and its outer pair put in front of
// the list, so that the elements come out in the reverse of the order in
// which the search met them.  No collection runs inside a search.
struct lispResult {
    LispObject *list;
    bool failed;
};

static lispResult lispNewResult()
{
    return lispResult{lispNewList(nullptr), false};
}

static void lispAddElement(lispResult *res, const std::string &fields)
{
    std::string text = "((" + fields + "))";
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    LispObject *element = LispParseString(buffer.data());
    if (element == nullptr || element->lo_kind != LISP_LIST || element->lo_u.lo_pair == nullptr) {
        res->failed = true;
        return;
    }
    element->lo_u.lo_pair->lp_cdr = res->list;
    res->list = element;
}

static std::string lispRectFields(const Rect &r)
{
    return std::to_string(r.r_xbot) + " " + std::to_string(r.r_ybot) + " "
           + std::to_string(r.r_xtop) + " " + std::to_string(r.r_ytop);
}

// One list of integers, as the box and point queries return it.
static LispObject *lispIntegerList(std::initializer_list<int> values)
{
    std::string text = "(";
    for (int v : values)
        text += std::to_string(v) + " ";
    text += ")";
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    return LispParseString(buffer.data());
}

// ---- the box and the point ----

LispObject *lispFnGetBox(const char *name, LispPair *args, LispPair *)
{
    if (args != nullptr)
        return lispFail("Usage: (%s)\n", name);
    LispEditorState state;
    lispGetState(&state);
    if (state.ls_boxRoot == nullptr)
        return lispFail("%s: Box tool must be present\n", name);
    if (state.ls_boxRoot != state.ls_editRoot)
        return lispFail("%s: box not in cell being edited.\n", name);
    Rect box;
    GeoTransRect(&state.ls_rootToEdit, &state.ls_box, &box);
    return lispIntegerList({box.r_xbot, box.r_ybot, box.r_xtop, box.r_ytop});
}

LispObject *lispFnGetPoint(const char *name, LispPair *args, LispPair *)
{
    if (args != nullptr)
        return lispFail("Usage: (%s)\n", name);
    LispLayoutWindow win;
    Point p, screen;
    if (!lispPointWindow(&win, &p, &screen, false))
        return lispFail("%s: point is not in a window\n", name);
    LispEditorState state;
    lispGetState(&state);
    if (win.lw_rootUse->cu_def == state.ls_editRoot) {
        Point edit;
        GeoTransPoint(&state.ls_rootToEdit, &p, &edit);
        p = edit;
    }
    return lispIntegerList({p.p_x, p.p_y, screen.p_x, screen.p_y});
}

// ---- paint and labels ----

// The window whose root use is searched over the box, or FALSE after the
// messages: a layout window showing the box's cell, or, when several show
// it, the one under the cursor.
static bool lispBoxWindow(const char *name, LispLayoutWindow *win, Rect *area)
{
    int mask = 0;
    if (lispEditor.le_boxWindow == nullptr
        || !(*lispEditor.le_boxWindow)(win, &mask, lispEditorCd)) {
        lispFail("%s: Box tool must be present.\n", name);
        return false;
    }
    LispEditorState state;
    lispGetState(&state);
    *area = state.ls_box;
    if (mask != win->lw_windowMask) {
        Point p, screen;
        if (!lispPointWindow(win, &p, &screen, true)) {
            LispStackDisplay();
            return false;
        }
        if ((mask & win->lw_windowMask) == 0) {
            TxPrintf("The box is in more than one window;  use the cursor\n");
            TxPrintf("to select the one you want to select from.\n");
            LispStackDisplay();
            return false;
        }
    }
    return true;
}

// The paint mask of a query: the layers named, "*,label" for space alone,
// never space itself.
static bool lispPaintMask(const char *name, const char *layers, TileTypeBitMask *mask)
{
    if (!lispParseLayers(layers, mask)) {
        lispFail("%s: invalid layer specification\n", name);
        return false;
    }
    TileTypeBitMask spaceOnly;
    TTMaskSetOnlyType(&spaceOnly, TT_SPACE);
    if (TTMaskEqual(mask, &spaceOnly) && !lispParseLayers("*,label", mask)) {
        lispFail("%s: invalid layer specification\n", name);
        return false;
    }
    TTMaskClearType(mask, TT_SPACE);
    return true;
}

struct lispSearchArgs {
    lispResult *res;
    Rect area;                  // root coordinates: paint is clipped to it
    Transform rootToEdit;
};

static int lispPaintFunc(Tile *tile, TreeContext *cx)
{
    lispSearchArgs *args = (lispSearchArgs *) cx->tc_filter->tf_arg;
    TileType type = TiGetType(tile);
    if (type == TT_SPACE)
        return 0;
    Rect r, root, edit;
    TiToRect(tile, &r);
    GeoTransRect(&cx->tc_scx->scx_trans, &r, &root);
    GeoClip(&root, &args->area);
    GeoTransRect(&args->rootToEdit, &root, &edit);
    lispAddElement(args->res, lispQuoted(DBTypeShortName(type)) + " " + lispRectFields(edit));
    return args->res->failed ? 1 : 0;
}

static int lispLabelFunc(HierContext *scx, Label *label, TerminalPath *, ClientData cd)
{
    lispSearchArgs *args = (lispSearchArgs *) cd;
    Rect root, edit;
    GeoTransRect(&scx->scx_trans, &label->lab_rect, &root);
    GeoTransRect(&args->rootToEdit, &root, &edit);
    lispAddElement(args->res, lispQuoted(label->lab_text) + " "
                                  + lispQuoted(DBTypeShortName(label->lab_type)) + " "
                                  + lispRectFields(edit));
    return args->res->failed ? 1 : 0;
}

static LispObject *lispResultOf(const char *name, lispResult *res)
{
    if (res->failed)
        return lispFail("%s: a result could not be read back.\n", name);
    return res->list;
}

// Where a query searches: a root use over an area in its coordinates, into
// the uses expanded in the window mask.
struct lispWhere {
    CellUse *use;
    Rect area;
    int xMask;
};

static bool lispWhereSelection(const char *name, lispWhere *where)
{
    LispEditorState state;
    lispGetState(&state);
    if (state.ls_selectUse == nullptr) {
        lispFail("%s: no selection present", name);
        return false;
    }
    *where = {state.ls_selectUse, state.ls_selectUse->cu_bbox, 0};
    return true;
}

// The layout queries: the paint (labels: the labels matching the pattern)
// under the box or in the selection.
static LispObject *lispQuery(const char *name, LispPair *args, bool selection, bool labels)
{
    if (lispChainLength(args) != 1 || args->lp_car->lo_kind != LISP_STRING)
        return lispFail("Usage: (%s str)\n", name);
    std::string text = args->lp_car->lo_u.lo_string;
    lispWhere where;
    if (!selection) {
        LispLayoutWindow win;
        if (!lispBoxWindow(name, &win, &where.area))
            return nullptr;
        where.use = win.lw_rootUse;
        where.xMask = win.lw_windowMask;
    }
    TileTypeBitMask mask;
    if (labels) {
        // Labels on space count under the box, not in the selection.
        if (!lispParseLayers(selection ? "*,label" : "*,space,label", &mask))
            return lispFail("%s: invalid layer specification\n", name);
        if (selection)
            TTMaskClearType(&mask, TT_SPACE);
    } else if (!lispPaintMask(name, text.c_str(), &mask)) {
        return nullptr;
    }
    if (selection && !lispWhereSelection(name, &where))
        return nullptr;

    LispEditorState state;
    lispGetState(&state);
    lispResult res = lispNewResult();
    lispSearchArgs search = {&res, where.area, state.ls_rootToEdit};
    HierContext scx = {where.use, where.use->cu_array.ar_xlo, where.use->cu_array.ar_ylo,
                       where.area, GeoIdentityTransform};
    if (labels)
        DBTreeSrLabelsMatching(&scx, &mask, where.xMask, text.c_str(), lispLabelFunc,
                               (ClientData) &search);
    else
        DBTreeSrTiles(&scx, &mask, where.xMask, lispPaintFunc, (ClientData) &search);
    return lispResultOf(name, &res);
}

LispObject *lispFnGetPaint(const char *name, LispPair *args, LispPair *)
{
    return lispQuery(name, args, false, false);
}

LispObject *lispFnGetSelPaint(const char *name, LispPair *args, LispPair *)
{
    return lispQuery(name, args, true, false);
}

LispObject *lispFnGetLabel(const char *name, LispPair *args, LispPair *)
{
    return lispQuery(name, args, false, true);
}

LispObject *lispFnGetSelLabel(const char *name, LispPair *args, LispPair *)
{
    return lispQuery(name, args, true, true);
}

// ---- the uses of the edit cell ----

static int lispUseFunc(CellUse *use, ClientData cd)
{
    lispResult *res = (lispResult *) cd;
    const ArrayInfo &a = use->cu_array;
    lispAddElement(res, lispQuoted(use->cu_id != nullptr ? use->cu_id : "") + " "
                            + lispRectFields(use->cu_bbox) + " " + std::to_string(a.ar_xlo) + " "
                            + std::to_string(a.ar_xhi) + " " + std::to_string(a.ar_ylo) + " "
                            + std::to_string(a.ar_yhi) + " " + std::to_string(a.ar_xsep) + " "
                            + std::to_string(a.ar_ysep));
    return res->failed ? 1 : 0;
}

LispObject *lispFnGetCellNames(const char *name, LispPair *args, LispPair *)
{
    if (args != nullptr)
        return lispFail("Usage: (%s)\n", name);
    LispEditorState state;
    lispGetState(&state);
    CellDef *def = state.ls_editUse != nullptr ? state.ls_editUse->cu_def : state.ls_editRoot;
    lispResult res = lispNewResult();
    if (def != nullptr)
        DBEnumUses(def, lispUseFunc, (ClientData) &res);
    return lispResultOf(name, &res);
}

// ---- the zamix form ----

LispObject *lispFnZamix(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 1 || args->lp_car->lo_kind != LISP_SYMBOL)
        return lispFail("Usage: (%s symbol)\n", name);
    LispObject *command = LispCopyObject(args->lp_car);
    command->lo_kind = LISP_ZAMIX;
    return command;
}
