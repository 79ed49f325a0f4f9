// Channel decomposition: the subcells under the routing area, grown by the
// obstacle separations and snapped to the grid, become obstacles of a
// hidden channel cell; the space left over is cut at usable obstacle
// corners into rectangles, each of which becomes a channel.

#include "router/router.h"

#include "dbwind/dbwind.h"
#include "netmenu/netmenu.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"

Point RtrGridOrigin = {0, 0};
Rect rtrRouteArea;
Plane *RtrChannelPlane = nullptr;
HashTable rtrChannelTable;
GCRChannel *rtrChannelList = nullptr;
// True while rtrChannelTable is initialised, so that rtrFreeChannels does nothing before the first
// decomposition.
static bool rtrChannelTableMade = false;

// The obstacle type of the channel cell's scratch planes.
#define RTR_OBSTACLE 1

// Channel boundaries lie between grid lines, h below one line and g - h above the one before,
// which is the same place even for odd spacings. With g = 10, low = 2 and high = 3, an x range of
// 12 to 27 first becomes 10 to 30, then 5 to 35.
void rtrRoundRect(Rect *r, int high, int low)
{
    int g = RtrGridSpacing, h = g / 2;
    r->r_xbot = RtrGridDown(r->r_xbot - low, RtrGridOrigin.p_x) - h;
    r->r_ybot = RtrGridDown(r->r_ybot - low, RtrGridOrigin.p_y) - h;
    r->r_xtop = RtrGridUp(r->r_xtop + high, RtrGridOrigin.p_x) + (g - h);
    r->r_ytop = RtrGridUp(r->r_ytop + high, RtrGridOrigin.p_y) + (g - h);
}

CellDef *RtrFindChannelDef()
{
    CellDef *def = DBCellFindDef("__CHANNEL__");
    if (def == nullptr) {
        def = DBCellCreateDef("__CHANNEL__", nullptr);
        DBCellSetAvail(def);
        def->cd_flags |= CELL_INTERNAL;
    }
    return def;
}

// ---- obstacles ----

struct rtrDecompArgs {
    CellDef *def;
    const Rect *area;
};

static int rtrObstacleCellFunc(HierContext *scx, ClientData cdata)
{
    rtrDecompArgs *args = (rtrDecompArgs *) cdata;
    RtrMilestonePrint();
    Rect r;
    GeoTransRect(&scx->scx_trans, &scx->scx_use->cu_def->cd_bbox, &r);
    // High edges grow by the down separation and low edges by the up separation, matching the
    // sides on which an obstacle blocks grid lines.
    rtrRoundRect(&r, RtrMaxSepDown, RtrMaxSepUp);
    GeoClip(&r, args->area);
    // A subcell whose grown box misses the area has nothing left after clipping.
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop) return 0;
    // Plane 1 keeps the obstacles unchanged for the corner walk, while plane 2 is cut into
    // channels.
    for (int p = 1; p <= 2; p++)
        DBPlanePaint(args->def->cd_planes[p], &r, DBStdWriteTbl(RTR_OBSTACLE), nullptr);
    return 0;
}

// ---- tiles of the channel plane ----

static inline bool rtrSpace(Tile *tp)
{
    return TiGetBody(tp) == (ClientData) 0;
}

static Tile *rtrAt(Plane *plane, int x, int y)
{
    Point p = {x, y};
    return TiSrPoint(nullptr, plane, &p);
}

// The area's edges become tile edges of the channel plane.
static void rtrSplitBoundary(Plane *plane, const Rect &a)
{
    // Both points probed lie just outside the area, where there is only space because the
    // obstacles were clipped to it.
    Tile *tp = rtrAt(plane, a.r_xtop, a.r_ytop);
    if (BOTTOM(tp) < a.r_ytop) TiSplitY(tp, a.r_ytop);
    tp = rtrAt(plane, a.r_xtop, a.r_ybot - 1);
    if (TOP(tp) > a.r_ybot) TiSplitY(tp, a.r_ybot);
    for (int x : {a.r_xbot, a.r_xtop}) {
        // Climbs the edge tile by tile, splitting those that straddle x. The right half is given
        // the body of the tile it came from.
        for (int y = a.r_ybot; y < a.r_ytop;) {
            tp = rtrAt(plane, x, y);
            if (LEFT(tp) < x) {
                Tile *right = TiSplitX(tp, x);
                TiSetBody(right, TiGetBody(tp));
                tp = right;
            }
            y = TOP(tp);
        }
    }
}

