// What only the database module itself uses.
#pragma once

#include <algorithm>

#include "database/database.h"
#include "signals/signals.h"

// ---- the modules above (dbClients.cpp) ----

// Each does nothing (or answers none) until its module registered.
void dbAreaChanged(CellDef *def, Rect *area, int windowMask, TileTypeBitMask *types);
void dbLabelChanged(CellDef *def, char *text, Rect *rect, int position, int windowMask);
// The replay of label events: a label put at index of the list (-1, or
// beyond its end: at the end), and the one label at index taken out, or,
// when another stands there, the last one that matches.
void dbLabelInsertAt(CellDef *def, int index, const Rect *rect, int position, const char *text,
                     TileType type);
void dbLabelRemoveAt(CellDef *def, int index, const Rect *rect, int position, const char *text,
                     TileType type);
void dbAllChanged();
void dbQueueCheck(CellDef *def, int operation, Rect *area);
CellDef *dbSelectionDef();
const char *dbCellSearchPath();
const char *dbCellLibraryPath();
// The reader of DBSetCellReader, or NULL for the cell files.
extern DBCellReadProc dbCellReader;
extern ClientData dbCellReaderCd;

// One tile of the given body joined to all four boundary tiles: an empty
// plane (body space, or no uses for the subcell plane).
bool dbPlaneIsOneTile(Plane *plane, ClientData body);

// ---- paint ----

// Records one tile's change of type as an event of the "paint" undo client
// (first opening the cell when the last recorded change was to another
// cell).  The paint engine calls it only with undo given and recording on.
// It belongs with the database's undo clients.
void dbUndoPaintRecord(PaintUndoInfo *undo, const Rect *area, TileType oldType,
                       TileType newType);
// What the paint engine records with: dbUndoPaintRecord (the paint engine's
// tests put their own recorder here).
extern void (*dbPaintRecorder)(PaintUndoInfo *undo, const Rect *area, TileType oldType,
                               TileType newType);

// The work of DBPaintRect and DBEraseRect on a cell's plane array (planes[p]
// for p from 1 below DBNumPlanes), each changed tile recorded for undo as a
// change of def: paints (or erases) the type on every plane of its paint (erase)
// planes; erasing space paints space on every plane.  A type on several planes
// (a contact and its images) is always painted on all of them in full: an
// interrupt pending meanwhile is held back until the last plane is done, so
// that no contact is left without its images.  Marking the cell modified is
// the caller's.  The planes of skip are left alone.
void dbPaintTypePlanes(CellDef *def, Plane *const *planes, const Rect *area, TileType type,
                       bool erase, PlaneMask skip = 0);

// DBPlanePaint that also tells whether the area held a type of noted
// before it was painted.
bool dbPlanePaintNoting(Plane *plane, const Rect *area, const PaintResultType *row,
                        const TileTypeBitMask *noted, PaintUndoInfo *undo);

// ---- re-tiling an area of a plane ----
//
// The paint engine and the subcell plane keep their planes in maximal
// horizontal strips: every tile under an area gets a new value (a type, or
// a list of uses), tiles are split along the area where the value changes
// and merged again with neighbours of equal value.  The walk and the
// merging below serve both.

// What a visited tile may still be merged with.
#define MRG_TOP 1
#define MRG_LEFT 2
#define MRG_RIGHT 4
#define MRG_BOTTOM 8

inline bool dbEmptyArea(const Rect *area)
{
    return area->r_xtop <= area->r_xbot || area->r_ytop <= area->r_ybot;
}

// The part of an area to paint that lies within the planes' extent
// (TiPlaneRect), so that paint never reaches the boundary tiles: the area
// itself or *spare; none when nothing is left to paint.
inline const Rect *dbPaintableArea(const Rect *area, Rect *spare)
{
    const Rect *in = TiClipToPlane(area, spare);
    return in != nullptr && !dbEmptyArea(in) ? in : nullptr;
}

inline bool dbOverlapsArea(const Tile *tp, const Rect *area)
{
    return LEFT(tp) < area->r_xtop && RIGHT(tp) > area->r_xbot && BOTTOM(tp) < area->r_ytop
           && TOP(tp) > area->r_ybot;
}

