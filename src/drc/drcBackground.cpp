// The check queue and the background checker: changed areas become check
// tiles in the cell and its ancestors; while the user is idle the checker
// rechecks them step square by step square and keeps what it finds as
// error tiles.

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "drc/drcInt.h"
#include "signals/signals.h"
#include "undo/undo.h"

DRCPendingCell *DRCPendingList = nullptr;
int DRCBackgroundOn = 1;

Plane *drcNewErrorPlane = nullptr;
Plane *drcSavedErrorPlane = nullptr;
TileTypeBitMask drcErrorTypesMask;
bool drcShowCheckTiles = false;

// The type drcRecordError paints.
static TileType drcErrorType = TT_ERROR_P;

// Painting over space gives 1, over 1 gives space: a plane painted with
// it marks where two sets of tiles differ.
static PaintResultType drcToggleTable[TT_MAXTYPES];

void drcBackgroundInit(void)
{
    TTMaskZero(&drcErrorTypesMask);
    TTMaskSetType(&drcErrorTypesMask, TT_ERROR_P);
    TTMaskSetType(&drcErrorTypesMask, TT_ERROR_S);
    TTMaskSetType(&drcErrorTypesMask, TT_ERROR_PS);
    drcNewErrorPlane = DBPlaneCreate((ClientData)(intptr_t)TT_SPACE);
    drcSavedErrorPlane = DBPlaneCreate((ClientData)(intptr_t)TT_SPACE);
    drcToggleTable[0] = 1;
    drcToggleTable[1] = 0;
}

// ---- the pending list ----

// The entry of each pending cell, so that queueing costs no walk of the
// list; the list is doubly linked for the same reason.
static std::unordered_map<CellDef *, DRCPendingCell *> drcPendingIndex;

// A cell may be deleted while it waits: each entry keeps the cell's serial
// and is valid only while the cell of that serial is still the same record.
static bool drcPendingAlive(DRCPendingCell *p)
{
    return DBCellFindBySerial(p->dpc_serial) == p->dpc_def;
}

static void drcUnlink(DRCPendingCell *p)
{
    if (p->dpc_prev != nullptr)
        p->dpc_prev->dpc_next = p->dpc_next;
    else
        DRCPendingList = p->dpc_next;
    if (p->dpc_next != nullptr)
        p->dpc_next->dpc_prev = p->dpc_prev;
    p->dpc_next = p->dpc_prev = nullptr;
}

static void drcPendingFree(DRCPendingCell *p)
{
    drcUnlink(p);
    auto it = drcPendingIndex.find(p->dpc_def);
    if (it != drcPendingIndex.end() && it->second == p)
        drcPendingIndex.erase(it);
    freeZamix(p);
}

static void drcMoveToHead(CellDef *def)
{
    DRCPendingCell *&entry = drcPendingIndex[def];
    if (entry == nullptr) {
        entry = (DRCPendingCell *)callocZamix(sizeof *entry);
    } else {
        // An entry of a deleted cell whose record the new cell reuses
        // serves the new cell.
        drcUnlink(entry);
    }
    entry->dpc_def = def;
    entry->dpc_serial = def->cd_serial;
    entry->dpc_prev = nullptr;
    entry->dpc_next = DRCPendingList;
    if (DRCPendingList != nullptr)
        DRCPendingList->dpc_prev = entry;
    DRCPendingList = entry;
}

void drcResetPending(void)
{
    while (DRCPendingList != nullptr)
        drcPendingFree(DRCPendingList);
    drcPendingIndex.clear();
}

// ---- queueing ----

static void drcPaintCheck(CellDef *def, const Rect *area)
{
    Plane *check = def->cd_planes[PL_DRC_CHECK];
    if (check == nullptr)
        return;
    Rect grown = drcGrow(*area, DRCTechHalo);
    SigDisableInterrupts();
    DBPlanePaint(check, &grown, DBStdPaintTbl(TT_CHECKPAINT, PL_DRC_CHECK), nullptr);
    SigEnableInterrupts();
}