static int rtrClearClientFunc(Tile *tile, ClientData)
{
    TiSetClient(tile, 0);
    return 0;
}

// Joins a space tile with the space tile below of the same x extent, then
// the result with equal space tiles beside it inside the area; the tile
// that remains.
static Tile *rtrMergeTile(Plane *plane, Tile *upper, Tile *below)
{
    const Rect &a = rtrRouteArea;
    if (!rtrSpace(upper) || !rtrSpace(below) || LEFT(upper) != LEFT(below)
        || RIGHT(upper) != RIGHT(below) || TOP(below) != BOTTOM(upper))
        return upper;
    if (BOTTOM(below) < a.r_ybot || TOP(upper) > a.r_ytop) {
        gcrBotch("rtrMerge:  merging with a tile outside the routing area");
        return upper;
    }
    TiJoinY(below, upper, plane);
    Tile *tp = below;
    // BL is the left neighbour at the bottom and TR the right neighbour at the top; comparing both
    // ends shows whether the neighbour has exactly the same height. The limits on x keep tiles
    // from growing over the area's edge.
    Tile *left = BL(tp);
    if (rtrSpace(left) && LEFT(left) >= a.r_xbot && BOTTOM(left) == BOTTOM(tp)
        && TOP(left) == TOP(tp)) {
        TiJoinX(left, tp, plane);
        tp = left;
    }
    Tile *right = TR(tp);
    if (rtrSpace(right) && RIGHT(right) <= a.r_xtop && BOTTOM(right) == BOTTOM(tp)
        && TOP(right) == TOP(tp))
        TiJoinX(tp, right, plane);
    return tp;
}

