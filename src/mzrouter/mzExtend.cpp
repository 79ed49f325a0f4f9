// Extension of a path point in one direction: the point moves in a
// straight line on its own layer to the nearest place ahead where the
// choice of what to do next could change (the free space of this or
// another layer changes shape, a contact becomes placeable or stops being
// so, a destination edge is in line, a hint or rotate area begins or ends,
// the generated area ends, a walk or a destination begins right next to
// the point), and that one point is added.  The four directions are one
// procedure over the direction's geometry.

#include <algorithm>

#include "mzrouter/mzDir.h"
#include "mzrouter/mzInternal.h"
#include "signals/signals.h"
#include "textio/textio.h"

// Reasons a new point is interesting, in the order they are printed.
#define R_JOG 1
#define R_ALIGNOTHER 2
#define R_CONTACT 4
#define R_ALIGNGOAL 8
#define R_HINT 16
#define R_ROTBEFORE 32
#define R_ROTINSIDE 64
#define R_BOUNDS 128
#define R_WALK 256
#define R_WALKC 512
#define R_DONE 1024

static const char *const mzReasonWords[] = {"jog ",      "alignOther ", "contact ",
                                            "alignGoal ", "hint ",       "rotBefore ",
                                            "rotInside ", "bounds ",     "walk ",
                                            "walkc ",     "done "};

// The candidate point ahead and why it is interesting.
struct mzCandidate {
    int n;
    int reasons;
};

template <class D>
static void mzOffer(mzCandidate *c, int value, int reason)
{
    if (D::ahead(c->n, value)) {
        c->n = value;
        c->reasons = reason;
    } else if (value == c->n) {
        c->reasons |= reason;
    }
}

// Result of making sure the free strip at the point is generated on one
// block plane.
enum mzStripState { STRIP_KNOWN, STRIP_OPEN_END, STRIP_STOP };

// Generates blockages along the row (column) of the point until the free
// strip of the block plane at the point and its neighbours are known:
// STRIP_OPEN_END when the strip runs into ungenerated space (no jog can be
// judged), STRIP_STOP after an interrupt or a failed check.  *t is the free
// strip at the point.
template <class D>
static mzStripState mzGenerateStrip(Plane *block, Point o, const char *botchName, Tile **pt)
{
    const Rect &box = mzRouteUse->cu_def->cd_bbox;
    int u0 = D::along(o);
    for (;;) {
        Tile *t = mzTileAt(block, o);
        if (TiGetType(t) != BLOCK_FREE) {
            mzBotch(botchName, "the path's point is not free");
            return STRIP_STOP;
        }
        *pt = t;
        bool generated = false;
        Tile *bt = mzTileAt(D::walkedBounds(), o);
        for (;;) {
            if (D::ahead(D::entry(bt), D::exitEdge(t)) || D::ahead(D::entry(bt), D::boxExit(box)))
                return STRIP_KNOWN;
            if (TiGetType(bt) == TT_SPACE)
                return STRIP_OPEN_END;
            int u = D::step > 0 ? std::max(D::lo(bt), u0) : std::min(D::hi(bt), u0);
            if (D::acrossHi(bt) <= D::acrossHi(t) && D::acrossHi(bt) <= D::boxAcrossHi(box)) {
                Point g = D::at(u, D::acrossHi(bt));
                mzGenBlockagesAtPoint(&g);
                generated = true;
            } else if (D::acrossLo(bt) >= D::acrossLo(t) && D::acrossLo(bt) >= D::boxAcrossLo(box)) {
                Point g = D::at(u, D::acrossLo(bt));
                mzGenBlockagesAtPoint(&g);
                generated = true;
            }
            if (generated)
                break;
            int next = D::step > 0 ? D::hi(bt) : D::lo(bt) - 1;
            if (next < D::boxLo(TiPlaneRect) || next >= D::boxHi(TiPlaneRect))
                return STRIP_KNOWN;
            bt = mzTileAt(D::walkedBounds(), D::at(next, D::across(o)), bt);
        }
        if (SigInterruptPending)
            return STRIP_STOP;
    }
}

// The tile of a block plane just beyond the strip t along the point's row.
template <class D>
static Tile *mzBeyondStrip(Plane *block, Tile *t, Point o)
{
    return mzTileAt(block, D::at(D::beyond(t), D::across(o)), t);
}

