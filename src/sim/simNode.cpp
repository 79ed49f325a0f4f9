// Names of layout nodes as the simulator knows them: the node under a piece
// of paint is searched through the hierarchy below the window's root, and
// of all the names its pieces carry in their cells the one extraction
// would pick is taken, with the path of use identifiers down to its cell.
// A transistor terminal may instead be named by the position of its
// transistor when the simulator understands such names.

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "extract/extract.h"
#include "select/select.h"
#include "signals/signals.h"
#include "sim/simInt.h"
#include "textio/textio.h"
#include "undo/undo.h"

int SimCoordMode = 0;
int SimSearchAborted = 0;
HashTable SimAbortNames;
int SimAbortNamesEmpty = 1;
HashTable SimAbortReported;
HashTable SimAliasNames;
int SimUseAliases = 0;

// ---- the terminal tables of the current extraction style ----

static ExtractStyle *simTablesStyle = nullptr;
static TileTypeBitMask SimTransMask;            // transistor types
static TileTypeBitMask SimSDMask;               // types that are transistor terminals
static TileTypeBitMask SimFetMask[TT_MAXTYPES]; // per terminal type: its transistors
static PlaneMask SimFetPlanes;                  // planes holding such transistors

static void simBuildConnectTables()
{
    ExtractStyle *st = ExtCurStyle;
    SimTransMask = st->transTypes;
    TTMaskZero(&SimSDMask);
    for (TileType i = 0; i < TT_MAXTYPES; i++) TTMaskZero(&SimFetMask[i]);
    SimFetPlanes = 0;
    for (TileType i = TT_TECHDEPBASE; i < DBNumTypes; i++) {
        TTMaskSetMask(&SimSDMask, &st->transTermTypes[i]);
        if (!TTMaskHasType(&st->transTypes, i)) continue;
        for (TileType j = TT_TECHDEPBASE; j < DBNumTypes; j++) {
            if (!TTMaskHasType(&st->transTermTypes[i], j)) continue;
            TTMaskSetType(&SimFetMask[j], i);
            SimFetPlanes |= PlaneNumToMaskBit(DBTypePlaneTbl[i]);
        }
    }
    simTablesStyle = st;
}

// ---- the search-context stack ----

static std::vector<HierContext> simContextStack;

void SimInitScxStack()
{
    simContextStack.clear();
}

void SimPushScx(const HierContext *scx)
{
    simContextStack.push_back(*scx);
}

void SimPopScx()
{
    if (simContextStack.empty()) {
        TxPrintf("SimPopScx -- stack empty\n");
        return;
    }
    simContextStack.pop_back();
}

std::string SimStackPath()
{
    std::string path;
    for (HierContext &scx : simContextStack) {
        char id[101];
        DBPrintUseId(&scx, id, (int)sizeof id);
        path += id;
        path += '/';
    }
    return path;
}

// ---- the hierarchical search ----

namespace {
struct SimTreeFilter {
    DBTreeTileFunc func;
    ClientData cdata;
    const TileTypeBitMask *mask;
    int xMask;
    PlaneMask planes;
};
}

static bool simDefReady(CellDef *def)
{
    return (def->cd_flags & CELL_AVAILABLE) || DBCellLoad(def, nullptr, true);
}

static int simPaintSr(HierContext *scx, SimTreeFilter *f)
{
    CellDef *def = scx->scx_use->cu_def;
    TreeFilter filter;
    filter.tf_func.tile = f->func;
    filter.tf_arg = f->cdata;
    filter.tf_mask = f->mask;
    filter.tf_xmask = f->xMask;
    filter.tf_planes = f->planes;
    filter.tf_tpath = nullptr;
    TreeContext context = {scx, &filter};
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        if (!PlaneMaskHasPlane(f->planes, p) || def->cd_planes[p] == nullptr) continue;
        if (DBSrPaintArea(
                nullptr, def->cd_planes[p], &scx->scx_area, f->mask,
                [](Tile *tile, ClientData cd) -> int {
                    TreeContext *cxp = (TreeContext *)cd;
                    return (*cxp->tc_filter->tf_func.tile)(tile, cxp);
                },
                (ClientData)&context))
            return 1;
    }
    return 0;
}

