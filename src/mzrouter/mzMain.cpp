// The maze router's start-up and its interface: copying and finding
// parameter sets, beginning a route, adding its start points and
// destinations, the search, painting the path found and cleaning up.

#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/commands.h"
#include "drc/drc.h"
#include "mzrouter/mzInternal.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"

CellDef *mzBlockDef = nullptr;
Plane *mzBlockEmptyPlane = nullptr;
Plane *mzHBoundsPlane = nullptr, *mzVBoundsPlane = nullptr;
CellUse *mzDestAreasUse = nullptr;
CellDef *mzDestAreasDef = nullptr;
Plane *mzEstimatePlane = nullptr;
Plane *mzHHintPlane = nullptr, *mzVHintPlane = nullptr;
Plane *mzHFencePlane = nullptr;
Plane *mzHRotatePlane = nullptr, *mzVRotatePlane = nullptr;
CellUse *mzResultUse = nullptr;
CellDef *mzResultDef = nullptr;
CellDef *mzCheckDef = nullptr;

PaintResultType mzBlockPaintTbl[TT_MAXTYPES][TT_MAXTYPES];
PaintResultType mzBoundsPaintTbl[TT_MAXTYPES][TT_MAXTYPES];
PaintResultType mzEstimatePaintTbl[TT_MAXTYPES][TT_MAXTYPES];
TileTypeBitMask mzHintTypesMask;

int mzDebugID = 0;
int mzDebStep = 0;
int mzDebMaze = 0;

NumberLine mzXAlignNL, mzYAlignNL;
List *mzStartList = nullptr;
bool mzInsideFence = false;
bool mzAbandon = false;

static bool mzRouteActive = false;
static bool mzFirstStart = true;

void mzBotch(const char *who, const char *what)
{
    ReportBotchText(who, what);
    mzAbandon = true;
}

// ---- start-up ----

// Puts a new empty plane of the router in place of plane index of a
// hidden cell, so that a window showing the cell shows the router's plane.
static Plane *mzCellPlane(const char *name, int index, CellDef **pDef = nullptr)
{
    CellUse *use;
    CellDef *def;
    DBNewYank(name, &use, &def);
    if (pDef != nullptr)
        *pDef = def;
    Plane *plane = DBPlaneCreate((ClientData)(intptr_t)TT_SPACE);
    if (def == nullptr)
        return plane;
    Plane *old = def->cd_planes[index];
    if (old != nullptr) {
        DBPlaneFreeTiles(old);
        TiFreePlane(old);
    }
    def->cd_planes[index] = plane;
    return plane;
}

static void mzMaxPaintTable(PaintResultType table[TT_MAXTYPES][TT_MAXTYPES])
{
    for (int i = 0; i < TT_MAXTYPES; i++)
        for (int j = 0; j < TT_MAXTYPES; j++)
            table[i][j] = (PaintResultType)(i == 0 ? 0 : (i > j ? i : j));
}

static void mzBuildPlanes()
{
    TTMaskZero(&mzHintTypesMask);
    TTMaskSetType(&mzHintTypesMask, TT_MAGNET);
    TTMaskSetType(&mzHintTypesMask, TT_FENCE);
    TTMaskSetType(&mzHintTypesMask, TT_ROTATE);

    mzMaxPaintTable(mzBlockPaintTbl);
    for (int i = 0; i < TT_MAXTYPES; i++)
        for (int j = 0; j < TT_MAXTYPES; j++)
            mzBoundsPaintTbl[i][j] = (PaintResultType)(i != 0 && j == BOUNDS_DONE ? j : i);

    // "__BLOCK" shows a route type's blockage plane on request; until then
    // an empty plane of its own stands in for it.
    mzBlockEmptyPlane = mzCellPlane("__BLOCK", PL_M_HINT, &mzBlockDef);

    mzHBoundsPlane = mzCellPlane("__HBOUNDS", PL_M_HINT);
    mzVBoundsPlane = mzCellPlane("__VBOUNDS", PL_M_HINT);
    DBNewYank("__DESTAREAS", &mzDestAreasUse, &mzDestAreasDef);
    mzMaxPaintTable(mzEstimatePaintTbl);
    mzEstimatePlane = mzCellPlane("__ESTIMATE", PL_M_HINT);
    mzHHintPlane = mzCellPlane("__HHINT", PL_M_HINT);
    mzVHintPlane = mzCellPlane("__VHINT", PL_M_HINT);
    mzHFencePlane = mzCellPlane("__HFENCE", PL_F_HINT);
    mzHRotatePlane = mzCellPlane("__HROTATE", PL_R_HINT);
    mzVRotatePlane = mzCellPlane("__VROTATE", PL_R_HINT);
}

