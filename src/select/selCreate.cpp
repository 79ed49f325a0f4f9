// select: the two selection cells, and building the selection: clearing
// it, adding what lies under an area, the chunk, region and net of one
// layer, single instances, and taking things away again.

#include <algorithm>
#include <vector>

#include "select/selInt.h"

#include "dbwind/dbwind.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

// Keeps the current selection as copied paint, labels and instances in a hidden cell, together
// with the root cell they were picked from. Adding functions first call selSwitchRoot, which
// empties the selection when the root changes. Chunk, region and net picks first build their
// material in a second hidden cell, the scratch, with undo disabled, and then add it to the
// selection or take it away. Changes to the selection sit between a SelRememberForUndo(true) and a
// SelRememberForUndo(false) call that names the root and the changed area, followed by a redraw.
// SelectInit has to run first, as the rest uses both cells without checking them.
CellDef *SelectDef = nullptr;
CellUse *SelectUse = nullptr;
CellDef *Select2Def = nullptr;
CellUse *Select2Use = nullptr;
// Null until something is first selected. SelectClear leaves it set, so an empty selection can
// still have a root.
CellDef *SelectRootDef = nullptr;
// The instance SelectCell placed last, which its replace option takes out again. It must be null
// whenever that use is gone, or the next replace would work on a deleted use.
CellUse *selectLastUse = nullptr;

void selUndoInit();

// ---- the cells ----

// The cell database lists the cells of the selection.
static CellDef *selSelectionProc(ClientData)
{
    return SelectDef;
}

// One of the hidden cells with its root use, available and internal even
// when a cell of that name was there already.
static void selMakeCell(const char *name, CellDef **pDef, CellUse **pUse)
{
    DBNewYank(name, pUse, pDef);
    if (*pDef == nullptr) {
        ReportBotch("SelectInit");
        return;
    }
    DBCellSetAvail(*pDef);
    (*pDef)->cd_flags |= CELL_INTERNAL;
}

void SelectInit()
{
    // Registered on every call, before the early return; the cells themselves are made once.
    DBSetSelectionProc(selSelectionProc, nullptr);
    if (SelectDef != nullptr) return;
    // Making the hidden cells is not an edit of the user's, so it must not land in the undo log.
    UndoDisable();
    selMakeCell("__SELECT__", &SelectDef, &SelectUse);
    selMakeCell("__SELECT2__", &Select2Def, &Select2Use);
    UndoEnable();
    selUndoInit();
}

// ---- shared steps ----

SelRootContext::SelRootContext(CellDef *def, const Rect &area) : use{}
{
    use.cu_def = def;
    use.cu_transform = GeoIdentityTransform;
    use.cu_expandMask = -1;
    scx = DBRootContext(&use, &area);
}

// The old selection is cleared while SelectRootDef still names the old root, because SelectClear
// redraws and records undo against that root. Setting the new root first would send both to the
// wrong cell. With the same root nothing happens, so selections in one root add up.
void selSwitchRoot(CellDef *root)
{
    if (root == SelectRootDef) return;
    if (SelectRootDef != nullptr) SelectClear();
    SelectRootDef = root;
    SelSetDisplay(SelectUse, root);
}

void selRedisplayAfter(const Rect *area, TileTypeBitMask *types)
{
    // Copied before the bounding box is recomputed, since the caller's pointer may lead to a box
    // which that call changes.
    Rect r = *area;
    DBRecomputeCellBbox(SelectDef);
    // An inverted box, with a top below its bottom, means there is nothing to redraw. A box of
    // zero width or height still passes.
    if (r.r_xtop >= r.r_xbot && r.r_ytop >= r.r_ybot) {
        DBWHLRedraw(SelectRootDef, &r, true);
        DBWAreaChanged(SelectDef, &r, -1, types);
    }
}

void selRemoveUse(CellUse *use)
{
    // Forget the pointer before the use is freed, so that a later replace in SelectCell cannot
    // reach it.
    if (use == selectLastUse) selectLastUse = nullptr;
    DBUnlinkUseId(use, use->cu_parent);
    DBDeleteCell(use);
    DBCellDeleteUse(use);
}

