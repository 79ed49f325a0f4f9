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

// What a visited tile may still be merged with.
#define MRG_TOP 1
#define MRG_LEFT 2
#define MRG_RIGHT 4
#define MRG_BOTTOM 8

static inline void dbPaintUndo(Tile *tp, TileType newType, PaintUndoInfo *undo)
{
    if (undo != nullptr && UndoDisableCount == 0) {
        Rect r;
        TiToRect(tp, &r);
        dbUndoPaintRecord(undo, &r, TiGetType(tp), newType);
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

// Joins the tiles above and below into tp where they make one column with it.
static inline void dbJoinColumn(Tile *tp, Plane *plane)
{
    Tile *up = RT(tp);
    if (dbSameColumn(tp, up))
        TiJoinY(tp, up, plane);
    Tile *dn = LB(tp);
    if (dbSameColumn(tp, dn))
        TiJoinY(tp, dn, plane);
}

static inline bool dbEmptyArea(const Rect *area)
{
    return area->r_xtop <= area->r_xbot || area->r_ytop <= area->r_ybot;
}

static inline bool dbOverlapsArea(const Tile *tp, const Rect *area)
{
    return LEFT(tp) < area->r_xtop && RIGHT(tp) > area->r_xbot && BOTTOM(tp) < area->r_ytop
           && TOP(tp) > area->r_ybot;
}

// While a paint runs, the tiles it has visited carry this client word.  A
// merge may split a visited neighbour, and the walk can reach those pieces
// again; the mark tells it that their paint is done (a row applied twice
// would otherwise change a type twice: row[row[t]] need not be row[t]).
// The marks go back to CLIENTDEFAULT when the paint ends.
static char dbVisitedMarkWord;
#define DB_VISITED ((ClientData)&dbVisitedMarkWord)

// A piece cut off a visited tile is visited too, as far as the walk can still
// reach it (inside the area).
static inline void dbCopyMark(Tile *piece, const Tile *from, const Rect *area)
{
    piece->ti_client = (from->ti_client == DB_VISITED && dbOverlapsArea(piece, area))
                           ? DB_VISITED
                           : CLIENTDEFAULT;
}

// ---- the walk ----

// Visits the tiles overlapping the area in the order of TiSrArea, without
// recursion: visit(tile) may split and join tiles and returns the tile that
// resulted; the walk goes on from it and never reads a tile that a visit may
// have released.  Returns the tile of the last visit.
template <bool Interruptible, typename Visit>
static Tile *dbPaintWalk(Tile *tp, const Rect *area, Visit &&visit)
{
    Tile *last = tp;
    for (;;) {
        if (Interruptible && SigInterruptPending)
            return last;
        const int b = std::min(TOP(tp), area->r_ytop);
        tp = visit(tp);
        last = tp;

        // To the right, when the tile there has its corner on this one.
        if (RIGHT(tp) < area->r_xtop) {
            Tile *n = TR(tp);
            while (BOTTOM(n) >= b)
                n = LB(n);
            if (BOTTOM(n) >= BOTTOM(tp) || BOTTOM(tp) <= area->r_ybot) {
                tp = n;
                continue;
            }
        }

        // Back left and down.
        for (;;) {
            if (LEFT(tp) <= area->r_xbot) {
                tp = LB(tp);
                while (RIGHT(tp) <= area->r_xbot)
                    tp = TR(tp);
                if (TOP(tp) > area->r_ybot)
                    break;
                return last;
            }
            if (BOTTOM(tp) <= area->r_ybot)
                return last;
            Tile *n = LB(tp);
            tp = BL(tp);
            if (BOTTOM(n) >= BOTTOM(tp) || BOTTOM(tp) <= area->r_ybot) {
                tp = n;
                break;
            }
        }
    }
}

// ---- clipping and merging ----

static inline int dbVisitFlags(const Tile *tp, const Rect *area)
{
    int flags = MRG_TOP | MRG_LEFT;
    if (RIGHT(tp) >= area->r_xtop)
        flags |= MRG_RIGHT;
    if (BOTTOM(tp) <= area->r_ybot)
        flags |= MRG_BOTTOM;
    return flags;
}

// Cuts tp down to the area; the pieces outside keep oldType and join their
// columns.  Returns the piece inside.
static Tile *dbPaintClip(Tile *tp, TileType oldType, Plane *plane, const Rect *area,
                         int &flags)
{
    if (TOP(tp) > area->r_ytop) {
        Tile *up = TiSplitY(tp, area->r_ytop);
        TiSetType(up, oldType);
        flags &= ~MRG_TOP;
    }
    if (BOTTOM(tp) < area->r_ybot) {
        Tile *up = TiSplitY(tp, area->r_ybot);
        TiSetType(up, oldType);
        tp = up;
        flags &= ~MRG_BOTTOM;
    }
    if (RIGHT(tp) > area->r_xtop) {
        Tile *rt = TiSplitX(tp, area->r_xtop);
        TiSetType(rt, oldType);
        dbJoinColumn(rt, plane);
        flags &= ~MRG_RIGHT;
    }
    if (LEFT(tp) < area->r_xbot) {
        Tile *rt = TiSplitX(tp, area->r_xbot);
        TiSetType(rt, oldType);
        dbJoinColumn(tp, plane);
        tp = rt;
        flags &= ~MRG_LEFT;
    }
    return tp;
}

// Gives tp the type newType and merges it with its neighbours of that type
// to the left and right (those the flags allow), keeping for tp only the
// part from the highest row where that merge is possible; the part below is
// visited later by the walk.  Returns the merged tile.
static Tile *dbPaintMerge(Tile *tp, TileType newType, Plane *plane, const Rect *area, int flags,
                          PaintUndoInfo *undo)
{
    int m = BOTTOM(tp);

    if (flags & MRG_LEFT) {
        Tile *highest = nullptr;
        for (Tile *lt = BL(tp); BOTTOM(lt) < TOP(tp); lt = RT(lt))
            if (TiGetType(lt) == newType)
                highest = lt;
        if (highest != nullptr && TOP(highest) >= TOP(tp)) {
            m = std::max(m, BOTTOM(highest));
        } else {
            if (highest != nullptr)
                m = std::max(m, TOP(highest));
            flags &= ~MRG_LEFT;
        }
    }

    if (flags & MRG_RIGHT) {
        Tile *rt = TR(tp);
        if (TiGetType(rt) == newType) {
            m = std::max(m, BOTTOM(rt));
        } else {
            do rt = LB(rt);
            while (TiGetType(rt) != newType && TOP(rt) > m);
            m = std::max(m, TOP(rt));
            flags &= ~MRG_RIGHT;
        }
    }

    if (BOTTOM(tp) < m) {
        Tile *up = TiSplitY(tp, m);
        TiSetType(up, TiGetType(tp));
        tp = up;
        flags &= ~MRG_BOTTOM;
    }

    if (TiGetType(tp) != newType)
        dbPaintUndo(tp, newType, undo);
    TiSetType(tp, newType);

    if (flags & MRG_LEFT) {
        // The left neighbour may have been visited already: its pieces
        // above and below keep its mark.
        Tile *lt = BL(tp);
        if (TOP(lt) > TOP(tp)) {
            Tile *up = TiSplitY(lt, TOP(tp));
            TiSetType(up, newType);
            dbCopyMark(up, lt, area);
        }
        if (BOTTOM(lt) < BOTTOM(tp)) {
            Tile *below = lt;
            lt = TiSplitY(lt, BOTTOM(tp));
            TiSetType(lt, newType);
            dbCopyMark(below, below, area);
        }
        TiJoinX(tp, lt, plane);
    }
    if (flags & MRG_RIGHT) {
        // Beyond the area, so never visited.
        Tile *rt = TR(tp);
        if (TOP(rt) > TOP(tp)) {
            Tile *up = TiSplitY(rt, TOP(tp));
            TiSetType(up, newType);
        }
        if (BOTTOM(rt) < BOTTOM(tp)) {
            rt = TiSplitY(rt, BOTTOM(tp));
            TiSetType(rt, newType);
        }
        TiJoinX(tp, rt, plane);
    }

    if (flags & MRG_TOP) {
        Tile *up = RT(tp);
        if (dbSameColumn(tp, up))
            TiJoinY(tp, up, plane);
    }
    if (flags & MRG_BOTTOM) {
        Tile *dn = LB(tp);
        if (dbSameColumn(tp, dn))
            TiJoinY(tp, dn, plane);
    }
    return tp;
}

// Gives tp (already clipped to the area, or of unchanged type) the type
// newType and merges it with its neighbours.
static Tile *dbPaintSetAndMerge(Tile *tp, TileType oldType, TileType newType, Plane *plane,
                                const Rect *area, int flags, PaintUndoInfo *undo)
{
    if (flags & MRG_LEFT) {
        for (Tile *lt = BL(tp); BOTTOM(lt) < TOP(tp); lt = RT(lt))
            if (TiGetType(lt) == newType)
                return dbPaintMerge(tp, newType, plane, area, flags, undo);
        flags &= ~MRG_LEFT;
    }
    if (flags & MRG_RIGHT) {
        for (Tile *rt = TR(tp); TOP(rt) > BOTTOM(tp); rt = LB(rt))
            if (TiGetType(rt) == newType)
                return dbPaintMerge(tp, newType, plane, area, flags, undo);
        flags &= ~MRG_RIGHT;
    }

    if (newType != oldType)
        dbPaintUndo(tp, newType, undo);
    TiSetType(tp, newType);

    if (flags & MRG_TOP) {
        Tile *up = RT(tp);
        if (dbSameColumn(tp, up))
            TiJoinY(tp, up, plane);
    }
    if (flags & MRG_BOTTOM) {
        Tile *dn = LB(tp);
        if (dbSameColumn(tp, dn))
            TiJoinY(tp, dn, plane);
    }
    return tp;
}

template <typename NewTypeOf>
static void dbPlanePaintWith(Plane *plane, const Rect *area, NewTypeOf newTypeOf,
                             PaintUndoInfo *undo)
{
    if (dbEmptyArea(area))
        return;
    Tile *start = TiPointLocate(plane->pl_hint, area->r_xbot, area->r_ytop - 1);
    Tile *last = dbPaintWalk<true>(start, area, [&](Tile *tp) -> Tile * {
        if (tp->ti_client == DB_VISITED)
            return tp;
        TileType oldType = TiGetType(tp);
        TileType newType = newTypeOf(oldType);
        int flags = dbVisitFlags(tp, area);
        tp->ti_client = CLIENTDEFAULT;
        if (newType != oldType)
            tp = dbPaintClip(tp, oldType, plane, area, flags);
        tp = dbPaintSetAndMerge(tp, oldType, newType, plane, area, flags, undo);
        // (A tile of unchanged type is not clipped: what is left of it after
        // a merge may lie beyond the area.)
        if (dbOverlapsArea(tp, area))
            tp->ti_client = DB_VISITED;
        return tp;
    });

    // Every visited tile overlaps the area.
    start = TiPointLocate(last, area->r_xbot, area->r_ytop - 1);
    dbPaintWalk<false>(start, area, [](Tile *tp) -> Tile * {
        if (tp->ti_client == DB_VISITED)
            tp->ti_client = CLIENTDEFAULT;
        return tp;
    });
    plane->pl_hint = last;
}

void DBPlanePaint(Plane *plane, const Rect *area, const PaintResultType *row,
                  PaintUndoInfo *undo)
{
    dbPlanePaintWith(plane, area, [row](TileType t) -> TileType { return row[t]; }, undo);
}

void DBPlanePaintMapped(Plane *plane, const Rect *area, TileType (*proc)(TileType),
                        PaintUndoInfo *undo)
{
    dbPlanePaintWith(plane, area, proc, undo);
}

void DBPlanePaintPlain(Plane *plane, const Rect *area, const PaintResultType *row,
                       PaintUndoInfo *undo)
{
    if (dbEmptyArea(area))
        return;

    // First change the types (an interrupt may end this early) ...
    Tile *start = TiPointLocate(plane->pl_hint, area->r_xbot, area->r_ytop - 1);
    Tile *last = dbPaintWalk<true>(start, area, [&](Tile *tp) -> Tile * {
        TileType oldType = TiGetType(tp);
        TileType newType = row[oldType];
        if (newType != oldType) {
            int flags = 0;
            tp = dbPaintClip(tp, oldType, plane, area, flags);
            dbPaintUndo(tp, newType, undo);
            TiSetType(tp, newType);
        }
        return tp;
    });

    // ... then always merge, so that the plane is in strips again.
    start = TiPointLocate(last, area->r_xbot, area->r_ytop - 1);
    plane->pl_hint = dbPaintWalk<false>(start, area, [&](Tile *tp) -> Tile * {
        TileType type = TiGetType(tp);
        return dbPaintSetAndMerge(tp, type, type, plane, area, dbVisitFlags(tp, area), nullptr);
    });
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

// The walk of dbPaintWalk mirrored about the diagonal from upper left to lower
// right: columns from the left, each from the top down.
template <typename Visit>
static Tile *dbPaintWalkVert(Tile *tp, const Rect *area, Visit &&visit)
{
    Tile *last = tp;
    for (;;) {
        if (SigInterruptPending)
            return last;
        const int b = std::max(LEFT(tp), area->r_xbot);
        tp = visit(tp);
        last = tp;

        // Below, when the tile there has its corner on this one.
        if (BOTTOM(tp) > area->r_ybot) {
            Tile *n = LB(tp);
            while (RIGHT(n) <= b)
                n = TR(n);
            if (RIGHT(n) <= RIGHT(tp) || RIGHT(tp) >= area->r_xtop) {
                tp = n;
                continue;
            }
        }

        // Back up and to the right.
        for (;;) {
            if (TOP(tp) >= area->r_ytop) {
                tp = TR(tp);
                while (BOTTOM(tp) >= area->r_ytop)
                    tp = LB(tp);
                if (LEFT(tp) < area->r_xtop)
                    break;
                return last;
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
    return tp;
}

void DBPlanePaintVertical(Plane *plane, const Rect *area, const PaintResultType *row,
                          PaintUndoInfo *undo)
{
    if (dbEmptyArea(area))
        return;
    VisitedTiles vt(area);
    Tile *start = TiPointLocate(plane->pl_hint, area->r_xbot, area->r_ytop - 1);
    plane->pl_hint = dbPaintWalkVert(start, area, [&](Tile *tp) -> Tile * {
        if (vt.has(tp))
            return tp;
        tp = dbPaintVisitVertical(tp, row, plane, area, undo, vt);
        vt.visited(tp);
        return tp;
    });
}

// ---- tiles tagged by their client word ----

namespace {
struct TagPaint {
    Plane *plane;
    const Rect *area;
    ClientData tag;
    PaintUndoInfo *undo;
    const TileTypeBitMask *mask;
    VisitedTiles *vt;
};
}  // namespace

// Split pieces copy type and client.
static inline Tile *dbSplitYTagged(Tile *tp, int y)
{
    Tile *up = TiSplitY(tp, y);
    TiSetType(up, TiGetType(tp));
    up->ti_client = tp->ti_client;
    return up;
}

static inline Tile *dbSplitXTagged(Tile *tp, int x)
{
    Tile *rt = TiSplitX(tp, x);
    TiSetType(rt, TiGetType(tp));
    rt->ti_client = tp->ti_client;
    return rt;
}

// Vertical joins of tagged tiles need equal clients.
static inline bool dbSameColumnTagged(const Tile *a, const Tile *b)
{
    return dbSameColumn(a, b) && a->ti_client == b->ti_client;
}

// A cut-off piece joins a neighbour of its column that carries its client,
// or whose type is not one of the tagged types.
static inline void dbJoinColumnCutTagged(Tile *tp, const TagPaint &tpt)
{
    Tile *up = RT(tp);
    if (dbSameColumn(tp, up)
        && (up->ti_client == tp->ti_client || !dbTypeInMask(tpt.mask, TiGetType(up))))
        tpt.vt->joinY(tp, up, tpt.plane);
    Tile *dn = LB(tp);
    if (dbSameColumn(tp, dn)
        && (dn->ti_client == tp->ti_client || !dbTypeInMask(tpt.mask, TiGetType(dn))))
        tpt.vt->joinY(tp, dn, tpt.plane);
}

static inline bool dbIsTagged(const Tile *tp, TileType type, ClientData tag)
{
    return TiGetType(tp) == type && tp->ti_client == tag;
}

static inline void dbJoinColumnTagged(Tile *tp, int flags, const TagPaint &tpt)
{
    if (flags & MRG_TOP) {
        Tile *up = RT(tp);
        if (dbSameColumnTagged(tp, up))
            tpt.vt->joinY(tp, up, tpt.plane);
    }
    if (flags & MRG_BOTTOM) {
        Tile *dn = LB(tp);
        if (dbSameColumnTagged(tp, dn))
            tpt.vt->joinY(tp, dn, tpt.plane);
    }
}

static Tile *dbPaintMergeTagged(Tile *tp, TileType newType, int flags, const TagPaint &tpt)
{
    ClientData tag = tpt.tag;
    int m = BOTTOM(tp);

    if (flags & MRG_LEFT) {
        Tile *highest = nullptr;
        for (Tile *lt = BL(tp); BOTTOM(lt) < TOP(tp); lt = RT(lt))
            if (dbIsTagged(lt, newType, tag))
                highest = lt;
        if (highest != nullptr && TOP(highest) >= TOP(tp)) {
            m = std::max(m, BOTTOM(highest));
        } else {
            if (highest != nullptr)
                m = std::max(m, TOP(highest));
            flags &= ~MRG_LEFT;
        }
    }

    if (flags & MRG_RIGHT) {
        Tile *rt = TR(tp);
        if (dbIsTagged(rt, newType, tag)) {
            m = std::max(m, BOTTOM(rt));
        } else {
            do rt = LB(rt);
            while (TiGetType(rt) != newType && TOP(rt) > m);
            m = std::max(m, TOP(rt));
            flags &= ~MRG_RIGHT;
        }
    }

    if (BOTTOM(tp) < m) {
        tp = dbSplitYTagged(tp, m);
        flags &= ~MRG_BOTTOM;
    }

    if (TiGetType(tp) != newType)
        dbPaintUndo(tp, newType, tpt.undo);
    TiSetType(tp, newType);
    tp->ti_client = tag;

    // Pieces split off a neighbour for the join get type new and the tag.
    for (int side = 0; side < 2; side++) {
        if (!(flags & (side == 0 ? MRG_LEFT : MRG_RIGHT)))
            continue;
        Tile *nb = side == 0 ? BL(tp) : TR(tp);
        bool wasVisited = tpt.vt->has(nb);
        if (TOP(nb) > TOP(tp)) {
            Tile *up = TiSplitY(nb, TOP(tp));
            TiSetType(up, newType);
            up->ti_client = tag;
            tpt.vt->cut(up, wasVisited);
        }
        if (BOTTOM(nb) < BOTTOM(tp)) {
            Tile *rest = nb;
            nb = TiSplitY(nb, BOTTOM(tp));
            TiSetType(nb, newType);
            nb->ti_client = tag;
            tpt.vt->cut(rest, wasVisited);
        }
        tpt.vt->joinX(tp, nb, tpt.plane);
    }

    dbJoinColumnTagged(tp, flags, tpt);
    return tp;
}

static Tile *dbPaintVisitTagged(Tile *tp, const PaintResultType *row, const TagPaint &tpt)
{
    const Rect *area = tpt.area;
    ClientData tag = tpt.tag;
    TileType oldType = TiGetType(tp);
    ClientData oldClient = tp->ti_client;
    TileType newType;
    if (oldClient == tag) {
        newType = row[oldType];
    } else {
        if (oldType != TT_SPACE)
            TxPrintf("Overwrite tile type %d\n", oldType);
        newType = row[TT_SPACE];
    }
    int flags = dbVisitFlags(tp, area);

    // A tile that does not carry the tag changes even when its type stays.
    if (newType != oldType || oldClient != tag) {
        if (TOP(tp) > area->r_ytop) {
            dbSplitYTagged(tp, area->r_ytop);
            flags &= ~MRG_TOP;
        }
        if (BOTTOM(tp) < area->r_ybot) {
            tp = dbSplitYTagged(tp, area->r_ybot);
            flags &= ~MRG_BOTTOM;
        }
        if (RIGHT(tp) > area->r_xtop) {
            Tile *rt = dbSplitXTagged(tp, area->r_xtop);
            dbJoinColumnCutTagged(rt, tpt);
            flags &= ~MRG_RIGHT;
        }
        if (LEFT(tp) < area->r_xbot) {
            Tile *rt = dbSplitXTagged(tp, area->r_xbot);
            dbJoinColumnCutTagged(tp, tpt);
            tp = rt;
            flags &= ~MRG_LEFT;
        }
    }

    if (flags & MRG_LEFT) {
        for (Tile *lt = BL(tp); BOTTOM(lt) < TOP(tp); lt = RT(lt))
            if (dbIsTagged(lt, newType, tag))
                return dbPaintMergeTagged(tp, newType, flags, tpt);
        flags &= ~MRG_LEFT;
    }
    if (flags & MRG_RIGHT) {
        for (Tile *rt = TR(tp); TOP(rt) > BOTTOM(tp); rt = LB(rt))
            if (dbIsTagged(rt, newType, tag))
                return dbPaintMergeTagged(tp, newType, flags, tpt);
        flags &= ~MRG_RIGHT;
    }

    if (newType != oldType)
        dbPaintUndo(tp, newType, tpt.undo);
    TiSetType(tp, newType);
    tp->ti_client = tag;
    dbJoinColumnTagged(tp, flags, tpt);
    return tp;
}

void DBPlanePaintTagged(Plane *plane, const Rect *area, const PaintResultType *row,
                        ClientData tag, PaintUndoInfo *undo, const TileTypeBitMask *mask)
{
    if (dbEmptyArea(area))
        return;
    VisitedTiles vt(area);
    TagPaint tpt = {plane, area, tag, undo, mask, &vt};
    Tile *start = TiPointLocate(plane->pl_hint, area->r_xbot, area->r_ytop - 1);
    plane->pl_hint = dbPaintWalk<false>(start, area, [&](Tile *tp) -> Tile * {
        if (vt.has(tp))
            return tp;
        tp = dbPaintVisitTagged(tp, row, tpt);
        vt.visited(tp);
        return tp;
    });
}

// ---- terminals ----

void DBFindXTerminal(Tile *tile, [[maybe_unused]] Plane *plane, const Point *point,
                     const TileTypeBitMask *mask, Rect *out)
{
    int row;
    if (point->p_y == BOTTOM(tile)) {
        row = point->p_y;
    } else {
        if (point->p_y != TOP(tile))
            ReportBotch("DBFindXTerminal");
        row = point->p_y - 1;
    }
    out->r_ybot = out->r_ytop = point->p_y;

    Tile *first = TiPointLocate(tile, point->p_x, row);
    Tile *tp = first;
    int x = point->p_x;
    while (dbTypeInMask(mask, TiGetType(tp))) {
        x = LEFT(tp) - 1;
        tp = TiPointLocate(tp, x, row);
    }
    out->r_xbot = x + 1;

    tp = first;
    x = point->p_x;
    while (dbTypeInMask(mask, TiGetType(tp))) {
        x = RIGHT(tp);
        tp = TiPointLocate(tp, x, row);
    }
    out->r_xtop = x;
}

void DBFindYTerminal(Tile *tile, [[maybe_unused]] Plane *plane, const Point *point,
                     const TileTypeBitMask *mask, Rect *out)
{
    int col;
    if (point->p_x == LEFT(tile)) {
        col = point->p_x;
    } else {
        if (point->p_x != RIGHT(tile))
            ReportBotch("DBFindYTerminal");
        col = point->p_x - 1;
    }
    out->r_xbot = out->r_xtop = point->p_x;

    Tile *first = TiPointLocate(tile, col, point->p_y);
    Tile *tp = first;
    int y = point->p_y;
    while (dbTypeInMask(mask, TiGetType(tp))) {
        y = BOTTOM(tp) - 1;
        tp = TiPointLocate(tp, col, y);
    }
    out->r_ybot = y + 1;

    tp = first;
    y = point->p_y;
    while (dbTypeInMask(mask, TiGetType(tp))) {
        y = TOP(tp);
        tp = TiPointLocate(tp, col, y);
    }
    out->r_ytop = y;
}

// ---- one type on the planes of a cell ----

void dbPaintTypePlanes(CellDef *def, Plane *const *planes, const Rect *area, TileType type,
                       bool erase)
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
             & ~PlaneNumToMaskBit(0);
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
        if (!PlaneMaskHasPlane(pmask, p))
            continue;
        PaintUndoInfo ui = {def, p};
        DBPlanePaint(planes[p], area, eraseRows ? DBStdEraseTbl(type, p) : DBStdPaintTbl(type, p),
                     &ui);
    }
    if (several)
        SigEnableInterrupts();
}
