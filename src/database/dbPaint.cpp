// The plane paint engine: every tile under an area gets its new type from a
// result row; tiles are split along the area where their type changes and
// merged again, so that the plane stays in maximal horizontal strips (no two
// tiles of one type side by side, and two tiles of one type one above the
// other joined when they have the same left and right edges).

#include <algorithm>
#include <unordered_set>

#include "database/database.h"
#include "database/databaseInt.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"

static inline void dbPaintUndo(Tile *tp, TileType newType, PaintUndoInfo *undo)
{
    if (undo != nullptr && UndoDisableCount == 0) {
        Rect r;
        TiToRect(tp, &r);
        (*dbPaintRecorder)(undo, &r, TiGetType(tp), newType);
    }
}

// Boundary tiles have type -1, which is in no mask.
static inline bool dbTypeInMask(const TileTypeBitMask *mask, TileType type)
{
    return type >= 0 && TTMaskHasType(mask, type);
}

// b, of the same type, directly above or below a with the same left and right.
static inline bool dbSameColumn(const Tile *a, const Tile *b)
{
    return TiGetType(a) == TiGetType(b) && LEFT(a) == LEFT(b) && RIGHT(a) == RIGHT(b);
}

// b, of the same type, directly beside a with the same bottom and top.
static inline bool dbSameRow(const Tile *a, const Tile *b)
{
    return TiGetType(a) == TiGetType(b) && BOTTOM(a) == BOTTOM(b) && TOP(a) == TOP(b);
}

// ---- maximal horizontal strips ----

namespace {
// The strip operations on a paint plane, for one tile's new type.
struct PaintStrips : dbClientMarks {
    Plane *plane;
    PaintUndoInfo *undo;
    TileType newType;

    PaintStrips(Plane *pl, const Rect *a, PaintUndoInfo *u, TileType t)
        : dbClientMarks{a}, plane(pl), undo(u), newType(t)
    {
    }
    bool holds(const Tile *tp) const { return TiGetType(tp) == newType; }
    bool endsRightScan(const Tile *tp) const { return TiGetType(tp) == newType; }
    void copyValue(Tile *piece, const Tile *from) const { TiSetType(piece, TiGetType(from)); }
    void cutForSet(Tile *piece, const Tile *from) const { TiSetType(piece, TiGetType(from)); }
    void set(Tile *tp) const
    {
        if (TiGetType(tp) != newType)
            dbPaintUndo(tp, newType, undo);
        TiSetType(tp, newType);
    }
    bool sameColumn(const Tile *a, const Tile *b) const { return dbSameColumn(a, b); }
    bool cutJoins(const Tile *a, const Tile *b) const { return dbSameColumn(a, b); }
    void joinX(Tile *a, Tile *b) const { TiJoinX(a, b, plane); }
    void joinY(Tile *a, Tile *b) const { TiJoinY(a, b, plane); }
};
}  // namespace

// Merges every tile of the area with its neighbours of the same type, so
// that the area (and the plane around it) is in maximal horizontal strips
// again; no type changes, so nothing is recorded for undo.  Not
// interruptible.
static void dbPaintMergeArea(Plane *plane, const Rect *area)
{
    PaintStrips ps(plane, area, nullptr, TT_SPACE);
    Tile *start = TiPointLocate(plane->pl_hint, area->r_xbot, area->r_ytop - 1);
    plane->pl_hint = dbAreaWalk<false>(plane, start, area, [&](Tile *tp) -> Tile * {
        ps.newType = TiGetType(tp);
        return dbStripSetAndMerge(tp, ps, dbVisitFlags(tp, area));
    });
}

