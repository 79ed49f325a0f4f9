// Hierarchical searches: paint, labels and uses of a cell and of its
// descendants expanded in a set of windows, in the coordinates of the root;
// array elements, a cell's children, the walk up to the roots, the ancestor
// test, and the types present under an area.

#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "database/database.h"
#include "database/databaseInt.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

// The area grown by one unit on each side, each side only while it stays
// inside the planes' searchable extent.
static Rect dbGrowByOne(const Rect &r)
{
    Rect g = r;
    if (g.r_xbot > TiPlaneRect.r_xbot)
        g.r_xbot--;
    if (g.r_ybot > TiPlaneRect.r_ybot)
        g.r_ybot--;
    if (g.r_xtop < TiPlaneRect.r_xtop)
        g.r_xtop++;
    if (g.r_ytop < TiPlaneRect.r_ytop)
        g.r_ytop++;
    return g;
}

// ---- uses under an area ----

struct dbUseSrArgs {
    HierContext *scx;
    DBContextFunc fn;
    ClientData cdata;
};

static bool dbTileInArea(const Tile *tile, const Rect &area)
{
    return LEFT(tile) < area.r_xtop && RIGHT(tile) > area.r_xbot && BOTTOM(tile) < area.r_ytop
           && TOP(tile) > area.r_ybot;
}

// A use is met only in the tile holding the lower-right corner of the part
// of its box inside the area.
static bool dbUseMetIn(const Tile *tile, const CellUse *use, const Rect &area)
{
    const Rect &box = use->cu_bbox;
    bool bottomRow = box.r_ybot >= BOTTOM(tile)
                     || (BOTTOM(tile) <= area.r_ybot && box.r_ybot < area.r_ybot);
    bool rightColumn = RIGHT(tile) >= box.r_xtop
                       || (RIGHT(tile) >= area.r_xtop && box.r_xtop >= area.r_xtop);
    return bottomRow && rightColumn;
}

// Calls f on each use of the tile met there (under the area, and only in
// the tile holding the lower-right corner of its part inside it); a result
// of 1 ends the walk.
template <typename F> static int dbForUsesMet(Tile *tile, const Rect &area, F &&f)
{
    if (!dbTileInArea(tile, area))
        return 0;
    for (CellTileBody *ctb = (CellTileBody *)TiGetBody(tile); ctb != nullptr;
         ctb = ctb->ctb_next) {
        CellUse *use = ctb->ctb_use;
        if (use == nullptr) {
            ReportBotch("dbCellSrFunc");
            continue;
        }
        if (dbUseMetIn(tile, use, area) && f(use) == 1)
            return 1;
    }
    return 0;
}

static int dbCellSrFunc(Tile *tile, ClientData cdata)
{
    dbUseSrArgs *args = (dbUseSrArgs *)cdata;
    HierContext *scx = args->scx;
    const Rect &area = scx->scx_area;
    return dbForUsesMet(tile, area, [&](CellUse *use) -> int {
        HierContext child;
        child.scx_use = use;
        Transform inv;
        GeoInvertTrans(&use->cu_transform, &inv);
        Rect defArea;
        GeoTransRect(&inv, &area, &defArea);
        const ArrayInfo &ar = use->cu_array;

        if (!DBUseIsArray(use)) {
            if (SigInterruptPending)
                return 1;
            child.scx_x = ar.ar_xlo;
            child.scx_y = ar.ar_ylo;
            child.scx_area = defArea;
            // Moved into the child, a search of the whole plane reaches
            // beyond it; nothing lies out there and the planes cannot be
            // searched there.
            GeoClip(&child.scx_area, &TiPlaneRect);
            GeoTransTrans(&use->cu_transform, &scx->scx_trans, &child.scx_trans);
            return (*args->fn)(&child, args->cdata) == 1 ? 1 : 0;
        }

        int xlo, xhi, ylo, yhi;
        DBArrayOverlap(use, &area, &xlo, &xhi, &ylo, &yhi);
        bool skip = false;
        for (int y = ylo; y <= yhi && !skip; y++) {
            int dy = std::abs(y - ar.ar_ylo) * ar.ar_ysep;
            for (int x = xlo; x <= xhi; x++) {
                if (SigInterruptPending)
                    return 1;
                int dx = std::abs(x - ar.ar_xlo) * ar.ar_xsep;
                child.scx_x = x;
                child.scx_y = y;
                child.scx_area.r_xbot = defArea.r_xbot - dx;
                child.scx_area.r_xtop = defArea.r_xtop - dx;
                child.scx_area.r_ybot = defArea.r_ybot - dy;
                child.scx_area.r_ytop = defArea.r_ytop - dy;
                GeoClip(&child.scx_area, &TiPlaneRect);
                Transform element;
                GeoTransTranslate(dx, dy, &use->cu_transform, &element);
                GeoTransTrans(&element, &scx->scx_trans, &child.scx_trans);
                int result = (*args->fn)(&child, args->cdata);
                if (result == 1)
                    return 1;
                if (result == 2) {
                    skip = true;
                    break;
                }
            }
        }
        return 0;
    });
}