void MZInit()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    mzDebugID = DebugNewClient("mzrouter", 3);
    mzDebStep = DebugAddFlag(mzDebugID, "steppath");
    mzDebMaze = DebugAddFlag(mzDebugID, "maze");
    MZAfterTech();
    mzBuildPlanes();
    NumberLineInit(&mzXAlignNL, 100);
    NumberLineInit(&mzYAlignNL, 100);
    DBNewYank("__mz_result", &mzResultUse, &mzResultDef);
    CellUse *checkUse;
    DBNewYank("__mz_check", &checkUse, &mzCheckDef);
    CmdRegisterHandler("*mzroute", MZTest);
}

// ---- parameter sets ----

MazeParameters *MZFindStyle(const char *name)
{
    for (MazeStyle *style = mzStyles; style != nullptr; style = style->ms_next)
        if (strcmp(style->ms_name, name) == 0)
            return &style->ms_parms;
    return nullptr;
}

static void *mzMapped(HashTable *map, void *old)
{
    if (old == nullptr)
        return nullptr;
    HashEntry *he = HashLookOnly(map, old);
    return he != nullptr ? (void *)he->h_value : old;
}

static List *mzCopyList(List *list)
{
    List *head = nullptr;
    List **link = &head;
    for (; list != nullptr; list = list->list_next) {
        List *node = (List *)mallocZamix(sizeof(List));
        node->list_first = list->list_first;
        node->list_next = nullptr;
        *link = node;
        link = &node->list_next;
    }
    return head;
}

void mzNewBlockPlanes(RouteType *rt)
{
    rt->rt_hBlock = DBPlaneCreate((ClientData)(intptr_t)BLOCK_FREE);
    rt->rt_vBlock = DBPlaneCreate((ClientData)(intptr_t)BLOCK_FREE);
}

MazeParameters *MZCopyParms(MazeParameters *parms)
{
    if (parms == nullptr)
        return nullptr;
    HashTable map;
    HashInit(&map, 1000, HT_WORDKEYS);
    MazeParameters *copy = (MazeParameters *)mallocZamix(sizeof(MazeParameters));
    *copy = *parms;

    for (RouteLayer *rl = parms->mp_rLayers; rl != nullptr; rl = rl->rl_next) {
        RouteLayer *n = (RouteLayer *)mallocZamix(sizeof(RouteLayer));
        *n = *rl;
        n->rl_contactL = mzCopyList(rl->rl_contactL);
        mzNewBlockPlanes(&n->rl_routeType);
        HashFind(&map, rl)->h_value = (ClientData)n;
    }
    for (RouteContact *rc = parms->mp_rContacts; rc != nullptr; rc = rc->rc_next) {
        RouteContact *n = (RouteContact *)mallocZamix(sizeof(RouteContact));
        *n = *rc;
        mzNewBlockPlanes(&n->rc_routeType);
        HashFind(&map, rc)->h_value = (ClientData)n;
    }

    copy->mp_rLayers = (RouteLayer *)mzMapped(&map, parms->mp_rLayers);
    copy->mp_rContacts = (RouteContact *)mzMapped(&map, parms->mp_rContacts);
    for (RouteLayer *rl = copy->mp_rLayers; rl != nullptr; rl = rl->rl_next) {
        rl->rl_next = (RouteLayer *)mzMapped(&map, rl->rl_next);
        for (List *l = rl->rl_contactL; l != nullptr; l = l->list_next)
            l->list_first = (ClientData)mzMapped(&map, l->list_first);
    }
    for (RouteContact *rc = copy->mp_rContacts; rc != nullptr; rc = rc->rc_next) {
        rc->rc_rLayer1 = (RouteLayer *)mzMapped(&map, rc->rc_rLayer1);
        rc->rc_rLayer2 = (RouteLayer *)mzMapped(&map, rc->rc_rLayer2);
        rc->rc_next = (RouteContact *)mzMapped(&map, rc->rc_next);
    }
    // The route types of the copy are its own layers' and contacts', in
    // the original order.  A route type that a refused line left in the
    // style belongs to no layer or contact and is not copied: the copy's
    // list must not lead back into the style's records.
    RouteType **link = &copy->mp_rTypes;
    for (RouteType *rt = parms->mp_rTypes; rt != nullptr; rt = rt->rt_next) {
        HashEntry *he = HashLookOnly(&map, rt);
        if (he == nullptr)
            continue;
        *link = (RouteType *)he->h_value;
        link = &(*link)->rt_next;
    }
    *link = nullptr;
    HashKill(&map);
    return copy;
}