template <typename NewTypeOf>
static void dbPlanePaintWith(Plane *plane, const Rect *given, NewTypeOf newTypeOf,
                             PaintUndoInfo *undo)
{
    Rect spare;
    const Rect *area = dbPaintableArea(given, &spare);
    if (area == nullptr)
        return;
    PaintStrips ps(plane, area, undo, TT_SPACE);
    Rect walked;
    dbMarkedWalk<true>(
        plane, area,
        [&](Tile *tp) -> Tile * {
            TileType oldType = TiGetType(tp);
            ps.newType = newTypeOf(oldType);
            int flags = dbVisitFlags(tp, area);
            // (A tile of unchanged type is not clipped: what is left of it
            // after a merge may lie beyond the area.)
            if (ps.newType != oldType)
                tp = dbStripClip(tp, ps, flags);
            return dbStripSetAndMerge(tp, ps, flags);
        },
        &walked);
    // A walk cut short leaves tiles it changed beside tiles of the same type
    // that it would have merged them with when it came to those: merge over
    // what it walked.
    if (SigInterruptPending && !dbEmptyArea(&walked))
        dbPaintMergeArea(plane, &walked);
}

void DBPlanePaint(Plane *plane, const Rect *area, const PaintResultType *row,
                  PaintUndoInfo *undo)
{
    dbPlanePaintWith(plane, area, [row](TileType t) -> TileType { return row[t]; }, undo);
}

bool dbPlanePaintNoting(Plane *plane, const Rect *area, const PaintResultType *row,
                        const TileTypeBitMask *noted, PaintUndoInfo *undo)
{
    bool met = false;
    dbPlanePaintWith(
        plane, area,
        [row, noted, &met](TileType t) -> TileType {
            met = met || TTMaskHasType(noted, t);
            return row[t];
        },
        undo);
    return met;
}

void DBPlanePaintMapped(Plane *plane, const Rect *area, TileType (*proc)(TileType),
                        PaintUndoInfo *undo)
{
    dbPlanePaintWith(plane, area, proc, undo);
}

void DBPlanePaintPlain(Plane *plane, const Rect *given, const PaintResultType *row,
                       PaintUndoInfo *undo)
{
    Rect spare;
    const Rect *area = dbPaintableArea(given, &spare);
    if (area == nullptr)
        return;

    // First change the types (an interrupt may end this early) ...
    PaintStrips ps(plane, area, undo, TT_SPACE);
    Tile *start = TiLocate(plane, area->r_xbot, area->r_ytop - 1);
    Tile *last = dbAreaWalk<true>(plane, start, area, [&](Tile *tp) -> Tile * {
        TileType oldType = TiGetType(tp);
        ps.newType = row[oldType];
        if (ps.newType != oldType) {
            int flags = 0;
            tp = dbStripClip(tp, ps, flags);
            ps.set(tp);
        }
        return tp;
    });

    // ... then always merge, so that the plane is in strips again.
    plane->pl_hint = last;
    dbPaintMergeArea(plane, area);
}

// ---- visited tiles of the variants that keep client words ----

// The two variants below may not use the client word to mark visited tiles
// (they keep it, or keep tags in it), so they list them aside; the list
// follows every split and join of a visited tile.
namespace {
class VisitedTiles {
public:
    explicit VisitedTiles(const Rect *area) : area_(area) {}
    bool has(Tile *tp) const { return tiles_.count(tp) != 0; }
    // The tile a visit left is visited (unless it lies beyond the area).
    void visited(Tile *tp)
    {
        if (dbOverlapsArea(tp, area_))
            tiles_.insert(tp);
    }
    // piece was cut off the tile from, which was visited or not (wasVisited).
    void cut(Tile *piece, bool wasVisited)
    {
        if (wasVisited && dbOverlapsArea(piece, area_))
            tiles_.insert(piece);
        else
            tiles_.erase(piece);
    }
    void joinX(Tile *t1, Tile *t2, Plane *plane)
    {
        tiles_.erase(t2);
        TiJoinX(t1, t2, plane);
    }
    void joinY(Tile *t1, Tile *t2, Plane *plane)
    {
        tiles_.erase(t2);
        TiJoinY(t1, t2, plane);
    }

private:
    const Rect *area_;
    std::unordered_set<Tile *> tiles_;
};
}  // namespace

// ---- maximal vertical strips ----

