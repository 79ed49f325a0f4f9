// select: the operations on the selection: deleting it from the edit cell,
// copying, moving, turning and mirroring it, expanding its instances and
// dumping a cell into the edit cell as a new selection.  Each builds its
// result in the scratch cell (root coordinates) and copies that into the
// edit cell, where it becomes the selection.

#include <string>
#include <vector>

#include "select/selInt.h"

#include "dbwind/dbwind.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

// ---- deleting ----

void selCollectEditPiece(const Rect *rect, TileType type, SelEditPaint *found)
{
    SelPiece piece;
    GeoTransRect(&RootToEditTransform, rect, &piece.r);
    piece.type = type;
    found->pieces.push_back(piece);
}

namespace {

int selDeletePaintFunc(Rect *rect, TileType type, ClientData cd)
{
    selCollectEditPiece(rect, type, (SelEditPaint *) cd);
    return 0;
}

int selDeleteCellFunc(CellUse *, CellUse *real, Transform *, ClientData)
{
    selRemoveUse(real);
    return 0;
}

int selDeleteLabelFunc(Label *lab, CellDef *, Transform *, ClientData)
{
    // The label is freed by the erasure: its fields are copied first.
    Rect r = lab->lab_rect;
    int pos = lab->lab_just;
    std::string text = lab->lab_text;
    DBEraseLabelsMatching(EditCellUse->cu_def, &r, pos, -1, text.c_str());
    return 0;
}

} // namespace

void SelectDelete(const char *verb)
{
    selDeleteFound(verb, nullptr);
}

void selDeleteFound(const char *verb, const SelEditPaint *found)
{
    if (EditCellUse == nullptr) return;
    CellDef *edit = EditCellUse->cu_def;
    SelEditPaint here;
    if (found == nullptr) {
        SelEnumPaint(selLayerTypes(), true, &here.outside, selDeletePaintFunc, (ClientData) &here);
        found = &here;
    }
    bool outside = found->outside;
    // Erased last first: the space left by each piece then joins the
    // space of the pieces erased before it on its right, and a row of
    // pieces never grows a strip that every later erasure walks along.
    // Each piece is where the edit cell holds exactly its type.
    const std::vector<SelPiece> &pieces = found->pieces;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        DBEraseRectOverType(edit, &it->r, it->type);
    if (outside) {
        TxError("You selected paint outside the edit cell.  Only\n");
        TxError("    the paint in the edit cell was %s.\n", verb);
    }
    SelEnumCells(true, &outside, nullptr, selDeleteCellFunc, nullptr);
    if (outside) {
        TxError("You selected one or more subcells that aren't children\n");
        TxError("    of the edit cell.  Only those in the edit cell were\n");
        TxError("    %s.\n", verb);
    }
    SelEnumLabels(&DBAllTypeBits, true, &outside, selDeleteLabelFunc, nullptr);
    if (outside) {
        TxError("You selected one or more labels that aren't in the\n");
        TxError("    edit cell.  Only the label(s) in the edit cell\n");
        TxError("    were %s.\n", verb);
    }

    DBRecomputeCellBbox(edit);
    Rect area;
    GeoTransRect(&RootToEditTransform, &SelectDef->cd_bbox, &area);
    DBWAreaChanged(edit, &area, -1, nullptr);
    DBQueueCheck(edit, TT_CHECKPAINT, &area);
    SelectClear();
}

// ---- the scratch cell into the edit cell ----

// The paint of types 6 and up, the labels and the instances of the
// context's own cell, the instances copied as instances whatever their
// expansion.
static void selCopyOneLevel(HierContext *scx, CellUse *target)
{
    DBCellCopyPaint(scx, selLayerTypes(), 0, target);
    DBCellCopyLabels(scx, &DBAllTypeBits, 0, target, nullptr);
    DBCellCopyUses(scx, target, nullptr);
}

TileType selContactOfImage(TileType image, CellDef *def, const Point *at)
{
    TileType only = -1;
    int count = 0;
    for (TileType t = TT_MAGNET; t < DBNumUserLayers; t++)
        if (t != image && TTMaskHasType(&DBLayerTypeMaskTbl[t], image)) {
            if (count++ == 0) only = t;
        }
    if (count == 1) return only;
    for (TileType t = TT_MAGNET; t < DBNumUserLayers; t++) {
        if (t == image || !TTMaskHasType(&DBLayerTypeMaskTbl[t], image)) continue;
        int p = DBTypePlaneTbl[t];
        if (p <= 0 || p >= DBNumPlanes || def->cd_planes[p] == nullptr) continue;
        Point pt = *at;
        if (TiGetType(TiSrPoint(nullptr, def->cd_planes[p], &pt)) == t) return t;
    }
    return image;
}