// The area of a child in its parent: for an array, from the first element
// to the last.
static Rect drcAreaInParent(CellUse *use, const Rect *area)
{
    Rect r;
    GeoTransRect(&use->cu_transform, area, &r);
    if (DBUseIsArray(use)) {
        Rect last, lastInParent;
        DBArrayElementArea(area, use, use->cu_array.ar_xhi, use->cu_array.ar_yhi, &last);
        GeoTransRect(&use->cu_transform, &last, &lastInParent);
        GeoIncludeAll(&lastInParent, &r);
    }
    return r;
}

// Queues the cells of the postorder from its end (each before its
// ancestors), each with the area merged for it, and brings each parent the
// image of its child's area.
static void drcQueueUp(const std::vector<CellDef *> &postorder,
                       std::unordered_map<CellDef *, Rect> &merged)
{
    for (auto it = postorder.rbegin(); it != postorder.rend(); ++it) {
        CellDef *cell = *it;
        const Rect here = merged.at(cell);
        drcMoveToHead(cell);
        for (CellUse *use = cell->cd_parents; use != nullptr; use = use->cu_nextuse) {
            CellDef *parent = use->cu_parent;
            if (parent == nullptr)
                continue;
            Rect r = drcAreaInParent(use, &here);
            drcPaintCheck(parent, &r);
            auto [m, fresh] = merged.try_emplace(parent, r);
            if (!fresh)
                GeoIncludeAll(&r, &m->second);
        }
    }
}

void DRCQueueCheck(CellDef *def, int, Rect *area)
{
    if (def == nullptr)
        return;
    if (area == nullptr) {
        drcMoveToHead(def);
        return;
    }
    // Each ancestor once, with the bounding box of what its children's uses
    // brought it: the cost stays with the number of uses, not of paths.
    std::vector<CellDef *> postorder;
    DBCellAncestors(&def, 1, &postorder);
    std::unordered_map<CellDef *, Rect> merged;
    merged[def] = *area;
    drcPaintCheck(def, area);
    drcQueueUp(postorder, merged);
}

void DRCQueueCheckCells(CellDef *const *defs, int n)
{
    // As DRCQueueCheck, over the ancestors of all of them at once: a cell's
    // own box holds what its children bring it.
    std::vector<CellDef *> cells;
    std::unordered_map<CellDef *, Rect> merged;
    for (int i = 0; i < n; i++) {
        CellDef *def = defs[i];
        if (def == nullptr)
            continue;
        Rect box = def->cd_bbox;
        drcPaintCheck(def, &box);
        auto [m, fresh] = merged.try_emplace(def, box);
        if (!fresh)
            GeoIncludeAll(&box, &m->second);
        cells.push_back(def);
    }
    std::vector<CellDef *> postorder;
    DBCellAncestors(cells.data(), cells.size(), &postorder);
    drcQueueUp(postorder, merged);
}

// ---- one step square ----

// The violation callback of the background checker: cdata the plane to
// paint into.
static void drcRecordError(CellDef *, Rect *area, DRCRule *, ClientData cdata)
{
    DBPlanePaint((Plane *)cdata, area, DBStdPaintTbl(drcErrorType, PL_DRC_ERROR), nullptr);
    drcViolationCount++;
}

static int drcIncludeFunc(Tile *tile, ClientData cdata)
{
    Rect r;
    TiToRect(tile, &r);
    GeoInclude(&r, (Rect *)cdata);
    return 0;
}

static int drcToggleFunc(Tile *tile, ClientData)
{
    Rect r;
    TiToRect(tile, &r);
    DBPlanePaint(drcSavedErrorPlane, &r, drcToggleTable, nullptr);
    return 0;
}