// The walk of dbAreaWalk mirrored about the diagonal from upper left to lower
// right: columns from the left, each from the top down.
template <bool Interruptible, typename Visit>
static Tile *dbPaintWalkVert(Plane *plane, Tile *tp, const Rect *area, Visit &&visit)
{
    Tile *last = tp;
    for (;;) {
        if (Interruptible && SigInterruptPending)
            return last;
        const int b = std::max(LEFT(tp), area->r_xbot);
        tp = visit(tp);
        last = tp;

        // Below, when the tile there has its corner on this one.
        if (BOTTOM(tp) > area->r_ybot) {
            Tile *n = TiLocateNear(plane, LB(tp), std::max(b, LEFT(tp)), BOTTOM(tp) - 1);
            if (RIGHT(n) <= RIGHT(tp) || RIGHT(tp) >= area->r_xtop) {
                tp = n;
                continue;
            }
        }

        // Back up and to the right.
        for (;;) {
            if (TOP(tp) >= area->r_ytop) {
                if (RIGHT(tp) >= area->r_xtop)
                    return last;
                tp = TiLocateNear(plane, TR(tp), RIGHT(tp), area->r_ytop - 1);
                break;
            }
            if (RIGHT(tp) >= area->r_xtop)
                return last;
            Tile *n = TR(tp);
            tp = RT(tp);
            if (RIGHT(n) <= RIGHT(tp) || RIGHT(tp) >= area->r_xtop) {
                tp = n;
                break;
            }
        }
    }
}

// Joins the tiles to the left and right into tp where they make one row.
static inline void dbJoinRowVisited(Tile *tp, Plane *plane, VisitedTiles &vt)
{
    Tile *lt = BL(tp);
    if (dbSameRow(tp, lt))
        vt.joinX(tp, lt, plane);
    Tile *rt = TR(tp);
    if (dbSameRow(tp, rt))
        vt.joinX(tp, rt, plane);
}

// Joins the tiles to the left and right into tp, as far as the flags allow.
static inline void dbJoinRowSides(Tile *tp, int flags, Plane *plane, VisitedTiles &vt)
{
    if (flags & MRG_LEFT) {
        Tile *lt = BL(tp);
        if (dbSameRow(tp, lt))
            vt.joinX(tp, lt, plane);
    }
    if (flags & MRG_RIGHT) {
        Tile *rt = TR(tp);
        if (dbSameRow(tp, rt))
            vt.joinX(tp, rt, plane);
    }
}

// Cuts the tile above or below tp (nb, of type newType) to tp's width and
// joins it into tp.
static inline void dbJoinCutVertical(Tile *tp, Tile *nb, TileType newType, Plane *plane,
                                     VisitedTiles &vt)
{
    bool wasVisited = vt.has(nb);
    if (LEFT(nb) < LEFT(tp)) {
        Tile *rest = nb;
        nb = TiSplitX(nb, LEFT(tp));
        TiSetType(nb, newType);
        vt.cut(rest, wasVisited);
    }
    if (RIGHT(nb) > RIGHT(tp)) {
        Tile *far = TiSplitX(nb, RIGHT(tp));
        TiSetType(far, newType);
        vt.cut(far, wasVisited);
    }
    vt.joinY(tp, nb, plane);
}

// Gives tp the type newType and merges it with its neighbours of that type
// above and below (those the flags allow), keeping for tp only the part
// from its left edge where that merge is possible; the part to the right is
// visited later by the walk.
static Tile *dbPaintMergeVertical(Tile *tp, TileType newType, Plane *plane, int flags,
                                  PaintUndoInfo *undo, VisitedTiles &vt)
{
    int m = RIGHT(tp);

    if (flags & MRG_TOP) {
        Tile *leftmost = nullptr;
        for (Tile *up = RT(tp); RIGHT(up) > LEFT(tp); up = BL(up))
            if (TiGetType(up) == newType)
                leftmost = up;
        if (leftmost != nullptr && LEFT(leftmost) <= LEFT(tp)) {
            m = std::min(m, RIGHT(leftmost));
        } else {
            if (leftmost != nullptr)
                m = std::min(m, LEFT(leftmost));
            flags &= ~MRG_TOP;
        }
    }

    if (flags & MRG_BOTTOM) {
        Tile *dn = LB(tp);
        if (TiGetType(dn) == newType) {
            m = std::min(m, RIGHT(dn));
        } else {
            do dn = TR(dn);
            while (TiGetType(dn) != newType && LEFT(dn) < m);
            m = std::min(m, LEFT(dn));
            flags &= ~MRG_BOTTOM;
        }
    }

    if (m < RIGHT(tp)) {
        Tile *rt = TiSplitX(tp, m);
        TiSetType(rt, TiGetType(tp));
        flags &= ~MRG_RIGHT;
    }

    if (TiGetType(tp) != newType)
        dbPaintUndo(tp, newType, undo);
    TiSetType(tp, newType);

    if (flags & MRG_TOP)
        dbJoinCutVertical(tp, RT(tp), newType, plane, vt);
    if (flags & MRG_BOTTOM)
        dbJoinCutVertical(tp, LB(tp), newType, plane, vt);

    dbJoinRowSides(tp, flags, plane, vt);
    return tp;
}

