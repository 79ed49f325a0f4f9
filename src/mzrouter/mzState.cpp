// The state of one route: the parameters loaded for it and what is derived
// from them (active lists, bloat distances, automatic values, the route
// area), the marking of the material that belongs to a terminal, the
// painting of a path's contacts, and the pool of path records.

#include <algorithm>
#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

#include "mzrouter/mzInternal.h"
#include "signals/signals.h"
#include "textio/textio.h"

// Keeps the parameters of the current route and works out what a search needs from them.
// mzComputeDerivedParms runs once the route lists are loaded: it threads the active lists, fills
// the bloat tables and sets mzBoundingRect, which marking then uses as its limit.
// mzMarkConnectedTiles floods out from a terminal, leaving client marks on tiles and uses plus a
// set of instance keys, which mzTileIsOwn and mzUseIsOwn consult together until mzUnmarkAll clears
// them. Path records come from a pool that is rewound rather than freed, so a path that must
// outlive a rewind goes through mzCopyPath.
RouteLayer *mzRouteLayers = nullptr;
RouteContact *mzRouteContacts = nullptr;
RouteType *mzRouteTypes = nullptr;

// These heads run through rl_nextActive and rt_nextActive, separate links from rl_next and
// rt_next, so one record sits in the full list and the active list at once.
RouteLayer *mzActiveLayers = nullptr;
RouteType *mzActiveRTs = nullptr;
// The penalty is the mantissa divided by two to the shift: 2048 with shift 1 stands for 1024.
int mzPenaltyMantissa = 2048, mzPenaltyShift = 1;
DoubleInt mzWWidth, mzWRate, mzBloomDeltaCost;
int mzBoundsIncrement = MZ_AUTOMATIC;
int mzEstimate = 1, mzExpandDests = 0, mzTopHintsOnly = 0;
int mzMaxWalkLength = MZ_AUTOMATIC;
Rect *mzBoundsHint = nullptr;
int mzVerbosity = 1, mzBloomLimit = 0;
int mzContextRadius = 0;
Rect mzBoundingRect;
CellUse *mzRouteUse = nullptr;
int mzCellExpansionMask = 0;

// Looks through the active list alone, so an inactive type gives NULL just as an unknown one does.
// The list is valid after mzComputeDerivedParms.
RouteType *mzActiveRouteType(TileType type)
{
    for (RouteType *rt = mzActiveRTs; rt != nullptr; rt = rt->rt_nextActive)
        if (rt->rt_tileType == type)
            return rt;
    return nullptr;
}

// ---- derived parameters ----

static void mzBloatOf(const RouteType *rt, int i, int *low, int *high)
{
    // A path is placed by its lower left corner, so the two sides differ. With width 3 and spacing
    // 4, low is 6 and high is 4: beside material from x = 10 to 20, a corner at 3 ends at 6 and
    // keeps the gap of 4, while 4 is too near; on the far side 24 is the first legal corner.
    // Negative spacing means no rule, kept as -1.
    if (rt->rt_spacing[i] < 0) {
        *low = *high = -1;
    } else {
        *low = rt->rt_width + rt->rt_spacing[i] - 1;
        *high = rt->rt_spacing[i];
    }
}

