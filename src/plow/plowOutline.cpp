// The outline walk: the boundary between tiles of a set of types (inside)
// and the rest (outside), followed with the inside on the walker's left,
// one segment per stretch along which neither side's tile changes.
//
// The walk keeps only the point where the next segment starts and the
// direction it runs in; the two tiles beside it are found from the two unit
// squares just ahead of that point, by point location from the tiles of the
// segment before, so the walk keeps no shared state and a procedure may
// start another walk.

#include <algorithm>

#include "plow/plowInt.h"
#include "signals/signals.h"
#include "textio/textio.h"

static inline bool plowIsBoundary(const Tile *tp)
{
    return TiGetBody(tp) == TI_BOUNDARY_BODY;
}

// The unit squares just ahead of a walker at p going in dir: the one on its
// left hand and the one on its right hand (their lower-left corners).
static void plowAhead(const Point &p, int dir, Point *left, Point *right)
{
    switch (dir) {
        case GEO_NORTH:
            *left = {p.p_x - 1, p.p_y};
            *right = {p.p_x, p.p_y};
            break;
        case GEO_EAST:
            *left = {p.p_x, p.p_y};
            *right = {p.p_x, p.p_y - 1};
            break;
        case GEO_SOUTH:
            *left = {p.p_x, p.p_y - 1};
            *right = {p.p_x - 1, p.p_y - 1};
            break;
        default:  // GEO_WEST
            *left = {p.p_x - 1, p.p_y - 1};
            *right = {p.p_x - 1, p.p_y};
            break;
    }
}

static inline int plowTurnLeft(int dir)
{
    switch (dir) {
        case GEO_NORTH: return GEO_WEST;
        case GEO_EAST: return GEO_NORTH;
        case GEO_SOUTH: return GEO_EAST;
        default: return GEO_SOUTH;
    }
}

static inline int plowTurnRight(int dir)
{
    switch (dir) {
        case GEO_NORTH: return GEO_EAST;
        case GEO_EAST: return GEO_SOUTH;
        case GEO_SOUTH: return GEO_WEST;
        default: return GEO_NORTH;
    }
}

struct PlowWalk {
    int w_pNum;
    Plane *w_plane;
    TileTypeBitMask w_mask;
    Tile *w_hint;
    Tile *w_in, *w_out;         // the tiles beside the segment just walked
};

// The square's tile, found from whichever tile near it makes the shortest
// walk: the tiles beside the last segment touch its end.
static inline Tile *plowLocate(PlowWalk &w, const Point &p)
{
    w.w_hint = plowLocateNear(w.w_pNum, p.p_x, p.p_y, {w.w_hint, w.w_in, w.w_out});
    return w.w_hint;
}

static inline bool plowInside(const PlowWalk &w, const Tile *tp)
{
    return TTMaskHasType(&w.w_mask, TiGetType(tp));
}

// The segment that starts at p after arriving there going in dir: turn left
// when the square ahead on the left is outside, else right when the one
// ahead on the right is inside, else straight on.  Fills the direction, the
// tiles and the segment; FALSE when it would run along the plane's edge.
static bool plowNextSegment(PlowWalk &w, const Point &p, int dir, int *newDir, Tile **in,
                            Tile **out, Rect *seg)
{
    Point al, ar;
    plowAhead(p, dir, &al, &ar);
    Tile *aheadLeft = plowLocate(w, al);
    Tile *aheadRight = plowLocate(w, ar);
    if (plowIsBoundary(aheadLeft) || plowIsBoundary(aheadRight))
        return false;
    int d = dir;
    if (!plowInside(w, aheadLeft))
        d = plowTurnLeft(dir);
    else if (plowInside(w, aheadRight))
        d = plowTurnRight(dir);
    if (d == dir) {
        *in = aheadLeft;
        *out = aheadRight;
    } else {
        plowAhead(p, d, &al, &ar);
        *in = plowLocate(w, al);
        *out = plowLocate(w, ar);
        if (plowIsBoundary(*in) || plowIsBoundary(*out))
            return false;
    }
    *newDir = d;

    seg->r_ll = seg->r_ur = p;
    switch (d) {
        case GEO_NORTH: seg->r_ytop = std::min(TOP(*in), TOP(*out)); break;
        case GEO_EAST: seg->r_xtop = std::min(RIGHT(*in), RIGHT(*out)); break;
        case GEO_SOUTH: seg->r_ybot = std::max(BOTTOM(*in), BOTTOM(*out)); break;
        default: seg->r_xbot = std::max(LEFT(*in), LEFT(*out)); break;
    }
    return true;
}

