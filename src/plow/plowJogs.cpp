// Jog reduction: in the eastward frame, a stretch of the east-facing side
// of material that lies back from the side above or below it is pushed
// east to line up with it, and the material behind it is dragged along,
// only where the design rules show that nothing else would have to move.
// The pass works on the yank buffer from right to left; the rules serve
// only as a check: the propagation procedure records whether they would
// move anything else.

#include <algorithm>
#include <vector>

#include "dbwind/dbwind.h"
#include "debug/debug.h"
#include "drc/drc.h"
#include "plow/plowInt.h"
#include "signals/signals.h"
#include "undo/undo.h"

// The state of one jog pass.
static Rect plowJogArea;
static Rect plowJogChanged;
static PlowEdge plowJogEdge;            // the lengthened side being tried
static TileType plowJogType;            // its material
static Point plowJogTopPoint, plowJogBotPoint;
static int plowJogTopCode, plowJogBotCode;
static bool plowJogStopped;
static bool plowJogDragging;
static Rect plowJogDragArea;            // left sides at its left x may be dragged

static inline bool plowJogDebug()
{
    return DebugIsSet(plowDebugID, plowDebJogs);
}

int plowJogMoveFunc(PlowEdge *edge)
{
    if (plowJogDebug())
        plowDebugEdge(edge, nullptr, "plowJogMoveFunc");
    const PlowEdge &j = plowJogEdge;
    if (edge->e_pNum == j.e_pNum && edge->e_x == j.e_x && edge->e_ybot >= j.e_ybot
        && edge->e_ytop <= j.e_ytop)
        return 0;
    if (plowJogDragging && edge->e_pNum == j.e_pNum && edge->e_x == plowJogDragArea.r_xbot
        && edge->e_ybot >= plowJogDragArea.r_ybot && edge->e_ytop <= plowJogDragArea.r_ytop
        && edge->e_ltype == TT_SPACE && edge->e_rtype == plowJogType)
        return 0;
    plowJogStopped = true;
    return 0;
}

// ---- the two ends of a side ----

static int plowJogTopProc(PlowOutline *o, ClientData)
{
    if (TiGetType(o->o_outside) != TT_SPACE)
        return 1;
    const Rect &s = o->o_rect;
    switch (o->o_currentDir) {
        case GEO_WEST:
            plowJogTopCode = 2;
            return 1;
        case GEO_NORTH:
            plowJogTopPoint = {s.r_xbot, s.r_ytop};
            plowJogTopCode = 0;
            if (s.r_ytop > plowJogArea.r_ytop) {
                plowJogTopPoint.p_y = plowJogArea.r_ytop;
                return 1;
            }
            return 0;
        default:  // east
            plowJogTopPoint = {s.r_xtop, s.r_ytop};
            plowJogTopCode = 1;
            if (s.r_xtop >= plowJogArea.r_xtop) {
                plowJogTopPoint.p_x = plowJogArea.r_xtop;
                return 1;
            }
            if (o->o_nextDir == GEO_NORTH) {
                plowJogTopCode = 4;
                return 1;
            }
            if (o->o_nextDir == GEO_SOUTH) {
                plowJogTopCode = 3;
                return 1;
            }
            return 0;
    }
}

static int plowJogBotProc(PlowOutline *o, ClientData)
{
    if (TiGetType(o->o_inside) != TT_SPACE)
        return 1;
    const Rect &s = o->o_rect;
    switch (o->o_currentDir) {
        case GEO_WEST:
            plowJogBotCode = 2;
            return 1;
        case GEO_SOUTH:
            plowJogBotPoint = {s.r_xbot, s.r_ybot};
            plowJogBotCode = 0;
            if (s.r_ybot < plowJogArea.r_ybot) {
                plowJogBotPoint.p_y = plowJogArea.r_ybot;
                return 1;
            }
            return 0;
        default:  // east
            plowJogBotPoint = {s.r_xtop, s.r_ybot};
            plowJogBotCode = 1;
            if (s.r_xtop >= plowJogArea.r_xtop) {
                plowJogBotPoint.p_x = plowJogArea.r_xtop;
                return 1;
            }
            if (o->o_nextDir == GEO_NORTH) {
                plowJogBotCode = 3;
                return 1;
            }
            if (o->o_nextDir == GEO_SOUTH) {
                plowJogBotCode = 4;
                return 1;
            }
            return 0;
    }
}

// ---- straightening one side ----

static std::vector<Rect> plowJogDragged;

static int plowJogDragProc(PlowEdge *edge, ClientData newx)
{
    if (edge->e_ltype != TT_SPACE)
        return 0;
    edge->e_newx = (int)(intptr_t)newx;
    plowJogStopped = false;
    plowApplyRules(edge);
    if (plowJogStopped)
        return 1;
    plowJogDragged.push_back(edge->e_rect);
    return 0;
}

// The cell whose labels keep the material under them during the pass.
static CellDef *plowJogLabelDef = nullptr;