std::vector<CellUse *> selUsesUnder(CellDef *def, const Rect &area)
{
    return DBUsesInArea(def, area);
}

// Tries to keep the given id. If linking fails, the id is freed and nulled and the use is linked
// again without it, so the copy may end up with another id than its original. The use is linked
// but not yet placed in the parent.
CellUse *selNewUse(CellDef *def, const char *id, CellDef *parent)
{
    CellUse *use = DBCellCreateUse(def, id);
    if (!DBLinkUseId(use, parent)) {
        freeZamix(use->cu_id);
        use->cu_id = nullptr;
        DBLinkUseId(use, parent);
    }
    return use;
}

// Undo is still disabled on return, so what the caller then puts into the scratch cell goes
// unrecorded until it calls UndoEnable.
void selClearScratch()
{
    UndoDisable();
    DBDefClearAll(Select2Def);
}

// Removes uses from the selection cell, their boxes added to changed.
static void selRemoveUses(const std::vector<CellUse *> &uses, Rect *changed)
{
    for (CellUse *use : uses) {
        if (changed != nullptr) GeoIncludeAll(&use->cu_bbox, changed);
        selRemoveUse(use);
    }
}

// ---- clearing ----

void SelectClear()
{
    if (SelectRootDef == nullptr) return;
    // Saved now because the box is recomputed once the cell is empty, while the search for uses,
    // the undo record and the redraw all need the old extent.
    Rect box = SelectDef->cd_bbox;
    SelRememberForUndo(true, nullptr, nullptr);

    // Every paint plane is written over with space in one pass.
    for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++) {
        if (SelectDef->cd_planes[p] == nullptr) continue;
        PaintUndoInfo undo = {SelectDef, p};
        DBPlanePaint(SelectDef->cd_planes[p], &TiPlaneRect, DBStdWriteTbl(TT_SPACE), &undo);
    }
    TileTypeBitMask labels;
    TTMaskSetOnlyType(&labels, L_LABEL);
    DBEraseLabelsInArea(SelectDef, &TiPlaneRect, &labels);
    // The uses are all collected before any goes: the plane may not change
    // while it is searched.
    DBDeleteAllCells(SelectDef, selUsesUnder(SelectDef, box));

    selectLastUse = nullptr;
    SelRememberForUndo(false, SelectRootDef, &box);
    DBWHLRedraw(SelectRootDef, &box, true);
    DBRecomputeCellBbox(SelectDef);
    DBWAreaChanged(SelectDef, &box, -1, nullptr);
}

// ---- by area ----

void SelectArea(HierContext *scx, const TileTypeBitMask *types, int xMask)
{
    // The context's use must be the root use, as its cell becomes the selection's root.
    selSwitchRoot(scx->scx_use->cu_def);
    SelRememberForUndo(true, nullptr, nullptr);

    DBCellCopyAllPaint(scx, types, xMask, SelectUse);

    Rect labelBox;
    // With L_LABEL in the mask, labels of every type are copied; otherwise just those attached to
    // one of the given types.
    if (TTMaskHasType(types, L_LABEL))
        DBCellCopyAllLabels(scx, &DBAllTypeBits, xMask, SelectUse, &labelBox);
    else
        DBCellCopyAllLabels(scx, types, xMask, SelectUse, &labelBox);

    Rect useBox = selNoArea();
    if (TTMaskHasType(types, L_CELL)) DBCellCopyAllUses(scx, xMask, SelectUse, &useBox);

    // Labels and instances may stick out of the searched area, so their boxes are added; redrawing
    // the area alone would miss those parts.
    Rect changed = scx->scx_area;
    GeoIncludeAll(&labelBox, &changed);
    GeoIncludeAll(&useBox, &changed);
    SelRememberForUndo(false, SelectRootDef, &changed);
    DBRecomputeCellBbox(SelectDef);
    DBWHLRedraw(SelectRootDef, &changed, true);
    Rect all = SelectDef->cd_bbox;
    DBWAreaChanged(SelectDef, &all, -1, &DBAllButSpaceBits);
}

