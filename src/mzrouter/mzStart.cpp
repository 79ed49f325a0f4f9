// The moves of the search that are not straight runs on one layer: the
// first points of a start terminal (with the way out of the terminal's own
// material and its first contacts), contact moves onto another layer, and
// the walks from a walk area into the destination that complete a path.

#include "mzrouter/mzDir.h"
#include "mzrouter/mzInternal.h"
#include "textio/textio.h"

RouteLayer *mzOtherLayer(RouteContact *rc, RouteLayer *layer)
{
    if (rc->rc_rLayer1 == layer)
        return rc->rc_rLayer2;
    if (rc->rc_rLayer2 == layer)
        return rc->rc_rLayer1;
    return nullptr;
}

// The cost of a straight run from the point to n along the direction.
template <class D>
static DoubleInt mzRunCost(RouteLayer *layer, Point o, int n)
{
    int u0 = D::along(o);
    int length = n > u0 ? n - u0 : u0 - n;
    return MZDoubleOf((int64_t)length * mzRunUnitCost(layer, D::horizontal, o.p_x, o.p_y)
                      + mzHintPenalty(layer, D::horizontal, u0, n, D::across(o)));
}

// ---- seeding ----

// A path record that leads into the start terminal's own material, not a
// point of the search itself.
static RoutePath *mzChainRecord(RoutePath *prev, RouteLayer *layer, int x, int y, DoubleInt cost)
{
    RoutePath *r = mzPathAlloc();
    r->rp_back = prev;
    r->rp_rLayer = layer;
    r->rp_orient = 'O';
    r->rp_entry = Point{x, y};
    r->rp_extendCode = 0;
    r->rp_cost = cost;
    r->rp_togo = MZDoubleOf(0);
    r->rp_lastContact = prev != nullptr ? prev->rp_lastContact : nullptr;
    return r;
}

void mzStartTerm(MazeStartPoint *start)
{
    for (RouteLayer *rl = mzActiveLayers; rl != nullptr; rl = rl->rl_nextActive) {
        if (rl->rl_routeType.rt_tileType == start->msp_type) {
            mzExtendInitPath(nullptr, rl, start->msp_point.p_x, start->msp_point.p_y,
                             MZDoubleOf(0), 0, EC_ALLDIRS);
            return;
        }
    }
    TxError("Start term type does not correspond ");
    TxError("route layer: %s\n", DBTypeLongNameTbl[start->msp_type]);
}

// Leaving the own material of a start in one direction.
template <class D>
static void mzStartOut(RoutePath *record, int walked, const char *who)
{
    RouteLayer *layer = record->rp_rLayer;
    Point o = record->rp_entry;
    Tile *t = mzTileAt(D::runBlock(&layer->rl_routeType), o.p_x, o.p_y);
    if (TiGetType(t) != BLOCK_OWN) {
        mzBotch(who, "the start record does not lie in own material");
        return;
    }
    int n = D::beyond(t);
    int length = n > D::along(o) ? n - D::along(o) : D::along(o) - n;
    if (walked + length > mzMaxWalkLength)
        return;
    Point p = D::at(n, D::across(o));
    mzExtendInitPath(record, layer, p.p_x, p.p_y, mzRunCost<D>(layer, o, n), walked + length,
                     D::extendCode());
}

void mzExtendInitPath(RoutePath *prev, RouteLayer *layer, int x, int y, DoubleInt cost,
                      int walked, int directions)
{
    int b = mzCodeAt(layer->rl_routeType.rt_hBlock, x, y);
    if (b == BLOCK_BLOCKED)
        return;
    if (prev == nullptr)
        mzStartViaContacts(layer, x, y);
    int code = -1;
    switch (b) {
    case BLOCK_FREE: code = EC_ALLDIRS | EC_CONTACTS; break;
    case BLOCK_CWALK: code = EC_WALKCONTACT; break;
    case BLOCK_WALKR: code = EC_WALKRIGHT; break;
    case BLOCK_WALKL: code = EC_WALKLEFT; break;
    case BLOCK_WALKD: code = EC_WALKDOWN; break;
    case BLOCK_WALKU: code = EC_WALKUP; break;
    case BLOCK_DEST:
        TxError("Zero length route!\n");
        code = EC_COMPLETE;
        break;
    default: break;
    }
    Point p = {x, y};
    if (code >= 0) {
        int orient;
        if (prev == nullptr || prev->rp_rLayer != layer) {
            orient = 'O';
        } else if (prev->rp_entry.p_x == x) {
            orient = 'V';
        } else {
            orient = 'H';
            if (prev->rp_entry.p_y != y) {
                mzBotch("mzExtendInitPath", "a start move that is not straight");
                return;
            }
        }
        mzAddPoint(prev, &p, layer, orient, code, cost);
        return;
    }
    if (b != BLOCK_OWN) {
        mzBotch("mzStart", "a start point of an unexpected block code");
        return;
    }
    RoutePath *record = mzChainRecord(prev, layer, x, y, cost);
    if (directions & EC_RIGHT)
        mzStartOut<DirRight>(record, walked, "mzStartRight");
    if (directions & EC_LEFT)
        mzStartOut<DirLeft>(record, walked, "mzStartLeft");
    if (directions & EC_UP)
        mzStartOut<DirUp>(record, walked, "mzStartUp");
    if (directions & EC_DOWN)
        mzStartOut<DirDown>(record, walked, "mzStartDown");
}