static int SimCellTileSrFunc(HierContext *scx, ClientData cdata)
{
    SimTreeFilter *f = (SimTreeFilter *)cdata;
    CellDef *def = scx->scx_use->cu_def;
    if (def == nullptr) {
        ReportBotch("SimCellTileSrFunc");
        return 0;
    }
    // Every element of an array shares the expansion.
    if (!DBUseExpanded(scx->scx_use, f->xMask)) return 2;
    if (!simDefReady(def)) return 0;
    SimPushScx(scx);
    int result = simPaintSr(scx, f);
    if (result == 0) result = DBSrUsesInArea(scx, SimCellTileSrFunc, cdata);
    SimPopScx();
    return result == 1 ? 1 : 0;
}

int SimTreeSrTiles(HierContext *scx, const TileTypeBitMask *mask, int xMask, DBTreeTileFunc fn,
                   ClientData cdata)
{
    CellUse *use = scx->scx_use;
    if (use->cu_def == nullptr) {
        ReportBotch("SimTreeSrTiles");
        return 0;
    }
    if (!DBUseExpanded(use, xMask) || !simDefReady(use->cu_def)) return 0;
    SimTreeFilter f = {fn, cdata, mask, xMask, DBTypeMaskPlanes(mask)};
    if (simPaintSr(scx, &f)) return 1;
    return DBSrUsesInArea(scx, SimCellTileSrFunc, (ClientData)&f);
}

// ---- preference between names ----

static int simSlashes(const char *s)
{
    return (int)std::count(s, s + strlen(s), '/');
}

static bool simEndsWith(const char *s, char c)
{
    size_t n = strlen(s);
    return n > 0 && s[n - 1] == c;
}

// Fewer '/', then shorter, then later in byte order.
static int simPreferPlain(const char *a, const char *b)
{
    int sa = simSlashes(a), sb = simSlashes(b);
    if (sa != sb) return sa < sb;
    size_t la = strlen(a), lb = strlen(b);
    if (la != lb) return la < lb;
    return strcmp(a, b) > 0;
}

int SimPreferName(const char *a, const char *b)
{
    if (strncmp(a, "@=", 2) == 0) return 1;
    if (strncmp(b, "@=", 2) == 0) return 0;
    bool ga = simEndsWith(a, '!'), gb = simEndsWith(b, '!');
    if (ga && gb) return simPreferPlain(a, b);
    if (ga) return 1;
    if (gb) return 0;
    bool ha = simEndsWith(a, '#'), hb = simEndsWith(b, '#');
    if (hb && !ha) return 1;
    if (ha && !hb) return 0;
    return simPreferPlain(a, b);
}

// ---- the node of one tile ----

// Clean-up of a walk: the regions made and the definitions marked.
static std::vector<ExtRegion *> simRegions;
static std::vector<CellDef *> simMarkedDefs;

struct SimTerminal {
    ClientData mark;            // the region on this side of the transistor
    int plane, x, y;            // its reference corner
};

#define SIM_MAXTERMS 10

// The transistor a node touches, while one node is found.
static struct {
    int plane, x, y;            // reference corner of the transistor
    int nterms;
    bool collect;
    SimTerminal terms[SIM_MAXTERMS];
} simTrans;

static Tile *simGateTile;       // a transistor reached by the node: a gate
static Tile *simAdjacentTile;   // a transistor beside the node's terminal
static CellDef *simFloodDef;

// Keeps the lowest plane, then leftmost, then lowest corner in (plane, x, y).
static void simKeepCorner(int plane, int x, int y, int *pp, int *px, int *py)
{
    if (plane < *pp || (plane == *pp && (x < *px || (x == *px && y < *py)))) {
        *pp = plane;
        *px = x;
        *py = y;
    }
}

