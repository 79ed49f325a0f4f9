// select: mapping the selection back to the layout.  The selection holds
// copies; these find the paint of the edit cell, the real instances and
// the real labels that the copies were made from.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "select/selInt.h"

#include "dbwind/dbwind.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Walks the selection's paint, instances or labels and hands each item to a callback. Instances
// and labels are traced to their originals below SelectRootDef by comparing geometry and contents,
// since the copies keep no pointer back; paint is compared with the edit cell only when editOnly
// is set. Each enumerator clears the caller's outside flag, lists the selected items, then looks
// them up one at a time, so a lookup sees what earlier callbacks changed. With editOnly, items not
// in the edit cell are skipped and reported through outside. A nonzero result from a callback ends
// the enumeration with 1.
static bool selSameTrans(const Transform &a, const Transform &b)
{
    return a.t_a == b.t_a && a.t_b == b.t_b && a.t_c == b.t_c && a.t_d == b.t_d &&
           a.t_e == b.t_e && a.t_f == b.t_f;
}

// Index ranges must agree in direction too: 0 to 3 and 3 to 0 cover the same elements but do not
// match.
static bool selSameArray(const ArrayInfo &a, const ArrayInfo &b)
{
    return a.ar_xlo == b.ar_xlo && a.ar_xhi == b.ar_xhi && a.ar_ylo == b.ar_ylo &&
           a.ar_yhi == b.ar_yhi && a.ar_xsep == b.ar_xsep && a.ar_ysep == b.ar_ysep;
}

static bool selSameRect(const Rect &a, const Rect &b)
{
    return a.r_xbot == b.r_xbot && a.r_ybot == b.r_ybot && a.r_xtop == b.r_xtop &&
           a.r_ytop == b.r_ytop;
}

// ---- paint ----

namespace {

struct selEditPaintArgs {
    TileType type;
    bool outside;
    std::vector<Rect> found;        // edit-cell coordinates
};

// Any tile of another type, space included, means that part of the selected piece is not matched
// by the edit cell. Matching tiles are stored whole and clipped later by SelEnumPaint.
int selEditPaintFunc(Tile *tile, ClientData cd)
{
    selEditPaintArgs *args = (selEditPaintArgs *) cd;
    if (TiGetType(tile) != args->type) {
        args->outside = true;
        return 0;
    }
    Rect r;
    TiToRect(tile, &r);
    args->found.push_back(r);
    return 0;
}

} // namespace

// Without editOnly the callback gets the selection's own pieces and the layout is not read. With
// it, the callback gets the parts of each piece where the edit cell holds exactly that type, in
// root coordinates.
int SelEnumPaint(const TileTypeBitMask *types, bool editOnly, bool *outside, SelPaintFunc func,
                 ClientData cdata)
{
    if (outside != nullptr) *outside = false;
    if (SelectDef == nullptr) return 0;
    // Collected first: the callbacks may change the layout being read.
    std::vector<SelPiece> pieces;
    std::vector<int> planes;
    for (int p = PL_M_HINT; p < DBNumPlanes; p++) {
        if (SelectDef->cd_planes[p] == nullptr) continue;
        DBSrPaintArea(nullptr, SelectDef->cd_planes[p], &TiPlaneRect, types, selCollectLayerFunc,
                      (ClientData) &pieces);
        // Keeps planes parallel to pieces: resize fills only the new entries. If one plane brings
        // the count to 3 and the next to 5, entries 3 and 4 get the second plane's number.
        planes.resize(pieces.size(), p);
    }

    CellDef *edit = EditCellUse != nullptr ? EditCellUse->cu_def : nullptr;
    // One buffer for the edit cell's tiles under every piece.
    selEditPaintArgs args;
    for (size_t i = 0; i < pieces.size(); i++) {
        SelPiece &piece = pieces[i];
        if (!editOnly) {
            if ((*func)(&piece.r, piece.type, cdata)) return 1;
            continue;
        }
        if (edit == nullptr || edit->cd_planes[planes[i]] == nullptr) {
            if (outside != nullptr) *outside = true;
            continue;
        }
        Rect editRect;
        GeoTransRect(&RootToEditTransform, &piece.r, &editRect);
        args.type = piece.type;
        args.outside = false;
        args.found.clear();
        // Searching for all types is what exposes gaps. For a piece spanning x 0 to 10 with its
        // type in the edit cell only from 0 to 6, the space beyond sets outside and the callback
        // gets 0 to 6. The search ends before any callback runs, so the callback may repaint this
        // plane.
        DBSrPaintArea(nullptr, edit->cd_planes[planes[i]], &editRect, &DBAllTypeBits,
                      selEditPaintFunc, (ClientData) &args);
        if (args.outside && outside != nullptr) *outside = true;
        for (Rect &r : args.found) {
            Rect root;
            GeoTransRect(&EditToRootTransform, &r, &root);
            // A found tile can stick out of the piece: a tile from 0 to 20 under a piece from 5 to
            // 10 is cut to 5 to 10.
            GeoClip(&root, &piece.r);
            if (root.r_xbot >= root.r_xtop || root.r_ybot >= root.r_ytop) continue;
            if ((*func)(&root, piece.type, cdata)) return 1;
        }
    }
    return 0;
}