static Tile *dbPaintVisitVertical(Tile *tp, const PaintResultType *row, Plane *plane,
                                  const Rect *area, PaintUndoInfo *undo, VisitedTiles &vt)
{
    TileType oldType = TiGetType(tp);
    TileType newType = row[oldType];
    int flags = dbVisitFlags(tp, area);

    if (newType != oldType) {
        if (RIGHT(tp) > area->r_xtop) {
            Tile *rt = TiSplitX(tp, area->r_xtop);
            TiSetType(rt, oldType);
            flags &= ~MRG_RIGHT;
        }
        if (LEFT(tp) < area->r_xbot) {
            Tile *rt = TiSplitX(tp, area->r_xbot);
            TiSetType(rt, oldType);
            tp = rt;
            flags &= ~MRG_LEFT;
        }
        if (TOP(tp) > area->r_ytop) {
            Tile *up = TiSplitY(tp, area->r_ytop);
            TiSetType(up, oldType);
            dbJoinRowVisited(up, plane, vt);
            flags &= ~MRG_TOP;
        }
        if (BOTTOM(tp) < area->r_ybot) {
            Tile *up = TiSplitY(tp, area->r_ybot);
            TiSetType(up, oldType);
            dbJoinRowVisited(tp, plane, vt);
            tp = up;
            flags &= ~MRG_BOTTOM;
        }
    }

    if (flags & MRG_BOTTOM) {
        for (Tile *dn = LB(tp); LEFT(dn) < RIGHT(tp); dn = TR(dn))
            if (TiGetType(dn) == newType)
                return dbPaintMergeVertical(tp, newType, plane, flags, undo, vt);
        flags &= ~MRG_BOTTOM;
    }
    if (flags & MRG_TOP) {
        for (Tile *up = RT(tp); RIGHT(up) > LEFT(tp); up = BL(up))
            if (TiGetType(up) == newType)
                return dbPaintMergeVertical(tp, newType, plane, flags, undo, vt);
        flags &= ~MRG_TOP;
    }

    if (newType != oldType)
        dbPaintUndo(tp, newType, undo);
    TiSetType(tp, newType);

    dbJoinRowSides(tp, flags, plane, vt);
    return tp;
}

// The walk of DBPlanePaintVertical over the area with the row; after an
// interrupt, *walked is the part of the area it covered: the columns from
// the left edge to the rightmost tile visited.
template <bool Interruptible>
static void dbPaintVertWith(Plane *plane, const Rect *area, const PaintResultType *row,
                            PaintUndoInfo *undo, Rect *walked)
{
    VisitedTiles vt(area);
    int rightmost = area->r_xbot;
    Tile *start = TiLocate(plane, area->r_xbot, area->r_ytop - 1);
    plane->pl_hint = dbPaintWalkVert<Interruptible>(plane, start, area, [&](Tile *tp) -> Tile * {
        if (vt.has(tp))
            return tp;
        rightmost = std::max(rightmost, RIGHT(tp));
        tp = dbPaintVisitVertical(tp, row, plane, area, undo, vt);
        rightmost = std::max(rightmost, RIGHT(tp));
        vt.visited(tp);
        return tp;
    });
    *walked = *area;
    walked->r_xtop = std::min(rightmost, area->r_xtop);
}

