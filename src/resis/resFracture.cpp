// Plane fracture: at every inner corner of a layer, the shorter of the two
// possible cuts.  A plane keeps its material in maximal horizontal strips,
// so an L or a T of one layer is cut along long horizontal lines; where a
// vertical line from the corner runs through less material, the tiles
// along it are cut there instead, so that current runs straight through
// each piece.  Only tiles of one type are split and joined: the type at
// every point stays the same.

#include "resis/resInt.h"
#include "signals/signals.h"

static Plane *resFracPlane;
// The enumeration's current tile, and the tile above it being examined
// (NULL once that tile has been joined away).
static Tile *resCurrentTile;
static Tile *resTopTile;

static Tile *resAt(Tile *from, int x, int y)
{
    Point p = {x, y};
    return TiSrPoint(from, resFracPlane, &p);
}

// Joins two vertically adjacent tiles, the enumeration's current tile
// always surviving; returns the survivor.
static Tile *resJoin(Tile *keep, Tile *lose)
{
    if (lose == resCurrentTile) {
        Tile *t = keep;
        keep = lose;
        lose = t;
    }
    if (lose == resTopTile)
        resTopTile = nullptr;
    TiJoinY(keep, lose, resFracPlane);
    return keep;
}

static bool resSameColumn(Tile *a, Tile *b)
{
    return TiGetType(a) == TiGetType(b) && LEFT(a) == LEFT(b) && RIGHT(a) == RIGHT(b);
}

static Tile *resSplitAndMerge(Tile *a, int x)
{
    Tile *b = TiSplitX(a, x);
    TiSetBody(b, TiGetBody(a));
    TiSetClient(b, TiGetClient(a));
    Tile *up = RT(a);
    if (resSameColumn(up, a))
        a = resJoin(a, up);
    Tile *dn = LB(a);
    if (resSameColumn(dn, a))
        a = resJoin(a, dn);
    up = RT(b);
    if (resSameColumn(up, b))
        b = resJoin(up, b);
    dn = LB(b);
    if (resSameColumn(dn, b))
        b = resJoin(b, dn);
    return a;
}

// How far up from (x, y0) the line x keeps material of type t on both
// sides; with split, the tiles it runs through are cut along it.
static int resRunUp(Tile *tile, TileType t, int x, int y0, bool split)
{
    while (TiGetType(tile) == t) {
        if (x == LEFT(tile)) {
            Tile *tp = BL(tile);
            while (TOP(tp) <= y0) tp = RT(tp);
            for (; BOTTOM(tp) < TOP(tile); tp = RT(tp))
                if (TiGetType(tp) != t)
                    return BOTTOM(tp);
        } else if (split) {
            tile = resSplitAndMerge(tile, x);
        }
        tile = resAt(tile, x, TOP(tile));
    }
    return BOTTOM(tile);
}

static int resRunDown(Tile *tile, TileType t, int x, int y0, bool split)
{
    while (TiGetType(tile) == t) {
        if (x == LEFT(tile)) {
            Tile *best = nullptr;
            for (Tile *tp = BL(tile); BOTTOM(tp) < TOP(tile); tp = RT(tp))
                if (TiGetType(tp) != t && BOTTOM(tp) < y0 && (best == nullptr || BOTTOM(tp) > BOTTOM(best)))
                    best = tp;
            if (best != nullptr)
                return TOP(best);
        } else if (split) {
            tile = resSplitAndMerge(tile, x);
        }
        tile = resAt(tile, x, BOTTOM(tile) - 1);
    }
    return TOP(tile);
}

static int resRunRight(Tile *tile, TileType t, int x0, int y)
{
    while (TiGetType(tile) == t) {
        if (y == BOTTOM(tile)) {
            Tile *tp = LB(tile);
            while (LEFT(tp) < x0) tp = TR(tp);
            for (; LEFT(tp) < RIGHT(tile); tp = TR(tp))
                if (TiGetType(tp) != t)
                    return LEFT(tp);
        }
        tile = resAt(tile, RIGHT(tile), y);
    }
    return LEFT(tile);
}

