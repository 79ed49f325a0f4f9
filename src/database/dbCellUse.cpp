// Cell uses: creating, placing, removing and deleting them, the subcell
// plane that holds the placed ones, use identifiers, array geometry, use
// bounding boxes, and the recomputation of a definition's bounding box with
// its propagation to every parent.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "database/database.h"
#include "database/databaseInt.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

static uint64_t dbUseNextSerial = 0;

// ---- use lists of subcell-plane tiles ----

static inline CellTileBody *dbBody(const Tile *tile)
{
    return (CellTileBody *)TiGetBody(tile);
}

static inline bool dbIsBoundary(const Tile *tile)
{
    return TiGetBody(tile) == TI_BOUNDARY_BODY;
}

static CellTileBody *dbListNode(CellUse *use, CellTileBody *next)
{
    CellTileBody *node = (CellTileBody *)mallocZamix(sizeof(CellTileBody));
    node->ctb_use = use;
    node->ctb_next = next;
    return node;
}

static CellTileBody *dupTileBody(const CellTileBody *list)
{
    CellTileBody *head = nullptr, **tail = &head;
    for (; list != nullptr; list = list->ctb_next) {
        *tail = dbListNode(list->ctb_use, nullptr);
        tail = &(*tail)->ctb_next;
    }
    return head;
}

static void freeTileBody(CellTileBody *list)
{
    while (list != nullptr) {
        CellTileBody *next = list->ctb_next;
        freeZamix(list);
        list = next;
    }
}

// Lists are sorted, so equal sets are equal element for element.
static bool cellTileBodiesEqual(const CellTileBody *a, const CellTileBody *b)
{
    while (a != nullptr && b != nullptr) {
        if (a->ctb_use != b->ctb_use)
            return false;
        a = a->ctb_next;
        b = b->ctb_next;
    }
    return a == b;
}

// The tile's list equals the list (boundary tiles equal nothing).
static inline bool dbTileHasList(const Tile *tile, const CellTileBody *list)
{
    return !dbIsBoundary(tile) && cellTileBodiesEqual(dbBody(tile), list);
}

// A copy of the list with the use inserted before the first node whose
// serial is not greater than its own (descending serials).
static CellTileBody *dbListWith(const CellTileBody *list, CellUse *use)
{
    CellTileBody *head = nullptr, **tail = &head;
    bool inserted = false;
    for (; list != nullptr; list = list->ctb_next) {
        if (list->ctb_use == use)
            inserted = true;    // already there: a copy as it is
        else if (!inserted && list->ctb_use != nullptr
                 && list->ctb_use->cu_serial <= use->cu_serial) {
            *tail = dbListNode(use, nullptr);
            tail = &(*tail)->ctb_next;
            inserted = true;
        }
        *tail = dbListNode(list->ctb_use, nullptr);
        tail = &(*tail)->ctb_next;
    }
    if (!inserted)
        *tail = dbListNode(use, nullptr);
    return head;
}

// A copy of the list without the use; *found tells whether it was there.
static CellTileBody *dbListWithout(const CellTileBody *list, CellUse *use, bool *found)
{
    CellTileBody *head = nullptr, **tail = &head;
    *found = false;
    for (; list != nullptr; list = list->ctb_next) {
        if (list->ctb_use == use) {
            *found = true;
            continue;
        }
        *tail = dbListNode(list->ctb_use, nullptr);
        tail = &(*tail)->ctb_next;
    }
    return head;
}

// ---- changing the subcell plane under a box ----
//
// The tiles under the box get a new list each; tiles are split along the box
// and merged again where neighbours hold equal lists, so that the plane stays
// in maximal horizontal strips of equal lists, as paint planes do of equal
// types.

// b directly above or below a with the same left and right and an equal list.
static inline bool dbSameColumn(const Tile *a, const Tile *b)
{
    return !dbIsBoundary(b) && LEFT(a) == LEFT(b) && RIGHT(a) == RIGHT(b)
           && cellTileBodiesEqual(dbBody(a), dbBody(b));
}

// Joins b (above or below a) into a.
static inline void dbJoinVertical(Tile *a, Tile *b, Plane *plane)
{
    freeTileBody(dbBody(b));
    TiSetBody(b, nullptr);
    TiJoinY(a, b, plane);
}

static inline void dbJoinHorizontal(Tile *a, Tile *b, Plane *plane)
{
    freeTileBody(dbBody(b));
    TiSetBody(b, nullptr);
    TiJoinX(a, b, plane);
}