static int simStoreTileFunc(Tile *tile, ClientData cdata)
{
    *(Tile **)cdata = tile;
    return 1;
}

static int simNodeTileFunc(Tile *tile, int plane, ExtRegionSearch *s)
{
    ExtRegion *reg = s->region;
    int p = reg->plane, x = reg->x, y = reg->y;
    simKeepCorner(plane, LEFT(tile), BOTTOM(tile), &p, &x, &y);
    if (p != reg->plane || x != reg->x || y != reg->y) {
        reg->plane = p;
        reg->x = x;
        reg->y = y;
        reg->type = TiGetType(tile);
    }
    if (!SimCoordMode) return 0;
    TileType type = TiGetType(tile);
    if (TTMaskHasType(&SimTransMask, type)) {
        simGateTile = tile;
        return 1;
    }
    if (TTMaskHasType(&SimSDMask, type) && simAdjacentTile == nullptr) {
        Rect r;
        TiToRect(tile, &r);
        r.r_xbot--, r.r_ybot--, r.r_xtop++, r.r_ytop++;
        for (int pl = PL_TECHDEPBASE; pl < DBNumPlanes && simAdjacentTile == nullptr; pl++) {
            if (!PlaneMaskHasPlane(SimFetPlanes, pl)) continue;
            DBSrPaintArea(nullptr, simFloodDef->cd_planes[pl], &r, &SimFetMask[type],
                          simStoreTileFunc, (ClientData)&simAdjacentTile);
        }
    }
    return 0;
}

static int simTransistorTileFunc(Tile *tile, int plane, ExtRegionSearch *)
{
    simKeepCorner(plane, LEFT(tile), BOTTOM(tile), &simTrans.plane, &simTrans.x, &simTrans.y);
    if (!simTrans.collect) return 0;
    ExtWalkPerimeter(
        tile, &ExtCurStyle->transTermTypes[TiGetType(tile)],
        [](ExtBoundary *b, ClientData) -> int {
            // simTerminalSegmentFunc: the region beyond the segment.
            Tile *out = b->outside;
            ClientData mark = TiGetClient(out);
            int plane = DBTypePlaneTbl[TiGetType(out)];
            for (int i = 0; i < simTrans.nterms; i++) {
                SimTerminal &t = simTrans.terms[i];
                if (t.mark == mark) {
                    simKeepCorner(plane, LEFT(out), BOTTOM(out), &t.plane, &t.x, &t.y);
                    return 0;
                }
            }
            if (simTrans.nterms < SIM_MAXTERMS)
                simTrans.terms[simTrans.nterms++] = {mark, plane, LEFT(out), BOTTOM(out)};
            return 0;
        },
        nullptr);
    return 0;
}

// Floods the tiles reached from tile over connect whose mark is `from`,
// marking them `to`, with the tile procedure.
static void simFlood(Tile *tile, const TileTypeBitMask *connect, ClientData from, ClientData to,
                     ExtRegionTileProc func)
{
    ExtRegionSearch s;
    s.connect = connect;
    s.def = simFloodDef;
    s.plane = DBTypePlaneTbl[TiGetType(tile)];
    s.unvisited = from;
    s.constructor = nullptr;
    s.tileFunc = func;
    s.region = (ExtRegion *)to;
    ExtFloodRegion(tile, s.plane, &s);
}

// The transistor's corner, its terminals gathered when collect is set.
static void simFloodTransistor(Tile *tile, ClientData from, ClientData to, bool collect)
{
    simTrans.plane = DBNumPlanes;
    simTrans.x = simTrans.y = 0;
    simTrans.nterms = 0;
    simTrans.collect = collect;
    simFlood(tile, ExtCurStyle->transConnect, from, to, simTransistorTileFunc);
}

