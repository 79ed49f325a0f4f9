// Operations on the hierarchy as a whole: expanding and unexpanding uses for
// a set of windows, reading every cell of a subtree, picking the use under
// a point (repeated picks stepping to larger cells), and the counting walk.

#include <cstdint>
#include <cstring>

#include "database/database.h"
#include "database/databaseInt.h"
#include "textio/textio.h"
#include "utils/utils.h"

// ---- expansion ----

void DBUseSetExpanded(CellUse *use, int windowMask, bool expand)
{
    if (DBUseExpanded(use, windowMask) == expand)
        return;
    if (expand) {
        // A cell that isn't ready leaves the mask untouched, so the use stays unexpanded.
        if (!dbReady(use->cu_def))
            return;
        use->cu_expandMask |= windowMask;
    } else {
        use->cu_expandMask &= ~windowMask;
    }
}

// Shared by both directions of the walk. fn hears of a use after its mask has changed, and a
// nonzero result from it ends the whole walk.
struct dbExpandArgs {
    int windowMask;
    DBUseFunc fn;
    ClientData cdata;
};

// The result steers the search: 1 stops it at every level, 2 goes on without visiting the other
// elements of this use's array.
static int dbExpandFunc(HierContext *scx, ClientData cdata)
{
    dbExpandArgs *args = (dbExpandArgs *)cdata;
    CellUse *use = scx->scx_use;
    if (!DBUseExpanded(use, args->windowMask)) {
        if (!dbReady(use->cu_def)) {
            TxError("Cell %s is unavailable.  It could not be expanded.\n",
                    use->cu_def->cd_name);
            return 2;
        }
        use->cu_expandMask |= args->windowMask;
        if (args->fn != nullptr && (*args->fn)(use, args->cdata))
            return 1;
    }
    // Uses that were already expanded are searched too, since closed ones may lie deeper inside
    // them.
    return DBSrUsesInArea(scx, dbExpandFunc, cdata) ? 1 : 2;
}

// Works from the top down. A use that is already closed ends the descent, so uses below it keep
// their own expansion bits.
static int dbUnexpandFunc(HierContext *scx, ClientData cdata)
{
    dbExpandArgs *args = (dbExpandArgs *)cdata;
    CellUse *use = scx->scx_use;
    if (!DBUseExpanded(use, args->windowMask))
        return 2;
    const Rect &box = use->cu_def->cd_bbox;
    const Rect &a = scx->scx_area;
    // The area is in the cell's own coordinates here. With a box of 0 to 10 on both axes, an area
    // of 2 to 5 leaves the use open, while 0 to 10 (equal) or 5 to 15 (crossing the edge) closes
    // it.
    bool inside = a.r_xbot >= box.r_xbot && a.r_xtop <= box.r_xtop && a.r_ybot >= box.r_ybot
                  && a.r_ytop <= box.r_ytop;
    bool equal = a.r_xbot == box.r_xbot && a.r_xtop == box.r_xtop && a.r_ybot == box.r_ybot
                 && a.r_ytop == box.r_ytop;
    // An area well inside the cell means looking at its insides: only what
    // lies within is closed.
    if (!(inside && !equal)) {
        use->cu_expandMask &= ~args->windowMask;
        if (args->fn != nullptr && (*args->fn)(use, args->cdata))
            return 1;
    }
    return DBSrUsesInArea(scx, dbUnexpandFunc, cdata) ? 1 : 2;
}

// Only uses below the root change; the root's own mask is left alone. The result is nonzero when
// fn stopped the walk.
int DBExpandArea(CellUse *rootUse, const Rect *area, int windowMask, bool expand, DBUseFunc fn,
                 ClientData cdata)
{
    // A root read only in part still shows what was read.
    dbReady(rootUse->cu_def);
    HierContext scx = DBRootContext(rootUse, area);
    dbExpandArgs args = {windowMask, fn, cdata};
    return DBSrUsesInArea(&scx, expand ? dbExpandFunc : dbUnexpandFunc, (ClientData)&args);
}

// ---- reading subtrees ----

static int dbReadCellsFunc(HierContext *scx, ClientData)
{
    CellDef *def = scx->scx_use->cu_def;
    // Must come before the search, which can find only the child uses the cell already holds.
    dbReady(def);
    DBSrUsesInArea(scx, dbReadCellsFunc, nullptr);
    const Rect &box = def->cd_bbox;
    const Rect &a = scx->scx_area;
    // Elements wholly inside hold nothing the first did not: read once.
    if (box.r_xbot >= a.r_xbot && box.r_xtop <= a.r_xtop && box.r_ybot >= a.r_ybot
        && box.r_ytop <= a.r_ytop)
        return 2;
    // An element only partly covered shows just some of its children, so the other elements have
    // to be searched as well.
    return 0;
}