// ---- instances ----

namespace {

struct selFindUseArgs {
    CellUse *selected;
    Rect square;            // root coordinates
    CellUse *found;
    Transform foundTrans;   // the found use's definition -> root
};

int selFindUseFunc(HierContext *scx, ClientData cd);

// Looks below the context (a use's element) for the real use.
int selFindUseBelow(HierContext *scx, selFindUseArgs *args)
{
    HierContext inner = *scx;
    Transform inv;
    // The context's transform leads from the use's definition to the root, so its inverse brings
    // the square into the coordinates in which the definition's children are searched.
    GeoInvertTrans(&scx->scx_trans, &inv);
    GeoTransRect(&inv, &args->square, &inner.scx_area);
    return DBSrUsesInArea(&inner, selFindUseFunc, (ClientData) args);
}

// Tests this use, then descends into its cell; returning 1 stops the search at every level. The
// test comes before loading, so a use whose cell cannot be loaded can still be matched.
int selFindUseFunc(HierContext *scx, ClientData cd)
{
    selFindUseArgs *args = (selFindUseArgs *) cd;
    CellUse *use = scx->scx_use;
    CellUse *sel = args->selected;
    if (use->cu_def == sel->cu_def) {
        // The use's own transform to the root: the element's, less its
        // shift within the array.
        const ArrayInfo &ar = use->cu_array;
        Transform shift = GeoIdentityTransform, toRoot;
        // Element 3 of an array starting at 0 with separation 10 gives a shift of -30, which leads
        // back to the first element. The absolute value makes this work for descending indices
        // too.
        shift.t_c = -std::abs(scx->scx_x - ar.ar_xlo) * ar.ar_xsep;
        shift.t_f = -std::abs(scx->scx_y - ar.ar_ylo) * ar.ar_ysep;
        GeoTransTrans(&shift, &scx->scx_trans, &toRoot);
        if (selSameTrans(toRoot, sel->cu_transform) && selSameArray(ar, sel->cu_array)) {
            args->found = use;
            args->foundTrans = toRoot;
            return 1;
        }
    }
    CellDef *def = use->cu_def;
    if (!(def->cd_flags & CELL_AVAILABLE) && !DBCellLoad(def, nullptr, true)) return 0;
    return selFindUseBelow(scx, args) ? 1 : 0;
}

// The real use a selected use was copied from, found below SelectRootDef.
CellUse *selFindRealUse(CellUse *selected, Transform *realToRoot)
{
    // A copy keeps its original's identifier where it can: a child of the
    // root by that name, of the same cell, place and array, is the one (an
    // area search for each of many selected uses costs far more).
    if (selected->cu_id != nullptr) {
        // The identifier alone proves nothing, as the copy may come from deeper down or carry a
        // generated name; hence the checks of cell, place and array.
        CellUse *child = DBFindUseById(selected->cu_id, SelectRootDef);
        if (child != nullptr && child->cu_parent == SelectRootDef &&
            child->cu_def == selected->cu_def &&
            selSameTrans(child->cu_transform, selected->cu_transform) &&
            selSameArray(child->cu_array, selected->cu_array)) {
            *realToRoot = child->cu_transform;
            return child;
        }
    }
    selFindUseArgs args;
    args.selected = selected;
    // One unit square at the lower left corner is enough: the original has the same cell,
    // transform and array, so its box has the same corner. This keeps the search small.
    args.square = Rect{selected->cu_bbox.r_ll,
                       {selected->cu_bbox.r_xbot + 1, selected->cu_bbox.r_ybot + 1}};
    args.found = nullptr;
    SelRootContext root(SelectRootDef, args.square);
    selFindUseBelow(&root.scx, &args);
    if (args.found != nullptr) *realToRoot = args.foundTrans;
    return args.found;
}

} // namespace