// "@=" with 'g' for the gate (index -1), 's' for terminal 0, 'd' for others,
// and the transistor's corner in root coordinates.
static const char *simCoordNodeName(int index, const Transform *trans)
{
    static char name[32];
    Rect unit = {{simTrans.x, simTrans.y}, {simTrans.x + 1, simTrans.y + 1}}, root;
    GeoTransRect(trans, &unit, &root);
    snprintf(name, sizeof name, "@=%c%d,%d", index < 0 ? 'g' : index == 0 ? 's' : 'd',
             root.r_xbot, root.r_ybot);
    return name;
}

static void simRememberDef(CellDef *def)
{
    if (std::find(simMarkedDefs.begin(), simMarkedDefs.end(), def) == simMarkedDefs.end())
        simMarkedDefs.push_back(def);
}

namespace {
struct SimNodeResult {
    int kind;                   // 0 a node region, 1 a coordinate name
    ExtRegion *region;
    const char *coordName;
};
}

static SimNodeResult SimFindOneNode(HierContext *scx, Tile *tile)
{
    CellDef *def = scx->scx_use->cu_def;
    ExtNodeRegion *node =
        (ExtNodeRegion *)mallocZamix(sizeof(ExtNodeRegion) + sizeof(ExtPerimArea));
    memset(node, 0, sizeof(ExtNodeRegion) + sizeof(ExtPerimArea));
    node->head.next = nullptr;
    node->head.plane = DBNumPlanes;
    node->head.labels = nullptr;
    node->pa = (ExtPerimArea *)(node + 1);
    ExtRegion *reg = &node->head;
    simGateTile = simAdjacentTile = nullptr;
    simFloodDef = def;
    simFlood(tile, ExtCurStyle->nodeConnect, ExtUnvisited, (ClientData)reg, simNodeTileFunc);

    if (simGateTile != nullptr) {
        // Every mark the node flood set goes first, so that the transistor
        // is flooded whole; then its own marks go too.
        simFlood(tile, ExtCurStyle->nodeConnect, (ClientData)reg, ExtUnvisited, nullptr);
        simFloodTransistor(simGateTile, ExtUnvisited, (ClientData)reg, false);
        simFlood(simGateTile, ExtCurStyle->transConnect, (ClientData)reg, ExtUnvisited, nullptr);
        freeZamix(node);
        return {1, nullptr, simCoordNodeName(-1, &scx->scx_trans)};
    }
    simRegions.push_back(reg);
    simRememberDef(def);
    if (simAdjacentTile != nullptr) {
        static int scratch;
        ClientData current = TiGetClient(simAdjacentTile);
        simFloodTransistor(simAdjacentTile, current, (ClientData)&scratch, true);
        simFlood(simAdjacentTile, ExtCurStyle->transConnect, (ClientData)&scratch, current,
                 nullptr);
        std::stable_sort(simTrans.terms, simTrans.terms + simTrans.nterms,
                         [](const SimTerminal &a, const SimTerminal &b) {
                             if (a.plane != b.plane) return a.plane < b.plane;
                             if (a.x != b.x) return a.x < b.x;
                             return a.y < b.y;
                         });
        for (int i = 0; i < simTrans.nterms; i++)
            if (simTrans.terms[i].mark == (ClientData)reg)
                return {1, nullptr, simCoordNodeName(i, &scx->scx_trans)};
        TxPrintf("\tSimFindOneNode: bad transistor terminal number\n");
    }
    ExtAttachLabelsOne(def, ExtCurStyle->nodeConnect, reg);
    return {0, reg, nullptr};
}

