// The yank buffer's growth, in large steps, keeping what the plow recorded
// (trailing coordinates, the uses with their move distances), and the copy
// of the plow's result back into the edited cell with undo.

#include <algorithm>
#include <vector>

#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "plow/plowInt.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"

// ---- growth ----

static int plowCollectUse(CellUse *use, ClientData cdata)
{
    ((std::vector<CellUse *> *)cdata)->push_back(use);
    return 0;
}

static std::vector<CellUse *> plowUsesOf(CellDef *def)
{
    std::vector<CellUse *> uses;
    DBEnumUses(def, plowCollectUse, (ClientData)&uses);
    return uses;
}

// The use records of the yank buffer go over into the spare buffer in place
// of their fresh copies, so that queued cell edges and the distances the
// uses move survive.
static void plowCarryUses()
{
    for (CellUse *use : plowUsesOf(plowYankDef)) {
        CellUse *fresh = DBFindUseById(use->cu_id, plowSpareDef);
        if (fresh == nullptr || fresh->cu_def != use->cu_def) {
            TxError("Couldn't find use %s in spare yank buffer\n", use->cu_id);
            continue;
        }
        DBDeleteCell(fresh);
        DBUnlinkUseId(fresh, plowSpareDef);
        DBCellDeleteUse(fresh);
        int distance = use->cu_delta;
        DBDeleteCell(use);
        DBUnlinkUseId(use, plowYankDef);
        DBPlaceCell(use, plowSpareDef);
        DBLinkUseId(use, plowSpareDef);
        use->cu_delta = distance;
    }
}

struct PlowCarry {
    Plane *spare;
    Rect yanked;        // the part of the cell the buffer held
};

// The spare buffer's tiles of t's type along t's left side take t's
// trailing coordinate, split to t's height: also for tiles that have not
// moved, so that the spare's tiles are split where the buffer's were and
// every tile's right side keeps one trailing coordinate.  Where t was cut
// off by the border of the old buffer, the spare's tile is not split: no
// tile at the border has moved, and a tile split there would look to the
// jog horizon like the end of a side.
static int plowCarryTrailing(Tile *t, ClientData cdata)
{
    if (TiGetBody(t) == TI_BOUNDARY_BODY)
        return 0;
    const PlowCarry *c = (const PlowCarry *)cdata;
    const bool unmoved = TiGetClient(t) == CLIENTDEFAULT;
    const bool cutTop = unmoved && TOP(t) >= c->yanked.r_ytop;
    const bool cutBottom = unmoved && BOTTOM(t) <= c->yanked.r_ybot;
    const int x = LEFT(t);
    int y = TOP(t) - 1;
    Tile *hint = nullptr;
    while (y >= BOTTOM(t)) {
        Point p = {x, y};
        Tile *s = TiSrPoint(hint, c->spare, &p);
        hint = s;
        int below = BOTTOM(s) - 1;
        // A tile that reaches left of t is not t's material moving.
        if (TiGetType(s) == TiGetType(t) && LEFT(s) == x) {
            if (TOP(s) > TOP(t) && !cutTop)
                plowSplitY(s, TOP(t));
            if (BOTTOM(s) < BOTTOM(t) && !cutBottom)
                s = plowSplitY(s, BOTTOM(t));
            TiSetClient(s, TiGetClient(t));
        }
        y = below;
    }
    return 0;
}

static void plowExchangeBuffers()
{
    CellDef tmp = {};
    DBDefTransferContents(plowYankDef, &tmp);
    DBDefTransferContents(plowSpareDef, plowYankDef);
    DBDefTransferContents(&tmp, plowSpareDef);
}

bool plowYankFrozen = false;