template <class D>
static bool mzLowerOrNarrower(Tile *r, Tile *t)
{
    return D::acrossHi(r) < D::acrossHi(t) || D::acrossLo(r) > D::acrossLo(t);
}

template <class D>
static void mzExtend(RoutePath *path)
{
    RouteLayer *layer = path->rp_rLayer;
    Point o = path->rp_entry;
    int u0 = D::along(o), v0 = D::across(o);
    if (mzDebugMaze())
        TxPrintf("EXTENDING %s\n", D::name());

    Tile *hb = mzTileAt(D::firstBounds(), o);
    mzCandidate c = {D::step > 0 ? D::hi(hb) : D::lo(hb), R_BOUNDS};

    // Own layer.
    Plane *own = D::ownBlock(layer);
    Tile *t = nullptr;
    mzStripState state = mzGenerateStrip<D>(own, o, D::botchName(), &t);
    if (state == STRIP_STOP)
        return;
    bool final = false;
    if (state == STRIP_KNOWN) {
        Tile *r = mzBeyondStrip<D>(own, t, o);
        int code = TiGetType(r);
        if (code == BLOCK_FREE) {
            if (mzLowerOrNarrower<D>(r, t) && D::ahead(D::lastIn(t), u0))
                mzOffer<D>(&c, D::lastIn(t), R_JOG);
            else
                mzOffer<D>(&c, D::beyond(t), R_JOG);
        } else if (D::lastIn(t) == u0) {
            if (code == D::walkBlock())
                c = {u0 + D::step, R_WALK};
            else if (code == BLOCK_CWALK)
                c = {u0 + D::step, R_WALKC};
            else if (code == BLOCK_DEST)
                c = {u0 + D::step, R_DONE};
            else
                return;
            final = true;
        } else {
            mzOffer<D>(&c, D::lastIn(t), R_JOG);
        }
    }

    if (!final) {
        // Other layers: where their free space changes, a contact may.
        for (RouteLayer *rl = mzActiveLayers; rl != nullptr; rl = rl->rl_nextActive) {
            if (rl == layer)
                continue;
            Plane *block = D::ownBlock(rl);
            if (TiGetType(mzTileAt(block, o)) != BLOCK_FREE)
                continue;
            Tile *ot = nullptr;
            mzStripState s = mzGenerateStrip<D>(block, o, D::otherBotchName(), &ot);
            if (s == STRIP_STOP)
                return;
            if (s == STRIP_OPEN_END)
                continue;
            Tile *r = mzBeyondStrip<D>(block, ot, o);
            if (TiGetType(r) == BLOCK_FREE) {
                if (mzLowerOrNarrower<D>(r, ot) && D::ahead(D::lastIn(ot), u0))
                    mzOffer<D>(&c, D::lastIn(ot), R_ALIGNOTHER);
                else
                    mzOffer<D>(&c, D::beyond(ot), R_ALIGNOTHER);
            } else if (D::lastIn(ot) != u0) {
                mzOffer<D>(&c, D::lastIn(ot), R_ALIGNOTHER);
            }
        }

        // Destination edges in line.
        int *pair = NumberLineFind(D::alignLine(), u0);
        int goal = D::step > 0 ? pair[1] : (pair[0] == u0 ? pair[-1] : pair[0]);
        mzOffer<D>(&c, goal, R_ALIGNGOAL);

        // Hint areas.
        Tile *h = D::step > 0 ? mzTileAt(D::hints(), o)
                              : mzTileAt(D::hints(), D::at(u0 - 1, v0));
        mzOffer<D>(&c, D::step > 0 ? D::hi(h) : D::lo(h), R_HINT);

        // Rotate areas.
        Tile *rot = mzTileAt(D::rotates(), D::at(u0 + D::step, v0));
        if (D::ahead(D::firstIn(rot), u0))
            mzOffer<D>(&c, D::firstIn(rot), R_ROTBEFORE);
        else
            mzOffer<D>(&c, D::lastIn(rot), R_ROTINSIDE);

        // Contacts of the layer.
        for (List *l = layer->rl_contactL; l != nullptr; l = l->list_next) {
            RouteContact *rc = (RouteContact *)l->list_first;
            Tile *ct = mzTileAt(D::contactBlock(rc), D::at(u0 + D::step, v0));
            if (TiGetType(ct) == BLOCK_FREE)
                mzOffer<D>(&c, D::ahead(D::firstIn(ct), u0) ? D::firstIn(ct) : D::lastIn(ct),
                           R_CONTACT);
            else
                mzOffer<D>(&c, D::beyond(ct), R_CONTACT);
        }
    }

    if (mzDebugMaze()) {
        Point n = D::at(c.n, v0);
        TxPrintf("Done Pruning, new point: (%d, %d) ", n.p_x, n.p_y);
        TxPrintf("is interesting because:\n  ");
        for (int i = 0; i < 11; i++)
            if (c.reasons & (1 << i))
                TxPrintf("%s", mzReasonWords[i]);
        TxPrintf("\n");
    }

    int code;
    if (c.reasons & R_WALK)
        code = D::walkCode();
    else if (c.reasons & R_WALKC)
        code = EC_WALKCONTACT;
    else if (c.reasons & R_DONE)
        code = EC_COMPLETE;
    else {
        code = D::extendCode();
        if (c.reasons & (R_ALIGNOTHER | R_CONTACT | R_ALIGNGOAL | R_HINT | R_ROTINSIDE))
            code |= EC_CONTACTS;
        if (c.reasons & (R_JOG | R_ALIGNGOAL | R_HINT | R_ROTINSIDE))
            code |= D::sideCodes();
    }

    int length = c.n > u0 ? c.n - u0 : u0 - c.n;
    int64_t cost = (int64_t)length * mzRunUnitCost(layer, D::horizontal, o.p_x, o.p_y)
                   + mzHintPenalty(layer, D::horizontal, u0, c.n, v0);
    Point n = D::at(c.n, v0);
    mzAddPoint(path, &n, layer, D::orient(), code, MZDoubleOf(cost));
}