namespace {
// The strip operations on the subcell plane, for one tile's new list (which
// the tile it is set on takes over).
struct CellStrips : dbClientMarks {
    Plane *plane;
    CellTileBody *list;

    CellStrips(Plane *pl, const Rect *box, CellTileBody *l) : dbClientMarks{box}, plane(pl), list(l)
    {
    }
    bool holds(const Tile *tile) const { return dbTileHasList(tile, list); }
    bool endsRightScan(const Tile *tile) const { return dbTileHasList(tile, list); }
    void copyValue(Tile *piece, const Tile *from) const
    {
        TiSetBody(piece, dupTileBody(dbBody(from)));
    }
    // The piece gets the new list at once.
    void cutForSet(Tile *piece, const Tile *) const { TiSetBody(piece, nullptr); }
    void set(Tile *tile) const
    {
        freeTileBody(dbBody(tile));
        TiSetBody(tile, list);
    }
    bool sameColumn(const Tile *a, const Tile *b) const { return dbSameColumn(a, b); }
    bool cutJoins(const Tile *a, const Tile *b) const { return dbSameColumn(a, b); }
    void joinX(Tile *a, Tile *b) const { dbJoinHorizontal(a, b, plane); }
    void joinY(Tile *a, Tile *b) const { dbJoinVertical(a, b, plane); }
};
}  // namespace

// Adds (insert) or removes the use in every tile under its box.
static void dbCellPlaneChange(Plane *plane, CellUse *use, bool insert)
{
    const Rect *box = &use->cu_bbox;
    if (dbEmptyArea(box))
        return;
    bool missing = false;
    CellStrips cs(plane, box, nullptr);
    dbMarkedWalk<false>(plane, box, [&](Tile *tp) -> Tile * {
        int flags = dbVisitFlags(tp, box);
        if (insert) {
            cs.list = dbListWith(dbBody(tp), use);
        } else {
            bool found;
            cs.list = dbListWithout(dbBody(tp), use, &found);
            if (!found)
                missing = true;
        }
        tp = dbStripClip(tp, cs, flags);
        return dbStripSetAndMerge(tp, cs, flags);
    });
    if (missing)
        ReportBotch("deleteCellFunc");
}

void dbCellPlaneInsert(Plane *plane, CellUse *use)
{
    dbCellPlaneChange(plane, use, true);
}

void dbCellPlaneRemove(Plane *plane, CellUse *use)
{
    dbCellPlaneChange(plane, use, false);
}

// ---- creating and deleting ----

CellUse *DBCellCreateUse(CellDef *def, const char *id)
{
    CellUse *use = (CellUse *)callocZamix(sizeof(CellUse));
    use->cu_expandMask = 0;
    use->cu_transform = GeoIdentityTransform;
    use->cu_id = StrDup(nullptr, id);
    use->cu_array = ArrayInfo{0, 0, 0, 0, 0, 0};
    use->cu_def = def;
    use->cu_parent = nullptr;
    use->cu_client = CLIENTDEFAULT;
    use->cu_delta = 0;
    use->cu_flags = 0;
    use->cu_serial = ++dbUseNextSerial;
    use->cu_nextuse = def->cd_parents;
    use->cu_prevuse = nullptr;
    if (def->cd_parents != nullptr)
        def->cd_parents->cu_prevuse = use;
    def->cd_parents = use;
    DBComputeUseBbox(use);
    return use;
}

bool DBCellDeleteUse(CellUse *use)
{
    if (use->cu_parent != nullptr)
        return false;
    if (use->cu_id != nullptr)
        freeZamix(use->cu_id);
    use->cu_id = nullptr;
    CellDef *def = use->cu_def;
    use->cu_def = nullptr;
    if (def != nullptr) {
        CellUse **link = use->cu_prevuse != nullptr ? &use->cu_prevuse->cu_nextuse
                                                    : &def->cd_parents;
        if (*link != use) {
            ReportBotch("DBCellDeleteUse");
        } else {
            *link = use->cu_nextuse;
            if (use->cu_nextuse != nullptr)
                use->cu_nextuse->cu_prevuse = use->cu_prevuse;
        }
    }
    freeZamix(use);
    return true;
}

// ---- placing and removing ----

namespace {
// A use's box before it is held within the planes' extent, in 64 bits: a
// child that grew, or a large array, can take it beyond an int.
struct WideBox {
    int64_t xbot, ybot, xtop, ytop;
};
}  // namespace