// The order of the steps matters: the context radius needs the active list and the finished
// bloats, and the walk length and the route area need the radius.
void mzComputeDerivedParms()
{
    mzActiveLayers = nullptr;
    // Prepending makes the active list run in the opposite order to mzRouteLayers.
    for (RouteLayer *rl = mzRouteLayers; rl != nullptr; rl = rl->rl_next) {
        if (rl->rl_routeType.rt_active) {
            rl->rl_nextActive = mzActiveLayers;
            mzActiveLayers = rl;
        }
    }
    mzActiveRTs = nullptr;
    for (RouteType *rt = mzRouteTypes; rt != nullptr; rt = rt->rt_next) {
        if (rt->rt_active) {
            rt->rt_nextActive = mzActiveRTs;
            mzActiveRTs = rt;
        }
    }

    for (RouteLayer *rl = mzRouteLayers; rl != nullptr; rl = rl->rl_next) {
        RouteType *rt = &rl->rl_routeType;
        rt->rt_effWidth = rt->rt_width;
        for (int i = 0; i < MZ_NSPACING; i++)
            mzBloatOf(rt, i, &rt->rt_bloatLow[i], &rt->rt_bloatHigh[i]);
    }
    // A contact is kept clear as if it were also a piece of both its layers, so it takes the
    // largest value of the three. If the contact has width 4 and spacing 3 to some type, and one
    // layer width 3 and spacing 5, the lows are 6 and 7 and the highs 3 and 5, giving 7 and 5. The
    // type stays at -1 when none of the three has a rule for it.
    for (RouteContact *rc = mzRouteContacts; rc != nullptr; rc = rc->rc_next) {
        RouteType *rt = &rc->rc_routeType;
        const RouteType *parts[3] = {rt, &rc->rc_rLayer1->rl_routeType,
                                     &rc->rc_rLayer2->rl_routeType};
        rt->rt_effWidth = std::max({parts[0]->rt_width, parts[1]->rt_width, parts[2]->rt_width});
        for (int i = 0; i < MZ_NSPACING; i++) {
            int low = -1, high = -1;
            for (const RouteType *part : parts) {
                int l, h;
                mzBloatOf(part, i, &l, &h);
                low = std::max(low, l);
                high = std::max(high, h);
            }
            rt->rt_bloatLow[i] = low;
            rt->rt_bloatHigh[i] = high;
        }
    }

    // The low bloats are enough here: for a width of at least 1, the low bloat is no smaller than
    // the high one.
    mzContextRadius = 0;
    for (RouteType *rt = mzActiveRTs; rt != nullptr; rt = rt->rt_nextActive)
        for (int i = 0; i < MZ_NSPACING; i++)
            mzContextRadius = std::max(mzContextRadius, rt->rt_bloatLow[i]);

    // The computed number replaces the automatic marker, so a later call keeps it unless the
    // parameters are loaded again.
    if (mzMaxWalkLength == MZ_AUTOMATIC)
        mzMaxWalkLength = 2 * mzContextRadius;

    if (mzBoundsIncrement == MZ_AUTOMATIC) {
        int least = -1;
        for (RouteLayer *rl = mzActiveLayers; rl != nullptr; rl = rl->rl_nextActive) {
            const RouteType *rt = &rl->rl_routeType;
            // Pitch is the width plus the spacing to the layer's own type, the distance between
            // neighbouring parallel wires.
            int pitch = rt->rt_width + rt->rt_spacing[rt->rt_tileType];
            if (least < 0 || pitch < least)
                least = pitch;
        }
        // Thirty times the finest pitch: width 3 and spacing 4 give 7 and so 210. The product is
        // formed in 64 bits before it is limited, and 100 serves when no layer is active.
        mzBoundsIncrement = least < 0 ? 100 : (int)std::min<int64_t>(30 * (int64_t)least,
                                                                      MZ_MAX_DISTANCE);
    }
    // Blockages are generated in squares of twice the increment around a
    // point: at least one unit, so that generation always makes progress.
    if (mzBoundsIncrement < 1)
        mzBoundsIncrement = 1;

    // The margin counts inactive types too. A largest width of 3 and spacing of 5 give 15 + 9 + 6
    // = 30 units kept free inside the plane's edges.
    int w = 0, s = 0;
    for (RouteType *rt = mzRouteTypes; rt != nullptr; rt = rt->rt_next) {
        w = std::max(w, rt->rt_width);
        for (int i = 0; i < MZ_NSPACING; i++)
            s = std::max(s, rt->rt_spacing[i]);
    }
    int g = 3 * s + 3 * w + 6;
    Rect plane = mzGrow(TiPlaneRect, -g);
    if (mzBoundsHint != nullptr) {
        // A hint only confines the route: grown, it may not reach past the
        // plane's edges, where searches never end.
        Rect hint = *mzBoundsHint;
        // Being 64 bits wide, this also widens the additions and subtractions below, so a hint
        // near the integer limits cannot overflow before it is clamped.
        int64_t grow = 2 * (int64_t)mzContextRadius;
        auto clamp = [](int64_t v, int lo, int hi) {
            return (int)std::min<int64_t>(std::max<int64_t>(v, lo), hi);
        };
        mzBoundingRect.r_xbot = clamp(hint.r_xbot - grow, plane.r_xbot, plane.r_xtop);
        mzBoundingRect.r_ybot = clamp(hint.r_ybot - grow, plane.r_ybot, plane.r_ytop);
        mzBoundingRect.r_xtop = clamp(hint.r_xtop + grow, plane.r_xbot, plane.r_xtop);
        mzBoundingRect.r_ytop = clamp(hint.r_ytop + grow, plane.r_ybot, plane.r_ytop);
    } else {
        mzBoundingRect = plane;
    }
    // A hint lying wholly beyond the plane has both its edges clamped to the same value, which
    // leaves a rectangle without width or height and is reported here.
    if (mzBoundingRect.r_xbot >= mzBoundingRect.r_xtop
        || mzBoundingRect.r_ybot >= mzBoundingRect.r_ytop)
        mzBotch("mzComputeDerivedParms", "the route area is empty");
}