void DBPlanePaintVertical(Plane *plane, const Rect *given, const PaintResultType *row,
                          PaintUndoInfo *undo)
{
    Rect spare;
    const Rect *area = dbPaintableArea(given, &spare);
    if (area == nullptr)
        return;
    Rect walked;
    dbPaintVertWith<true>(plane, area, row, undo, &walked);
    // As in dbPlanePaintWith: cut short, merge over the columns walked (with
    // a row that changes nothing).
    if (SigInterruptPending && !dbEmptyArea(&walked)) {
        static const struct Same {
            PaintResultType r[TT_MAXTYPES];
            Same()
            {
                for (int t = 0; t < TT_MAXTYPES; t++) r[t] = (PaintResultType)t;
            }
        } same;
        Rect all;
        dbPaintVertWith<false>(plane, &walked, same.r, nullptr, &all);
    }
}

// ---- tiles tagged by their client word ----

namespace {
// The strip operations on a plane whose tiles carry tags in their client
// words, for one tile's new type: a tile's value is its type and tag.
struct TagStrips {
    const Rect *area;
    Plane *plane;
    ClientData tag;
    PaintUndoInfo *undo;
    const TileTypeBitMask *mask;
    VisitedTiles *vt;
    TileType newType;

    bool holds(const Tile *tp) const
    {
        return TiGetType(tp) == newType && tp->ti_client == tag;
    }
    // The downward search beside the right edge stops at a tile of the new
    // type only when it carries the tag too: a tile of another tag is no row
    // to merge with, and cutting at its top could split the tile at its own
    // edge.
    bool endsRightScan(const Tile *tp) const { return holds(tp); }
    // Split pieces copy type and client.
    void copyValue(Tile *piece, const Tile *from) const
    {
        TiSetType(piece, TiGetType(from));
        piece->ti_client = from->ti_client;
    }
    void cutForSet(Tile *piece, const Tile *from) const { copyValue(piece, from); }
    void set(Tile *tp) const
    {
        if (TiGetType(tp) != newType)
            dbPaintUndo(tp, newType, undo);
        TiSetType(tp, newType);
        tp->ti_client = tag;
    }
    // Vertical joins of tagged tiles need equal clients.
    bool sameColumn(const Tile *a, const Tile *b) const
    {
        return dbSameColumn(a, b) && a->ti_client == b->ti_client;
    }
    // A cut-off piece joins a neighbour of its column that carries its
    // client, or whose type is not one of the tagged types.
    bool cutJoins(const Tile *a, const Tile *b) const
    {
        return dbSameColumn(a, b)
               && (b->ti_client == a->ti_client || !dbTypeInMask(mask, TiGetType(b)));
    }
    void joinX(Tile *a, Tile *b) const { vt->joinX(a, b, plane); }
    void joinY(Tile *a, Tile *b) const { vt->joinY(a, b, plane); }
    bool visited(Tile *tp) const { return vt->has(tp); }
    void markCut(Tile *piece) const { vt->cut(piece, true); }
};
}  // namespace

static Tile *dbPaintVisitTagged(Tile *tp, const PaintResultType *row, TagStrips &ts)
{
    const Rect *area = ts.area;
    TileType oldType = TiGetType(tp);
    ClientData oldClient = tp->ti_client;
    if (oldClient == ts.tag) {
        ts.newType = row[oldType];
    } else {
        if (oldType != TT_SPACE)
            TxPrintf("Overwrite tile type %d\n", oldType);
        ts.newType = row[TT_SPACE];
    }
    int flags = dbVisitFlags(tp, area);

    // A tile that does not carry the tag changes even when its type stays.
    if (ts.newType != oldType || oldClient != ts.tag)
        tp = dbStripClip(tp, ts, flags);
    return dbStripSetAndMerge(tp, ts, flags);
}