// Takes no window mask: cells are read whether or not their uses are expanded.
void DBReadCellsInArea(CellUse *rootUse, const Rect *area)
{
    dbReady(rootUse->cu_def);
    HierContext scx = DBRootContext(rootUse, area);
    DBSrUsesInArea(&scx, dbReadCellsFunc, nullptr);
}

// ---- picking ----

static inline uint64_t dbDoubleValue(DoubleInt d)
{
    // The low word carries 31 bits, hence the shift: high 1 and low 5 give 2147483653. The cast
    // comes first so that the shift is done in 64 bits.
    return ((uint64_t)d.dl_high << 31) + d.dl_low;
}

// Measures the cell's own box, not the extent of an array of it. An empty box gives 0, which
// cannot exceed prevArea, so it is never taken as a larger candidate.
static uint64_t dbBoxArea(const CellDef *def)
{
    const Rect &b = def->cd_bbox;
    int w = b.r_xtop - b.r_xbot, h = b.r_ytop - b.r_ybot;
    if (w <= 0 || h <= 0)
        return 0;
    return dbDoubleValue(DoubleMultII(w, h));
}

#define DB_PICK_PATH 1022

struct dbPickState {
    int windowMask;
    CellUse *prevUse;
    Point prevXY;
    uint64_t prevArea;          // 0 without a previous use
    // Set once the walk has met the previous pick; from then on a use of equal area counts as the
    // next one.
    bool prevPassed;
    // found ends the walk at once, while best is only the smallest larger candidate so far and may
    // still be replaced.
    CellUse *found;
    CellUse *best;
    uint64_t bestArea;
    char path[DB_PICK_PATH + 1];
    int pathLen;
    Transform *outTrans;
    Point *outXY;
    TerminalPath *outPath;
};

// Copies the result out at the moment of choice, because the path is cut back as the walk returns.
// A later, better candidate overwrites it; with no pick the outputs stay untouched. outTrans and
// outXY must not be null.
static void dbPickRecord(dbPickState *st, HierContext *scx)
{
    *st->outTrans = scx->scx_trans;
    st->outXY->p_x = scx->scx_x;
    st->outXY->p_y = scx->scx_y;
    TerminalPath *tp = st->outPath;
    if (tp != nullptr && tp->tp_next != nullptr && tp->tp_last != nullptr) {
        // tp_last is kept for the terminating zero: with room for 3, "a/bcd" is stored as "a/b".
        int room = (int)(tp->tp_last - tp->tp_next);
        int n = st->pathLen < room ? st->pathLen : room;
        if (n < 0)
            n = 0;
        memcpy(tp->tp_next, st->path, (size_t)n);
        tp->tp_next[n] = '\0';
    }
}

// Picks step through uses by area, and by search order among equals. Areas 20, 20 and 50 are
// returned in that order by successive calls, and a fourth call finds nothing.
static int dbSelectUseFunc(HierContext *scx, ClientData cdata)
{
    dbPickState *st = (dbPickState *)cdata;
    if (st->found != nullptr)
        return 1;
    CellUse *use = scx->scx_use;
    // The array indices are compared too, so that elements of one array can be picked one after
    // another.
    if (use == st->prevUse && scx->scx_x == st->prevXY.p_x && scx->scx_y == st->prevXY.p_y) {
        st->prevPassed = true;
        return 0;
    }
    CellDef *def = use->cu_def;
    const Rect &box = def->cd_bbox;
    const Rect &a = scx->scx_area;
    // Touching is not enough: a box ending at 10 does not meet an area starting at 10.
    if (!(box.r_xbot < a.r_xtop && box.r_xtop > a.r_xbot && box.r_ybot < a.r_ytop
          && box.r_ytop > a.r_ybot))
        return 0;

    uint64_t area = dbBoxArea(def);
    // The path grows by one id per level and is cut back to this length before returning, so
    // siblings start from the same prefix.
    int saved = st->pathLen;
    if (st->pathLen > 0 && st->pathLen < DB_PICK_PATH)
        st->path[st->pathLen++] = '/';
    char *end = DBPrintUseId(scx, st->path + st->pathLen, DB_PICK_PATH + 1 - st->pathLen);
    st->pathLen = (int)(end - st->path);

    int result = 0;
    // Children are tried before their parent, and only inside an expanded use. A parent of equal
    // area does not displace a child already held as best.
    if (DBUseExpanded(use, st->windowMask) && DBSrUsesInArea(scx, dbSelectUseFunc, cdata) != 0
        && st->found != nullptr) {
        result = 1;
    } else if (st->prevPassed && area == st->prevArea) {
        st->found = st->best = use;
        st->bestArea = area;
        dbPickRecord(st, scx);
        result = 1;
    } else if (area > st->prevArea && (st->best == nullptr || st->bestArea > area)) {
        st->best = use;
        st->bestArea = area;
        dbPickRecord(st, scx);
    }
    st->pathLen = saved;
    st->path[saved] = '\0';
    return result;
}