// ---- marking the material of a terminal ----

// A marked tile is remembered by its cell, plane and area rather than by
// its address: the route's paint, copied into the layout before the marks
// are released, may merge or split the marked tiles.
struct mzMarkedArea {
    uint64_t ma_def;            // the cell's serial
    int ma_plane;
    Rect ma_area;               // in the cell's coordinates
    // The type at the time of marking, which mzPaintOwnMaterial paints even if the tile has
    // changed since.
    TileType ma_type;
    Rect ma_root;               // in the route cell's coordinates
};
// Serials instead of pointers let mzUnmarkAll skip a parent cell that can no longer be found.
struct mzMarkedUse {
    uint64_t mu_parent;         // the parent's serial
    uint64_t mu_use;            // the use's serial
};
static std::vector<mzMarkedArea> mzMarkedTiles;
static std::vector<mzMarkedUse> mzMarkedCells;

// A cell used twice, or arrayed, shares its tiles and its use record
// among all its instances, so a mark on them alone would make the
// terminal's material its own node in every instance and let the route
// run over the other instances' wires.  Each instance marked is kept by
// the cell (or use), the plane and the place in the route cell.
using mzInstanceKey = std::tuple<uint64_t, int, int, int, int, int>;
// Filled while marking and emptied by mzUnmarkAll. A client mark says that some instance is
// marked; these sets say which.
static std::set<mzInstanceKey> mzOwnTiles, mzOwnUses;

static mzInstanceKey mzKeyOf(uint64_t serial, int plane, const Rect &root)
{
    return {serial, plane, root.r_xbot, root.r_ybot, root.r_xtop, root.r_ytop};
}

// The key is built from the tile's present extent and type, so it matches the one stored at
// marking only while the tile keeps its shape.
static mzInstanceKey mzTileKey(Tile *tile, TreeContext *cxp)
{
    Rect r, root;
    TiToRect(tile, &r);
    GeoTransRect(&cxp->tc_scx->scx_trans, &r, &root);
    return mzKeyOf(cxp->tc_scx->scx_use->cu_def->cd_serial, DBTypePlaneTbl[TiGetType(tile)],
                   root);
}

// The cell's bounding box, carried into route coordinates, tells the elements of an array apart. A
// use has no plane, so 0 fills that place.
static mzInstanceKey mzUseKey(HierContext *scx)
{
    Rect box;
    GeoTransRect(&scx->scx_trans, &scx->scx_use->cu_def->cd_bbox, &box);
    return mzKeyOf(scx->scx_use->cu_serial, 0, box);
}