namespace {

struct selUnderArgs {
    Rect scratch;       // the scratch tile, edit coordinates
    CellDef *edit;
    std::vector<SelPiece> *out;
};

int selEditUnderFunc(Tile *tile, ClientData cd)
{
    selUnderArgs *args = (selUnderArgs *) cd;
    Rect r;
    TiToRect(tile, &r);
    TileType type = TiGetType(tile);
    if (type >= DBNumUserLayers) type = selContactOfImage(type, args->edit, &r.r_ll);
    GeoClip(&r, &args->scratch);
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop) return 0;
    SelPiece piece;
    GeoTransRect(&EditToRootTransform, &r, &piece.r);
    piece.type = type;
    args->out->push_back(piece);
    return 0;
}

struct selScratchArgs {
    Plane *editPlane;
    selUnderArgs under;
};

int selScratchTileFunc(Tile *tile, ClientData cd)
{
    selScratchArgs *args = (selScratchArgs *) cd;
    Rect r;
    TiToRect(tile, &r);
    GeoTransRect(&RootToEditTransform, &r, &args->under.scratch);
    DBSrPaintArea(nullptr, args->editPlane, &args->under.scratch, selLayerTypes(),
                  selEditUnderFunc, (ClientData) &args->under);
    return 0;
}

int selCopyBackCellFunc(CellUse *scratch, CellUse *real, Transform *, ClientData)
{
    CellUse *use = selNewUse(scratch->cu_def, real->cu_id, SelectDef);
    use->cu_expandMask = real->cu_expandMask;
    DBSetArray(scratch, use);
    DBSetTrans(use, &scratch->cu_transform);
    DBPlaceCell(use, SelectDef);
    return 0;
}

HierContext selScratchContext(const Transform &trans)
{
    HierContext scx;
    scx.scx_use = Select2Use;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = Select2Def->cd_bbox;
    scx.scx_trans = trans;
    return scx;
}

} // namespace

void SelectAndCopy2(CellDef *newRoot)
{
    if (EditCellUse == nullptr) return;
    CellDef *edit = EditCellUse->cu_def;

    HierContext scx = selScratchContext(RootToEditTransform);
    selCopyOneLevel(&scx, EditCellUse);

    Rect area;
    GeoTransRect(&RootToEditTransform, &Select2Def->cd_bbox, &area);
    DBFixLabelTypes(edit, &area);
    DBWAreaChanged(edit, &area, -1, nullptr);
    DBQueueCheck(edit, TT_CHECKPAINT, &area);
    DBRecomputeCellBbox(edit);

    SelectRootDef = newRoot;
    SelSetDisplay(SelectUse, newRoot);
    SelRememberForUndo(true, nullptr, nullptr);

    // The new selection is the edit cell's paint where the scratch has paint.
    std::vector<SelPiece> paint;
    for (int p = PL_M_HINT; p < DBNumPlanes; p++) {
        if (Select2Def->cd_planes[p] == nullptr || edit->cd_planes[p] == nullptr) continue;
        selScratchArgs args;
        args.editPlane = edit->cd_planes[p];
        args.under.edit = edit;
        args.under.out = &paint;
        DBSrPaintArea(nullptr, Select2Def->cd_planes[p], &TiPlaneRect, selLayerTypes(),
                      selScratchTileFunc, (ClientData) &args);
    }
    {
        DBPaintBatch batch;
        for (SelPiece &piece : paint) batch.addPaint(SelectDef, piece.r, piece.type);
    }

    for (Label *lab = Select2Def->cd_labels; lab != nullptr; lab = lab->lab_next)
        DBPutLabel(SelectDef, &lab->lab_rect, lab->lab_just, lab->lab_text, lab->lab_type);

    HierContext uses = selScratchContext(GeoIdentityTransform);
    uses.scx_area = TiPlaneRect;
    SelEnumCells(true, nullptr, &uses, selCopyBackCellFunc, nullptr);

    DBRecomputeCellBbox(SelectDef);
    SelRememberForUndo(false, newRoot, nullptr);
    Rect box = SelectDef->cd_bbox;
    DBWAreaChanged(SelectDef, &box, -1, nullptr);
}

// ---- the coordinate limit ----

bool selWithinLimit(const Transform *t, long long spanX, long long spanY)
{
    // The selection's own extent: its bounding box counts an empty cell as
    // a unit square, which must not refuse the move of nothing.
    Rect extent = GeoNullRect;
    bool any = SelectDef->cd_labels != nullptr;
    if (any)
        extent = SelectDef->cd_bbox;
    for (int p = 0; p < DBNumPlanes; p++) {
        Rect r;
        if (p == PL_DRC_CHECK || SelectDef->cd_planes[p] == nullptr
            || !DBBoundPlane(SelectDef->cd_planes[p], &r))
            continue;
        if (!any)
            extent = r;
        GeoIncludeAll(&r, &extent);
        any = true;
    }
    if (!any)
        return true;
    GeoWideRect root = GeoTransWide(t, GeoWiden(&extent));
    (spanX > 0 ? root.xtop : root.xbot) += spanX;
    (spanY > 0 ? root.ytop : root.ybot) += spanY;
    if (GeoWideInside(root, &TiPlaneRect)
        && GeoWideInside(GeoTransWide(&RootToEditTransform, root), &TiPlaneRect))
        return true;
    TxError("That would take the selection beyond the coordinate limit (%d); nothing was "
            "changed.\n",
            TiPlaneRect.r_xtop);
    return false;
}

