// Connectivity searches: the walk over the tiles of one cell connected to a
// starting area, and the hierarchical copy of all material connected to a
// starting area into a target cell.  Both keep their own work lists, so a
// long wire or a large net costs heap, never stack.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "database/database.h"
#include "database/databaseInt.h"
#include "signals/signals.h"
#include "utils/utils.h"

#define DB_MARKED ((ClientData)1)

int DBFirstTileFunc(Tile *tile, ClientData pTile)
{
    *(Tile **)pTile = tile;
    return 1;
}

int DBTileOverlapsFunc(Tile *tile, ClientData rect)
{
    const Rect *r = (const Rect *)rect;
    return LEFT(tile) < r->r_xtop && RIGHT(tile) > r->r_xbot && BOTTOM(tile) < r->r_ytop
           && TOP(tile) > r->r_ybot;
}

// The rectangle grown by one unit on each side, kept inside the planes'
// searchable extent.
static Rect dbGrownByOne(const Rect &in)
{
    Rect r = {{in.r_xbot - 1, in.r_ybot - 1}, {in.r_xtop + 1, in.r_ytop + 1}};
    GeoClip(&r, &TiPlaneRect);
    return r;
}

static Rect dbGrownByOne(const Tile *tile)
{
    Rect r;
    TiToRect(tile, &r);
    return dbGrownByOne(r);
}

// ---- the walk through one cell ----

namespace {

// One tile being processed: where its neighbour visits stand.
struct dbConnFrame {
    Tile *tile;
    Plane *plane;
    int phase;          // 0 left, 1 bottom, 2 right, 3 top, 4 contact planes, 5 done
    Tile *next;         // the next neighbour to look at in this phase
    int contactPlane;   // phase 4: the plane whose tiles are being visited
    size_t found;       // phase 4: the first of this frame's tiles in the found list
    size_t foundNext;   // the next of them to visit
};

struct dbConnWalker {
    ConnectWalk *walk;
    std::vector<dbConnFrame> stack;
    std::vector<Tile *> found;      // tiles met by the contact searches, per frame

    bool pending(Tile *t) const
    {
        // Not yet processed by this pass.
        return walk->cw_pass == 0 ? TiGetClient(t) != DB_MARKED : TiGetClient(t) == DB_MARKED;
    }
    bool connects(const dbConnFrame &f, Tile *t) const
    {
        return TiGetBody(t) != TI_BOUNDARY_BODY
               && TTMaskHasType(&walk->cw_connect[TiGetType(f.tile)], TiGetType(t));
    }
};

int dbCollectFunc(Tile *tile, ClientData cdata)
{
    ((std::vector<Tile *> *)cdata)->push_back(tile);
    return 0;
}

}  // namespace

// Step 1 to 3 of one tile: the bounds, the mark and the callback.  Returns
// -1 when the tile is not to be processed, 1 when the callback stopped the
// walk, 0 when the tile's neighbours are to be visited.
static int dbConnEnter(dbConnWalker &w, Tile *tile)
{
    ConnectWalk *walk = w.walk;
    const Rect &b = walk->cw_bounds;
    if (!(LEFT(tile) < b.r_xtop && RIGHT(tile) > b.r_xbot && BOTTOM(tile) < b.r_ytop
          && TOP(tile) > b.r_ybot))
        return -1;
    if (walk->cw_pass == 0) {
        if (TiGetClient(tile) == DB_MARKED)
            return -1;
        TiSetClient(tile, DB_MARKED);
    } else {
        if (TiGetClient(tile) != DB_MARKED)
            return -1;
        TiSetClient(tile, CLIENTDEFAULT);
    }
    if (walk->cw_func != nullptr && (*walk->cw_func)(tile, walk->cw_cdata) != 0)
        return 1;
    return 0;
}

static void dbConnPush(dbConnWalker &w, Tile *tile, Plane *plane)
{
    dbConnFrame f;
    f.tile = tile;
    f.plane = plane;
    f.phase = 0;
    f.next = BL(tile);
    f.contactPlane = 0;
    f.found = f.foundNext = w.found.size();
    w.stack.push_back(f);
}