// The client test settles unmarked tiles cheaply. For a cell placed twice, a mark made through the
// first placement shows in both, but the second has another rectangle in route coordinates and is
// not found in the set.
bool mzTileIsOwn(Tile *tile, TreeContext *cxp)
{
    return TiGetClient(tile) != CLIENTDEFAULT && mzOwnTiles.count(mzTileKey(tile, cxp)) != 0;
}

bool mzUseIsOwn(HierContext *scx)
{
    return scx->scx_use->cu_client != CLIENTDEFAULT && mzOwnUses.count(mzUseKey(scx)) != 0;
}

// Material still to be searched around: its area in route coordinates and the type whose
// connections are followed.
struct mzMarkItem {
    Rect r;
    TileType type;
};

struct mzMarkArgs {
    std::vector<mzMarkItem> *stack;
    int expand;
};

static int mzMarkTileFunc(Tile *tile, TreeContext *cxp)
{
    // A mark of 1 may have been left through another instance of the same cell, so it does not end
    // the matter; a tile whose client holds something else is left alone.
    if (TiGetClient(tile) != CLIENTDEFAULT && TiGetClient(tile) != INT2CD(1))
        return 0;
    // A key already present means this instance was visited before. This ends the flood where
    // connected tiles form a loop.
    if (!mzOwnTiles.insert(mzTileKey(tile, cxp)).second)
        return 0;
    mzMarkArgs *args = (mzMarkArgs *)cxp->tc_filter->tf_arg;
    TileType type = TiGetType(tile);
    TiSetClient(tile, INT2CD(1));
    Rect r, root;
    TiToRect(tile, &r);
    GeoTransRect(&cxp->tc_scx->scx_trans, &r, &root);
    mzMarkedTiles.push_back(
        {cxp->tc_scx->scx_use->cu_def->cd_serial, DBTypePlaneTbl[type], r, type, root});
    // For a destination terminal, the tile's area is also painted into mzDestAreasDef on the
    // active layers that its type connects to.
    if (args->expand) {
        for (RouteLayer *rl = mzActiveLayers; rl != nullptr; rl = rl->rl_nextActive) {
            TileType lt = rl->rl_routeType.rt_tileType;
            if (TTMaskHasType(&DBConnectTbl[type], lt))
                DBPaintRect(mzDestAreasDef, &root, lt);
        }
    }
    args->stack->push_back({root, type});
    return 0;
}

static int mzMarkUseFunc(HierContext *scx, ClientData)
{
    CellUse *use = scx->scx_use;
    if (use->cu_parent == nullptr || !mzOwnUses.insert(mzUseKey(scx)).second)
        return 0;
    // The client field is shared by all elements of an array, so it is set and recorded once,
    // while the key above is stored for each element.
    if (use->cu_client == CLIENTDEFAULT) {
        use->cu_client = INT2CD(1);
        mzMarkedCells.push_back({use->cu_parent->cd_serial, use->cu_serial});
    }
    return 0;
}

// Sharing an edge does not count: spans 0 to 4 and 4 to 8 fail because 4 < 4 is false.
static bool mzStrictOverlap(const Rect &a, const Rect &b)
{
    return a.r_xbot < b.r_xtop && b.r_xbot < a.r_xtop && a.r_ybot < b.r_ytop
           && b.r_ybot < a.r_ytop;
}