// ---- the chunk ----

namespace {

// What the recursion of selChunkFunc shares: the search inputs and the best rectangle so far.
// bestMin is that rectangle's shorter side and bestMax its longer one; both start at 0.
struct selChunkState {
    Plane *plane;
    TileTypeBitMask others;     // everything but the chunk's type
    Rect start;                 // the area the chunk must contain
    int bestMin, bestMax;
    Rect best;
};

// Returning 1 stops the search, so one obstacle is fetched at a time.
int selFirstRectFunc(Tile *tile, ClientData cd)
{
    TiToRect(tile, (Rect *) cd);
    return 1;
}

// The best rectangle of the type inside candidate that contains the start:
// an obstacle splits the candidate on each side where it lies wholly
// beside the start.
void selChunkFunc(selChunkState *st, const Rect &candidate)
{
    int w = candidate.r_xtop - candidate.r_xbot, h = candidate.r_ytop - candidate.r_ybot;
    int small = std::min(w, h), large = std::max(w, h);
    // Candidates are ranked by shorter side, then by longer side. Cutting never lengthens a side,
    // so a candidate that cannot beat the best is dropped with everything that could be cut from
    // it. On a tie the first one found stays.
    if (small < st->bestMin || (small == st->bestMin && large <= st->bestMax)) return;

    Rect o;
    if (!DBSrPaintArea(nullptr, st->plane, &candidate, &st->others, selFirstRectFunc,
                       (ClientData) &o)) {
        st->best = candidate;
        st->bestMin = small;
        st->bestMax = large;
        return;
    }
    // On an interrupt the search ends early, and best holds whatever was found up to then.
    if (SigInterruptPending) return;

    // Each side the obstacle lies wholly beyond cuts the candidate there.
    const Rect &s = st->start;
    // Say the candidate is 0 to 20 both ways, the start 8 to 10 both ways, and the obstacle x 12
    // to 14, y 0 to 4. The x cut gives x 0 to 12 by y 0 to 20, shorter side 12; the y cut gives x
    // 0 to 20 by y 4 to 20, shorter side 16, which wins if both are clear. An obstacle overlapping
    // the start in both directions allows no cut, so that branch yields nothing.
    Rect c = candidate;
    if (o.r_xbot >= s.r_xtop)
        c.r_xtop = o.r_xbot;
    else if (o.r_xtop <= s.r_xbot)
        c.r_xbot = o.r_xtop;
    if (c.r_xbot != candidate.r_xbot || c.r_xtop != candidate.r_xtop) selChunkFunc(st, c);
    c = candidate;
    if (o.r_ybot >= s.r_ytop)
        c.r_ytop = o.r_ybot;
    else if (o.r_ytop <= s.r_ybot)
        c.r_ybot = o.r_ytop;
    if (c.r_ybot != candidate.r_ybot || c.r_ytop != candidate.r_ytop) selChunkFunc(st, c);
}

// One side of the search area: out by the size when the chunk reaches it,
// else one unit beyond the chunk.
int selGrowSide(bool reaches, int side, int bestSide, int size, int dir)
{
    // Worked out in long long so that doubling a large area cannot overflow before the clamp. With
    // an area from 0 to 22, a chunk reaching 22 moves that side to 44, while a chunk ending at 15
    // sets it to 16.
    long long v = reaches ? (long long) side + (long long) dir * size : (long long) bestSide + dir;
    if (v < TiPlaneRect.r_xbot) v = TiPlaneRect.r_xbot;
    if (v > TiPlaneRect.r_xtop) v = TiPlaneRect.r_xtop;
    return (int) v;
}

} // namespace