// Cuts the channel plane along x from the tile beyond an obstacle corner.
static void rtrCutAt(Plane *plane, int x, int y, bool upper, bool left)
{
    const Rect &a = rtrRouteArea;
    // A corner on the area's boundary needs no cut, as the boundary is already a tile edge.
    if (!(a.r_xbot < x && x < a.r_xtop && a.r_ybot < y && y < a.r_ytop)) return;
    Tile *beyond = rtrAt(plane, x, upper ? y : y - 1);
    // An obstacle beyond the corner leaves nothing to cut, and a tile that starts at x is cut
    // there already.
    if (!rtrSpace(beyond) || LEFT(beyond) == x) return;
    // The tile level with the obstacle, next to its vertical side. If it is no space, this is not
    // a free corner of the obstacles' outline.
    Tile *beside = upper ? rtrAt(plane, left ? x - 1 : x, y - 1) : rtrAt(plane, left ? x - 1 : x, y);
    if (!rtrSpace(beside)) return;

    // The width free on the obstacle's open side, limited by the narrower of the two space tiles.
    int room = left ? std::min(x - LEFT(beyond), x - LEFT(beside))
                    : std::min(RIGHT(beyond) - x, RIGHT(beside) - x);
    // How far the space beyond the corner reaches along x.
    Tile *tp = beyond;
    bool endsOnEdge = false;
    for (;;) {
        if (upper ? TOP(tp) >= a.r_ytop : BOTTOM(tp) <= a.r_ybot) break;
        Tile *next = upper ? rtrAt(plane, x, TOP(tp)) : rtrAt(plane, x, BOTTOM(tp) - 1);
        if (!rtrSpace(next) || LEFT(next) == x) {
            // Tells a run that stops at an earlier vertical cut from one that stops at an
            // obstacle.
            endsOnEdge = rtrSpace(next);
            break;
        }
        tp = next;
    }
    // Going down, ending on an earlier cut adds one, which turns a tie against a new cut: with a
    // room of 20, a reach of 20 is cut but 20 + 1 is not.
    int reach = upper ? TOP(tp) - y : y - BOTTOM(tp) + (endsOnEdge ? 1 : 0);
    // Wider than tall: the horizontal cut along the obstacle edge is there.
    if (room < reach) return;

    // The cutting always runs upwards: for an upper corner from the tile beyond it, for a lower
    // corner from the lowest tile found up to the corner.
    int stop = upper ? y + reach : y;
    Tile *cur = upper ? beyond : tp;
    Tile *l = nullptr, *r = nullptr;
    for (;;) {
        if (!rtrSpace(cur)) {
            gcrBotch("rtrMerge:  merge cell tile");
            return;
        }
        if (LEFT(cur) >= x || RIGHT(cur) <= x) break;
        // Each half is joined with the piece below it when their widths agree, so the cut leaves
        // tall channels instead of a stack of strips.
        Tile *half = TiSplitX(cur, x);
        TiSetBody(half, 0);
        TiSetClient(cur, 0);
        TiSetClient(half, 0);
        l = rtrMergeTile(plane, cur, LB(cur));
        r = rtrMergeTile(plane, half, LB(half));
        if (TOP(l) >= stop || TOP(l) >= a.r_ytop) break;
        // The merged tile replaces cur, which may be gone, so the next tile is looked up afresh
        // just above it.
        cur = rtrAt(plane, x, TOP(l));
    }
    // The topmost halves may also match the tiles above them. Both stay null when the first tile
    // did not straddle x and nothing was split.
    if (l != nullptr) {
        rtrMergeTile(plane, RT(l), l);
        rtrMergeTile(plane, RT(r), r);
    }
}

struct rtrCornerArgs {
    Plane *plane;
};

// Walks the obstacles of plane 1 and cuts plane 2, so the cuts never disturb the search that is
// running. Corners inside a group of touching obstacle tiles are filtered out by rtrCutAt.
static int rtrCornerFunc(Tile *tile, ClientData cdata)
{
    if (GCRAbandoned()) return 1;
    Plane *plane = ((rtrCornerArgs *) cdata)->plane;
    int xl = LEFT(tile), xr = RIGHT(tile), yb = BOTTOM(tile), yt = TOP(tile);
    rtrCutAt(plane, xl, yb, false, true);
    rtrCutAt(plane, xl, yt, true, true);
    rtrCutAt(plane, xr, yt, true, false);
    rtrCutAt(plane, xr, yb, false, false);
    return 0;
}

// The table owns the channels and the list merely links them, so channel pointers kept from an
// earlier decomposition are invalid after this.
static void rtrFreeChannels()
{
    if (!rtrChannelTableMade) return;
    HashSearch hs;
    HashStartSearch(&hs);
    for (HashEntry *he; (he = HashNext(&rtrChannelTable, &hs)) != nullptr;)
        if (he->h_value != nullptr) GCRFreeChannel((GCRChannel *) he->h_value);
    HashKill(&rtrChannelTable);
    rtrChannelTableMade = false;
    rtrChannelList = nullptr;
}