// Floods with an explicit stack instead of recursion, so the depth of the connected material does
// not burden the call stack. mzMarkTileFunc pushes each newly marked tile, whose surroundings are
// searched in turn.
void mzMarkConnectedTiles(Rect *area, TileType type, int expand)
{
    std::vector<mzMarkItem> stack;
    stack.push_back({*area, type});
    mzMarkArgs args = {&stack, expand};
    while (!stack.empty()) {
        mzMarkItem item = stack.back();
        stack.pop_back();
        // Material outside the route area may be marked when touched from inside, but the flood
        // does not go on from it.
        if (!mzStrictOverlap(item.r, mzBoundingRect))
            continue;
        // Growing by one unit catches tiles that merely abut: from 10 to 20, the search covers 9
        // to 21 and meets a neighbour that starts at 20.
        HierContext scx = mzRouteContext(mzGrow(item.r, 1));
        DBTreeSrTiles(&scx, &DBConnectTbl[item.type], mzCellExpansionMask, mzMarkTileFunc,
                      (ClientData)&args);
        // Marks made before an interrupt are already recorded, so mzUnmarkAll still releases them.
        if (SigInterruptPending)
            break;
    }
    // Uses are marked under the terminal's given area alone, not under what the flood reached.
    if (mzCellExpansionMask != 0) {
        Rect r = *area;
        GeoClip(&r, &mzRouteUse->cu_def->cd_bbox);
        GeoClip(&r, &mzBoundingRect);
        // Equality is allowed, so a terminal that is a point or a line still marks uses; an area
        // clipped away comes out inverted and is skipped.
        if (r.r_xbot <= r.r_xtop && r.r_ybot <= r.r_ytop) {
            HierContext scx = mzRouteContext(r);
            DBTreeSrUses(&scx, mzCellExpansionMask, mzMarkUseFunc, nullptr);
        }
    }
}

void mzPaintAllPlanes(CellDef *def, const Rect &r, TileType type)
{
    PlaneMask planes = DBTypePaintPlanesTbl[type];
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (PlaneMaskHasPlane(planes, p))
            DBPlanePaint(def->cd_planes[p], &r, DBStdPaintTbl(type, p), nullptr);
}

// Repaints the marked material in route coordinates. Areas that only touch the given one are
// included.
void mzPaintOwnMaterial(CellDef *def, const Rect &near)
{
    for (const mzMarkedArea &m : mzMarkedTiles) {
        const Rect &r = m.ma_root;
        if (r.r_xtop < near.r_xbot || r.r_xbot > near.r_xtop || r.r_ytop < near.r_ybot
            || r.r_ybot > near.r_ytop || m.ma_plane < PL_TECHDEPBASE)
            continue;
        mzPaintAllPlanes(def, r, m.ma_type);
    }
}

static int mzUnmarkTileFunc(Tile *tile, ClientData)
{
    if (TiGetClient(tile) == INT2CD(1))
        TiSetClient(tile, CLIENTDEFAULT);
    return 0;
}

static int mzUnmarkUseFunc(CellUse *use, ClientData cdata)
{
    if (use->cu_serial == *(uint64_t *)cdata && use->cu_client == INT2CD(1))
        use->cu_client = CLIENTDEFAULT;
    return 0;
}

// Goes back over the recorded areas, then the recorded uses. Both lists and both sets end up
// empty, so calling it again does nothing.
void mzUnmarkAll()
{
    for (const mzMarkedArea &m : mzMarkedTiles) {
        CellDef *def = DBCellFindBySerial(m.ma_def);
        if (def == nullptr || m.ma_plane <= PL_SUBCELL || def->cd_planes[m.ma_plane] == nullptr)
            continue;
        // Searching the area finds the marks however the tiles have been divided or joined since;
        // mzUnmarkTileFunc resets a client only where it is 1.
        TiSrArea(nullptr, def->cd_planes[m.ma_plane], &m.ma_area, mzUnmarkTileFunc, nullptr);
    }
    mzMarkedTiles.clear();
    mzOwnTiles.clear();
    mzOwnUses.clear();
    for (mzMarkedUse &m : mzMarkedCells) {
        CellDef *parent = DBCellFindBySerial(m.mu_parent);
        if (parent != nullptr)
            DBEnumUses(parent, mzUnmarkUseFunc, (ClientData)&m.mu_use);
    }
    mzMarkedCells.clear();
}

// ---- what paint replaces ----