// Calls fn(contact, other layer) for each active contact of the layer whose
// other layer is active too; FALSE after a contact that does not join the
// layer (an internal error reported under who).
template <typename Fn>
static bool mzForActiveContacts(RouteLayer *layer, const char *who, Fn fn)
{
    for (List *l = layer->rl_contactL; l != nullptr; l = l->list_next) {
        RouteContact *rc = (RouteContact *)l->list_first;
        if (!rc->rc_routeType.rt_active)
            continue;
        RouteLayer *other = mzOtherLayer(rc, layer);
        if (other == nullptr) {
            mzBotch(who, "a contact of the layer does not join it");
            return false;
        }
        if (other->rl_routeType.rt_active)
            fn(rc, other);
    }
    return true;
}

void mzStartViaContacts(RouteLayer *layer, int x, int y)
{
    mzForActiveContacts(layer, "mzStart", [&](RouteContact *rc, RouteLayer *other) {
        if (mzCodeAt(rc->rc_routeType.rt_hBlock, x, y) == BLOCK_BLOCKED)
            return;
        RoutePath *record = mzChainRecord(nullptr, layer, x, y, MZDoubleOf(0));
        mzExtendInitPath(record, other, x, y, MZDoubleOf(rc->rc_cost), 0, EC_ALLDIRS);
    });
}

// ---- contact moves ----

void mzExtendViaContacts(RoutePath *path)
{
    if (mzDebugMaze())
        TxPrintf("EXTENDING WITH CONTACTS\n");
    Point p = path->rp_entry;
    mzForActiveContacts(path->rp_rLayer, "mzExtendViaContacts",
                        [&](RouteContact *rc, RouteLayer *other) {
        if (mzAbandon || mzCodeAt(rc->rc_routeType.rt_hBlock, p.p_x, p.p_y) != BLOCK_FREE
            || mzContactClashesOnPath(path, rc, &p))
            return;
        int code;
        switch (mzCodeAt(other->rl_routeType.rt_hBlock, p.p_x, p.p_y)) {
        case BLOCK_FREE: code = EC_ALLDIRS; break;
        case BLOCK_CWALK: return;
        case BLOCK_WALKR: code = EC_WALKRIGHT; break;
        case BLOCK_WALKL: code = EC_WALKLEFT; break;
        case BLOCK_WALKD: code = EC_WALKDOWN; break;
        case BLOCK_WALKU: code = EC_WALKUP; break;
        case BLOCK_DEST: code = EC_COMPLETE; break;
        default:
            mzBotch("mzExtendViaContacts", "the contact is free where its layer is not");
            return;
        }
        mzAddPoint(path, &p, other, 'O', code, MZDoubleOf(rc->rc_cost));
    });
}

// ---- walks into destinations ----

static int mzWalkOn(int block)
{
    switch (block) {
    case BLOCK_WALKR: return EC_WALKRIGHT;
    case BLOCK_WALKL: return EC_WALKLEFT;
    case BLOCK_WALKD: return EC_WALKDOWN;
    case BLOCK_WALKU: return EC_WALKUP;
    default: return 0;
    }
}

template <class D>
static void mzWalk(RoutePath *path, const char *who)
{
    if (mzDebugMaze())
        TxPrintf("WALKING %s\n", D::name());
    RouteLayer *layer = path->rp_rLayer;
    Point o = path->rp_entry;
    Plane *block = D::runBlock(&layer->rl_routeType);
    Tile *t = mzTileAt(block, o.p_x, o.p_y);
    if (TiGetType(t) != D::walkBlock()) {
        mzBotch(who, "the walk does not start in its walk area");
        return;
    }
    int n = D::beyond(t);
    Point p = D::at(n, D::across(o));
    // Walk areas of neighbouring destinations may overlap: a walk that
    // ends in another walk area goes on as that walk, so that a path is
    // complete only inside a destination.
    int there = mzCodeAt(block, p.p_x, p.p_y);
    int code = there == BLOCK_DEST ? EC_COMPLETE : mzWalkOn(there);
    if (code == 0)
        return;
    mzAddPoint(path, &p, layer, D::orient(), code, mzRunCost<D>(layer, o, n));
}

void mzWalkRight(RoutePath *path)
{
    mzWalk<DirRight>(path, "mzWalkRight");
}

void mzWalkLeft(RoutePath *path)
{
    mzWalk<DirLeft>(path, "mzWalkLeft");
}

void mzWalkUp(RoutePath *path)
{
    mzWalk<DirUp>(path, "mzWalkUp");
}

void mzWalkDown(RoutePath *path)
{
    mzWalk<DirDown>(path, "mzWalkDown");
}

void mzWalkContact(RoutePath *path)
{
    if (mzDebugMaze())
        TxPrintf("WALKING HOME VIA CONTACT\n");
    RouteLayer *layer = path->rp_rLayer;
    Point p = path->rp_entry;
    bool found = false;
    for (RouteContact *rc = mzRouteContacts; rc != nullptr; rc = rc->rc_next) {
        if (!rc->rc_routeType.rt_active)
            continue;
        RouteLayer *other = mzOtherLayer(rc, layer);
        if (other == nullptr
            || mzCodeAt(rc->rc_routeType.rt_hBlock, p.p_x, p.p_y) == BLOCK_BLOCKED)
            continue;
        // The contact must lead to the destination, not to some third layer.
        if (mzCodeAt(other->rl_routeType.rt_hBlock, p.p_x, p.p_y) != BLOCK_DEST)
            continue;
        found = true;
        if (mzContactClashesOnPath(path, rc, &p))
            continue;
        mzAddPoint(path, &p, other, 'O', EC_COMPLETE, MZDoubleOf(rc->rc_cost));
        return;
    }
    if (!found)
        mzBotch("mzWalkContact", "no contact leads into the destination");
}