int DBSrUsesInArea(HierContext *scx, DBContextFunc fn, ClientData cdata)
{
    CellDef *def = scx->scx_use->cu_def;
    if (def == nullptr || !dbReady(def))
        return 0;
    Rect grown = dbGrowByOne(scx->scx_area);
    dbUseSrArgs args = {scx, fn, cdata};
    return TiSrArea(nullptr, def->cd_planes[PL_SUBCELL], &grown, dbCellSrFunc, (ClientData)&args)
               ? 1
               : 0;
}

struct dbUsesListArgs {
    const Rect *area;
    std::vector<CellUse *> *uses;
};

// dbCellSrFunc's choice of uses, kept without a context for each.
static int dbUsesListFunc(Tile *tile, ClientData cdata)
{
    dbUsesListArgs *args = (dbUsesListArgs *)cdata;
    const Rect &area = *args->area;
    return dbForUsesMet(tile, area, [&](CellUse *use) -> int {
        if (DBUseIsArray(use)) {
            int xlo, xhi, ylo, yhi;
            DBArrayOverlap(use, &area, &xlo, &xhi, &ylo, &yhi);
            if (xlo > xhi || ylo > yhi)
                return 0;
        }
        if (SigInterruptPending)
            return 1;
        args->uses->push_back(use);
        return 0;
    });
}

std::vector<CellUse *> DBUsesInArea(CellDef *def, const Rect &area)
{
    std::vector<CellUse *> uses;
    if (def == nullptr || !dbReady(def))
        return uses;
    Rect grown = dbGrowByOne(area);
    dbUsesListArgs args = {&area, &uses};
    TiSrArea(nullptr, def->cd_planes[PL_SUBCELL], &grown, dbUsesListFunc, (ClientData)&args);
    return uses;
}

// ---- paint ----

static int dbTileTrampoline(Tile *tile, ClientData cdata)
{
    TreeContext *cxp = (TreeContext *)cdata;
    return (*cxp->tc_filter->tf_func.tile)(tile, cxp);
}

static int dbCellTileSrFunc(HierContext *scx, ClientData cdata);

// Paint of the context's own cell.
static int dbCellPaintSr(HierContext *scx, TreeFilter *filter)
{
    CellDef *def = scx->scx_use->cu_def;
    TreeContext context = {scx, filter};
    for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++) {
        if (!PlaneMaskHasPlane(filter->tf_planes, p) || def->cd_planes[p] == nullptr)
            continue;
        if (DBSrPaintArea(nullptr, def->cd_planes[p], &scx->scx_area, filter->tf_mask,
                          dbTileTrampoline, (ClientData)&context))
            return 1;
    }
    return 0;
}

// Whether a search goes down into the child of scx, found under the area;
// when not, *result is what the search function returns for it.
static bool dbEnterChild(HierContext *scx, const TreeFilter *filter, const char *who,
                         int *result)
{
    CellDef *def = scx->scx_use->cu_def;
    *result = 0;
    if (def == nullptr) {
        ReportBotch(who);
        return false;
    }
    // Every element of an array shares the expansion mask.
    if (!DBUseExpanded(scx->scx_use, filter->tf_xmask)) {
        *result = 2;
        return false;
    }
    return dbReady(def);
}

// A child found under the area: its paint and its own children.
static int dbCellTileSrFunc(HierContext *scx, ClientData cdata)
{
    TreeFilter *filter = (TreeFilter *)cdata;
    int result;
    if (!dbEnterChild(scx, filter, "dbCellTileSrFunc", &result))
        return result;
    if (dbCellPaintSr(scx, filter))
        return 1;
    return DBSrUsesInArea(scx, dbCellTileSrFunc, (ClientData)filter);
}