// ---- copy, move, rotate, mirror ----

bool SelectCopy(const Transform *t)
{
    if (SelectDef == nullptr)
        return true;
    if (!selWithinLimit(t, 0, 0))
        return false;
    selClearScratch();
    HierContext scx;
    scx.scx_use = SelectUse;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = SelectDef->cd_bbox;
    scx.scx_trans = *t;
    selCopyOneLevel(&scx, Select2Use);
    DBRecomputeCellBbox(Select2Def);
    UndoEnable();
    SelectClear();
    SelectAndCopy2(EditRootDef);
    return true;
}

namespace {

// The transformed selection goes into the scratch cell, which nothing reads
// while the selection is enumerated: it is painted as one batch.
struct selTransArgs {
    const Transform *trans;
    DBPaintBatch *batch;
    SelEditPaint *found;
};

int selTransPaintFunc(Rect *rect, TileType type, ClientData cd)
{
    selTransArgs *args = (selTransArgs *) cd;
    if (args->found != nullptr) selCollectEditPiece(rect, type, args->found);
    Rect r;
    GeoTransRect(args->trans, rect, &r);
    args->batch->addPaint(Select2Def, r, type);
    return 0;
}

int selTransCellFunc(CellUse *selected, CellUse *real, Transform *, ClientData cd)
{
    CellUse *use = selNewUse(selected->cu_def, real->cu_id, Select2Def);
    DBSetArray(selected, use);
    use->cu_expandMask = selected->cu_expandMask;
    Transform t;
    GeoTransTrans(&selected->cu_transform, (const Transform *) cd, &t);
    DBSetTrans(use, &t);
    DBPlaceCell(use, Select2Def);
    return 0;
}

int selTransLabelFunc(Label *lab, CellDef *, Transform *defToRoot, ClientData cd)
{
    const Transform *t = (const Transform *) cd;
    Rect root, r;
    GeoTransRect(defToRoot, &lab->lab_rect, &root);
    GeoTransRect(t, &root, &r);
    int pos = GeoTransPos(t, GeoTransPos(defToRoot, lab->lab_just));
    DBPutLabel(Select2Def, &r, pos, lab->lab_text, lab->lab_type);
    return 0;
}

} // namespace

void selTransTo2(const Transform *t, SelEditPaint *found)
{
    selClearScratch();
    ClientData cd = (ClientData) t;
    {
        DBPaintBatch batch;
        selTransArgs args = {t, &batch, found};
        SelEnumPaint(selLayerTypes(), true, found != nullptr ? &found->outside : nullptr,
                     selTransPaintFunc, (ClientData) &args);
    }
    SelEnumCells(true, nullptr, nullptr, selTransCellFunc, cd);
    SelEnumLabels(&DBAllTypeBits, true, nullptr, selTransLabelFunc, cd);
    DBRecomputeCellBbox(Select2Def);
    UndoEnable();
}

bool SelectTransform(const Transform *t)
{
    if (SelectDef == nullptr || EditCellUse == nullptr)
        return true;
    if (!selWithinLimit(t, 0, 0))
        return false;
    SelEditPaint found;
    selTransTo2(t, &found);
    selDeleteFound("modified", &found);
    SelectAndCopy2(EditRootDef);
    return true;
}

// ---- expanding ----

namespace {

int selExpandFunc(CellUse *selected, CellUse *real, Transform *, ClientData cd)
{
    int mask = *(int *) cd;
    if (real->cu_parent == nullptr) {
        TxError("Can't unexpand root cell of window.\n");
        return 0;
    }
    bool expand = !DBUseExpanded(real, mask);
    DBUseSetExpanded(real, mask, expand);
    DBUseSetExpanded(selected, mask, expand);
    DBWAreaChanged(real->cu_parent, &real->cu_bbox, mask, expand ? &DBAllButSpaceBits : nullptr);
    return 0;
}

} // namespace

void SelectExpand(int windowMask)
{
    SelEnumCells(false, nullptr, nullptr, selExpandFunc, (ClientData) &windowMask);
}

// ---- dumping a cell ----

void SelectDump(HierContext *scx)
{
    selClearScratch();
    selCopyOneLevel(scx, Select2Use);
    DBRecomputeCellBbox(Select2Def);
    UndoEnable();
    SelectClear();
    SelectAndCopy2(EditRootDef);
}