// Searches a window around the start area, and widens and repeats until the best rectangle lies
// clear of the window's edges. The result is then passed to SelectArea or, with less, to
// SelRemoveArea. If no chunk contains the start, pArea gets an empty rectangle and nothing is
// added or removed.
void SelectChunk(HierContext *scx, TileType type, int xMask, Rect *pArea, bool less)
{
    selSwitchRoot(scx->scx_use->cu_def);
    UndoDisable();
    TileTypeBitMask only;
    TTMaskSetOnlyType(&only, type);
    selChunkState st;
    st.plane = nullptr;
    TTMaskCom2(&st.others, &only);
    st.start = scx->scx_area;

    HierContext search = *scx;
    Rect &area = search.scx_area;
    area.r_xbot -= 10;
    area.r_ybot -= 10;
    area.r_xtop += 10;
    area.r_ytop += 10;
    GeoClip(&area, &TiPlaneRect);

    int plane = DBTypePlaneTbl[type];
    for (;;) {
        DBDefClearAll(Select2Def);
        DBCellCopyAllPaint(&search, &only, xMask, Select2Use);
        // A type without a paint plane leaves this null, so best stays empty and the loop ends on
        // its first pass.
        st.plane = (plane > 0 && plane < DBNumPlanes) ? Select2Def->cd_planes[plane] : nullptr;
        st.best = Rect{{0, 0}, {0, 0}};
        st.bestMin = st.bestMax = 0;
        if (st.plane != nullptr) selChunkFunc(&st, area);

        const Rect &b = st.best;
        if (b.r_xbot >= b.r_xtop || b.r_ybot >= b.r_ytop) {
            UndoEnable();
            if (pArea != nullptr) *pArea = b;
            return;
        }
        // The comparisons are strict: a chunk touching the window's edge may continue outside it,
        // so its true size is not known yet.
        bool inside = b.r_xbot > area.r_xbot && b.r_xtop < area.r_xtop &&
                      b.r_ybot > area.r_ybot && b.r_ytop < area.r_ytop;
        Rect grown;
        int w = area.r_xtop - area.r_xbot, h = area.r_ytop - area.r_ybot;
        grown.r_xbot = selGrowSide(b.r_xbot <= area.r_xbot, area.r_xbot, b.r_xbot, w, -1);
        grown.r_xtop = selGrowSide(b.r_xtop >= area.r_xtop, area.r_xtop, b.r_xtop, w, 1);
        grown.r_ybot = selGrowSide(b.r_ybot <= area.r_ybot, area.r_ybot, b.r_ybot, h, -1);
        grown.r_ytop = selGrowSide(b.r_ytop >= area.r_ytop, area.r_ytop, b.r_ytop, h, 1);
        // A chunk reaching the edge of the planes cannot grow further.
        bool stuck = grown.r_xbot == area.r_xbot && grown.r_xtop == area.r_xtop &&
                     grown.r_ybot == area.r_ybot && grown.r_ytop == area.r_ytop;
        if (inside || stuck) {
            // Undo goes back on before the selection itself is changed, because that step has to
            // be recorded.
            UndoEnable();
            Rect best = b;
            if (less) {
                SelRemoveArea(&best, &only);
            } else {
                HierContext chunk = *scx;
                chunk.scx_area = best;
                SelectArea(&chunk, &only, xMask);
            }
            if (pArea != nullptr) *pArea = best;
            return;
        }
        area = grown;
    }
}

// ---- regions and nets ----