// Checks the root use of a paint search and fills in its filter; FALSE when
// there is nothing to search.
static bool dbTileSrStart(HierContext *scx, const TileTypeBitMask *mask, int xMask,
                          DBTreeTileFunc fn, ClientData cdata, TreeFilter *filter,
                          const char *who)
{
    CellUse *use = scx->scx_use;
    if (use->cu_def == nullptr) {
        ReportBotch(who);
        return false;
    }
    if (!DBUseExpanded(use, xMask) || !dbReady(use->cu_def))
        return false;
    filter->tf_func.tile = fn;
    filter->tf_arg = cdata;
    filter->tf_mask = mask;
    filter->tf_xmask = xMask;
    filter->tf_planes = DBTypeMaskPlanes(mask);
    filter->tf_tpath = nullptr;
    return true;
}

int DBTreeSrTiles(HierContext *scx, const TileTypeBitMask *mask, int xMask, DBTreeTileFunc fn,
                  ClientData cdata)
{
    TreeFilter filter;
    if (!dbTileSrStart(scx, mask, xMask, fn, cdata, &filter, "DBTreeSrTiles"))
        return 0;
    if (dbCellPaintSr(scx, &filter))
        return 1;
    return DBSrUsesInArea(scx, dbCellTileSrFunc, (ClientData)&filter);
}

int DBNoTreeSrTiles(HierContext *scx, const TileTypeBitMask *mask, int xMask, DBTreeTileFunc fn,
                    ClientData cdata)
{
    TreeFilter filter;
    if (!dbTileSrStart(scx, mask, xMask, fn, cdata, &filter, "DBNoTreeSrTiles"))
        return 0;
    return dbCellPaintSr(scx, &filter);
}

// ---- labels ----

// Appends the use's identifier with subscripts and "/" to the path;
// returns where the text was before.
static char *dbPathPush(TerminalPath *tpath, HierContext *scx)
{
    char *saved = tpath->tp_next;
    char *end = DBPrintUseId(scx, saved, (int)(tpath->tp_last - saved) + 1);
    if (end < tpath->tp_last) {
        *end++ = '/';
        *end = '\0';
    }
    tpath->tp_next = end;
    return saved;
}

static void dbPathPop(TerminalPath *tpath, char *saved)
{
    *saved = '\0';
    tpath->tp_next = saved;
}

static int dbCellLabelSrFunc(HierContext *scx, ClientData cdata)
{
    TreeFilter *filter = (TreeFilter *)cdata;
    int result;
    if (!dbEnterChild(scx, filter, "dbCellLabelSrFunc", &result))
        return result;
    CellDef *def = scx->scx_use->cu_def;

    TerminalPath *tpath = filter->tf_tpath;
    char *saved = tpath != nullptr ? dbPathPush(tpath, scx) : nullptr;
    const Rect &area = scx->scx_area;
    for (Label *lab = def->cd_labels; lab != nullptr && result == 0; lab = lab->lab_next) {
        if (!TTMaskHasType(filter->tf_mask, lab->lab_type))
            continue;
        const Rect &r = lab->lab_rect;
        // The area was grown by one: overlapping it means touching the
        // caller's area.
        if (r.r_xbot < area.r_xtop && r.r_xtop > area.r_xbot && r.r_ybot < area.r_ytop
            && r.r_ytop > area.r_ybot)
            if ((*filter->tf_func.label)(scx, lab, tpath, filter->tf_arg))
                result = 1;
    }
    if (result == 0)
        result = DBSrUsesInArea(scx, dbCellLabelSrFunc, cdata);
    if (tpath != nullptr)
        dbPathPop(tpath, saved);
    return result;
}