bool mzPaintClashes(TileType painted, TileType existing)
{
    if (existing < TT_TECHDEPBASE || existing >= DBNumTypes)
        return false;
    int p = DBTypePlaneTbl[existing];
    if (p < PL_TECHDEPBASE || !PlaneMaskHasPlane(DBTypePaintPlanesTbl[painted], p))
        return false;
    // A clash means that the paint destroys part of what was there. If the existing type has
    // residues A and B and the result has A and C, B is lost.
    TileType result = DBPaintTable[p][painted][existing];
    TileTypeBitMask lost = DBResidueMask(existing);
    TileTypeBitMask kept = DBResidueMask(result);
    TTMaskClearMask(&lost, &kept);
    return !TTMaskIsZero(&lost);
}

// Painting order must not matter, so each type is tried over the other's image on the planes both
// paint. The answer is symmetric and is stored under both orders.
bool mzContactsClash(TileType a, TileType b)
{
    // Technology tables do not change while the program runs.
    static signed char known[TT_MAXTYPES][TT_MAXTYPES];
    // Static storage starts at zero, which would read as a known "no clash", so the table is first
    // filled with -1 for unknown.
    static bool filled = false;
    if (!filled) {
        for (auto &row : known)
            for (signed char &k : row)
                k = -1;
        filled = true;
    }
    if (known[a][b] >= 0)
        return known[a][b] != 0;
    bool clash = false;
    PlaneMask both = DBTypePaintPlanesTbl[a] & DBTypePaintPlanesTbl[b];
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes && !clash; p++) {
        if (!PlaneMaskHasPlane(both, p))
            continue;
        TileType imageA = DBPaintTable[p][a][TT_SPACE];
        TileType imageB = DBPaintTable[p][b][TT_SPACE];
        clash = mzPaintClashes(a, imageB) || mzPaintClashes(b, imageA);
    }
    known[a][b] = known[b][a] = clash ? 1 : 0;
    return clash;
}

// The two layers must differ, since a contact in this list already has the given layer at one end
// and would match at once.
RouteContact *mzContactBetween(RouteLayer *layer, RouteLayer *other)
{
    for (List *l = layer->rl_contactL; l != nullptr; l = l->list_next) {
        RouteContact *rc = (RouteContact *)l->list_first;
        if (rc->rc_rLayer1 == other || rc->rc_rLayer2 == other)
            return rc;
    }
    return nullptr;
}

bool mzContactClashesOnPath(RoutePath *path, RouteContact *contact, Point *at)
{
    TileType type = contact->rc_routeType.rt_tileType;
    int w = contact->rc_routeType.rt_width;
    // Follows the chain of contact records. Each one's rp_back lies on the layer the path came
    // from, which is how the earlier contact is identified again.
    for (RoutePath *c = path != nullptr ? path->rp_lastContact : nullptr; c != nullptr;
         c = c->rp_back->rp_lastContact) {
        RouteContact *earlier = mzContactBetween(c->rp_rLayer, c->rp_back->rp_rLayer);
        if (earlier == nullptr || !mzContactsClash(type, earlier->rc_routeType.rt_tileType))
            continue;
        int ew = earlier->rc_routeType.rt_width;
        Point e = c->rp_entry;
        // Both contacts are squares with their lower left corner at the entry point; squares that
        // only abut do not overlap.
        if (at->p_x < e.p_x + ew && e.p_x < at->p_x + w && at->p_y < e.p_y + ew
            && e.p_y < at->p_y + w)
            return true;
    }
    return false;
}

// ---- painting contacts ----

void mzPaintContact(RoutePath *path, RoutePath *prev)
{
    RouteContact *contact = mzContactBetween(path->rp_rLayer, prev->rp_rLayer);
    if (contact == nullptr) {
        mzBotch("mzPaintContact", "no contact joins the two layers of the path");
        return;
    }
    TileType type = contact->rc_routeType.rt_tileType;
    int w = contact->rc_routeType.rt_width;
    Rect r = {{path->rp_entry.p_x, path->rp_entry.p_y},
              {path->rp_entry.p_x + w, path->rp_entry.p_y + w}};
    int home = DBTypePlaneTbl[type];
    DBPlanePaint(mzResultDef->cd_planes[home], &r, DBStdPaintTbl(type, home), nullptr);
    // The remaining connected planes; the home plane was painted just above and is left out so
    // that it is not painted twice.
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (p != home && PlaneMaskHasPlane(DBConnPlanes[type], p))
            DBPlanePaint(mzResultDef->cd_planes[p], &r, DBStdPaintTbl(type, p), nullptr);
}