// Straightening leaves labels where they are, so it must not take away
// the material under one: a dragged side that would leave a label of this
// plane on space keeps its jog.
static bool plowJogDragsLabel(int pNum)
{
    if (plowJogLabelDef == nullptr)
        return false;
    for (Label *lab = plowJogLabelDef->cd_labels; lab != nullptr; lab = lab->lab_next) {
        if (lab->lab_type == TT_SPACE || lab->lab_type >= DBNumTypes
            || !PlaneMaskHasPlane(DBTypePlaneMaskTbl[lab->lab_type], pNum))
            continue;
        Rect r;
        GeoTransRect(&plowYankTrans, &lab->lab_rect, &r);
        for (const Rect &d : plowJogDragged) {
            if (r.r_xbot >= d.r_xbot && r.r_xtop <= d.r_xtop && r.r_ybot >= d.r_ybot
                && r.r_ytop <= d.r_ytop)
                return true;
        }
    }
    return false;
}

static inline bool plowWithin(const Rect &r, const Rect &area)
{
    return r.r_xbot >= area.r_xbot && r.r_xtop <= area.r_xtop && r.r_ybot >= area.r_ybot
           && r.r_ytop <= area.r_ytop;
}

static int plowProcessJogFunc(PlowEdge *side, ClientData)
{
    if (plowJogDebug())
        plowDebugEdge(side, nullptr, "plowProcessJogFunc");
    const TileType l = side->e_ltype;
    const int pNum = side->e_pNum;
    TileTypeBitMask mask;
    TTMaskZero(&mask);
    TTMaskSetType(&mask, l);

    plowJogTopPoint = {side->e_x, side->e_ytop};
    plowJogTopCode = 0;
    plowSrOutlineDriver(pNum, &plowJogTopPoint, mask, GEO_NORTH,
                        (1 << GEO_NORTH) | (1 << GEO_EAST) | (1 << GEO_WEST), plowJogTopProc,
                        nullptr);
    Point bot = {side->e_x, side->e_ybot};
    plowJogBotPoint = bot;
    plowJogBotCode = 0;
    TileTypeBitMask notL;
    TTMaskCom2(&notL, &mask);
    plowSrOutlineDriver(pNum, &bot, notL, GEO_SOUTH,
                        (1 << GEO_EAST) | (1 << GEO_SOUTH) | (1 << GEO_WEST), plowJogBotProc,
                        nullptr);

    const int top = plowJogTopCode, bottom = plowJogBotCode;
    if (top == 0 || bottom == 0 || (top != 4 && bottom != 4))
        return 0;
    if (top == 3 && plowJogTopPoint.p_x <= plowJogBotPoint.p_x)
        return 0;
    if (bottom == 3 && plowJogBotPoint.p_x <= plowJogTopPoint.p_x)
        return 0;

    PlowEdge &j = plowJogEdge;
    j = *side;
    j.e_ybot = plowJogBotPoint.p_y;
    j.e_ytop = plowJogTopPoint.p_y;
    j.e_newx = (top == 2 || bottom == 2) ? std::max(plowJogTopPoint.p_x, plowJogBotPoint.p_x)
                                         : std::min(plowJogTopPoint.p_x, plowJogBotPoint.p_x);
    if (plowJogDebug())
        plowDebugEdge(&j, nullptr, "jog extended edge");
    // A side that would not move changes nothing, and trying it again
    // would never end.
    if (j.e_newx <= j.e_x || j.e_ybot >= j.e_ytop || !plowWithin(j.e_rect, plowJogArea))
        return 0;

    plowJogType = l;
    plowJogStopped = false;
    plowJogDragging = false;
    plowApplyRules(&j);
    if (plowJogStopped)
        return 0;

    int w = plowFindWidthBack(&j, mask, &plowJogArea, nullptr);
    Rect drag = {{j.e_x - w - 1, bottom == 2 ? j.e_ybot : j.e_ybot - w},
                 {j.e_x, top == 2 ? j.e_ytop : j.e_ytop + w}};
    if (!plowWithin(drag, plowJogArea))
        return 0;
    plowJogDragArea = drag;
    plowJogDragArea.r_xbot = j.e_x - w;
    plowJogDragging = true;

    plowJogDragged.clear();
    bool blocked = plowSrShadowBack(pNum, &drag, mask, plowJogDragProc,
                                    (ClientData)(intptr_t)(j.e_newx - w)) != 0
                   || plowJogStopped;
    plowJogDragging = false;
    if (blocked || plowJogDragsLabel(pNum))
        return 0;

    Plane *plane = plowYankDef->cd_planes[pNum];
    Rect moved = {{j.e_x, j.e_ybot}, {j.e_newx, j.e_ytop}};
    DBPlanePaint(plane, &moved, DBStdWriteTbl(l), nullptr);
    GeoInclude(&moved, &plowJogChanged);
    for (const Rect &r : plowJogDragged) {
        DBPlanePaint(plane, &r, DBStdWriteTbl(TT_SPACE), nullptr);
        GeoInclude(&r, &plowJogChanged);
    }
    plowJogDragged.clear();
    plowHintsReset();
    return 1;
}