static int resRunLeft(Tile *tile, TileType t, int x0, int y)
{
    while (TiGetType(tile) == t) {
        if (y == BOTTOM(tile)) {
            Tile *best = nullptr;
            for (Tile *tp = LB(tile); LEFT(tp) < RIGHT(tile); tp = TR(tp))
                if (TiGetType(tp) != t && LEFT(tp) < x0 && (best == nullptr || LEFT(tp) > LEFT(best)))
                    best = tp;
            if (best != nullptr)
                return RIGHT(best);
        }
        tile = resAt(tile, LEFT(tile) - 1, y);
    }
    return RIGHT(tile);
}

// The inner corners on the line between T below and U above.
static void resFractureCorners(Tile *T, Tile *U, TileType t)
{
    int y = TOP(T);
    // At T's right edge.
    if (RIGHT(U) > RIGHT(T) && TiGetType(TR(T)) != t) {
        int x = RIGHT(T);
        int h = x - resRunLeft(U, t, x, y);
        int v = resRunUp(U, t, x, y, false) - y;
        if (v < h)
            resRunUp(U, t, x, y, true);
        if (resTopTile == nullptr)
            return;
    }
    // At U's right edge.
    Tile *right = TR(U);
    while (BOTTOM(right) > BOTTOM(U)) right = LB(right);
    if (RIGHT(T) > RIGHT(U) && TiGetType(right) != t) {
        int x = RIGHT(U);
        int h = x - resRunLeft(U, t, x, y);
        int v = y - resRunDown(T, t, x, y, false);
        if (v < h)
            resRunDown(T, t, x, y, true);
        if (resTopTile == nullptr)
            return;
    }
    // At T's left edge.
    Tile *left = BL(T);
    while (TOP(left) < TOP(T)) left = RT(left);
    if (LEFT(U) < LEFT(T) && TiGetType(left) != t) {
        int x = LEFT(T);
        int h = resRunRight(U, t, x, y) - x;
        int v = resRunUp(U, t, x, y, false) - y;
        if (v < h)
            resRunUp(U, t, x, y, true);
        if (resTopTile == nullptr)
            return;
    }
    // At U's left edge.
    if (LEFT(T) < LEFT(U) && TiGetType(BL(U)) != t) {
        int x = LEFT(U);
        int h = resRunRight(U, t, x, y) - x;
        int v = y - resRunDown(T, t, x, y, false);
        if (v < h)
            resRunDown(T, t, x, y, true);
    }
}

static void resFractureTile(Tile *T)
{
    TileType t = TiGetType(T);
    Tile *U = RT(T);
    while (RIGHT(U) > LEFT(T)) {
        if (TiGetType(U) != t) {
            U = BL(U);
            continue;
        }
        resTopTile = U;
        resFractureCorners(T, U, t);
        if (resTopTile == nullptr)
            return;
        if (BOTTOM(U) != TOP(T))
            U = RT(T);
        else
            U = BL(U);
    }
}

int ResFracturePlane(Plane *plane, const Rect *rect)
{
    resFracPlane = plane;
    Point start = {rect->r_xbot, rect->r_ytop - 1};
    Tile *tp = TiSrPoint(nullptr, plane, &start);
    int result = 0;
    while (TOP(tp) > rect->r_ybot) {
    enumerate:
        plane->pl_hint = tp;
        if (SigInterruptPending) {
            result = 1;
            break;
        }
        if (TiGetType(tp) != TT_SPACE) {
            resCurrentTile = tp;
            resFractureTile(tp);
        }
        Tile *tpnew = TR(tp);
        if (LEFT(tpnew) < rect->r_xtop) {
            while (BOTTOM(tpnew) >= rect->r_ytop) tpnew = LB(tpnew);
            if (BOTTOM(tpnew) >= BOTTOM(tp) || BOTTOM(tp) <= rect->r_ybot) {
                tp = tpnew;
                goto enumerate;
            }
        }
        while (LEFT(tp) > rect->r_xbot) {
            if (BOTTOM(tp) <= rect->r_ybot) {
                resCurrentTile = resTopTile = nullptr;
                return 0;
            }
            tpnew = LB(tp);
            tp = BL(tp);
            if (BOTTOM(tpnew) >= BOTTOM(tp) || BOTTOM(tp) <= rect->r_ybot) {
                tp = tpnew;
                goto enumerate;
            }
        }
        for (tp = LB(tp); RIGHT(tp) <= rect->r_xbot; tp = TR(tp))
            ;
    }
    resCurrentTile = resTopTile = nullptr;
    return result;
}