// ---- the path pool ----

#define MZ_POOL_BLOCK 200
// Blocks stay chained for the life of the program, and pb_used is the index of the next free
// record.
struct mzPoolBlock {
    mzPoolBlock *pb_next;
    int pb_used;
    RoutePath pb_paths[MZ_POOL_BLOCK];
};
static mzPoolBlock *mzPoolFirst = nullptr;
static mzPoolBlock *mzPoolCurrent = nullptr;

// A record handed out again after a reset still holds its old contents, so the caller must fill in
// its fields.
RoutePath *mzPathAlloc()
{
    if (mzPoolCurrent != nullptr && mzPoolCurrent->pb_used >= MZ_POOL_BLOCK) {
        if (mzPoolCurrent->pb_next != nullptr) {
            mzPoolCurrent = mzPoolCurrent->pb_next;
            mzPoolCurrent->pb_used = 0;
        } else {
            mzPoolBlock *b = (mzPoolBlock *)mallocZamix(sizeof(mzPoolBlock));
            b->pb_next = nullptr;
            b->pb_used = 0;
            mzPoolCurrent->pb_next = b;
            mzPoolCurrent = b;
        }
    }
    if (mzPoolCurrent == nullptr) {
        mzPoolFirst = (mzPoolBlock *)mallocZamix(sizeof(mzPoolBlock));
        mzPoolFirst->pb_next = nullptr;
        mzPoolFirst->pb_used = 0;
        mzPoolCurrent = mzPoolFirst;
    }
    return &mzPoolCurrent->pb_paths[mzPoolCurrent->pb_used++];
}

// Invalidates the paths handed out so far without freeing memory. The loop may stop at the current
// block, as later ones have given out nothing since the last reset.
void mzPathPoolReset()
{
    for (mzPoolBlock *b = mzPoolFirst; b != nullptr; b = b->pb_next) {
        b->pb_used = 0;
        if (b == mzPoolCurrent)
            break;
    }
    mzPoolCurrent = mzPoolFirst;
}

// Gives each record its own allocation, in the same order, out of the pool's reach. A NULL path
// gives NULL.
RoutePath *mzCopyPath(RoutePath *path)
{
    RoutePath *head = nullptr;
    RoutePath **link = &head;
    for (RoutePath *p = path; p != nullptr; p = p->rp_back) {
        RoutePath *copy = (RoutePath *)mallocZamix(sizeof(RoutePath));
        *copy = *p;
        copy->rp_back = nullptr;
        // The old link points at a pool record and would dangle after a reset. Contact checks that
        // follow this link therefore find nothing on a copy.
        copy->rp_lastContact = nullptr;
        *link = copy;
        link = &copy->rp_back;
    }
    return head;
}

void mzFreePath(RoutePath *path)
{
    while (path != nullptr) {
        freeZamix(path);
        path = path->rp_back;
    }
}

// Accepts the layer's own type or that of a contact ending on the layer.
bool mzLayerOrContactInMask(RouteLayer *layer, TileTypeBitMask *mask)
{
    if (TTMaskHasType(mask, layer->rl_routeType.rt_tileType))
        return true;
    for (List *l = layer->rl_contactL; l != nullptr; l = l->list_next) {
        RouteContact *rc = (RouteContact *)l->list_first;
        if ((rc->rc_rLayer1 == layer || rc->rc_rLayer2 == layer)
            && TTMaskHasType(mask, rc->rc_routeType.rt_tileType))
            return true;
    }
    return false;
}