static int drcCommitFunc(Tile *tile, ClientData cdata)
{
    Rect r;
    TiToRect(tile, &r);
    DBPlanePaint((Plane *)cdata, &r, DBStdPaintTbl(TiGetType(tile), PL_DRC_ERROR), nullptr);
    return 0;
}

static void drcToggleErrors(CellDef *def, const Rect *square)
{
    DBSrPaintArea(nullptr, def->cd_planes[PL_DRC_ERROR], square, &DBAllButSpaceBits,
                  drcToggleFunc, nullptr);
}

// Checks the step square holding the lower-left corner of a check tile of
// def, and commits its results unless an interrupt came meanwhile.
static void drcCheckStepSquare(CellDef *def, Tile *found, Rect *squareOut)
{
    drcStatSquares.recent++;
    TileType checkType = TiGetType(found);
    Rect square;
    square.r_xbot = drcFloor(LEFT(found), DRCStepSize);
    square.r_ybot = drcFloor(BOTTOM(found), DRCStepSize);
    square.r_xtop = square.r_xbot + DRCStepSize;
    square.r_ytop = square.r_ybot + DRCStepSize;
    *squareOut = square;

    Plane *check = def->cd_planes[PL_DRC_CHECK], *errors = def->cd_planes[PL_DRC_ERROR];
    Rect checkArea = GeoNullRect;
    DBSrPaintArea(nullptr, check, &square, &DBAllButSpaceBits, drcIncludeFunc,
                  (ClientData)&checkArea);
    GeoClip(&checkArea, &square);
    Rect searchArea = drcGrow(checkArea, DRCTechHalo);

    DBPlaneReset(drcSavedErrorPlane);
    drcToggleErrors(def, &square);

    DBPlaneReset(drcNewErrorPlane);
    drcErrorType = TT_ERROR_P;
    DRCCheckPaintArea(def, &searchArea, &checkArea, drcRecordError, (ClientData)drcNewErrorPlane);
    drcErrorType = TT_ERROR_S;
    DRCCheckInteractions(def, &square, drcRecordError, (ClientData)drcNewErrorPlane);
    drcErrorType = TT_ERROR_P;
    DRCArrayCheckArea(def, &checkArea, drcRecordError, (ClientData)drcNewErrorPlane);

    if (SigInterruptPending)
        return;

    SigDisableInterrupts();
    DBPlanePaint(check, &checkArea, DBStdEraseTbl(checkType, PL_DRC_CHECK), nullptr);
    DBPlanePaint(errors, &checkArea, DBStdEraseTbl(TT_ERROR_P, PL_DRC_ERROR), nullptr);
    DBPlanePaint(errors, &square, DBStdEraseTbl(TT_ERROR_S, PL_DRC_ERROR), nullptr);
    DBSrPaintArea(nullptr, drcNewErrorPlane, &TiPlaneRect, &DBAllButSpaceBits, drcCommitFunc,
                  (ClientData)errors);

    // Redisplay only where the errors changed.
    drcToggleErrors(def, &square);
    Rect changed;
    if (DBBoundPlane(drcSavedErrorPlane, &changed)) {
        GeoClip(&changed, &square);
        if (changed.r_xbot < changed.r_xtop && changed.r_ybot < changed.r_ytop)
            DBWAreaChanged(def, &changed, -1, &drcErrorTypesMask);
    }
    if (drcShowCheckTiles) {
        TileTypeBitMask checkTypes;
        TTMaskSetOnlyType(&checkTypes, TT_CHECKPAINT);
        TTMaskSetType(&checkTypes, TT_CHECKSUBCELL);
        DBWAreaChanged(def, &square, -1, &checkTypes);
    }
    // A cell that cannot be written keeps its results in memory only: they
    // must not make it ask to be saved, nor fail writeall, nor be written
    // by the emergency save.
    if (!(def->cd_flags & CELL_READ_ONLY))
        DBCellSetModified(def, true);
    SigEnableInterrupts();
}

// ---- the background run ----