CellUse *DBSelectUseAtPoint(CellUse *rootUse, CellUse *previousUse, const Point *previousXY,
                            const Rect *area, int windowMask, Transform *trans, Point *xy,
                            TerminalPath *tpath)
{
    dbPickState *st = new dbPickState();
    st->windowMask = windowMask;
    // A previous use without a cell counts as none, and picking starts again from the smallest.
    if (previousUse != nullptr && previousUse->cu_def == nullptr)
        previousUse = nullptr;
    st->prevUse = previousUse;
    st->prevXY = previousXY != nullptr ? *previousXY : Point{0, 0};
    st->prevArea = previousUse != nullptr ? dbBoxArea(previousUse->cu_def) : 0;
    st->prevPassed = false;
    st->found = st->best = nullptr;
    st->bestArea = 0;
    st->path[0] = '\0';
    st->pathLen = 0;
    st->outTrans = trans;
    st->outXY = xy;
    st->outPath = tpath;

    dbReady(rootUse->cu_def);
    int xlo, xhi, ylo, yhi;
    DBArrayOverlap(rootUse, area, &xlo, &xhi, &ylo, &yhi);
    // The callback is called directly because the root itself may be picked. Its result is
    // dropped, so the loops test found instead.
    for (int y = ylo; y <= yhi && st->found == nullptr; y++)
        for (int x = xlo; x <= xhi && st->found == nullptr; x++) {
            HierContext scx;
            scx.scx_use = rootUse;
            scx.scx_x = x;
            scx.scx_y = y;
            scx.scx_area = *area;
            scx.scx_trans = *DBArrayElementTransform(rootUse, x, y);
            dbSelectUseFunc(&scx, (ClientData)st);
        }
    CellUse *best = st->best;
    delete st;
    return best;
}

// ---- counting ----

struct dbCountArgs {
    DBCellFunc defFn;
    DBCountUseFunc useFn;
    ClientData cdata;
};

// Calls defFn on a cell before its children; a nonzero result skips the subtree. A cell reached by
// several uses is offered once for each, unless an ancestor was skipped.
static void dbCountDefs(CellDef *def, dbCountArgs *args)
{
    if ((*args->defFn)(def, args->cdata) != 0)
        return;
    DBEnumUses(
        def,
        [](CellUse *use, ClientData cd) -> int {
            dbCountDefs(use->cu_def, (dbCountArgs *)cd);
            return 0;
        },
        (ClientData)args);
}

static void dbCountUses(CellDef *def, dbCountArgs *args)
{
    // A lambda passed as a plain function pointer cannot capture, so the parent travels through
    // the client data.
    struct Pass {
        CellDef *parent;
        dbCountArgs *args;
    } pass = {def, args};
    DBEnumUses(
        def,
        [](CellUse *use, ClientData cd) -> int {
            Pass *p = (Pass *)cd;
            // Everything below the child is reported before the child itself, so useFn can build
            // on finished totals. Nothing is pruned here: a child with two uses has its subtree
            // walked twice.
            dbCountUses(use->cu_def, p->args);
            // Indices may run either way: 0 to 3 and 3 to 0 both make 4 elements.
            const ArrayInfo &ar = use->cu_array;
            // 64 bits: a large array has more elements than an int holds.
            int64_t nx = std::llabs((int64_t)ar.ar_xhi - ar.ar_xlo) + 1;
            int64_t ny = std::llabs((int64_t)ar.ar_yhi - ar.ar_ylo) + 1;
            (*p->args->useFn)(p->parent, nx * ny, use->cu_def, p->args->cdata);
            return 0;
        },
        (ClientData)&pass);
}

// Three walks in a fixed order: defFn over the cells, useFn over the uses, then defFn2 over the
// cells again, when the counts are complete. All share cdata.
void DBTreeCountCells(CellDef *def, DBCellFunc defFn, DBCountUseFunc useFn, DBCellFunc defFn2,
                      ClientData cdata)
{
    dbCountArgs args = {defFn, useFn, cdata};
    dbCountDefs(def, &args);
    dbCountUses(def, &args);
    args.defFn = defFn2;
    dbCountDefs(def, &args);
}