bool plowYankMore(const Rect *area, int halo, int back)
{
    if (plowYankFrozen)
        return false;
    Rect w = {{area->r_xbot - back, area->r_ybot - halo},
              {area->r_xtop + halo, area->r_ytop + halo}};
    GeoClip(&w, &plowCellBbox);
    const Rect old = plowYankedArea;
    if (w.r_xbot > old.r_xbot && w.r_xtop < old.r_xtop && w.r_ybot > old.r_ybot
        && w.r_ytop < old.r_ytop)
        return false;

    // A quarter of the width to the left, half of it to the right, half the
    // height down or up: only on the sides that the request reaches.
    int hw = (old.r_xtop - old.r_xbot) / 2, hh = (old.r_ytop - old.r_ybot) / 2;
    Rect g = old;
    if (w.r_xbot <= old.r_xbot)
        g.r_xbot -= hw / 2;
    if (w.r_xtop >= old.r_xtop)
        g.r_xtop += hw;
    if (w.r_ybot <= old.r_ybot)
        g.r_ybot -= hh;
    if (w.r_ytop >= old.r_ytop)
        g.r_ytop += hh;
    g.r_xbot = std::min(g.r_xbot, w.r_xbot);
    g.r_ybot = std::min(g.r_ybot, w.r_ybot);
    g.r_xtop = std::max(g.r_xtop, w.r_xtop);
    g.r_ytop = std::max(g.r_ytop, w.r_ytop);
    GeoClip(&g, &plowCellBbox);
    // What lies outside the cell's box is space in both buffers, so the
    // yanked area never needs to shrink.
    g.r_xbot = std::min(g.r_xbot, old.r_xbot);
    g.r_ybot = std::min(g.r_ybot, old.r_ybot);
    g.r_xtop = std::max(g.r_xtop, old.r_xtop);
    g.r_ytop = std::max(g.r_ytop, old.r_ytop);
    if (g.r_xbot >= old.r_xbot && g.r_xtop <= old.r_xtop && g.r_ybot >= old.r_ybot
        && g.r_ytop <= old.r_ytop)
        return false;

    plowYankedArea = g;
    plowCopyIntoFrame(plowDummyUse->cu_def, &g, plowSpareUse, true);
    UndoDisable();
    plowCarryUses();
    Rect carried = old;
    carried.r_xtop++;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        PlowCarry c = {plowSpareDef->cd_planes[p], old};
        TiSrArea(nullptr, plowYankDef->cd_planes[p], &carried, plowCarryTrailing, (ClientData)&c);
    }

    DBDefClearAll(plowYankDef);
    DBCellSetAvail(plowYankDef);
    plowExchangeBuffers();
    plowHintsReset();
    UndoEnable();
    return true;
}

// ---- the copy back ----

static bool plowRedisplayAll;

// The move of a use in the plow's real direction.
static void plowDirectionDelta(int direction, int d, int *dx, int *dy)
{
    *dx = *dy = 0;
    switch (direction) {
        case GEO_NORTH: *dy = d; break;
        case GEO_SOUTH: *dy = -d; break;
        case GEO_WEST: *dx = -d; break;
        default: *dx = d; break;
    }
}

static void plowMoveUses(CellDef *def, int direction)
{
    for (CellUse *yanked : plowUsesOf(plowYankDef)) {
        if (yanked->cu_delta == 0)
            continue;
        CellUse *use = DBFindUseById(yanked->cu_id, def);
        if (use == nullptr || use->cu_def != yanked->cu_def) {
            TxError("Oops!  Can't find cell use %s in parent\n", yanked->cu_id);
            continue;
        }
        plowRedisplayAll = true;
        int dx, dy;
        plowDirectionDelta(direction, yanked->cu_delta, &dx, &dy);
        Transform t;
        GeoTranslateTrans(&use->cu_transform, dx, dy, &t);
        Rect old = use->cu_bbox;
        DBDeleteCell(use);
        DBWAreaChanged(def, &old, -1, nullptr);
        DBSetTrans(use, &t);
        DBPlaceCell(use, def);
        DBWAreaChanged(def, &use->cu_bbox, -1, nullptr);
    }
}

struct PlowLabelShift {
    Rect frame;         // the label in the frame
    int shift;
};

// A label moves with the right side of the material it sits on, and with
// its left side only when that side would pass it.
static int plowLabelShiftFunc(Tile *tile, ClientData cdata)
{
    PlowLabelShift *ls = (PlowLabelShift *)cdata;
    int candidate = ls->frame.r_xtop == RIGHT(tile) ? plowLeading(tile) - ls->frame.r_xtop
                                                    : plowTrailing(tile) - ls->frame.r_xbot;
    ls->shift = std::max(ls->shift, candidate);
    return 0;
}