// Where the last square of a cell was: the next check tile is looked for
// in its row from there on before the whole plane is searched again.
static CellDef *drcResumeDef = nullptr;
static Rect drcResumeSquare;

static Tile *drcNextCheckTile(CellDef *def)
{
    Plane *check = def->cd_planes[PL_DRC_CHECK];
    if (check == nullptr)
        return nullptr;
    Tile *found = nullptr;
    if (drcResumeDef == def) {
        Rect row = drcResumeSquare;
        row.r_xtop = TiPlaneRect.r_xtop;
        DBSrPaintArea(nullptr, check, &row, &DBAllButSpaceBits, DBFirstTileFunc,
                      (ClientData)&found);
        if (found != nullptr || SigInterruptPending)
            return found;
    }
    DBSrPaintArea(nullptr, check, &TiPlaneRect, &DBAllButSpaceBits, DBFirstTileFunc,
                  (ClientData)&found);
    return found;
}

void DRCRunBackground(void)
{
    if (!DRCBackgroundOn || DRCPendingList == nullptr || drcYankDef == nullptr)
        return;
    UndoDisable();
    Rect oldYank = drcYankDef->cd_bbox;
    while (DRCPendingList != nullptr) {
        DRCPendingCell *head = DRCPendingList;
        if (!drcPendingAlive(head)) {
            drcPendingFree(head);
            continue;
        }
        CellDef *def = head->dpc_def;
        Tile *found = drcNextCheckTile(def);
        if (SigInterruptPending)
            break;
        if (found != nullptr) {
            Rect square;
            drcCheckStepSquare(def, found, &square);
            drcResumeDef = def;
            drcResumeSquare = square;
            if (SigInterruptPending)
                break;
            continue;
        }
        // The cell is done.
        if (drcResumeDef == def)
            drcResumeDef = nullptr;
        drcPendingFree(head);
        DBRecomputeCellBbox(def);
        DBFixTimestamps();
    }
    UndoEnable();
    DBRecomputeCellBbox(drcYankDef);
    Rect changed = oldYank;
    GeoIncludeAll(&drcYankDef->cd_bbox, &changed);
    DBWAreaChanged(drcYankDef, &changed, -1, &DBAllButSpaceBits);
}

void DRCFinishPending(void)
{
    int saved = DRCBackgroundOn;
    DRCBackgroundOn = 1;
    DRCRunBackground();
    DRCBackgroundOn = saved;
}

// ---- marking a tree ----

static int drcMarkUseFunc(HierContext *scx, ClientData)
{
    CellDef *def = scx->scx_use->cu_def;
    Rect r = scx->scx_area;
    GeoClip(&r, &def->cd_bbox);
    Rect grown = drcGrow(r, DRCTechHalo);
    if (r.r_xbot <= r.r_xtop && r.r_ybot <= r.r_ytop && def->cd_planes[PL_DRC_CHECK] != nullptr) {
        SigDisableInterrupts();
        DBPlanePaint(def->cd_planes[PL_DRC_CHECK], &grown,
                     DBStdPaintTbl(TT_CHECKPAINT, PL_DRC_CHECK), nullptr);
        SigEnableInterrupts();
    }
    DRCQueueCheck(def, TT_CHECKPAINT, nullptr);
    DBSrUsesInArea(scx, drcMarkUseFunc, nullptr);
    // The whole cell is marked: the other elements of an array add nothing.
    const Rect &b = def->cd_bbox;
    if (b.r_xbot >= grown.r_xbot && b.r_xtop <= grown.r_xtop && b.r_ybot >= grown.r_ybot
        && b.r_ytop <= grown.r_ytop)
        return 2;
    return 0;
}

void DRCMarkTree(CellUse *root, Rect *area)
{
    DBReadCellsInArea(root, area);
    HierContext scx = drcRootContext(root, *area);
    drcMarkUseFunc(&scx, nullptr);
}