namespace {

// Labels of the layout attached to what the scratch cell holds.
struct selLabelArgs {
    int xMask;
};

// Lets selLabelVisit skip a cell, and everything below it, when the scratch holds nothing under
// that cell's box.
bool selScratchHasMaterial(const Rect &rootArea)
{
    for (int p = PL_M_HINT; p < DBNumPlanes; p++) {
        Plane *plane = Select2Def->cd_planes[p];
        if (plane != nullptr &&
            DBSrPaintArea(nullptr, plane, &rootArea, selLayerTypes(),
                          [](Tile *, ClientData) { return 1; }, nullptr))
            return true;
    }
    return false;
}

// A tile connected to the label's type under its rectangle grown by one.
bool selScratchAttaches(const Rect &rootRect, TileType type)
{
    int p = DBTypePlaneTbl[type];
    if (p <= 0 || p >= DBNumPlanes || Select2Def->cd_planes[p] == nullptr) return false;
    // The extra unit lets a label that merely touches the material count, and gives a point label
    // an area to search: a label at (5, 5) looks from 4 to 6 both ways.
    Rect grown = {{rootRect.r_xbot - 1, rootRect.r_ybot - 1},
                  {rootRect.r_xtop + 1, rootRect.r_ytop + 1}};
    return DBSrPaintArea(nullptr, Select2Def->cd_planes[p], &grown, &DBConnectTbl[type],
                         [](Tile *, ClientData) { return 1; }, nullptr) != 0;
}

int selLabelVisitFunc(HierContext *scx, ClientData cd);

// Walks the hierarchy together with selLabelVisitFunc, carrying the transform to root coordinates.
// In each cell reached it copies the labels that touch connected material in the scratch cell,
// then descends into the uses under that material.
void selLabelVisit(HierContext *scx, selLabelArgs *args)
{
    CellDef *def = scx->scx_use->cu_def;
    Rect rootBox;
    GeoTransRect(&scx->scx_trans, &def->cd_bbox, &rootBox);
    if (!selScratchHasMaterial(rootBox)) return;
    // Cells are read in only after the box test has shown that they matter; one that fails to load
    // is passed over with its children.
    if (!(def->cd_flags & CELL_AVAILABLE) && !DBCellLoad(def, nullptr, true)) return;

    std::vector<Label *> found;
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next) {
        if (lab->lab_type == TT_SPACE) continue;
        Rect r;
        GeoTransRect(&scx->scx_trans, &lab->lab_rect, &r);
        if (selScratchAttaches(r, lab->lab_type)) found.push_back(lab);
    }
    for (Label *lab : found) {
        Rect r;
        GeoTransRect(&scx->scx_trans, &lab->lab_rect, &r);
        int pos = GeoTransPos(&scx->scx_trans, lab->lab_just);
        // Any matching label goes first, so selecting the same net twice does not leave two
        // copies.
        DBEraseLabelsMatching(SelectDef, &r, pos, -1, lab->lab_text);
        DBPutLabel(SelectDef, &r, pos, lab->lab_text, lab->lab_type);
    }

    HierContext inner = *scx;
    Transform inv;
    // The scratch box is in root coordinates, but the search for uses wants this cell's own, hence
    // the inverse transform.
    GeoInvertTrans(&scx->scx_trans, &inv);
    Rect scratch = Select2Def->cd_bbox;
    GeoTransRect(&inv, &scratch, &inner.scx_area);
    DBSrUsesInArea(&inner, selLabelVisitFunc, (ClientData) args);
}

int selLabelVisitFunc(HierContext *scx, ClientData cd)
{
    selLabelArgs *args = (selLabelArgs *) cd;
    // Labels inside an unexpanded use are not visited.
    if (!DBUseExpanded(scx->scx_use, args->xMask)) return 2;
    selLabelVisit(scx, args);
    return 0;
}

void selCopyConnectedLabels(CellUse *rootUse, int xMask)
{
    selLabelArgs args = {xMask};
    HierContext scx;
    scx.scx_use = rootUse;
    scx.scx_x = rootUse->cu_array.ar_xlo;
    scx.scx_y = rootUse->cu_array.ar_ylo;
    scx.scx_area = Select2Def->cd_bbox;
    scx.scx_trans = GeoIdentityTransform;
    selLabelVisit(&scx, &args);
}

// Traces the connected material from the context's area into the scratch cell, following the given
// connection table. The scratch must stay filled until the end: the removal, the label copying and
// the final box all read it.
void selConnected(HierContext *scx, TileType type, int xMask, Rect *pArea, bool less,
                  const TileTypeBitMask *table)
{
    selSwitchRoot(scx->scx_use->cu_def);
    UndoDisable();
    DBDefClearAll(Select2Def);
    TileTypeBitMask only;
    TTMaskSetOnlyType(&only, type);
    DBTreeCopyConnected(scx, &only, xMask, table, &TiPlaneRect, Select2Use);
    // Filling the scratch is not recorded, but the change to the selection below must be.
    UndoEnable();

    SelRememberForUndo(true, nullptr, nullptr);
    if (less) {
        SelRemoveSel2();
    } else {
        HierContext scratch;
        scratch.scx_use = Select2Use;
        scratch.scx_x = scratch.scx_y = 0;
        scratch.scx_area = Select2Def->cd_bbox;
        scratch.scx_trans = GeoIdentityTransform;
        DBCellCopyPaint(&scratch, selLayerTypes(), 0, SelectUse);
        selCopyConnectedLabels(scx->scx_use, xMask);
    }
    Rect box = Select2Def->cd_bbox;
    SelRememberForUndo(false, SelectRootDef, &box);
    selRedisplayAfter(&box, &DBAllButSpaceBits);
    if (pArea != nullptr) *pArea = box;
}

} // namespace