// The tile's node name in the context: the path prefix and the node's best
// label, or a coordinate name alone.
static std::string SimTileNodeName(HierContext *scx, Tile *tile, const std::string &prefix)
{
    SimSearchAborted = 0;
    if (SimCoordMode && simTablesStyle != ExtCurStyle) simBuildConnectTables();
    ExtRegion *reg;
    if (TiGetClient(tile) == ExtUnvisited) {
        SimNodeResult r = SimFindOneNode(scx, tile);
        if (r.kind == 1) {
            SimSearchAborted = 1;
            return r.coordName;
        }
        reg = r.region;
    } else {
        reg = (ExtRegion *)TiGetClient(tile);
    }
    std::string best = ExtRegionName(reg);
    if (!SimAbortNamesEmpty && HashLookOnly(&SimAbortNames, best.c_str()) != nullptr) {
        SimSearchAborted = 1;
        if (HashLookOnly(&SimAbortReported, best.c_str()) == nullptr) {
            HashFind(&SimAbortReported, best.c_str());
            TxPrintf("Node name search aborted on \"%s\"\n", best.c_str());
        }
    }
    // The labels after the one that gave the name.
    ExtLabelRef *l = reg->labels;
    while (l != nullptr && !ExtLabelKind(l->label->lab_text, EXT_LABEL_NAME)) l = l->next;
    for (l = l != nullptr ? l->next : nullptr; l != nullptr; l = l->next)
        if (ExtLabelKind(l->label->lab_text, EXT_LABEL_NAME)
            && SimPreferName(l->label->lab_text, best.c_str()))
            best = l->label->lab_text;
    return prefix + best;
}

void SimClearMarks()
{
    for (ExtRegion *reg : simRegions) {
        reg->next = nullptr;
        ExtFreeRegionList(reg);
    }
    simRegions.clear();
    for (CellDef *def : simMarkedDefs) ExtClearTileMarks(def, ExtUnvisited);
    simMarkedDefs.clear();
}

// ---- the best name of a node ----

namespace {
struct SimWorkEntry {
    Rect area;                  // root coordinates
    TileType type;
};

struct SimBestArgs {
    std::vector<SimWorkEntry> *work;    // the front is at the back
    Rect area;                          // being searched, root coordinates
    std::string best;
};
}

// The tile overlaps the area in x or in y with positive length, once the
// area is shrunk by shrink on every side.
static bool simOverlaps(Tile *tile, const Rect &area, int shrink)
{
    int xlo = area.r_xbot + shrink, xhi = area.r_xtop - shrink;
    int ylo = area.r_ybot + shrink, yhi = area.r_ytop - shrink;
    return std::min(RIGHT(tile), xhi) - std::max(LEFT(tile), xlo) > 0
           || std::min(TOP(tile), yhi) - std::max(BOTTOM(tile), ylo) > 0;
}

static void simPushWork(std::vector<SimWorkEntry> *work, Tile *tile, const Transform *trans)
{
    Rect r, root;
    TiToRect(tile, &r);
    GeoTransRect(trans, &r, &root);
    work->push_back({root, TiGetType(tile)});
}

static int simBestNameFunc(Tile *tile, TreeContext *cxp)
{
    SimBestArgs *args = (SimBestArgs *)cxp->tc_filter->tf_arg;
    HierContext *scx = cxp->tc_scx;
    // Tiles meeting the area only at a corner are not connected to it.
    if (!simOverlaps(tile, scx->scx_area, 1)) return 0;
    simPushWork(args->work, tile, &scx->scx_trans);
    SigDisableInterrupts();
    std::string name = SimTileNodeName(scx, tile, SimStackPath());
    SigEnableInterrupts();
    if (args->best.empty() || SimPreferName(name.c_str(), args->best.c_str()))
        args->best = name;
    if (SimSearchAborted || SigInterruptPending || simEndsWith(name.c_str(), '!')) return 1;
    return 0;
}