// The next tile frame f is to visit, or none when f is done; neighbours in
// the order left (upward), bottom (rightward), right (downward), top
// (leftward), then the connected tiles of a contact's other planes.
static Tile *dbConnNext(dbConnWalker &w, dbConnFrame &f, Plane **plane, bool *stopped)
{
    Tile *tile = f.tile;
    for (;;) {
        switch (f.phase) {
        case 0:
            while (BOTTOM(f.next) < TOP(tile)) {
                Tile *t = f.next;
                f.next = RT(t);
                if (w.connects(f, t) && w.pending(t)) {
                    *plane = f.plane;
                    return t;
                }
            }
            f.phase = 1;
            f.next = LB(tile);
            break;
        case 1:
            while (LEFT(f.next) < RIGHT(tile)) {
                Tile *t = f.next;
                f.next = TR(t);
                if (w.connects(f, t) && w.pending(t)) {
                    *plane = f.plane;
                    return t;
                }
            }
            f.phase = 2;
            f.next = TR(tile);
            break;
        case 2:
            // Downward until a neighbour at or below the tile's bottom.
            while (f.next != nullptr) {
                Tile *t = f.next;
                f.next = BOTTOM(t) > BOTTOM(tile) ? LB(t) : nullptr;
                if (w.connects(f, t) && w.pending(t)) {
                    *plane = f.plane;
                    return t;
                }
            }
            f.phase = 3;
            f.next = RT(tile);
            break;
        case 3:
            while (f.next != nullptr) {
                Tile *t = f.next;
                f.next = LEFT(t) > LEFT(tile) ? BL(t) : nullptr;
                if (w.connects(f, t) && w.pending(t)) {
                    *plane = f.plane;
                    return t;
                }
            }
            f.phase = 4;
            f.contactPlane = PL_TECHDEPBASE - 1;
            f.foundNext = w.found.size();
            if (DBConnPlanes[TiGetType(tile)] == 0) {
                f.phase = 5;
                break;
            }
            break;
        case 4: {
            while (f.foundNext < w.found.size()) {
                Tile *t = w.found[f.foundNext++];
                *plane = w.walk->cw_def->cd_planes[f.contactPlane];
                return t;
            }
            w.found.resize(f.found);
            // The next plane: the tiles of connected types under the
            // contact grown by one.
            CellDef *def = w.walk->cw_def;
            for (f.contactPlane++; f.contactPlane < DBNumPlanes; f.contactPlane++)
                if (def->cd_planes[f.contactPlane] != nullptr)
                    break;
            if (f.contactPlane >= DBNumPlanes) {
                f.phase = 5;
                break;
            }
            Rect r = dbGrownByOne(tile);
            f.found = f.foundNext = w.found.size();
            if (DBSrPaintArea(nullptr, def->cd_planes[f.contactPlane], &r,
                              &w.walk->cw_connect[TiGetType(tile)], dbCollectFunc,
                              (ClientData)&w.found)) {
                // Interrupted.
                *stopped = true;
                return nullptr;
            }
            break;
        }
        default:
            return nullptr;
        }
    }
}

int DBConnectMarkFunc(Tile *tile, ClientData cdata)
{
    dbConnWalker w;
    w.walk = (ConnectWalk *)cdata;
    int r = dbConnEnter(w, tile);
    if (r != 0)
        return r > 0 ? 1 : 0;
    dbConnPush(w, tile, w.walk->cw_plane);
    while (!w.stack.empty()) {
        Plane *plane = nullptr;
        bool stopped = false;
        Tile *t = dbConnNext(w, w.stack.back(), &plane, &stopped);
        if (stopped)
            return 1;
        if (t == nullptr) {
            w.found.resize(w.stack.back().found);
            w.stack.pop_back();
            continue;
        }
        r = dbConnEnter(w, t);
        if (r > 0)
            return 1;
        if (r == 0)
            dbConnPush(w, t, plane);
    }
    return 0;
}

int DBSrConnectedTiles(CellDef *def, const Rect *startArea, const TileTypeBitMask *mask,
                       const TileTypeBitMask *connectTbl, const Rect *bounds, TileSrFunc fn,
                       ClientData cdata)
{
    Tile *start = nullptr;
    int plane;
    for (plane = PL_TECHDEPBASE; plane < DBNumPlanes; plane++) {
        if (def->cd_planes[plane] == nullptr)
            continue;
        if (DBSrPaintArea(nullptr, def->cd_planes[plane], startArea, mask, DBFirstTileFunc,
                          (ClientData)&start)
            && start != nullptr)
            break;
    }
    if (start == nullptr)
        return 0;

    ConnectWalk walk;
    walk.cw_def = def;
    walk.cw_plane = def->cd_planes[plane];
    walk.cw_connect = connectTbl;
    walk.cw_func = fn;
    walk.cw_cdata = cdata;
    walk.cw_pass = 0;
    walk.cw_bounds = *bounds;
    int result = DBConnectMarkFunc(start, (ClientData)&walk);

    // Every mark goes, even after a stop or an interrupt.
    SigDisableInterrupts();
    walk.cw_func = nullptr;
    walk.cw_pass = 1;
    DBConnectMarkFunc(start, (ClientData)&walk);
    SigEnableInterrupts();
    return result;
}