static void mzFreeRouteType(RouteType *rt)
{
    DBPlaneFreeTiles(rt->rt_hBlock);
    TiFreePlane(rt->rt_hBlock);
    DBPlaneFreeTiles(rt->rt_vBlock);
    TiFreePlane(rt->rt_vBlock);
    freeZamix(rt);      // the record begins with its route type
}

void MZFreeParms(MazeParameters *parms)
{
    if (parms != nullptr)
        mzFreeParms(parms, true);
}

void mzFreeParms(MazeParameters *parms, bool record)
{
    for (RouteLayer *rl = parms->mp_rLayers; rl != nullptr; rl = rl->rl_next)
        ListDealloc(rl->rl_contactL);
    for (RouteType *rt = parms->mp_rTypes; rt != nullptr;) {
        RouteType *next = rt->rt_next;
        mzFreeRouteType(rt);
        rt = next;
    }
    if (record)
        freeZamix(parms);
}

// ---- a route ----

void MZInitRoute(MazeParameters *parms, CellUse *routeUse, int expansionMask)
{
    UndoDisable();
    if (mzRouteActive)
        MZClean();
    mzRouteActive = true;
    mzAbandon = false;
    mzFirstStart = true;
    mzInsideFence = false;

    mzResetSearchStats();

    mzRouteLayers = parms->mp_rLayers;
    mzRouteContacts = parms->mp_rContacts;
    mzRouteTypes = parms->mp_rTypes;
    mzPenaltyMantissa = parms->mp_penaltyMantissa;
    mzPenaltyShift = parms->mp_penaltyShift;
    mzWWidth = parms->mp_wWidth;
    mzWRate = parms->mp_wRate;
    mzBloomDeltaCost = parms->mp_bloomDeltaCost;
    mzBoundsIncrement = parms->mp_boundsIncrement;
    mzEstimate = parms->mp_estimate;
    mzExpandDests = parms->mp_expandDests;
    mzTopHintsOnly = parms->mp_topHintsOnly;
    mzMaxWalkLength = parms->mp_maxWalkLength;
    mzBoundsHint = parms->mp_boundsHint;
    mzVerbosity = parms->mp_verbosity;
    mzBloomLimit = parms->mp_bloomLimit;
    mzComputeDerivedParms();

    mzRouteUse = routeUse;
    mzCellExpansionMask = expansionMask;
    mzBuildHFRPlanes(routeUse, &mzBoundingRect);

    DBPlaneReset(mzHBoundsPlane);
    DBPlaneReset(mzVBoundsPlane);
    for (RouteType *rt = mzRouteTypes; rt != nullptr; rt = rt->rt_next) {
        DBPlaneReset(rt->rt_hBlock);
        DBPlaneReset(rt->rt_vBlock);
    }
    DBDefClearAll(mzDestAreasDef);
    UndoEnable();
}

