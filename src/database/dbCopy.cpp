// Copying paint, labels and uses found under an area of a hierarchy into a
// target cell, in the coordinates of the search's root.  Paint goes through
// a replaceable paint procedure and paint table, so that other modules can
// copy with their own composition rules.

#include <cstdlib>

#include "database/database.h"
#include "database/databaseInt.h"
#include "textio/textio.h"
#include "utils/utils.h"

static DBPaintTablePtr dbCopyPaintTable = DBPaintTable;
static DBPaintProc dbCopyPaintProc = DBPlanePaint;

DBPaintTablePtr DBCopySetPaintTable(DBPaintTablePtr table)
{
    DBPaintTablePtr old = dbCopyPaintTable;
    dbCopyPaintTable = table;
    return old;
}

DBPaintProc DBCopySetPaintProc(DBPaintProc proc)
{
    DBPaintProc old = dbCopyPaintProc;
    dbCopyPaintProc = proc;
    return old;
}

// ---- paint ----

struct dbCopyPaintArgs {
    const TileTypeBitMask *mask;
    Rect rootArea;
    CellUse *target;
    DBPaintBatch *batch;
};

static int dbCopyPaintFunc(Tile *tile, TreeContext *cxp)
{
    TileType type = TiGetType(tile);
    if (type == TT_SPACE)
        return 0;
    dbCopyPaintArgs *args = (dbCopyPaintArgs *)cxp->tc_filter->tf_arg;
    Rect r, rr;
    TiToRect(tile, &r);
    GeoTransRect(&cxp->tc_scx->scx_trans, &r, &rr);
    GeoClip(&rr, &args->rootArea);
    if (rr.r_xbot >= rr.r_xtop || rr.r_ybot >= rr.r_ytop)
        return 0;
    CellDef *def = args->target->cu_def;
    def->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    PlaneMask planes = DBTypePaintPlanesTbl[type];
    for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++) {
        if (!PlaneMaskHasPlane(planes, p) || def->cd_planes[p] == nullptr)
            continue;
        PaintUndoInfo undo = {def, p};
        args->batch->add(def->cd_planes[p], rr, &dbCopyPaintTable[p][type][0], &undo);
    }
    return 0;
}

static dbCopyPaintArgs dbPaintArgs(HierContext *scx, const TileTypeBitMask *mask,
                                   CellUse *target, DBPaintBatch *batch)
{
    dbCopyPaintArgs args;
    args.mask = mask;
    GeoTransRect(&scx->scx_trans, &scx->scx_area, &args.rootArea);
    args.target = target;
    args.batch = batch;
    return args;
}

// The tiles found are painted in a batch once the search is done: a
// flattened array, or the same cell met in many places, comes as runs of
// one type that the batch puts in order (flattening a 1000 x 1000 array of
// one rectangle: about 0.23 s, against 0.37 s painting each as found).  The
// tiles of one plane of one cell come in the order of the search, which is
// local already, and where types alternate in runs too short to reorder:
// those are painted as they came, which costs what the search order costs
// (copying a cell of 10^6 rectangles: about 0.15 s either way).
void DBCellCopyAllPaint(HierContext *scx, const TileTypeBitMask *mask, int windowMask,
                        CellUse *targetUse)
{
    DBPaintBatch batch(dbCopyPaintProc);
    dbCopyPaintArgs args = dbPaintArgs(scx, mask, targetUse, &batch);
    DBTreeSrTiles(scx, mask, windowMask, dbCopyPaintFunc, (ClientData)&args);
}

void DBCellCopyPaint(HierContext *scx, const TileTypeBitMask *mask, int windowMask,
                     CellUse *targetUse)
{
    DBPaintBatch batch(dbCopyPaintProc);
    dbCopyPaintArgs args = dbPaintArgs(scx, mask, targetUse, &batch);
    DBNoTreeSrTiles(scx, mask, windowMask, dbCopyPaintFunc, (ClientData)&args);
}

// ---- labels ----

// Each label copied replaces the target's labels of its place and text,
// found through the replacer's index: a copy of many labels into a cell of
// many must not search the whole list for each one.
struct dbCopyLabelArgs {
    DBLabelReplacer *target;
    Rect *bbox;
};

static void dbCopyOneLabel(HierContext *scx, Label *lab, dbCopyLabelArgs *args)
{
    Rect r;
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &r);
    int pos = GeoTransPos(&scx->scx_trans, lab->lab_just);
    args->target->put(&r, pos, lab->lab_text, lab->lab_type);
    if (args->bbox != nullptr)
        GeoInclude(&r, args->bbox);
}

static int dbCopyAllLabelsFunc(HierContext *scx, Label *lab, TerminalPath *, ClientData cdata)
{
    if (dbLabelInArea(lab->lab_rect, scx->scx_area))
        dbCopyOneLabel(scx, lab, (dbCopyLabelArgs *)cdata);
    return 0;
}