// ---- the pass ----

static int plowJogPropagateLeft(PlowEdge *edge, ClientData)
{
    if (plowJogDebug())
        plowDebugEdge(edge, nullptr, "plowJogPropagateLeft");
    if (edge->e_ltype == TT_SPACE && edge->e_rtype != TT_SPACE) {
        edge->e_newx = edge->e_x;
        plowQueueAdd(edge);
    }
    return 0;
}

static void plowProcessJog(PlowEdge *edge, const Rect *area)
{
    if (plowJogDebug())
        plowDebugEdge(edge, nullptr, "plowProcessJog");
    Rect s = {{area->r_xbot, edge->e_ybot}, {edge->e_x, edge->e_ytop}};
    TileTypeBitMask space, material;
    TTMaskZero(&space);
    TTMaskSetType(&space, TT_SPACE);
    TTMaskCom2(&material, &space);
    // Every straightened side changed the buffer: look again.
    while (!SigInterruptPending && !plowAbandoned
           && plowSrShadowBack(edge->e_pNum, &s, space, plowProcessJogFunc, nullptr)) {
    }
    plowSrShadowBack(edge->e_pNum, &s, material, plowJogPropagateLeft, nullptr);
}

void plowCleanupJogs(Rect *area, Rect *changed)
{
    plowPropagateProc = plowJogMoveFunc;
    plowQueueInit(area, area->r_xtop - area->r_xbot);
    plowJogArea = *area;
    plowJogChanged = *changed;
    // The buffer must not be copied again while the pass paints into it.
    plowYankFrozen = true;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        PlowEdge e = {};
        e.e_x = e.e_newx = area->r_xtop;
        e.e_ybot = area->r_ybot;
        e.e_ytop = area->r_ytop;
        e.e_pNum = p;
        plowProcessJog(&e, area);
    }
    PlowEdge e;
    while (plowQueueRightmost(&e))
        if (!plowAbandoned)
            plowProcessJog(&e, area);
    plowQueueDone();
    plowYankFrozen = false;
    *changed = plowJogChanged;
}

bool plowCleanupJogsOf(CellDef *def, Rect *area, Rect *changed)
{
    plowJogLabelDef = def;
    bool abandoned;
    {
        PlowAbandonGuard guard;
        plowCleanupJogs(area, changed);
        abandoned = plowAbandoned;
    }
    plowJogLabelDef = nullptr;
    if (abandoned)
        plowReportAbandoned();
    return !abandoned;
}

// ---- straightening a cell ----

// Erases area of def (its own coordinates) and copies the yank buffer's
// paint within changed (the frame) back, with undo; it runs to its end.
void plowJogCopyBack(CellDef *def, const Rect *changed, const Rect *area)
{
    SigDisableInterrupts();
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        PaintUndoInfo undo = {def, p};
        DBPlanePaint(def->cd_planes[p], area, DBStdWriteTbl(TT_SPACE), &undo);
    }
    HierContext scx;
    scx.scx_use = plowYankTopUse;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = *changed;
    scx.scx_trans = plowInverseTrans;
    plowDummyUse->cu_def = def;
    DBCellCopyPaint(&scx, &DBAllButSpaceAndDRCBits, 0, plowDummyUse);
    SigEnableInterrupts();
    DBRecomputeCellBbox(def);
    DBWAreaChanged(def, (Rect *)area, -1, &DBAllButSpaceBits);
    DRCQueueCheck(def, TT_CHECKPAINT, (Rect *)area);
}

void PlowStraighten(CellDef *def, Rect *area, int direction)
{
    plowYankCreate();
    plowSetDirection(direction);
    GeoTransRect(&plowYankTrans, &def->cd_bbox, &plowCellBbox);
    Rect r;
    GeoTransRect(&plowYankTrans, area, &r);

    DBDefClearAll(plowYankDef);
    plowYankedArea = plowGrown(r, DRCTechHalo);
    plowCopyIntoFrame(def, &plowYankedArea, plowYankTopUse, true);
    UndoDisable();
    DBRecomputeCellBbox(plowYankDef);
    plowHintsReset();

    bool checkBoundary = plowCheckBoundary;
    int horizon = plowJogHorizon;
    plowCheckBoundary = false;
    plowJogHorizon = 0;
    Rect changed = GeoNullRect;
    bool done = plowCleanupJogsOf(def, &r, &changed);
    UndoEnable();
    Rect all = TiPlaneRect;
    DBWAreaChanged(plowYankDef, &all, -1, &DBAllButSpaceBits);
    DBRecomputeCellBbox(plowYankDef);
    plowCheckBoundary = checkBoundary;
    plowJogHorizon = horizon;

    if (!done)
        return;
    if (changed.r_xbot >= changed.r_xtop || changed.r_ybot >= changed.r_ytop)
        return;
    Rect inCell;
    GeoTransRect(&plowInverseTrans, &changed, &inCell);
    GeoClip(&inCell, &TiPlaneRect);
    plowJogCopyBack(def, &changed, &inCell);
}