// A null scx means the whole selection; SelectAndCopy2 passes the scratch cell instead. The
// callback gets the copy, the original and the transform from the original's definition to the
// root.
int SelEnumCells(bool editOnly, bool *outside, HierContext *scx, SelCellFunc func,
                 ClientData cdata)
{
    if (outside != nullptr) *outside = false;
    if (SelectDef == nullptr || SelectRootDef == nullptr) return 0;
    CellDef *from = scx != nullptr ? scx->scx_use->cu_def : SelectDef;
    Rect area = scx != nullptr ? scx->scx_area : TiPlaneRect;
    // Collected first: the callbacks may remove uses.
    std::vector<CellUse *> selected = selUsesUnder(from, area);
    CellDef *edit = EditCellUse != nullptr ? EditCellUse->cu_def : nullptr;

    for (CellUse *sel : selected) {
        if (sel->cu_def != SelectRootDef) {
            Transform realToRoot;
            CellUse *real = selFindRealUse(sel, &realToRoot);
            if (real == nullptr) {
                TxError("Internal error:  couldn't find selected cell %s.\n",
                        sel->cu_id != nullptr ? sel->cu_id : "");
                // A copy without an original is reported and skipped; the others are still
                // handled.
                continue;
            }
            if (!editOnly || real->cu_parent == edit) {
                if ((*func)(sel, real, &realToRoot, cdata)) return 1;
            } else if (outside != nullptr) {
                *outside = true;
            }
            continue;
        }
        // The root itself was selected.
        if (editOnly) {
            if (outside != nullptr) *outside = true;
            continue;
        }
        // The root has no original below itself. A use without a parent stands for it, and
        // selExpandFunc recognises the root by that null parent.
        CellUse *rootUse = SelectRootDef->cd_parents;
        while (rootUse != nullptr && rootUse->cu_parent != nullptr) rootUse = rootUse->cu_nextuse;
        if (rootUse == nullptr) {
            TxError("Internal error:  couldn't find selected root cell %s.\n",
                    SelectRootDef->cd_name);
            continue;
        }
        Transform identity = GeoIdentityTransform;
        if ((*func)(sel, rootUse, &identity, cdata)) return 1;
    }
    return 0;
}

// ---- labels ----

namespace {

struct selFindLabelArgs {
    Label *selected;
    Label *found;
    CellDef *foundDef;
    Transform foundTrans;
};

// Text, rectangle and text position must all agree in root coordinates; the label's type is not
// compared. The first match ends the search.
int selFindLabelFunc(HierContext *scx, Label *lab, TerminalPath *, ClientData cd)
{
    selFindLabelArgs *args = (selFindLabelArgs *) cd;
    Label *sel = args->selected;
    if (strcmp(lab->lab_text, sel->lab_text) != 0) return 0;
    Rect r;
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &r);
    if (!selSameRect(r, sel->lab_rect)) return 0;
    // The position is a direction in the label's own cell, so it has to be turned with the cell
    // before comparing.
    if (GeoTransPos(&scx->scx_trans, lab->lab_just) != sel->lab_just) return 0;
    args->found = lab;
    args->foundDef = scx->scx_use->cu_def;
    args->foundTrans = scx->scx_trans;
    return 1;
}

} // namespace

// The types filter only the selection's labels; the originals are searched under all types. The
// callback gets the original label, its cell and the transform to the root, not the copy.
int SelEnumLabels(const TileTypeBitMask *types, bool editOnly, bool *outside, SelLabelFunc func,
                  ClientData cdata)
{
    if (outside != nullptr) *outside = false;
    if (SelectDef == nullptr || SelectRootDef == nullptr) return 0;
    std::vector<Label *> selected;
    for (Label *lab = SelectDef->cd_labels; lab != nullptr; lab = lab->lab_next)
        if (TTMaskHasType(types, lab->lab_type)) selected.push_back(lab);
    CellDef *edit = EditCellUse != nullptr ? EditCellUse->cu_def : nullptr;

    for (Label *sel : selected) {
        const Rect &r = sel->lab_rect;
        // Grown by one unit so that a point label has an area to search: (5, 5) becomes (4, 4) to
        // (6, 6). Neighbours caught by this are rejected by the exact comparison in
        // selFindLabelFunc.
        Rect grown = {{r.r_xbot - 1, r.r_ybot - 1}, {r.r_xtop + 1, r.r_ytop + 1}};
        SelRootContext root(SelectRootDef, grown);
        selFindLabelArgs args = {sel, nullptr, nullptr, GeoIdentityTransform};
        DBTreeSrLabels(&root.scx, &DBAllTypeBits, 0, nullptr, selFindLabelFunc, (ClientData) &args);
        if (args.found == nullptr) {
            TxError("Internal error:  couldn't find selected label %s.\n", sel->lab_text);
            continue;
        }
        // With no edit cell, edit is null and every label found counts as outside.
        if (editOnly && args.foundDef != edit) {
            if (outside != nullptr) *outside = true;
            continue;
        }
        if ((*func)(args.found, args.foundDef, &args.foundTrans, cdata)) return 1;
    }
    return 0;
}