static void SimFindBestNodeName(HierContext *scx, const TileTypeBitMask *mask, int xMask,
                                const TileTypeBitMask *connect, const Rect *clip,
                                CellUse *scratch, char *buf)
{
    std::vector<SimWorkEntry> work;
    struct Start {
        std::vector<SimWorkEntry> *work;
        const Rect *area;
    } start = {&work, &scx->scx_area};
    DBTreeSrTiles(
        scx, mask, xMask,
        [](Tile *tile, TreeContext *cxp) -> int {
            Start *st = (Start *)cxp->tc_filter->tf_arg;
            const Rect &a = cxp->tc_scx->scx_area;
            bool thin = a.r_xtop - a.r_xbot <= 1 || a.r_ytop - a.r_ybot <= 1;
            if (!thin && !simOverlaps(tile, a, 1)) return 0;
            simPushWork(st->work, tile, &cxp->tc_scx->scx_trans);
            return 1;
        },
        (ClientData)&start);

    SimInitScxStack();
    SimBestArgs args;
    args.work = &work;
    HierContext context = *scx;
    CellDef *sdef = scratch->cu_def;
    std::set<std::array<int, 5>> searched;
    while (!work.empty()) {
        SimWorkEntry e = work.back();
        work.pop_back();
        GeoClip(&e.area, clip);
        if (e.area.r_xbot >= e.area.r_xtop || e.area.r_ybot >= e.area.r_ytop) continue;
        const TileTypeBitMask *conn = &connect[e.type];
        int pl = DBTypePlaneTbl[e.type];
        TileTypeBitMask cover;
        if (TTMaskHasType(&DBContactBits, e.type)) {
            TTMaskZero(&cover);
            TTMaskSetType(&cover, e.type);
        } else {
            cover = *conn;
        }
        TileTypeBitMask notCover;
        TTMaskCom2(&notCover, &cover);
        bool covered = !DBSrPaintArea(nullptr, sdef->cd_planes[pl], &e.area, &notCover,
                                      [](Tile *, ClientData) -> int { return 1; }, nullptr);
        // An area searched once for a type is not searched again, whatever
        // the scratch cell's paint made of it.
        if (!covered)
            covered = !searched.insert({e.type, e.area.r_xbot, e.area.r_ybot, e.area.r_xtop,
                                        e.area.r_ytop})
                           .second;
        if (!covered) {
            context.scx_area = e.area;
            context.scx_area.r_xbot--, context.scx_area.r_ybot--;
            context.scx_area.r_xtop++, context.scx_area.r_ytop++;
            args.area = context.scx_area;
            if (SimTreeSrTiles(&context, conn, xMask, simBestNameFunc, (ClientData)&args)) break;
        }
        DBPlanePaint(sdef->cd_planes[pl], &e.area, DBStdPaintTbl(e.type, pl), nullptr);
    }
    snprintf(buf, SIM_CMDSIZE, "%s", args.best.c_str());
    DBRecomputeCellBbox(sdef);
}

char *SimNodeNameOfType(HierContext *scx, TileType type, int xMask, char *buf)
{
    TileTypeBitMask mask;
    TTMaskZero(&mask);
    TTMaskSetType(&mask, type);
    UndoDisable();
    DBDefClearAll(Select2Def);
    SimFindBestNodeName(scx, &mask, xMask, DBConnectTbl, &TiPlaneRect, Select2Use, buf);
    if (buf[0] == '\0' && DBTypePlaneTbl[type] >= PL_TECHDEPBASE) {
        // A contact selected alone shows on its other planes as its own
        // image, where the layout may hold another (a via over a poly
        // contact: both images in one).  Any type of that plane connected
        // to it at the point is the same node.
        int plane = DBTypePlaneTbl[type];
        TTMaskZero(&mask);
        for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++)
            if (DBTypePlaneTbl[t] == plane && TTMaskHasType(&DBConnectTbl[type], t))
                TTMaskSetType(&mask, t);
        DBDefClearAll(Select2Def);
        SimFindBestNodeName(scx, &mask, xMask, DBConnectTbl, &TiPlaneRect, Select2Use, buf);
    }
    UndoEnable();
    size_t n = strlen(buf);
    if (n > 0 && buf[n - 1] == '!') {
        buf[n - 1] = '\0';
        char *slash = strrchr(buf, '/');
        if (slash != nullptr) return slash + 1;
    }
    return buf;
}