// The merges open to a tile when the walk reaches it.
inline int dbVisitFlags(const Tile *tp, const Rect *area)
{
    int flags = MRG_TOP | MRG_LEFT;
    if (RIGHT(tp) >= area->r_xtop)
        flags |= MRG_RIGHT;
    if (BOTTOM(tp) <= area->r_ybot)
        flags |= MRG_BOTTOM;
    return flags;
}

// Visits the tiles overlapping the area in the order of TiSrArea, without
// recursion: visit(tile) may split and join tiles and returns the tile that
// resulted; the walk goes on from it and never reads a tile that a visit may
// have released.  Interruptible walks stop before the next visit once an
// interrupt is pending.  Returns the tile of the last visit.  The steps to
// the next tile on the right and to the next row find their tile with
// TiLocateNear on the plane: beside a tile as tall as many rows, or below
// one as wide as the layout, the walk along its side would cost the whole
// row.
template <bool Interruptible, typename Visit>
Tile *dbAreaWalk(Plane *plane, Tile *tp, const Rect *area, Visit &&visit)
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
            if (BOTTOM(n) >= b)
                n = TiLocateNear(plane, n, RIGHT(tp), std::min(b, TOP(tp)) - 1);
            if (BOTTOM(n) >= BOTTOM(tp) || BOTTOM(tp) <= area->r_ybot) {
                tp = n;
                continue;
            }
        }

        // Back left and down.
        for (;;) {
            if (LEFT(tp) <= area->r_xbot) {
                if (BOTTOM(tp) <= area->r_ybot)
                    return last;
                Tile *n = LB(tp);
                tp = RIGHT(n) > area->r_xbot ? n
                                             : TiLocateNear(plane, n, area->r_xbot, BOTTOM(tp) - 1);
                break;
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

// While a walk of dbMarkedWalk runs, the tiles it has visited carry this
// client word.  A merge may split a visited neighbour, and the walk can reach
// those pieces again; the mark tells it that their work is done (a paint row
// applied twice would otherwise change a type twice: row[row[t]] need not be
// row[t]).  The marks go back to CLIENTDEFAULT when the walk ends.
inline char dbVisitedMarkWord;
#define DB_VISITED ((ClientData)&dbVisitedMarkWord)

// Walks the area from the plane's hint, visiting each tile once (visit gets
// it with its client word reset), then clears the marks and leaves the hint
// at the tile of the last visit, which it returns.  The area is not empty.
// *walked (when given) becomes the part of the area the walk covered: all
// of it, or after an interrupt the rows from the top down to the lowest
// tile visited (empty when nothing was).
template <bool Interruptible, typename Visit>
Tile *dbMarkedWalk(Plane *plane, const Rect *area, Visit &&visit, Rect *walked = nullptr)
{
    Tile *start = TiLocate(plane, area->r_xbot, area->r_ytop - 1);
    // Every tile a visit marks lies above the lowest bottom a visit saw.
    int lowest = area->r_ytop;
    Tile *last = dbAreaWalk<Interruptible>(plane, start, area, [&](Tile *tp) -> Tile * {
        if (tp->ti_client == DB_VISITED)
            return tp;
        lowest = std::min(lowest, BOTTOM(tp));
        tp->ti_client = CLIENTDEFAULT;
        tp = visit(tp);
        lowest = std::min(lowest, BOTTOM(tp));
        if (dbOverlapsArea(tp, area))
            tp->ti_client = DB_VISITED;
        return tp;
    });

    Rect covered = *area;
    covered.r_ybot = std::max(lowest, area->r_ybot);
    if (!dbEmptyArea(&covered)) {
        start = TiLocateNear(plane, last, covered.r_xbot, covered.r_ytop - 1);
        dbAreaWalk<false>(plane, start, &covered, [](Tile *tp) -> Tile * {
            if (tp->ti_client == DB_VISITED)
                tp->ti_client = CLIENTDEFAULT;
            return tp;
        });
    }
    if (walked != nullptr)
        *walked = covered;
    plane->pl_hint = last;
    return last;
}

// The visited marks of dbMarkedWalk, for the strip operations below.
struct dbClientMarks {
    const Rect *area;
    bool visited(const Tile *tp) const { return tp->ti_client == DB_VISITED; }
    // A piece cut off a visited tile is visited too, as far as the walk can
    // still reach it (inside the area).
    void markCut(Tile *piece) const
    {
        piece->ti_client = dbOverlapsArea(piece, area) ? DB_VISITED : CLIENTDEFAULT;
    }
};

// The strip operations work on a tile's value through a policy P, which
// has the area (P::area), the plane and the new value, and provides:
//   holds(t)          t has the new value: a merge with it is possible;
//   endsRightScan(t)  where the downward search beside the right edge for
//                     the highest mergeable row stops (normally holds(t));
//   copyValue(p, t)   piece p, cut off t, gets t's value;
//   cutForSet(p, t)   the same for a piece that set() is about to change;
//   set(t)            gives t the new value (recording undo);
//   sameColumn(a, b)  b, above or below a, is to be joined into a;
//   cutJoins(a, b)    the same for a piece a cut off in clipping;
//   joinX, joinY      join the second tile into the first;
//   visited(t), markCut(piece)  the walk's marks: markCut tells that piece
//                     was cut off a visited tile.

// Joins the pieces above and below into a piece cut off in clipping.
template <typename P>
inline void dbStripJoinCut(Tile *tp, P &p)
{
    Tile *up = RT(tp);
    if (p.cutJoins(tp, up))
        p.joinY(tp, up);
    Tile *dn = LB(tp);
    if (p.cutJoins(tp, dn))
        p.joinY(tp, dn);
}

// Joins the tiles above and below into tp, as far as the flags allow.
template <typename P>
inline void dbStripJoinColumn(Tile *tp, int flags, P &p)
{
    if (flags & MRG_TOP) {
        Tile *up = RT(tp);
        if (p.sameColumn(tp, up))
            p.joinY(tp, up);
    }
    if (flags & MRG_BOTTOM) {
        Tile *dn = LB(tp);
        if (p.sameColumn(tp, dn))
            p.joinY(tp, dn);
    }
}

// Cuts nb, the neighbour beside tp that holds its value, to tp's height and
// joins the two; returns the tile that remains.  A neighbour that was
// visited (possible where Marked) passes its mark on to its pieces above and
// below; the pieces of one that was not keep their client words.  The
// narrower tile goes into the wider one: a join re-stitches the tiles above
// and below the tile that goes, and a strip grown along a row of small tiles
// must not be walked again for every piece added to it.
template <bool Marked, typename P>
inline Tile *dbStripJoinSide(Tile *tp, Tile *nb, P &p)
{
    const bool wasVisited = Marked && p.visited(nb);
    if (TOP(nb) > TOP(tp)) {
        Tile *up = TiSplitY(nb, TOP(tp));
        p.copyValue(up, nb);
        if (wasVisited)
            p.markCut(up);
    }
    if (BOTTOM(nb) < BOTTOM(tp)) {
        Tile *below = nb;
        nb = TiSplitY(nb, BOTTOM(tp));
        p.copyValue(nb, below);
        if (wasVisited)
            p.markCut(below);
    }
    if (RIGHT(nb) - LEFT(nb) > RIGHT(tp) - LEFT(tp)) {
        p.joinX(nb, tp);
        return nb;
    }
    p.joinX(tp, nb);
    return tp;
}

// Cuts tp down to the area; the pieces outside keep its value and join their
// columns.  Returns the piece inside.
template <typename P>
inline Tile *dbStripClip(Tile *tp, P &p, int &flags)
{
    const Rect *area = p.area;
    if (TOP(tp) > area->r_ytop) {
        Tile *up = TiSplitY(tp, area->r_ytop);
        p.copyValue(up, tp);
        flags &= ~MRG_TOP;
    }
    if (BOTTOM(tp) < area->r_ybot) {
        Tile *up = TiSplitY(tp, area->r_ybot);
        p.copyValue(up, tp);
        tp = up;
        flags &= ~MRG_BOTTOM;
    }
    if (RIGHT(tp) > area->r_xtop) {
        Tile *rt = TiSplitX(tp, area->r_xtop);
        p.copyValue(rt, tp);
        dbStripJoinCut(rt, p);
        flags &= ~MRG_RIGHT;
    }
    if (LEFT(tp) < area->r_xbot) {
        Tile *rt = TiSplitX(tp, area->r_xbot);
        p.copyValue(rt, tp);
        dbStripJoinCut(tp, p);
        tp = rt;
        flags &= ~MRG_LEFT;
    }
    return tp;
}

// Gives tp the new value and merges it with its neighbours of that value to
// the left and right (those the flags allow), keeping for tp only the part
// from the highest row where that merge is possible; the part below is
// visited later by the walk.  Returns the merged tile.
template <typename P>
Tile *dbStripMerge(Tile *tp, P &p, int flags)
{
    int m = BOTTOM(tp);

    if (flags & MRG_LEFT) {
        Tile *highest = nullptr;
        for (Tile *lt = BL(tp); BOTTOM(lt) < TOP(tp); lt = RT(lt))
            if (p.holds(lt))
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
        if (p.holds(rt)) {
            m = std::max(m, BOTTOM(rt));
        } else {
            do rt = LB(rt);
            while (!p.endsRightScan(rt) && TOP(rt) > m);
            m = std::max(m, TOP(rt));
            flags &= ~MRG_RIGHT;
        }
    }

    if (BOTTOM(tp) < m) {
        Tile *up = TiSplitY(tp, m);
        p.cutForSet(up, tp);
        tp = up;
        flags &= ~MRG_BOTTOM;
    }
    p.set(tp);

    if (flags & MRG_LEFT)
        tp = dbStripJoinSide<true>(tp, BL(tp), p);
    // The right neighbour lies beyond the area, so it was never visited.
    if (flags & MRG_RIGHT)
        tp = dbStripJoinSide<false>(tp, TR(tp), p);

    dbStripJoinColumn(tp, flags, p);
    return tp;
}

// Gives tp (already clipped to the area, or of unchanged value) the new value
// and merges it with its neighbours.
template <typename P>
inline Tile *dbStripSetAndMerge(Tile *tp, P &p, int flags)
{
    if (flags & MRG_LEFT) {
        for (Tile *lt = BL(tp); BOTTOM(lt) < TOP(tp); lt = RT(lt))
            if (p.holds(lt))
                return dbStripMerge(tp, p, flags);
        flags &= ~MRG_LEFT;
    }
    if (flags & MRG_RIGHT) {
        for (Tile *rt = TR(tp); TOP(rt) > BOTTOM(tp); rt = LB(rt))
            if (p.holds(rt))
                return dbStripMerge(tp, p, flags);
        flags &= ~MRG_RIGHT;
    }
    p.set(tp);
    dbStripJoinColumn(tp, flags, p);
    return tp;
}

// ---- cells ----

// The cell all paint and label undo events refer to, recording or replaying.
extern CellDef *dbUndoLastCell;
// Records that the following paint and label events belong to def.
void dbUndoEdit(CellDef *def);
// Ends the run of events of a definition about to be deleted.
void dbUndoForgetCell(CellDef *def);
// The index of the "paint" undo client; -1 until DBUndoInit.
extern int dbUndoPaintClient;

void dbCellPrintRelatives(CellDef *def, int parents, int children);
void dbResetCellPlane(Plane *plane);
// The definition made with that creation serial, or none once it is deleted.
CellDef *dbCellFindBySerial(uint64_t serial);
// The definition made with that serial existed and was deleted.
bool dbCellSerialDeleted(uint64_t serial);
// Enters the use in the parent's identifier table under its identifier.
void dbUseIdHashEnter(CellUse *use, CellDef *parent);
// Adds or removes one use in the tiles of a subcell plane under its box.
void dbCellPlaneInsert(Plane *plane, CellUse *use);
void dbCellPlaneRemove(Plane *plane, CellUse *use);
void dbTypesInArea(CellUse *use, const Rect *area, TileTypeBitMask *mask);
TileType dbLabelBestType(CellDef *def, Label *label);
bool dbParseArrayIndex(const char *text, CellUse *use, HierContext *scx);
// Forgets a deleted definition's pending timestamp mismatches.
void dbStampForget(CellDef *def);
// Records that the parents of def knew it with another timestamp, and
// the box they knew (in def's coordinates).
void dbStampMismatch(CellDef *def, const Rect *area);

// Reads def from its file when it is not in memory yet; FALSE when that
// fails (a search then treats the cell as empty).
inline bool dbReady(CellDef *def)
{
    return (def->cd_flags & CELL_AVAILABLE) || DBCellLoad(def, nullptr, true);
}
// The label lies inside the area; for a zero-wide or zero-high area also a
// label touching it that does not enclose it strictly on all four sides.
bool dbLabelInArea(const Rect &lab, const Rect &area);