static WideBox dbUseWideBox(const CellUse *use)
{
    const Rect &d = use->cu_def->cd_bbox;
    const ArrayInfo &ar = use->cu_array;
    int64_t ex = std::llabs(((int64_t)ar.ar_xhi - ar.ar_xlo) * ar.ar_xsep);
    int64_t ey = std::llabs(((int64_t)ar.ar_yhi - ar.ar_ylo) * ar.ar_ysep);
    int64_t xs[2] = {d.r_xbot, d.r_xtop}, ys[2] = {d.r_ybot, d.r_ytop};
    if (ar.ar_xsep >= 0)
        xs[1] += ex;
    else
        xs[0] -= ex;
    if (ar.ar_ysep >= 0)
        ys[1] += ey;
    else
        ys[0] -= ey;
    const Transform &t = use->cu_transform;
    // Under a Manhattan transform each output coordinate follows one input
    // coordinate, so two opposite corners already span the box.
    if ((t.t_a == 0 || t.t_b == 0) && (t.t_d == 0 || t.t_e == 0)) {
        int64_t x0 = t.t_a * xs[0] + t.t_b * ys[0] + t.t_c;
        int64_t x1 = t.t_a * xs[1] + t.t_b * ys[1] + t.t_c;
        int64_t y0 = t.t_d * xs[0] + t.t_e * ys[0] + t.t_f;
        int64_t y1 = t.t_d * xs[1] + t.t_e * ys[1] + t.t_f;
        return WideBox{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    }
    WideBox b = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (int64_t x : xs)
        for (int64_t y : ys) {
            int64_t tx = t.t_a * x + t.t_b * y + t.t_c;
            int64_t ty = t.t_d * x + t.t_e * y + t.t_f;
            b.xbot = std::min(b.xbot, tx);
            b.xtop = std::max(b.xtop, tx);
            b.ybot = std::min(b.ybot, ty);
            b.ytop = std::max(b.ytop, ty);
        }
    return b;
}

static bool dbWideBoxInPlane(const WideBox &b)
{
    return b.xbot >= TiPlaneRect.r_xbot && b.ybot >= TiPlaneRect.r_ybot
           && b.xtop <= TiPlaneRect.r_xtop && b.ytop <= TiPlaneRect.r_ytop;
}

void DBPlaceCell(CellUse *use, CellDef *parent)
{
    if (use == nullptr || parent == nullptr) {
        ReportBotch("DBPlaceCell");
        return;
    }
    use->cu_parent = parent;
    if (!dbWideBoxInPlane(dbUseWideBox(use)))
        TxError("Use %s of %s in %s reaches beyond the coordinate limit (%d): it is held "
                "within it.\n",
                use->cu_id != nullptr ? use->cu_id : "(unnamed)", use->cu_def->cd_name,
                parent->cd_name, TiPlaneRect.r_xtop);
    SigDisableInterrupts();
    dbCellPlaneInsert(parent->cd_planes[PL_SUBCELL], use);
    SigEnableInterrupts();
    parent->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    if (UndoDisableCount == 0)
        DBUndoUseChange(use, UNDO_USE_PLACED);
    use->cu_delta = 0;
}

void DBDeleteCell(CellUse *use)
{
    if (use == nullptr || use->cu_parent == nullptr) {
        ReportBotch("DBDeleteCell");
        return;
    }
    CellDef *parent = use->cu_parent;
    SigDisableInterrupts();
    dbCellPlaneRemove(parent->cd_planes[PL_SUBCELL], use);
    SigEnableInterrupts();
    parent->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    if (UndoDisableCount == 0)
        DBUndoUseChange(use, UNDO_USE_DELETED);
    use->cu_parent = nullptr;
}

// Counts the uses of a subcell plane, each once (in the tile holding its
// lower-right corner).
static int dbCountUsesFunc(Tile *tile, ClientData cdata)
{
    for (CellTileBody *ctb = dbBody(tile); ctb != nullptr; ctb = ctb->ctb_next) {
        const CellUse *use = ctb->ctb_use;
        if (use != nullptr && use->cu_bbox.r_ybot >= BOTTOM(tile)
            && use->cu_bbox.r_xtop <= RIGHT(tile))
            (*(size_t *)cdata)++;
    }
    return 0;
}

void DBDeleteAllCells(CellDef *parent, const std::vector<CellUse *> &uses)
{
    Plane *cells = parent->cd_planes[PL_SUBCELL];
    size_t placed = 0;
    TiSrArea(nullptr, cells, &TiPlaneRect, dbCountUsesFunc, (ClientData)&placed);
    if (placed != uses.size()) {
        // Not every use of the cell: each goes on its own.
        for (CellUse *use : uses) {
            DBUnlinkUseId(use, parent);
            DBDeleteCell(use);
            DBCellDeleteUse(use);
        }
        return;
    }
    if (uses.empty())
        return;
    // Each use's removal recorded as DBDeleteCell records it, in the same
    // order; the plane is then emptied at once instead of being cut and
    // merged again around every use.
    SigDisableInterrupts();
    for (CellUse *use : uses) {
        DBUnlinkUseId(use, parent);
        if (UndoDisableCount == 0)
            DBUndoUseChange(use, UNDO_USE_DELETED);
    }
    parent->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    dbResetCellPlane(cells);
    SigEnableInterrupts();
}

CellUse *DBCellFindDup(CellUse *use, CellDef *parent)
{
    Tile *tile = TiSrPoint(nullptr, parent->cd_planes[PL_SUBCELL], &use->cu_bbox.r_ll);
    for (CellTileBody *ctb = dbBody(tile); ctb != nullptr; ctb = ctb->ctb_next) {
        CellUse *other = ctb->ctb_use;
        if (other != nullptr && other->cu_def == use->cu_def
            && other->cu_bbox.r_xbot == use->cu_bbox.r_xbot
            && other->cu_bbox.r_ybot == use->cu_bbox.r_ybot
            && other->cu_bbox.r_xtop == use->cu_bbox.r_xtop
            && other->cu_bbox.r_ytop == use->cu_bbox.r_ytop)
            return other;
    }
    return nullptr;
}

bool DBIsChild(CellUse *use1, CellUse *use2)
{
    return use1->cu_parent == use2->cu_def;
}

static int dbFreeCellFunc(Tile *tile, ClientData cdata)
{
    std::vector<CellUse *> *uses = (std::vector<CellUse *> *)cdata;
    CellTileBody *ctb = dbBody(tile);
    while (ctb != nullptr) {
        CellTileBody *next = ctb->ctb_next;
        CellUse *use = ctb->ctb_use;
        if (use == nullptr)
            ReportBotch("dbCellSrFunc");
        else if (use->cu_bbox.r_ybot >= BOTTOM(tile) && use->cu_bbox.r_xtop <= RIGHT(tile))
            uses->push_back(use);   // the tile holds the lower-right corner: met once
        freeZamix(ctb);
        ctb = next;
    }
    TiSetBody(tile, nullptr);
    return 0;
}

void DBFreeCellPlane(Plane *plane)
{
    // The uses are destroyed after the walk: other tiles met later may
    // still list them.
    std::vector<CellUse *> uses;
    SigDisableInterrupts();
    DBPlaneFreeTilesWith(plane, dbFreeCellFunc, (ClientData)&uses);
    for (CellUse *use : uses) {
        use->cu_parent = nullptr;
        DBCellDeleteUse(use);
    }
    SigEnableInterrupts();
}

// ---- geometry ----

// One side of a box held within [lo, hi]: at least one unit wide.
static void dbHoldSide(int64_t bot, int64_t top, int lo, int hi, int *pbot, int *ptop)
{
    *pbot = (int)std::clamp<int64_t>(bot, lo, hi - 1);
    *ptop = (int)std::clamp<int64_t>(top, *pbot + 1, hi);
}

void DBComputeUseBbox(CellUse *use)
{
    // A use that would lie beyond the planes' extent is held within it:
    // the subcell plane cannot hold it further out (DBPlaceCell reports it).
    WideBox b = dbUseWideBox(use);
    Rect &r = use->cu_bbox;
    if (dbWideBoxInPlane(b)) {
        r = Rect{{(int)b.xbot, (int)b.ybot}, {(int)b.xtop, (int)b.ytop}};
        return;
    }
    dbHoldSide(b.xbot, b.xtop, TiPlaneRect.r_xbot, TiPlaneRect.r_xtop, &r.r_xbot, &r.r_xtop);
    dbHoldSide(b.ybot, b.ytop, TiPlaneRect.r_ybot, TiPlaneRect.r_ytop, &r.r_ybot, &r.r_ytop);
}

void DBSetTrans(CellUse *use, const Transform *trans)
{
    use->cu_transform = *trans;
    DBComputeUseBbox(use);
}

void DBSetArray(CellUse *from, CellUse *to)
{
    to->cu_array = from->cu_array;
}

void DBMakeArray(CellUse *use, const Transform *trans, int xlo, int ylo, int xhi, int yhi,
                 int xsep, int ysep)
{
    ArrayInfo &ar = use->cu_array;
    ar.ar_xsep = xsep * trans->t_a + ysep * trans->t_b;
    ar.ar_ysep = xsep * trans->t_d + ysep * trans->t_e;
    if (trans->t_a == 0) {
        ar.ar_xlo = ylo;
        ar.ar_xhi = yhi;
        ar.ar_ylo = xlo;
        ar.ar_yhi = xhi;
    } else {
        ar.ar_xlo = xlo;
        ar.ar_xhi = xhi;
        ar.ar_ylo = ylo;
        ar.ar_yhi = yhi;
    }
    DBComputeUseBbox(use);
}

// The element range in one direction: area [a, b] and definition box [c, d]
// on that axis, indices first and last, separation sep.
static void dbArrayRange(int a, int b, int c, int d, int first, int last, int sep, int *plo,
                         int *phi)
{
    int lo = std::min(first, last), hi = std::max(first, last);
    if (sep == 0) {
        *plo = lo;
        *phi = hi;
        return;
    }
    if (sep < 0) {
        int t = a;
        a = -b;
        b = -t;
        t = c;
        c = -d;
        d = -t;
    }
    int s = std::abs(sep);
    int from = lo + (a - d + s - 1) / s;
    int to = lo + (b - c) / s;
    from = std::max(from, lo);
    to = std::min(to, hi);
    if (first > last) {
        *plo = first + last - to;
        *phi = first + last - from;
    } else {
        *plo = from;
        *phi = to;
    }
}

void DBArrayOverlap(CellUse *use, const Rect *area, int *pxlo, int *pxhi, int *pylo, int *pyhi)
{
    const ArrayInfo &ar = use->cu_array;
    if (!DBUseIsArray(use)) {
        *pxlo = *pxhi = ar.ar_xlo;
        *pylo = *pyhi = ar.ar_ylo;
        return;
    }
    Transform inv;
    GeoInvertTrans(&use->cu_transform, &inv);
    Rect r;
    GeoTransRect(&inv, area, &r);
    const Rect &box = use->cu_def->cd_bbox;
    dbArrayRange(r.r_xbot, r.r_xtop, box.r_xbot, box.r_xtop, ar.ar_xlo, ar.ar_xhi, ar.ar_xsep,
                 pxlo, pxhi);
    dbArrayRange(r.r_ybot, r.r_ytop, box.r_ybot, box.r_ytop, ar.ar_ylo, ar.ar_yhi, ar.ar_ysep,
                 pylo, pyhi);
}

void DBArrayElementArea(const Rect *area, CellUse *use, int x, int y, Rect *out)
{
    const ArrayInfo &ar = use->cu_array;
    int dx = std::abs(x - ar.ar_xlo) * ar.ar_xsep;
    int dy = std::abs(y - ar.ar_ylo) * ar.ar_ysep;
    out->r_xbot = area->r_xbot + dx;
    out->r_xtop = area->r_xtop + dx;
    out->r_ybot = area->r_ybot + dy;
    out->r_ytop = area->r_ytop + dy;
}

Transform *DBArrayElementTransform(CellUse *use, int x, int y)
{
    static Transform result;
    const ArrayInfo &ar = use->cu_array;
    result = GeoIdentityTransform;
    result.t_c = std::abs(x - ar.ar_xlo) * ar.ar_xsep;
    result.t_f = std::abs(y - ar.ar_ylo) * ar.ar_ysep;
    return &result;
}

// ---- identifiers ----

void dbUseIdHashEnter(CellUse *use, CellDef *parent)
{
    HashFind(&parent->cd_idHash, use->cu_id)->h_value = (ClientData)use;
}

CellUse *DBFindUseById(const char *id, CellDef *parent)
{
    HashEntry *he = HashLookOnly(&parent->cd_idHash, id);
    return he != nullptr ? (CellUse *)he->h_value : nullptr;
}

// The n of an identifier of the form "<base>_<n>" (n written as "%d" writes
// it), with the length of the base; -1 for any other identifier.
static int dbIdNumber(const char *id, size_t *baseLen)
{
    const char *us = strrchr(id, '_');
    if (us == nullptr || us[1] == '\0')
        return -1;
    const char *digits = us + 1;
    if (digits[0] == '0' && digits[1] != '\0')
        return -1;
    long n = 0;
    for (const char *p = digits; *p != '\0'; p++) {
        if (*p < '0' || *p > '9')
            return -1;
        n = n * 10 + (*p - '0');
        if (n > 0x7fffffff)
            return -1;
    }
    *baseLen = (size_t)(us - id);
    return (int)n;
}

static int dbIdHintGet(CellDef *parent, const std::string &base)
{
    if (parent->cd_idHints == nullptr)
        return 0;
    HashEntry *he = HashLookOnly(parent->cd_idHints, base.c_str());
    return he != nullptr ? CD2INT(he->h_value) : 0;
}

static void dbIdHintSet(CellDef *parent, const std::string &base, int n)
{
    if (parent->cd_idHints == nullptr) {
        parent->cd_idHints = (HashTable *)mallocZamix(sizeof(HashTable));
        HashInit(parent->cd_idHints, 16, HT_STRINGKEYS);
    }
    HashFind(parent->cd_idHints, base.c_str())->h_value = INT2CD(n);
}

// An identifier became free: the lowest free number of its base may drop.
static void dbIdHintFreed(CellDef *parent, const char *id)
{
    if (parent->cd_idHints == nullptr || id == nullptr)
        return;
    size_t baseLen;
    int n = dbIdNumber(id, &baseLen);
    if (n < 0)
        return;
    std::string base(id, baseLen);
    HashEntry *he = HashLookOnly(parent->cd_idHints, base.c_str());
    if (he != nullptr && CD2INT(he->h_value) > n)
        he->h_value = INT2CD(n);
}

bool DBLinkUseId(CellUse *use, CellDef *parent)
{
    if (use->cu_id != nullptr) {
        // One look-up: an entry made here is the use's at once.
        HashEntry *he = HashFind(&parent->cd_idHash, use->cu_id);
        CellUse *holder = (CellUse *)he->h_value;
        if (holder != nullptr && holder != use)
            return false;
        he->h_value = (ClientData)use;
        return true;
    }

    // The definition's name after its last "/", then the lowest free number.
    const char *name = use->cu_def->cd_name;
    const char *slash = strrchr(name, '/');
    std::string base(slash != nullptr ? slash + 1 : name);
    int n = dbIdHintGet(parent, base);
    std::string id;
    for (;; n++) {
        id = base + "_" + std::to_string(n);
        HashEntry *he = HashLookOnly(&parent->cd_idHash, id.c_str());
        if (he == nullptr || he->h_value == nullptr)
            break;
    }
    use->cu_id = StrDup(nullptr, id.c_str());
    dbUseIdHashEnter(use, parent);
    dbIdHintSet(parent, base, n + 1);
    return true;
}

void DBUnlinkUseId(CellUse *use, CellDef *parent)
{
    if (use->cu_id == nullptr)
        return;
    HashEntry *he = HashLookOnly(&parent->cd_idHash, use->cu_id);
    if (he != nullptr) {
        he->h_value = nullptr;
        dbIdHintFreed(parent, use->cu_id);
    }
}

bool DBUseSetId(CellUse *use, const char *newId)
{
    if (use->cu_id != nullptr && strcmp(use->cu_id, newId) == 0)
        return true;
    CellDef *parent = use->cu_parent;
    if (parent == nullptr) {
        // Not placed: there is no table to keep.
        StrDup(&use->cu_id, newId);
        return true;
    }
    CellUse *holder = DBFindUseById(newId, parent);
    if (holder != nullptr && holder != use)
        return false;
    parent->cd_flags |= CELL_MODIFIED;
    DBUnlinkUseId(use, parent);
    if (UndoDisableCount == 0)
        DBUndoUseChange(use, UNDO_USE_OLDID);
    StrDup(&use->cu_id, newId);
    dbUseIdHashEnter(use, parent);
    if (UndoDisableCount == 0)
        DBUndoUseChange(use, UNDO_USE_NEWID);
    return true;
}

struct dbUniqueArgs {
    CellDef *def;
    bool verbose;
    HashTable seen;     // identifiers met
    HashTable next;     // child definition -> next number to try
};

void DBMakeUseIdsUnique(CellDef *def, bool verbose)
{
    dbUniqueArgs args;
    args.def = def;
    args.verbose = verbose;
    HashInit(&args.seen, 32, HT_STRINGKEYS);
    HashInit(&args.next, 16, HT_WORDKEYS);

    DBEnumUses(
        def,
        [](CellUse *use, ClientData cd) -> int {
            dbUniqueArgs *a = (dbUniqueArgs *)cd;
            if (use->cu_id == nullptr)
                return 0;
            HashEntry *he = HashFind(&a->seen, use->cu_id);
            if (he->h_value != nullptr) {
                TxError("Duplicate instance-id for cell %s (%s) will be renamed\n",
                        use->cu_def->cd_name, use->cu_id);
                DBUnlinkUseId(use, a->def);
                freeZamix(use->cu_id);
                use->cu_id = nullptr;
            } else {
                he->h_value = (ClientData)1;
            }
            return 0;
        },
        (ClientData)&args);

    DBEnumUses(
        def,
        [](CellUse *use, ClientData cd) -> int {
            dbUniqueArgs *a = (dbUniqueArgs *)cd;
            if (use->cu_id == nullptr) {
                HashEntry *nh = HashFind(&a->next, use->cu_def);
                int n = CD2INT(nh->h_value);
                std::string id;
                for (;; n++) {
                    id = std::string(use->cu_def->cd_name) + "_" + std::to_string(n);
                    HashEntry *he = HashLookOnly(&a->seen, id.c_str());
                    if (he == nullptr || he->h_value == nullptr)
                        break;
                }
                nh->h_value = INT2CD(n + 1);
                use->cu_id = StrDup(nullptr, id.c_str());
                HashFind(&a->seen, use->cu_id)->h_value = (ClientData)1;
                if (a->verbose)
                    TxPrintf("Setting instance-id of cell %s to %s\n", use->cu_def->cd_name,
                             use->cu_id);
            }
            dbUseIdHashEnter(use, a->def);
            return 0;
        },
        (ClientData)&args);

    HashKill(&args.seen);
    HashKill(&args.next);
    // Identifiers changed wholesale: forget what was known about free ones.
    if (def->cd_idHints != nullptr) {
        HashKill(def->cd_idHints);
        freeZamix(def->cd_idHints);
        def->cd_idHints = nullptr;
    }
}

char *DBPrintUseId(HierContext *scx, char *buf, int size)
{
    if (size <= 0)
        return buf;
    CellUse *use = scx->scx_use;
    buf[0] = '\0';
    if (use->cu_id == nullptr)
        return buf;
    int n = snprintf(buf, (size_t)size, "%s", use->cu_id);
    if (n < size && DBUseIsArray(use)) {
        const ArrayInfo &ar = use->cu_array;
        int m;
        if (ar.ar_xlo == ar.ar_xhi)
            m = snprintf(buf + n, (size_t)(size - n), "[%d]", scx->scx_y);
        else if (ar.ar_ylo == ar.ar_yhi)
            m = snprintf(buf + n, (size_t)(size - n), "[%d]", scx->scx_x);
        else
            m = snprintf(buf + n, (size_t)(size - n), "[%d,%d]", scx->scx_y, scx->scx_x);
        n += m;
    }
    if (n > size - 1)
        n = size - 1;
    return buf + n;
}

// ---- bounding boxes ----

static const Rect dbEmptyBox = {{0, 0}, {1, 1}};

// The box of def from its planes and labels and, when it changed, its uses
// placed again in their parents, which are added (each once) to *parents:
// their own boxes are left to the caller.  FALSE when nothing changed.
static bool dbRecomputeOwnBbox(CellDef *def, bool vertical, std::vector<CellDef *> *parents)
{
    Rect box = {{0, 0}, {0, 0}};
    bool found = false;
    auto include = [&box, &found](const Rect &r) {
        if (!found) {
            box = r;
            found = true;
        } else {
            box.r_xbot = std::min(box.r_xbot, r.r_xbot);
            box.r_ybot = std::min(box.r_ybot, r.r_ybot);
            box.r_xtop = std::max(box.r_xtop, r.r_xtop);
            box.r_ytop = std::max(box.r_ytop, r.r_ytop);
        }
    };
    // The subcell plane counts even before a technology gives any planes:
    // it exists from the cell's creation, and children may be placed in it.
    const int nPlanes = std::min(std::max(DBNumPlanes, PL_SUBCELL + 1), MAXPLANES);
    for (int p = 0; p < nPlanes; p++) {
        if (p == PL_DRC_CHECK || def->cd_planes[p] == nullptr)
            continue;
        Rect r;
        bool any = vertical ? DBBoundPlaneVert(def->cd_planes[p], &r)
                            : DBBoundPlane(def->cd_planes[p], &r);
        if (!any)
            continue;
        include(r);
    }
    // Labels count even when zero wide or high.
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next)
        include(lab->lab_rect);
    bool empty = !found;
    if (empty) {
        box = dbEmptyBox;
    } else {
        if (box.r_xtop <= box.r_xbot)
            box.r_xtop = box.r_xbot + 1;
        if (box.r_ytop <= box.r_ybot)
            box.r_ytop = box.r_ybot + 1;
    }

    const Rect &old = def->cd_bbox;
    bool same = old.r_xbot == box.r_xbot && old.r_ybot == box.r_ybot
                && old.r_xtop == box.r_xtop && old.r_ytop == box.r_ytop;
    if (same && !empty)
        return false;

    UndoDisable();
    SigDisableInterrupts();
    for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse)
        if (use->cu_parent != nullptr)
            dbCellPlaneRemove(use->cu_parent->cd_planes[PL_SUBCELL], use);
    def->cd_bbox = box;

    // Each parent is recomputed once, after all its instances of def have
    // been placed again, so that the cost follows the instances affected.
    std::unordered_set<CellDef *> seen;
    for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse) {
        Rect oldBox = use->cu_bbox;
        DBComputeUseBbox(use);
        CellDef *parent = use->cu_parent;
        if (parent == nullptr)
            continue;
        parent->cd_flags |= CELL_CHILD_BOXES_CHANGED;
        DBPlaceCell(use, parent);
        if (seen.insert(parent).second)
            parents->push_back(parent);
        Rect changed = oldBox;
        changed.r_xbot = std::min(changed.r_xbot, use->cu_bbox.r_xbot);
        changed.r_ybot = std::min(changed.r_ybot, use->cu_bbox.r_ybot);
        changed.r_xtop = std::max(changed.r_xtop, use->cu_bbox.r_xtop);
        changed.r_ytop = std::max(changed.r_ytop, use->cu_bbox.r_ytop);
        dbAreaChanged(parent, &changed, ~use->cu_expandMask, &DBAllButSpaceBits);
    }
    SigEnableInterrupts();
    UndoEnable();
    return true;
}