void MZAddStart(Point *point, TileType type)
{
    if (!mzRouteActive)
        return;
    UndoDisable();
    bool inside = mzCodeAt(mzHFencePlane, point->p_x, point->p_y) != TT_SPACE;
    if (mzFirstStart) {
        mzFirstStart = false;
        mzInsideFence = inside;
        if (inside) {
            Rect fences;
            if (DBBoundPlane(mzHFencePlane, &fences)) {
                fences = mzGrow(fences, 2 * mzContextRadius);
                GeoClip(&mzBoundingRect, &fences);
            }
        }
    } else if (inside != mzInsideFence) {
        TxPrintf("Start points on both sides of fence.  ");
        TxPrintf("Arbitrarily choosing those %s fence.\n", mzInsideFence ? "inside" : "outside");
        UndoEnable();
        return;
    }
    Rect r = {*point, *point};
    mzMarkConnectedTiles(&r, type, 0);
    MazeStartPoint *start = (MazeStartPoint *)mallocZamix(sizeof(MazeStartPoint));
    start->msp_point = *point;
    start->msp_type = type;
    mzStartList = ListPrepend((ClientData)start, mzStartList);
    UndoEnable();
}

static void mzAddOneDest(Rect *area, TileType type)
{
    DBPaintRect(mzDestAreasDef, area, type);
    mzMarkConnectedTiles(area, type, mzExpandDests);
}

void MZAddDest(Rect *area, TileType type)
{
    if (!mzRouteActive)
        return;
    UndoDisable();
    if (mzFindRouteLayer(type) != nullptr) {
        mzAddOneDest(area, type);
    } else {
        // A terminal of a contact type reaches the route layers it joins.
        TileTypeBitMask residues = DBResidueMask(type);
        for (RouteLayer *rl = mzRouteLayers; rl != nullptr; rl = rl->rl_next)
            if (TTMaskHasType(&residues, rl->rl_routeType.rt_tileType))
                mzAddOneDest(area, rl->rl_routeType.rt_tileType);
    }
    UndoEnable();
}

RoutePath *MZRoute()
{
    if (!mzRouteActive)
        return nullptr;
    UndoDisable();
    struct Restore {
        ~Restore() { UndoEnable(); }
    } restore;

    DBDefClearAll(mzResultDef);
    mzMarkDestAreas();
    if (mzAbandon)
        return nullptr;
    if (mzXAlignNL.nl_count <= 2) {
        TxError("No reachable destination area!\n");
        return nullptr;
    }
    mzBuildEstimate();
    if (SigInterruptPending || mzAbandon)
        return nullptr;

    mzSetUpSearch();
    for (List *l = mzStartList; l != nullptr; l = l->list_next) {
        MazeStartPoint *start = (MazeStartPoint *)l->list_first;
        mzGenBlockagesAtPoint(&start->msp_point);
        mzStartTerm(start);
        if (SigInterruptPending || mzAbandon)
            break;
    }
    mzWInitialMinToGo = mzInitialEstimate;
    mzWInitialMaxToGo = MZDoubleOf(MZDoubleValue(mzInitialEstimate) + MZDoubleValue(mzWWidth));
    if (SigInterruptPending || mzAbandon)
        return nullptr;
    RoutePath *path = mzSearch();
    return mzAbandon ? nullptr : path;
}