CellDef *RtrDecompose(CellUse *rootUse, Rect *area, NLNetList *)
{
    rtrFreeChannels();
    HashInit(&rtrChannelTable, 128, HT_WORDKEYS);
    rtrChannelTableMade = true;

    int h = RtrGridSpacing / 2;
    // Rounds outwards to boundaries: with spacing 10, an x range of 12 to 27 becomes 5 to 35, and
    // a value already on a boundary stays.
    area->r_xbot = RtrGridDown(area->r_xbot + h, RtrGridOrigin.p_x) - h;
    area->r_ybot = RtrGridDown(area->r_ybot + h, RtrGridOrigin.p_y) - h;
    area->r_xtop = RtrGridUp(area->r_xtop + h, RtrGridOrigin.p_x) - h;
    area->r_ytop = RtrGridUp(area->r_ytop + h, RtrGridOrigin.p_y) - h;
    // Set before any cutting, because the merging and cutting functions take their limits from it.
    rtrRouteArea = *area;
    if (area->r_xbot >= area->r_xtop || area->r_ybot >= area->r_ytop) return nullptr;

    CellDef *def = RtrFindChannelDef();
    GCRAbandonGuard guard;
    // The scratch planes stay out of the undo log; both exits below have to enable it again.
    UndoDisable();
    DBPlaneReset(def->cd_planes[1]);
    DBPlaneReset(def->cd_planes[2]);
    RtrChannelPlane = def->cd_planes[2];

    HierContext scx = DBRootContext(rootUse, area);
    rtrDecompArgs args = {def, area};
    DBSrUsesInArea(&scx, rtrObstacleCellFunc, (ClientData) &args);

    Plane *plane = def->cd_planes[2];
    // The area's edges must be tile edges before the corners are cut, and clearing the client
    // words leaves no tile pointing to a freed channel.
    rtrSplitBoundary(plane, *area);
    TiSrArea(nullptr, plane, area, rtrClearClientFunc, nullptr);

    TileTypeBitMask obstacles;
    TTMaskSetOnlyType(&obstacles, RTR_OBSTACLE);
    rtrCornerArgs corners = {plane};
    DBSrPaintArea(nullptr, def->cd_planes[1], area, &obstacles, rtrCornerFunc,
                  (ClientData) &corners);
    if (GCRAbandoned()) {
        // A channel plane that went wrong makes no channels.
        DBPlaneReset(def->cd_planes[1]);
        DBPlaneReset(def->cd_planes[2]);
        UndoEnable();
        TxError("Channel decomposition abandoned after an internal error.\n");
        return nullptr;
    }

    DBRecomputeCellBbox(def);
    DBWAreaChanged(def, area, -1, nullptr);
    UndoEnable();
    return def;
}

CellDef *RtrFindChannels(CellUse *rootUse, Rect *area, const char *netListName)
{
    if (netListName != nullptr && netListName[0] == '-' && netListName[1] == '\0')
        netListName = rootUse->cu_def->cd_name;
    NMNewNetlist(netListName);
    NLNetList list;
    // An empty netlist is reported but does not stop the decomposition.
    if (NLBuild(rootUse, &list) == 0) TxError("No nets in netlist.\n");
    CellDef *def = RtrDecompose(rootUse, area, &list);
    NLFree(&list);
    return def;
}

int rtrMakeChannel(Tile *tile, ClientData)
{
    if (SigInterruptPending) return 1;
    if (!rtrSpace(tile)) return 0;
    HashEntry *he = HashFind(&rtrChannelTable, tile);
    // The table is emptied only by RtrDecompose, so making channels twice from one decomposition
    // ends up here.
    if (he->h_value != nullptr) {
        gcrBotch("rtrMakeChannel");
        return 0;
    }
    Rect area;
    TiToRect(tile, &area);
    // Clips the tile in case it reaches past the routing area.
    GeoClip(&area, &rtrRouteArea);
    GCRChannel *ch = rtrNewChannel(&area, GCR_NORMAL);
    // A tile too narrow for a grid line stays without a channel and its client word stays 0.
    if (ch == nullptr) return 0;
    he->h_value = (ClientData) ch;
    TiSetClient(tile, ch);
    ch->gcr_next = rtrChannelList;
    rtrChannelList = ch;
    return 0;
}

// Relies on the plane, area and table of a successful RtrDecompose. An interrupt ends the search
// early and leaves a partial list.
void rtrMakeChannels()
{
    rtrChannelList = nullptr;
    TileTypeBitMask space;
    TTMaskSetOnlyType(&space, TT_SPACE);
    DBSrPaintArea(nullptr, RtrChannelPlane, &rtrRouteArea, &space, rtrMakeChannel, nullptr);
}