static void dbRecomputeBbox(CellDef *def, bool vertical)
{
    std::vector<CellDef *> parents;
    if (dbRecomputeOwnBbox(def, vertical, &parents))
        for (CellDef *parent : parents)
            dbRecomputeBbox(parent, vertical);
}

void DBRecomputeCellBbox(CellDef *def)
{
    dbRecomputeBbox(def, false);
}

void DBRecomputeCellBboxVert(CellDef *def)
{
    dbRecomputeBbox(def, true);
}

void DBRecomputeCellBboxOnly(CellDef *def)
{
    std::vector<CellDef *> parents;
    dbRecomputeOwnBbox(def, false, &parents);
}

void DBCellAncestors(CellDef *const *defs, size_t n, std::vector<CellDef *> *finished)
{
    std::unordered_set<CellDef *> seen;
    // Each frame a cell and the next use of it to follow.
    std::vector<std::pair<CellDef *, CellUse *>> stack;
    for (size_t i = 0; i < n; i++) {
        if (!seen.insert(defs[i]).second)
            continue;
        stack.push_back({defs[i], defs[i]->cd_parents});
        while (!stack.empty()) {
            auto &[cell, use] = stack.back();
            if (use == nullptr) {
                finished->push_back(cell);
                stack.pop_back();
                continue;
            }
            CellDef *parent = use->cu_parent;
            use = use->cu_nextuse;
            if (parent != nullptr && seen.insert(parent).second)
                stack.push_back({parent, parent->cd_parents});
        }
    }
}

void DBRecomputeCellBboxes(CellDef *const *defs, size_t n)
{
    // The cells and their ancestors, each after all its children among
    // them.
    std::unordered_set<CellDef *> changed(defs, defs + n);
    std::vector<CellDef *> finished;
    DBCellAncestors(defs, n, &finished);
    std::vector<CellDef *> parents;
    for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
        if (!changed.count(*it))
            continue;
        parents.clear();
        if (dbRecomputeOwnBbox(*it, false, &parents))
            changed.insert(parents.begin(), parents.end());
    }
}