int DBTreeSrLabels(HierContext *scx, const TileTypeBitMask *mask, int xMask, TerminalPath *tpath,
                   DBTreeLabelFunc fn, ClientData cdata)
{
    CellUse *use = scx->scx_use;
    CellDef *def = use->cu_def;
    if (def == nullptr) {
        ReportBotch("DBTreeSrLabels");
        return 0;
    }
    if (!DBUseExpanded(use, xMask) || !dbReady(def))
        return 0;

    const Rect &area = scx->scx_area;
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next) {
        if (SigInterruptPending)
            return 1;
        if (!TTMaskHasType(mask, lab->lab_type))
            continue;
        const Rect &r = lab->lab_rect;
        if (r.r_xbot <= area.r_xtop && r.r_xtop >= area.r_xbot && r.r_ybot <= area.r_ytop
            && r.r_ytop >= area.r_ybot)
            if ((*fn)(scx, lab, tpath, cdata))
                return 1;
    }

    TreeFilter filter;
    filter.tf_func.label = fn;
    filter.tf_arg = cdata;
    filter.tf_mask = mask;
    filter.tf_xmask = xMask;
    filter.tf_planes = 0;
    filter.tf_tpath = tpath;
    HierContext grown = *scx;
    grown.scx_area = dbGrowByOne(scx->scx_area);
    return DBSrUsesInArea(&grown, dbCellLabelSrFunc, (ClientData)&filter);
}

struct dbMatchArgs {
    const char *pattern;
    DBTreeLabelFunc fn;
    ClientData cdata;
};

static int dbMatchLabelFunc(HierContext *scx, Label *lab, TerminalPath *tpath, ClientData cdata)
{
    dbMatchArgs *args = (dbMatchArgs *)cdata;
    if (!Match(args->pattern, lab->lab_text))
        return 0;
    return (*args->fn)(scx, lab, tpath, args->cdata);
}

int DBTreeSrLabelsMatching(HierContext *scx, const TileTypeBitMask *mask, int xMask,
                           const char *pattern, DBTreeLabelFunc fn, ClientData cdata)
{
    char buf[254];
    buf[0] = '\0';
    TerminalPath tpath = {buf, buf, buf + sizeof buf - 1};
    dbMatchArgs args = {pattern, fn, cdata};
    return DBTreeSrLabels(scx, mask, xMask, &tpath, dbMatchLabelFunc, (ClientData)&args);
}

// ---- uses ----

struct dbTreeUseArgs {
    int xMask;
    DBContextFunc fn;
    ClientData cdata;
};

static int dbTreeCellSrFunc(HierContext *scx, ClientData cdata)
{
    dbTreeUseArgs *args = (dbTreeUseArgs *)cdata;
    CellUse *use = scx->scx_use;
    if (!DBUseExpanded(use, args->xMask))
        return (*args->fn)(scx, args->cdata);
    if (use->cu_def == nullptr || !dbReady(use->cu_def))
        return 0;
    return DBSrUsesInArea(scx, dbTreeCellSrFunc, cdata);
}

int DBTreeSrUses(HierContext *scx, int xMask, DBContextFunc fn, ClientData cdata)
{
    CellUse *use = scx->scx_use;
    if (use->cu_def == nullptr || !DBUseExpanded(use, xMask) || !dbReady(use->cu_def))
        return 0;
    // With no window bits every use counts as expanded: only the children.
    if (xMask == 0)
        return DBSrUsesInArea(scx, fn, cdata);
    dbTreeUseArgs args = {xMask, fn, cdata};
    return DBSrUsesInArea(scx, dbTreeCellSrFunc, (ClientData)&args);
}

struct dbEnumArgs {
    DBUseFunc fn;
    ClientData cdata;
};

static int dbEnumFunc(Tile *tile, ClientData cdata)
{
    dbEnumArgs *args = (dbEnumArgs *)cdata;
    for (CellTileBody *ctb = (CellTileBody *)TiGetBody(tile); ctb != nullptr;
         ctb = ctb->ctb_next) {
        CellUse *use = ctb->ctb_use;
        if (use == nullptr) {
            ReportBotch("dbCellSrFunc");
            continue;
        }
        if (BOTTOM(tile) == use->cu_bbox.r_ybot && RIGHT(tile) == use->cu_bbox.r_xtop)
            if ((*args->fn)(use, args->cdata))
                return 1;
    }
    return 0;
}

int DBEnumUses(CellDef *def, DBUseFunc fn, ClientData cdata)
{
    if (!dbReady(def))
        return 0;
    dbEnumArgs args = {fn, cdata};
    return TiSrArea(nullptr, def->cd_planes[PL_SUBCELL], &TiPlaneRect, dbEnumFunc,
                    (ClientData)&args)
               ? 1
               : 0;
}