void DBPlanePaintTagged(Plane *plane, const Rect *given, const PaintResultType *row,
                        ClientData tag, PaintUndoInfo *undo, const TileTypeBitMask *mask)
{
    Rect spare;
    const Rect *area = dbPaintableArea(given, &spare);
    if (area == nullptr)
        return;
    VisitedTiles vt(area);
    TagStrips ts = {area, plane, tag, undo, mask, &vt, TT_SPACE};
    Tile *start = TiLocate(plane, area->r_xbot, area->r_ytop - 1);
    plane->pl_hint = dbAreaWalk<false>(plane, start, area, [&](Tile *tp) -> Tile * {
        if (vt.has(tp))
            return tp;
        tp = dbPaintVisitTagged(tp, row, ts);
        vt.visited(tp);
        return tp;
    });
}

// ---- terminals ----

// The extent of the mask types along the row (AlongX) or column beside the
// point, which lies on the bottom or top (left or right) edge of tile.
template <bool AlongX>
static void dbFindTerminal(Tile *tile, const Point *point, const TileTypeBitMask *mask,
                           Rect *out, const char *who)
{
    const int along = AlongX ? point->p_x : point->p_y;
    const int across = AlongX ? point->p_y : point->p_x;
    int line;
    if (across == (AlongX ? BOTTOM(tile) : LEFT(tile))) {
        line = across;
    } else {
        if (across != (AlongX ? TOP(tile) : RIGHT(tile)))
            ReportBotch(who);
        line = across - 1;
    }
    auto locate = [line](Tile *tp, int at) {
        return AlongX ? TiPointLocate(tp, at, line) : TiPointLocate(tp, line, at);
    };

    Tile *first = locate(tile, along);
    Tile *tp = first;
    int low = along;
    while (dbTypeInMask(mask, TiGetType(tp))) {
        low = (AlongX ? LEFT(tp) : BOTTOM(tp)) - 1;
        tp = locate(tp, low);
    }

    tp = first;
    int high = along;
    while (dbTypeInMask(mask, TiGetType(tp))) {
        high = AlongX ? RIGHT(tp) : TOP(tp);
        tp = locate(tp, high);
    }

    if (AlongX)
        *out = Rect{{low + 1, across}, {high, across}};
    else
        *out = Rect{{across, low + 1}, {across, high}};
}

void DBFindXTerminal(Tile *tile, [[maybe_unused]] Plane *plane, const Point *point,
                     const TileTypeBitMask *mask, Rect *out)
{
    dbFindTerminal<true>(tile, point, mask, out, "DBFindXTerminal");
}

void DBFindYTerminal(Tile *tile, [[maybe_unused]] Plane *plane, const Point *point,
                     const TileTypeBitMask *mask, Rect *out)
{
    dbFindTerminal<false>(tile, point, mask, out, "DBFindYTerminal");
}

// ---- one type on the planes of a cell ----

void dbPaintTypePlanes(CellDef *def, Plane *const *planes, const Rect *area, TileType type,
                       bool erase, PlaneMask skip)
{
    PlaneMask pmask;
    if (!erase)
        pmask = DBTypePaintPlanesTbl[type];
    else if (type != TT_SPACE)
        pmask = DBTypeErasePlanesTbl[type];
    else
        pmask = ~(PlaneMask)0;
    // Planes 1 below DBNumPlanes only.
    pmask &= (DBNumPlanes >= 64 ? ~(PlaneMask)0 : PlaneNumToMaskBit(DBNumPlanes) - 1)
             & ~PlaneNumToMaskBit(0) & ~skip;
    if (pmask == 0 || dbEmptyArea(area))
        return;

    // A contact lives on several planes; stopping between (or inside) them
    // would leave it without some of its images.  So an interrupt pending
    // already paints nothing, and one that comes meanwhile waits.
    const bool several = (pmask & (pmask - 1)) != 0;
    if (several) {
        if (SigInterruptPending)
            return;
        SigDisableInterrupts();
    }
    const bool eraseRows = erase && type != TT_SPACE;
    for (int p = 1; p < DBNumPlanes; p++) {
        // A cell made before the technology has no paint planes.
        if (!PlaneMaskHasPlane(pmask, p) || planes[p] == nullptr)
            continue;
        PaintUndoInfo ui = {def, p};
        DBPlanePaint(planes[p], area, eraseRows ? DBStdEraseTbl(type, p) : DBStdPaintTbl(type, p),
                     &ui);
    }
    if (several)
        SigEnableInterrupts();
}