void DBCellCopyAllLabels(HierContext *scx, const TileTypeBitMask *mask, int windowMask,
                         CellUse *targetUse, Rect *bbox)
{
    if (bbox != nullptr)
        *bbox = Rect{{0, 0}, {-1, 0}};
    DBLabelReplacer target(targetUse->cu_def);
    dbCopyLabelArgs args = {&target, bbox};
    DBTreeSrLabels(scx, mask, windowMask, nullptr, dbCopyAllLabelsFunc, (ClientData)&args);
}

void DBCellCopyLabels(HierContext *scx, const TileTypeBitMask *mask, int windowMask,
                      CellUse *targetUse, Rect *bbox)
{
    if (bbox != nullptr)
        *bbox = Rect{{0, 0}, {-1, 0}};
    CellUse *use = scx->scx_use;
    if (!DBUseExpanded(use, windowMask))
        return;
    CellDef *def = use->cu_def;
    if (!dbReady(def))
        return;
    DBLabelReplacer target(targetUse->cu_def);
    dbCopyLabelArgs args = {&target, bbox};
    bool all = TTMaskHasType(mask, L_LABEL);
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next) {
        if (!all && !TTMaskHasType(mask, lab->lab_type))
            continue;
        if (dbLabelInArea(lab->lab_rect, scx->scx_area))
            dbCopyOneLabel(scx, lab, &args);
    }
}

// ---- uses ----

struct dbCopyUseArgs {
    CellUse *target;
    Rect *bbox;
    const Rect *strictArea;     // the copy takes only uses strictly overlapping it
};

static int dbCopyUseFunc(HierContext *scx, ClientData cdata)
{
    dbCopyUseArgs *args = (dbCopyUseArgs *)cdata;
    CellUse *child = scx->scx_use;
    CellDef *target = args->target->cu_def;

    if (args->strictArea != nullptr) {
        const Rect &b = child->cu_bbox;
        const Rect &a = *args->strictArea;
        if (!(b.r_xbot < a.r_xtop && b.r_xtop > a.r_xbot && b.r_ybot < a.r_ytop
              && b.r_ytop > a.r_ybot))
            return 0;
    }
    if (DBDefIsAncestor(child->cu_def, target)) {
        TxPrintf("Copying %s would create a circularity in the", child->cu_def->cd_name);
        TxPrintf(" cell hierarchy \n(%s is already its ancestor)", target->cd_name);
        TxPrintf(" so cell not copied.\n");
        return 2;
    }

    CellUse *copy = DBCellCreateUse(child->cu_def, child->cu_id);
    if (!DBLinkUseId(copy, target)) {
        freeZamix(copy->cu_id);
        copy->cu_id = nullptr;
        DBLinkUseId(copy, target);
    }
    copy->cu_expandMask = child->cu_expandMask;
    DBSetArray(child, copy);

    // The context's element lands where it is; the copy's first element
    // goes back to where the child's first element is.
    const ArrayInfo &ar = child->cu_array;
    int dx = -std::abs(scx->scx_x - ar.ar_xlo) * ar.ar_xsep;
    int dy = -std::abs(scx->scx_y - ar.ar_ylo) * ar.ar_ysep;
    Transform t;
    GeoTransTranslate(dx, dy, &scx->scx_trans, &t);
    DBSetTrans(copy, &t);

    if (DBCellFindDup(copy, target) != nullptr) {
        if (!(target->cd_flags & CELL_INTERNAL)) {
            TxError("Cell \"%s\" would end up on top of an identical copy\n", copy->cu_id);
            TxError("    of itself.  I'm going to forget about the");
            TxError(" new copy.\n");
        }
        DBUnlinkUseId(copy, target);
        DBCellDeleteUse(copy);
        return 2;
    }
    DBPlaceCell(copy, target);
    if (args->bbox != nullptr)
        GeoInclude(&copy->cu_bbox, args->bbox);
    return 2;
}

void DBCellCopyAllUses(HierContext *scx, int windowMask, CellUse *targetUse, Rect *bbox)
{
    if (bbox != nullptr)
        *bbox = Rect{{0, 0}, {-1, 0}};
    dbCopyUseArgs args = {targetUse, bbox, nullptr};
    DBTreeSrUses(scx, windowMask, dbCopyUseFunc, (ClientData)&args);
}

void DBCellCopyUses(HierContext *scx, CellUse *targetUse, Rect *bbox)
{
    if (bbox != nullptr)
        *bbox = Rect{{0, 0}, {-1, 0}};
    dbCopyUseArgs args = {targetUse, bbox, &scx->scx_area};
    DBSrUsesInArea(scx, dbCopyUseFunc, (ClientData)&args);
}