// The label's rectangle after the plow; FALSE when it stays.
static bool plowLabelTarget(const Label *lab, const Rect *area, Rect *target)
{
    if (lab->lab_type == TT_SPACE)
        return false;
    const Rect &r = lab->lab_rect;
    if (r.r_xbot > area->r_xtop || r.r_xtop < area->r_xbot || r.r_ybot > area->r_ytop
        || r.r_ytop < area->r_ybot)
        return false;
    int pNum = DBTypePlaneTbl[lab->lab_type];
    if (pNum < PL_TECHDEPBASE)
        return false;
    PlowLabelShift ls;
    GeoTransRect(&plowYankTrans, &lab->lab_rect, &ls.frame);
    ls.shift = 0;
    Rect search = plowGrown(ls.frame, 1);
    TileTypeBitMask mask;
    TTMaskZero(&mask);
    TTMaskSetType(&mask, lab->lab_type);
    DBSrPaintArea(nullptr, plowYankDef->cd_planes[pNum], &search, &mask, plowLabelShiftFunc,
                  (ClientData)&ls);
    if (ls.shift == 0)
        return false;
    ls.frame.r_xbot += ls.shift;
    ls.frame.r_xtop += ls.shift;
    GeoTransRect(&plowInverseTrans, &ls.frame, target);
    return true;
}

// Labels are moved in place; undo puts each back where it stands in the
// list, so the list keeps its order.
static void plowMoveLabels(CellDef *def, const Rect *area)
{
    int index = 0;
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next, index++) {
        Rect target;
        if (!plowLabelTarget(lab, area, &target))
            continue;
        plowRedisplayAll = true;
        DBUndoEraseLabel(def, &lab->lab_rect, lab->lab_just, lab->lab_text, lab->lab_type, index);
        lab->lab_rect = target;
        DBUndoPutLabel(def, &lab->lab_rect, lab->lab_just, lab->lab_text, lab->lab_type, index);
    }
}

// A tile of the buffer goes where its sides will be.
static int plowPaintBackFunc(Tile *tile, ClientData cdata)
{
    Rect frame = {{plowTrailing(tile), BOTTOM(tile)}, {plowLeading(tile), TOP(tile)}};
    if (frame.r_xbot >= frame.r_xtop)
        return 0;
    Rect r;
    GeoTransRect(&plowInverseTrans, &frame, &r);
    TileType type = TiGetType(tile);
    int pNum = DBTypePlaneTbl[type];
    CellDef *def = plowDummyUse->cu_def;
    PaintUndoInfo undo = {def, pNum};
    ((DBPaintBatch *)cdata)->add(def->cd_planes[pNum], r, DBStdWriteTbl(type), &undo);
    return 0;
}

void plowUpdate(CellDef *def, int direction, Rect *changed)
{
    changed->r_xbot--;
    changed->r_ybot--;
    changed->r_xtop++;
    changed->r_ytop++;
    Rect area;
    GeoTransRect(&plowInverseTrans, changed, &area);
    GeoClip(&area, &TiPlaneRect);
    plowRedisplayAll = false;

    if (!SigInterruptPending) {
        // Once begun, the copy back runs to its end: the erased area is
        // always painted again.
        SigDisableInterrupts();
        DBCellSetModified(def, true);
        plowMoveUses(def, direction);
        plowMoveLabels(def, &area);
        for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
            PaintUndoInfo undo = {def, p};
            DBPlanePaint(def->cd_planes[p], &area, DBStdWriteTbl(TT_SPACE), &undo);
        }
        // The buffer's tiles never overlap where they go: any order paints
        // the same.
        plowDummyUse->cu_def = def;
        DBPaintBatch batch;
        for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
            DBSrPaintArea(nullptr, plowYankDef->cd_planes[p], changed, &DBAllButSpaceBits,
                          plowPaintBackFunc, (ClientData)&batch);
        batch.paint();
        SigEnableInterrupts();
    }

    DBFixLabelTypes(def, &area);
    DBRecomputeCellBbox(plowYankDef);
    DBRecomputeCellBbox(def);
    DBWAreaChanged(def, &area, -1, plowRedisplayAll ? nullptr : &DBAllButSpaceBits);
    DRCQueueCheck(def, TT_CHECKPAINT, &area);
    if (plowDoStraighten && !SigInterruptPending)
        PlowStraighten(def, &area, direction);
}