int DBArrayElementsInArea(CellUse *use, const Rect *area, DBElementFunc fn, ClientData cdata)
{
    int xlo, xhi, ylo, yhi;
    DBArrayOverlap(use, area, &xlo, &xhi, &ylo, &yhi);
    const ArrayInfo &ar = use->cu_array;
    for (int y = ylo; y <= yhi; y++)
        for (int x = xlo; x <= xhi; x++) {
            if (SigInterruptPending)
                return 1;
            Transform t;
            GeoTransTranslate(std::abs(x - ar.ar_xlo) * ar.ar_xsep,
                              std::abs(y - ar.ar_ylo) * ar.ar_ysep, &use->cu_transform, &t);
            if ((*fn)(use, &t, x, y, cdata))
                return 1;
        }
    return 0;
}

int DBSrUsesRecursive(CellDef *def, const Transform *trans, DBRootFunc fn, ClientData cdata)
{
    for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse) {
        if (SigInterruptPending)
            return 1;
        if (use->cu_parent == nullptr) {
            Transform t;
            GeoTransTrans(trans, &use->cu_transform, &t);
            if ((*fn)(use, &t, cdata))
                return 1;
            continue;
        }
        // Every element, whichever way its indices run.
        const ArrayInfo &ar = use->cu_array;
        int xstep = ar.ar_xlo <= ar.ar_xhi ? 1 : -1;
        int ystep = ar.ar_ylo <= ar.ar_yhi ? 1 : -1;
        for (int y = ar.ar_ylo;; y += ystep) {
            for (int x = ar.ar_xlo;; x += xstep) {
                if (SigInterruptPending)
                    return 1;
                Transform shifted, t;
                GeoTranslateTrans(trans, std::abs(x - ar.ar_xlo) * ar.ar_xsep,
                                  std::abs(y - ar.ar_ylo) * ar.ar_ysep, &shifted);
                GeoTransTrans(&shifted, &use->cu_transform, &t);
                if (DBSrUsesRecursive(use->cu_parent, &t, fn, cdata))
                    return 1;
                if (x == ar.ar_xhi)
                    break;
            }
            if (y == ar.ar_yhi)
                break;
        }
    }
    return 0;
}

bool DBDefIsAncestor(CellDef *a, CellDef *b)
{
    if (a == b)
        return true;
    // A cell without instances is nobody's ancestor (a reader asks for every
    // reference it reads, and a hierarchy read from the top down refers to
    // cells not read yet: the walk up would cost the depth each time).
    if (a->cd_planes[PL_SUBCELL] == nullptr
        || dbPlaneIsOneTile(a->cd_planes[PL_SUBCELL], (ClientData)0))
        return false;
    // Up from b through the parents of its instances, each cell once.
    std::vector<CellDef *> todo = {b};
    std::unordered_set<CellDef *> seen = {b};
    while (!todo.empty()) {
        CellDef *def = todo.back();
        todo.pop_back();
        for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse) {
            CellDef *parent = use->cu_parent;
            if (parent == nullptr || !seen.insert(parent).second)
                continue;
            if (parent == a)
                return true;
            todo.push_back(parent);
        }
    }
    return false;
}

// ---- types present ----

static int dbTypeMaskFunc(Tile *tile, TreeContext *cxp)
{
    TTMaskSetType((TileTypeBitMask *)cxp->tc_filter->tf_arg, TiGetType(tile));
    return 0;
}

// Every type below DBNumUserLayers, space included.
static TileTypeBitMask dbLayerTypes()
{
    TileTypeBitMask m;
    TTMaskSetMask3(&m, &DBBuiltinLayerBits, &DBUserLayerBits);
    return m;
}

void DBTreeSrTypeMask(CellUse *use, const Rect *area, int xMask, TileTypeBitMask *mask)
{
    TTMaskZero(mask);
    TileTypeBitMask search = dbLayerTypes();
    HierContext scx = DBRootContext(use, area);
    DBTreeSrTiles(&scx, &search, xMask, dbTypeMaskFunc, (ClientData)mask);
}

static int dbTypesHereFunc(Tile *tile, ClientData cdata)
{
    TTMaskSetType((TileTypeBitMask *)cdata, TiGetType(tile));
    return 0;
}

void dbTypesInArea(CellUse *use, const Rect *area, TileTypeBitMask *mask)
{
    TTMaskZero(mask);
    CellDef *def = use->cu_def;
    if (!dbReady(def))
        return;
    TileTypeBitMask search = dbLayerTypes();
    for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++)
        if (def->cd_planes[p] != nullptr)
            DBSrPaintArea(nullptr, def->cd_planes[p], area, &search, dbTypesHereFunc,
                          (ClientData)mask);
}