void mzExtendRight(RoutePath *path)
{
    mzExtend<Dir<true, true>>(path);
}

void mzExtendLeft(RoutePath *path)
{
    mzExtend<Dir<true, false>>(path);
}

void mzExtendUp(RoutePath *path)
{
    mzExtend<Dir<false, true>>(path);
}

void mzExtendDown(RoutePath *path)
{
    mzExtend<Dir<false, false>>(path);
}

// ---- costs of a run ----

int mzRunUnitCost(RouteLayer *layer, bool horizontal, int x, int y)
{
    Plane *rot = horizontal ? mzVRotatePlane : mzHRotatePlane;
    bool rotated = TiGetType(mzTileAt(rot, x, y)) != TT_SPACE;
    return horizontal != rotated ? layer->rl_hCost : layer->rl_vCost;
}

int64_t mzHintPenalty(RouteLayer *layer, bool horizontal, int a, int b, int other)
{
    int from = a < b ? a : b, to = a < b ? b : a;
    Plane *hints = horizontal ? mzVHintPlane : mzHHintPlane;
    int64_t penalty = 0;
    Tile *t = nullptr;
    for (int u = from; u < to;) {
        Point p = horizontal ? Point{u, other} : Point{other, u};
        t = mzTileAt(hints, p, t);
        int end = horizontal ? RIGHT(t) : TOP(t);
        if (TiGetType(t) != TT_MAGNET) {
            int d = -1;
            if (horizontal) {
                Tile *above = RT(t), *below = LB(t);
                if (TiGetType(above) == TT_MAGNET)
                    d = BOTTOM(above) - other;
                if (TiGetType(below) == TT_MAGNET && (d < 0 || other - BOTTOM(t) < d))
                    d = other - BOTTOM(t);
            } else {
                Tile *right = TR(t), *left = BL(t);
                if (TiGetType(right) == TT_MAGNET)
                    d = LEFT(right) - other;
                if (TiGetType(left) == TT_MAGNET && (d < 0 || other - LEFT(t) < d))
                    d = other - LEFT(t);
            }
            if (d > 0)
                penalty += (int64_t)((end < to ? end : to) - u) * layer->rl_hintCost * d;
        }
        u = end;
    }
    return penalty;
}