// Where a segment ends.
static inline Point plowSegmentEnd(const Rect &seg, int dir)
{
    return (dir == GEO_NORTH || dir == GEO_EAST) ? seg.r_ur : seg.r_ll;
}

// Whether a segment going dir covers the unit step from p in dir.
static inline bool plowSegmentCovers(const Rect &seg, int dir, const Point &p)
{
    switch (dir) {
        case GEO_NORTH:
            return p.p_x == seg.r_xbot && p.p_y >= seg.r_ybot && p.p_y < seg.r_ytop;
        case GEO_EAST:
            return p.p_y == seg.r_ybot && p.p_x >= seg.r_xbot && p.p_x < seg.r_xtop;
        case GEO_SOUTH:
            return p.p_x == seg.r_xbot && p.p_y > seg.r_ybot && p.p_y <= seg.r_ytop;
        default:
            return p.p_y == seg.r_ybot && p.p_x > seg.r_xbot && p.p_x <= seg.r_xtop;
    }
}

void plowSrOutlineDriver(int pNum, const Point *start, TileTypeBitMask mask, int initialDir,
                         int dirMask, PlowOutlineFunc proc, ClientData cdata)
{
    if (initialDir != GEO_NORTH && initialDir != GEO_SOUTH) {
        snprintf(NiceAbortMessage, sizeof NiceAbortMessage,
                 "Illegal initialDir (%d) for plowSrOutline\n", initialDir);
        TxError("%s", NiceAbortMessage);
        NiceAbort();
        return;
    }
    if (start->p_x <= TiPlaneRect.r_xbot || start->p_x >= TiPlaneRect.r_xtop
        || start->p_y <= TiPlaneRect.r_ybot || start->p_y >= TiPlaneRect.r_ytop)
        return;

    PlowWalk w;
    w.w_pNum = pNum;
    w.w_plane = plowYankDef->cd_planes[pNum];
    w.w_mask = mask;
    w.w_hint = plowLocate(pNum, start->p_x, start->p_y);
    w.w_in = w.w_out = nullptr;

    PlowOutline o;
    o.o_pNum = pNum;
    o.o_insideTypes = mask;
    o.o_prevDir = initialDir;
    if (!plowNextSegment(w, *start, initialDir, &o.o_currentDir, &o.o_inside, &o.o_outside,
                         &o.o_rect))
        return;
    // A start point that is not on the outline has no walk.
    if (!plowInside(w, o.o_inside) || plowInside(w, o.o_outside))
        return;

    // The walk comes back to where it started after one round; the first
    // step's square and direction tell it.
    const Point first = *start;
    const int firstDir = o.o_currentDir;
    bool rounded = false;
    while (!rounded && !SigInterruptPending) {
        Point end = plowSegmentEnd(o.o_rect, o.o_currentDir);
        w.w_in = o.o_inside;
        w.w_out = o.o_outside;
        bool more = plowNextSegment(w, end, o.o_currentDir, &o.o_nextDir, &o.o_nextIn,
                                    &o.o_nextOut, &o.o_nextRect);
        if (!more)
            o.o_nextDir = o.o_currentDir;
        else if (o.o_nextDir == firstDir && plowSegmentCovers(o.o_nextRect, firstDir, first))
            rounded = true;

        if ((dirMask & (1 << o.o_currentDir)) && (*proc)(&o, cdata))
            break;
        if (!more)
            break;
        o.o_prevDir = o.o_currentDir;
        o.o_currentDir = o.o_nextDir;
        o.o_inside = o.o_nextIn;
        o.o_outside = o.o_nextOut;
        o.o_rect = o.o_nextRect;
    }
    w.w_plane->pl_hint = w.w_hint;
}