// Paints a path into the result cell, after emptying it, and fills the
// route's own notches; FALSE (the cell left empty) after a failed check.
static bool mzPaintResult(RoutePath *path)
{
    DBDefClearAll(mzResultDef);
    for (RoutePath *p = path; p != nullptr && p->rp_back != nullptr && !SigInterruptPending;
         p = p->rp_back) {
        RoutePath *q = p->rp_back;
        if (p->rp_rLayer == q->rp_rLayer) {
            RouteType *rt = &p->rp_rLayer->rl_routeType;
            int w = rt->rt_width;
            Rect r;
            r.r_xbot = std::min(p->rp_entry.p_x, q->rp_entry.p_x);
            r.r_ybot = std::min(p->rp_entry.p_y, q->rp_entry.p_y);
            r.r_xtop = std::max(p->rp_entry.p_x, q->rp_entry.p_x) + w;
            r.r_ytop = std::max(p->rp_entry.p_y, q->rp_entry.p_y) + w;
            int plane = p->rp_rLayer->rl_planeNum;
            DBPlanePaint(mzResultDef->cd_planes[plane], &r, DBStdPaintTbl(rt->rt_tileType, plane),
                         nullptr);
        } else if (p->rp_entry.p_x != q->rp_entry.p_x || p->rp_entry.p_y != q->rp_entry.p_y) {
            mzBotch("MZPaintPath", "a layer change between two different points");
        } else {
            mzPaintContact(p, q);
        }
        if (mzAbandon)
            break;
    }
    if (mzAbandon) {
        DBDefClearAll(mzResultDef);
        DBRecomputeCellBbox(mzResultDef);
        return false;
    }
    DBRecomputeCellBbox(mzResultDef);
    mzFillNotches();
    DBRecomputeCellBbox(mzResultDef);
    return true;
}

static void mzKeepViolation(CellDef *, Rect *area, DRCRule *, ClientData cdata)
{
    ((std::vector<Rect> *)cdata)->push_back(*area);
}

static int mzCopyTileFunc(Tile *tile, ClientData cdata)
{
    Rect r;
    TiToRect(tile, &r);
    mzPaintAllPlanes((CellDef *)cdata, r, TiGetType(tile));
    return 0;
}

// The violations of the check cell over the route's area.
static std::vector<Rect> mzCheckViolations(const Rect &clip)
{
    Rect area = mzGrow(clip, DRCTechHalo);
    std::vector<Rect> found;
    Rect c = clip;
    DRCCheckPaintArea(mzCheckDef, &area, &c, mzKeepViolation, (ClientData)&found);
    return found;
}

// Whether the route painted in the result cell keeps the design rules on
// its own and beside the material of its terminals: the search keeps it
// clear of other material, not of its own node.  A violation the
// terminals have without the route does not count.
static bool mzResultIsClean()
{
    Rect clip = mzResultDef->cd_bbox;
    Rect near = mzGrow(clip, DRCTechHalo);

    DBDefClearAll(mzCheckDef);
    mzPaintOwnMaterial(mzCheckDef, near);
    std::vector<Rect> before = mzCheckViolations(clip);
    TileTypeBitMask all = DBAllButSpaceBits;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        DBSrPaintArea(nullptr, mzResultDef->cd_planes[p], &TiPlaneRect, &all, mzCopyTileFunc,
                      (ClientData)mzCheckDef);
    std::vector<Rect> after = mzCheckViolations(clip);
    DBDefClearAll(mzCheckDef);
    for (const Rect &a : after) {
        bool old = false;
        for (const Rect &b : before)
            old |= a.r_xbot == b.r_xbot && a.r_ybot == b.r_ybot && a.r_xtop == b.r_xtop
                   && a.r_ytop == b.r_ytop;
        if (!old)
            return false;
    }
    return true;
}

bool mzPathIsClean(RoutePath *path)
{
    bool clean = mzPaintResult(path) && mzResultIsClean();
    DBDefClearAll(mzResultDef);
    DBRecomputeCellBbox(mzResultDef);
    return clean;
}

CellUse *MZPaintPath(RoutePath *path)
{
    if (mzResultDef == nullptr || !mzPaintResult(path))
        return nullptr;
    return mzResultUse;
}

void MZClean()
{
    if (!mzRouteActive)
        return;
    mzCleanEstimate();
    while (mzStartList != nullptr)
        freeZamix(ListPop(&mzStartList));
    NumberLineClear(&mzXAlignNL);
    NumberLineClear(&mzYAlignNL);
    mzUnmarkAll();
    if (mzSearchSetUp)
        mzFreeSearch();
    mzRouteActive = false;
}