// ---- the hierarchical copy ----

namespace {

struct dbPiece {
    Rect p_rect;        // root coordinates
    TileType p_type;
};

struct dbCollectArgs {
    std::vector<dbPiece> *work;
    int firstOnly;
};

struct dbPieceKey {
    Rect r;
    TileType t;
    bool operator==(const dbPieceKey &o) const
    {
        return t == o.t && r.r_xbot == o.r.r_xbot && r.r_ybot == o.r.r_ybot
               && r.r_xtop == o.r.r_xtop && r.r_ytop == o.r.r_ytop;
    }
};

struct dbPieceHash {
    size_t operator()(const dbPieceKey &k) const
    {
        uint64_t h = (uint64_t)(uint32_t)k.r.r_xbot * 0x9E3779B97F4A7C15ULL;
        h ^= (uint64_t)(uint32_t)k.r.r_ybot + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
        h ^= (uint64_t)(uint32_t)k.r.r_xtop + 0x85EBCA77C2B2AE63ULL + (h << 6) + (h >> 2);
        h ^= (uint64_t)(uint32_t)k.r.r_ytop + 0xC2B2AE3D27D4EB4FULL + (h << 6) + (h >> 2);
        h ^= (uint64_t)(uint32_t)k.t + (h << 6) + (h >> 2);
        return (size_t)h;
    }
};

}  // namespace

static int dbConnectCollectFunc(Tile *tile, TreeContext *cxp)
{
    dbCollectArgs *args = (dbCollectArgs *)cxp->tc_filter->tf_arg;
    const Rect &a = cxp->tc_scx->scx_area;
    // Meeting the grown piece only at a corner does not connect.
    bool accept = (LEFT(tile) < a.r_xtop - 1 && RIGHT(tile) > a.r_xbot + 1)
                  || (BOTTOM(tile) < a.r_ytop - 1 && TOP(tile) > a.r_ybot + 1)
                  || a.r_xtop - a.r_xbot == 1 || a.r_ytop - a.r_ybot == 1;
    if (!accept)
        return 0;
    Rect r;
    TiToRect(tile, &r);
    dbPiece piece;
    GeoTransRect(&cxp->tc_scx->scx_trans, &r, &piece.p_rect);
    piece.p_type = TiGetType(tile);
    args->work->push_back(piece);
    return args->firstOnly;
}

void DBTreeCopyConnected(HierContext *scx, const TileTypeBitMask *mask, int windowMask,
                         const TileTypeBitMask *connectTbl, const Rect *bounds,
                         CellUse *targetUse)
{
    CellDef *target = targetUse->cu_def;
    std::vector<dbPiece> work;
    dbCollectArgs args = {&work, 1};
    HierContext start = *scx;
    start.scx_trans = GeoIdentityTransform;
    DBTreeSrTiles(&start, mask, windowMask, dbConnectCollectFunc, (ClientData)&args);
    args.firstOnly = 0;

    // Pieces already searched around: the target normally tells, but a
    // piece whose paint combines into a type outside its connections would
    // otherwise be searched around forever.
    std::unordered_set<dbPieceKey, dbPieceHash> searched;
    while (!work.empty()) {
        dbPiece piece = work.back();
        work.pop_back();
        Rect r = piece.p_rect;
        GeoClip(&r, bounds);
        if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop)
            continue;
        TileType type = piece.p_type;
        int plane = DBTypePlaneTbl[type];
        if (plane < 1 || plane >= DBNumPlanes || target->cd_planes[plane] == nullptr)
            continue;

        const TileTypeBitMask *m = &connectTbl[type];
        TileTypeBitMask notConnected;
        if (TTMaskHasType(&DBUserContactBits, type)) {
            TTMaskSetAll(&notConnected);
            TTMaskClearType(&notConnected, type);
        } else {
            TTMaskCom2(&notConnected, m);
        }
        if (DBSrPaintArea(nullptr, target->cd_planes[plane], &r, &notConnected,
                          DBTileOverlapsFunc, (ClientData)&r)
            && searched.insert(dbPieceKey{r, type}).second) {
            HierContext around = start;
            around.scx_area = dbGrownByOne(r);
            DBTreeSrTiles(&around, m, windowMask, dbConnectCollectFunc, (ClientData)&args);
        }
        // Painted at once, not in a batch: the target is the record of what
        // was gathered, which the test above reads for the next piece.
        DBPlanePaint(target->cd_planes[plane], &r, DBStdPaintTbl(type, plane), nullptr);
        if (SigInterruptPending)
            break;
    }
    DBRecomputeCellBbox(target);
}