void SelectRegion(HierContext *scx, TileType type, int xMask, Rect *pArea, bool less)
{
    // The type connects to itself, and nothing else to anything.
    static TileTypeBitMask table[TT_MAXTYPES];
    // The table is static and keeps the bits of earlier calls; without clearing, a type chosen
    // before would still connect to itself.
    for (TileTypeBitMask &m : table) TTMaskZero(&m);
    TTMaskSetType(&table[type], type);
    selConnected(scx, type, xMask, pArea, less, table);
}

void SelectNet(HierContext *scx, TileType type, int xMask, Rect *pArea, bool less)
{
    selConnected(scx, type, xMask, pArea, less, DBConnectTbl);
}

// ---- one instance ----

void SelectCell(CellUse *use, CellDef *root, const Transform *trans, bool replace)
{
    selSwitchRoot(root);

    // The old instance is removed with its own undo record and redraw, since its box may lie far
    // from the new one's.
    if (replace && selectLastUse != nullptr) {
        SelRememberForUndo(true, nullptr, nullptr);
        Rect area = selectLastUse->cu_bbox;
        selRemoveUse(selectLastUse);
        SelRememberForUndo(false, SelectRootDef, &area);
        DBWHLRedraw(SelectRootDef, &area, true);
    }

    CellUse *copy = selNewUse(use->cu_def, use->cu_id, SelectDef);
    DBSetArray(use, copy);
    DBSetTrans(copy, trans);
    copy->cu_expandMask = use->cu_expandMask;

    // Checked before the copy is placed, so that it cannot be found as its own duplicate. Clearing
    // selectLastUse keeps a later replace from removing an instance that was selected earlier.
    if (DBCellFindDup(copy, SelectDef) != nullptr) {
        DBUnlinkUseId(copy, SelectDef);
        DBCellDeleteUse(copy);
        selectLastUse = nullptr;
        return;
    }

    SelRememberForUndo(true, nullptr, nullptr);
    DBPlaceCell(copy, SelectDef);
    selectLastUse = copy;
    Rect area = copy->cu_bbox;
    SelRememberForUndo(false, SelectRootDef, &area);
    selRedisplayAfter(&area, &DBAllButSpaceBits);
}

// ---- taking things away ----

namespace {

// What DBEraseLabelsIf is to erase: labels inside the area of the types.
const Rect *selEraseArea;
const TileTypeBitMask *selEraseTypes;
bool selEraseAll;

bool selEraseLabelPredicate(Label *lab)
{
    const Rect &r = lab->lab_rect, &a = *selEraseArea;
    // A label must lie wholly inside the area, borders included. With an area from 0 to 10, one
    // spanning 8 to 12 stays even where the paint under it is erased.
    if (!(r.r_xbot >= a.r_xbot && r.r_xtop <= a.r_xtop && r.r_ybot >= a.r_ybot &&
          r.r_ytop <= a.r_ytop))
        return false;
    return selEraseAll || TTMaskHasType(selEraseTypes, lab->lab_type);
}

} // namespace

