// The geometry of the four directions of travel, shared by the extension,
// the seeding and the walks, which are each one procedure over it.
#pragma once

#include "mzrouter/mzInternal.h"

// The geometry of a direction of travel: along is the moving coordinate,
// across the other one.  Forward directions move towards larger values.
template <bool Horizontal, bool Forward>
struct Dir {
    static constexpr bool horizontal = Horizontal;
    static int along(Point p) { return Horizontal ? p.p_x : p.p_y; }
    static int across(Point p) { return Horizontal ? p.p_y : p.p_x; }
    static Point at(int a, int c) { return Horizontal ? Point{a, c} : Point{c, a}; }
    static int lo(Tile *t) { return Horizontal ? LEFT(t) : BOTTOM(t); }
    static int hi(Tile *t) { return Horizontal ? RIGHT(t) : TOP(t); }
    static int acrossLo(Tile *t) { return Horizontal ? BOTTOM(t) : LEFT(t); }
    static int acrossHi(Tile *t) { return Horizontal ? TOP(t) : RIGHT(t); }
    static int boxLo(const Rect &r) { return Horizontal ? r.r_xbot : r.r_ybot; }
    static int boxHi(const Rect &r) { return Horizontal ? r.r_xtop : r.r_ytop; }
    static int boxAcrossLo(const Rect &r) { return Horizontal ? r.r_ybot : r.r_xbot; }
    static int boxAcrossHi(const Rect &r) { return Horizontal ? r.r_ytop : r.r_xtop; }
    static constexpr int step = Forward ? 1 : -1;
    // a lies strictly ahead of b.
    static bool ahead(int a, int b) { return Forward ? a > b : a < b; }
    // The last value inside a tile, the first beyond it, the first inside.
    static int lastIn(Tile *t) { return Forward ? hi(t) - 1 : lo(t); }
    static int beyond(Tile *t) { return Forward ? hi(t) : lo(t) - 1; }
    static int firstIn(Tile *t) { return Forward ? lo(t) : hi(t) - 1; }
    // The edge of a tile met first, and the one left last, going this way.
    static int entry(Tile *t) { return Forward ? lo(t) : hi(t); }
    static int exitEdge(Tile *t) { return Forward ? hi(t) : lo(t); }
    static int boxExit(const Rect &r) { return Forward ? boxHi(r) : boxLo(r); }

    // The planes this direction reads: the strip of the perpendicular
    // kind, whose tiles show where the free space across the run changes,
    // and the strip of the run's own kind.
    static Plane *runBlock(RouteType *rt) { return Horizontal ? rt->rt_hBlock : rt->rt_vBlock; }
    static Plane *ownBlock(RouteLayer *rl)
    {
        return Horizontal ? rl->rl_routeType.rt_vBlock : rl->rl_routeType.rt_hBlock;
    }
    static Plane *contactBlock(RouteContact *rc)
    {
        return Horizontal ? rc->rc_routeType.rt_hBlock : rc->rc_routeType.rt_vBlock;
    }
    static Plane *firstBounds() { return Horizontal ? mzHBoundsPlane : mzVBoundsPlane; }
    static Plane *walkedBounds() { return Horizontal ? mzVBoundsPlane : mzHBoundsPlane; }
    static Plane *hints() { return Horizontal ? mzVHintPlane : mzHHintPlane; }
    static Plane *rotates() { return Horizontal ? mzVRotatePlane : mzHRotatePlane; }

    static int extendCode() { return Horizontal ? (Forward ? EC_RIGHT : EC_LEFT) : (Forward ? EC_UP : EC_DOWN); }
    static int sideCodes() { return Horizontal ? (EC_UP | EC_DOWN) : (EC_RIGHT | EC_LEFT); }
    static int walkCode() { return Horizontal ? (Forward ? EC_WALKRIGHT : EC_WALKLEFT) : (Forward ? EC_WALKUP : EC_WALKDOWN); }
    static int walkBlock() { return Horizontal ? (Forward ? BLOCK_WALKR : BLOCK_WALKL) : (Forward ? BLOCK_WALKU : BLOCK_WALKD); }
    static int orient() { return Horizontal ? 'H' : 'V'; }
    static const char *name() { return Horizontal ? (Forward ? "RIGHT" : "LEFT") : (Forward ? "UP" : "DOWN"); }
    static const char *botchName() { return Horizontal ? (Forward ? "mzExtendRight" : "mzExtendLeft") : (Forward ? "mzExtendUp" : "mzExtendDown"); }
    static const char *otherBotchName()
    {
        return Horizontal ? (Forward ? "mzExtendRight, others" : "mzExtendLeft, others")
                          : (Forward ? "mzExtendUp, other" : "mzExtendDown, other");
    }
    static NumberLine *alignLine() { return Horizontal ? &mzXAlignNL : &mzYAlignNL; }
};

using DirRight = Dir<true, true>;
using DirLeft = Dir<true, false>;
using DirUp = Dir<false, true>;
using DirDown = Dir<false, false>;