void SelRemoveArea(const Rect *area, const TileTypeBitMask *types)
{
    SelRememberForUndo(true, nullptr, nullptr);
    Rect changed = *area;
    DBEraseRectMask(SelectDef, area, types);
    selEraseArea = area;
    selEraseTypes = types;
    selEraseAll = TTMaskHasType(types, L_LABEL);
    DBEraseLabelsIf(SelectDef, selEraseLabelPredicate);

    if (TTMaskHasType(types, L_CELL)) {
        std::vector<CellUse *> uses = selUsesUnder(SelectDef, *area);
        // Instances are taken out whole even if the area covers just part of them, so the changed
        // box grows to take in their full boxes.
        selRemoveUses(uses, &changed);
    }

    SelRememberForUndo(false, SelectRootDef, &changed);
    DBWHLRedraw(SelectRootDef, &changed, true);
    DBRecomputeCellBbox(SelectDef);
    DBWAreaChanged(SelectDef, &changed, -1, nullptr);
}

int selCollectPieceFunc(Tile *tile, ClientData cd)
{
    SelPiece piece;
    TiToRect(tile, &piece.r);
    piece.type = TiGetType(tile);
    ((std::vector<SelPiece> *) cd)->push_back(piece);
    return 0;
}

int selCollectLayerFunc(Tile *tile, ClientData cd)
{
    // Tiles of types from DBNumUserLayers upwards are skipped; returning 0 keeps the search going.
    return TiGetType(tile) < DBNumUserLayers ? selCollectPieceFunc(tile, cd) : 0;
}

// Takes from the selection whatever paint the scratch cell holds, and the labels attached to it.
// It neither opens an undo record nor redraws; selConnected does both around it.
void SelRemoveSel2()
{
    std::vector<SelPiece> pieces;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (Select2Def->cd_planes[p] != nullptr)
            DBSrPaintArea(nullptr, Select2Def->cd_planes[p], &TiPlaneRect, selLayerTypes(),
                          selCollectLayerFunc, (ClientData) &pieces);
    for (const SelPiece &piece : pieces) DBEraseRect(SelectDef, &piece.r, piece.type);

    if (Select2Def->cd_labels != nullptr) ReportBotch("SelRemoveSel2 labels");

    // The selected labels attached to the scratch's material go with it.
    std::vector<Label *> attached;
    for (Label *lab = SelectDef->cd_labels; lab != nullptr; lab = lab->lab_next)
        if (lab->lab_type != TT_SPACE && selScratchAttaches(lab->lab_rect, lab->lab_type))
            attached.push_back(lab);
    UndoDisable();
    // The doomed labels are first copied to the scratch, and the erasing loop reads those copies.
    // Erasing matches by place and text and could remove several labels at once, so pointers into
    // the selection's own list might not outlive it.
    for (Label *lab : attached)
        DBPutLabel(Select2Def, &lab->lab_rect, lab->lab_just, lab->lab_text, lab->lab_type);
    UndoEnable();
    for (Label *lab = Select2Def->cd_labels; lab != nullptr; lab = lab->lab_next)
        DBEraseLabelsMatching(SelectDef, &lab->lab_rect, lab->lab_just, -1, lab->lab_text);
}

// Looks for a selected instance of the same cell whose six transform terms all agree. Returns 0
// when one was removed and 1, with nothing changed, when there was none.
int SelectRemoveCellUse(CellUse *use, const Transform *trans)
{
    Rect area;
    GeoTransRect(trans, &use->cu_def->cd_bbox, &area);
    CellUse *found = nullptr;
    for (CellUse *u : selUsesUnder(SelectDef, area)) {
        const Transform &t = u->cu_transform;
        if (u->cu_def == use->cu_def && t.t_a == trans->t_a && t.t_b == trans->t_b &&
            t.t_c == trans->t_c && t.t_d == trans->t_d && t.t_e == trans->t_e &&
            t.t_f == trans->t_f) {
            found = u;
            break;
        }
    }
    if (found == nullptr) return 1;

    SelRememberForUndo(true, nullptr, nullptr);
    selRemoveUse(found);
    SelRememberForUndo(false, SelectRootDef, &area);
    DBWHLRedraw(SelectRootDef, &area, true);
    DBRecomputeCellBbox(SelectDef);
    DBWAreaChanged(SelectDef, &area, -1, nullptr);
    return 0;
}
