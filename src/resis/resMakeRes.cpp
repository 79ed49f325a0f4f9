// Resistors from a tile's breakpoints, and the editing of the network.  A
// tile is a strip of resistive material through which current runs either
// horizontally or vertically: its breakpoints are chained in that
// direction, each gap becomes a resistor of its squares times the layer's
// sheet resistance, and the tile's area is shared out among the nodes.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "resis/resInt.h"
#include "textio/textio.h"

// Turns the breakpoints of a tile into resistors and node areas, turns a contact into nodes, and
// keeps nodes, resistors and transistor terminals pointing at each other while nodes are merged or
// removed. ResMakeTileResistors picks a direction and resChainResistors uses up the tile's
// breakpoint list, calling resMergeNodePair where two nodes meet at one position. A merged or
// retired node goes to the graveyard, where resLiveNode can still follow it to its survivor, so
// resFreeGraveyard has to wait until no old node pointer will be looked at again. ResResistorList,
// ResOriginNode and ResCurrentNode are shared state that these steps update in place.
bool resWarnContactSize = true;

// Nodes taken out of the network stay allocated, marked, until the net's
// records are freed: a reduction may still hold one that an earlier step
// of the same cascade eliminated, and must be able to tell.
#define RES_DEAD 0x40000000
static ResNode *resGraveyard = nullptr;

// Reuses the node's own links: next chains the graveyard and prev names the successor. The node
// must therefore be off its node list before it comes here, as both callers see to with
// resUnlinkNode. The status is overwritten, so no earlier flag survives.
static void resBury(ResNode *node, ResNode *successor)
{
    if (node->delayInfo != nullptr)
        freeZamix(node->delayInfo);
    node->delayInfo = nullptr;
    node->status = RES_DEAD;
    node->prev = successor;         // where a merged node went, or none
    node->next = resGraveyard;
    resGraveyard = node;
}

bool resNodeDead(const ResNode *node)
{
    return (node->status & RES_DEAD) != 0;
}

// Follows the successors left by resBury. If A was merged into B and B into C, A gives C. A chain
// that ends in a retired node gives null, as does a null argument, so callers must test the
// result.
ResNode *resLiveNode(ResNode *node)
{
    while (node != nullptr && resNodeDead(node))
        node = node->prev;
    return node;
}

void resFreeGraveyard()
{
    while (resGraveyard != nullptr) {
        ResNode *n = resGraveyard;
        // The link has to be read before the node holding it is freed.
        resGraveyard = n->next;
        freeZamix(n);
    }
}

// Adds in 64 bits and clamps, so INT_MAX plus 1 stays INT_MAX instead of wrapping to a negative
// resistance.
int resAddResistance(int a, int b)
{
    int64_t s = (int64_t)a + b;
    return s > INT_MAX ? INT_MAX : (s < INT_MIN ? INT_MIN : (int)s);
}

// Puts the new resistor at the head of the list, whatever its value, and gives both end nodes a
// reference to it. When a and b are the same node it is referenced twice, which matches the two
// drops in resDeleteResistor.
ResResistor *resNewResistor(ResNode *a, ResNode *b, int resistance, int type, ResResistor **list)
{
    ResResistor *r = (ResResistor *)callocZamix(sizeof(ResResistor));
    r->node1 = a;
    r->node2 = b;
    r->resistance = resistance;
    r->tileType = type;
    r->next = *list;
    if (*list != nullptr)
        (*list)->prev = r;
    *list = r;
    resAddResistorRef(a, r);
    resAddResistorRef(b, r);
    return r;
}

// Removes one element per call, the first that matches, so a resistor with both ends on this node
// needs two calls. If none matches, the node is left unchanged and an error is printed.
void resDropResistorRef(ResNode *node, ResResistor *r)
{
    for (resElement **pe = &node->resistors; *pe != nullptr; pe = &(*pe)->next) {
        if ((*pe)->resistor == r) {
            resElement *e = *pe;
            *pe = e->next;
            freeZamix(e);
            return;
        }
    }
    TxError("Missing rptr at (%d %d).\n", node->x, node->y);
}

// A null prev means the head of the list, or a resistor that is not linked at all; comparing with
// *list tells them apart. The links are cleared at the end so that resResort can insert the
// resistor again.
static void resListUnlink(ResResistor *r, ResResistor **list)
{
    if (r->prev != nullptr)
        r->prev->next = r->next;
    else if (*list == r)
        *list = r->next;
    if (r->next != nullptr)
        r->next->prev = r->prev;
    r->next = r->prev = nullptr;
}

// Frees the resistor without touching the elements of its end nodes. The caller must have dropped
// or moved those first, or they would point at freed memory.
void resUnlinkResistor(ResResistor *r, ResResistor **list)
{
    resListUnlink(r, list);
    r->node1 = r->node2 = nullptr;
    freeZamix(r);
}

// The references go first, because node1 and node2 are read from the resistor that the last call
// frees.
void resDeleteResistor(ResResistor *r, ResResistor **list)
{
    resDropResistorRef(r->node1, r);
    resDropResistorRef(r->node2, r);
    resUnlinkResistor(r, list);
}

// Keeps the list in ascending resistance and expects it to be sorted already. A new resistor goes
// ahead of equal ones: 5 put into 3, 5, 8 lands between the 3 and the old 5.
void resInsertResistorSorted(ResResistor *r, ResResistor **list)
{
    ResResistor *prev = nullptr, *at = *list;
    while (at != nullptr && at->resistance < r->resistance) {
        prev = at;
        at = at->next;
    }
    r->prev = prev;
    r->next = at;
    if (prev != nullptr)
        prev->next = r;
    else
        *list = r;
    if (at != nullptr)
        at->prev = r;
}

// For use after a resistor's value has changed: only r may be out of place, as the insertion
// relies on the order of the others.
void resResort(ResResistor *r, ResResistor **list)
{
    resListUnlink(r, list);
    resInsertResistorSorted(r, list);
}

void resSortBreakpoints(ResBreakpoint **list, int byX)
{
    std::vector<ResBreakpoint *> v;
    for (ResBreakpoint *b = *list; b != nullptr; b = b->next)
        v.push_back(b);
    // Stable: the order an exchange sort of strictly smaller neighbours gives.
    std::stable_sort(v.begin(), v.end(), [byX](const ResBreakpoint *a, const ResBreakpoint *b) {
        return byX ? a->x < b->x : a->y < b->y;
    });
    // Rewrites every link in the sorted order. The closing null is needed because the last
    // breakpoint's old next may point at one that now stands before it, which would make a loop.
    ResBreakpoint **link = list;
    for (ResBreakpoint *b : v) {
        *link = b;
        link = &b->next;
    }
    *link = nullptr;
}

// Renames oldNode's breakpoints to newNode, or deletes them when newNode already has one in this
// list. The two nodes must differ, otherwise the breakpoint meant to be kept would be freed too.
void resReplaceBreakpointNode(ResBreakpoint **list, ResNode *oldNode, ResNode *newNode)
{
    ResBreakpoint *first = nullptr;
    for (ResBreakpoint *b = *list; b != nullptr; b = b->next)
        if (b->node == newNode) {
            first = b;
            break;
        }
    for (ResBreakpoint **pb = list; *pb != nullptr;) {
        ResBreakpoint *b = *pb;
        if (b->node != oldNode) {
            pb = &b->next;
            continue;
        }
        if (first == nullptr) {
            b->node = newNode;
            pb = &b->next;
            continue;
        }
        // The breakpoint that stays inherits the contact rectangle if it has none, since
        // resNeighbourDistance measures to that rectangle rather than to the point.
        if (first->contactRect == nullptr)
            first->contactRect = b->contactRect;
        *pb = b->next;
        freeZamix(b);
    }
}

// Moves a node's transistor elements to another node, leaving out a
// transistor the other node already has.
static void resMoveTranElements(ResNode *from, ResNode *to)
{
    while (from->transistors != nullptr) {
        ResTranElement *e = from->transistors;
        from->transistors = e->next;
        bool have = false;
        for (ResTranElement *f = to->transistors; f != nullptr && !have; f = f->next)
            have = f->transistor == e->transistor;
        if (have) {
            freeZamix(e);
        } else {
            e->next = to->transistors;
            to->transistors = e;
        }
    }
}

// Turns the terminals first and moves the elements after, because the loop walks the very list
// that resMoveTranElements empties. A transistor with several terminals on the node has all of
// them turned.
void resMoveTransistorTerminals(ResNode *node, ResNode *newNode)
{
    for (ResTranElement *e = node->transistors; e != nullptr; e = e->next) {
        bool found = false;
        for (int k = 0; k < 3; k++) {
            if (e->transistor->terminals[k] == node) {
                e->transistor->terminals[k] = newNode;
                found = true;
            }
        }
        if (!found)
            TxError("Missing Transistor connection in squish routines at %d, %d\n", node->x,
                    node->y);
    }
    resMoveTranElements(node, newNode);
}

// Puts the whole of one list in front of the other and leaves the source empty. The elements are
// moved, not copied, so nothing is allocated or freed.
template <class E>
static void resSplice(E **from, E **to)
{
    if (*from == nullptr)
        return;
    E *last = *from;
    while (last->next != nullptr) last = last->next;
    last->next = *to;
    *to = *from;
    *from = nullptr;
}

// Gives null for a tile that still carries the ExtUnvisited mark, whose client data is no pointer
// and must not be followed.
static ResTileInfo *resInfoOf(Tile *tile)
{
    ClientData c = TiGetClient(tile);
    return c == ExtUnvisited ? nullptr : (ResTileInfo *)c;
}

// Merges n into s: everything that points at n is turned to s, then n is buried with s as its
// successor. n must not be used as a live node afterwards, but resLiveNode still leads from it to
// s.
void resMergeNodePair(ResNode *s, ResNode *n, ResNode **pending, ResNode **)
{
    if (s == n)
        return;
    if (s == nullptr || n == nullptr) {
        TxError("Attempt to merge NULL node\n");
        return;
    }
    if (n->kind & RES_NODE_ORIGIN)
        s->kind = RES_NODE_ORIGIN;
    // The merged node is reached by the better of the two paths: 40 and 25 give 25. If s is still
    // pending it is taken out and added again, so that it is queued under its new value.
    if (n->pathResistance < s->pathResistance) {
        s->pathResistance = n->pathResistance;
        if (!(s->status & RES_FINISHED) && resOnPending(s)) {
            resRemoveNodeFromList(s, pending);
            resAddNodeToList(s, pending);
        }
    }
    s->capacitance += n->capacitance;
    s->status |= n->status & RES_MAXTDI;

    // This has to come before the elements are moved, since the move empties n's list and frees
    // the elements for transistors that s already has.
    for (ResTranElement *e = n->transistors; e != nullptr; e = e->next)
        for (int k = 0; k < 4; k++)
            if (e->transistor->terminals[k] == n)
                e->transistor->terminals[k] = s;
    resMoveTranElements(n, s);

    // A junction lies between two tiles, and each may hold breakpoints naming n. Tiles marked done
    // are passed over.
    for (ResJunctionElement *e = n->junctions; e != nullptr; e = e->next) {
        ResJunction *j = e->junction;
        for (int i = 0; i < 2; i++) {
            ResTileInfo *info = resInfoOf(j->tiles[i]);
            if (info != nullptr && !(info->status & RES_TILE_DONE))
                resReplaceBreakpointNode(&info->breakpoints, n, s);
        }
        j->node = s;
    }
    resSplice(&n->junctions, &s->junctions);

    for (ResContactElement *e = n->contacts; e != nullptr; e = e->next) {
        ResContactPoint *c = e->contact;
        // The scan does not stop at the first match, because a contact without resistance has the
        // same node in all its slots.
        for (int i = 0; i < c->tileCount; i++) {
            if (c->nodes[i] != n)
                continue;
            c->nodes[i] = s;
            ResTileInfo *info = resInfoOf(c->tiles[i]);
            if (info != nullptr && !(info->status & RES_TILE_DONE))
                resReplaceBreakpointNode(&info->breakpoints, n, s);
        }
    }
    resSplice(&n->contacts, &s->contacts);

    // A resistor that ran between s and n becomes a loop on s. Its two elements are then the one s
    // already had and the one spliced in from n.
    for (resElement *e = n->resistors; e != nullptr; e = e->next) {
        ResResistor *r = e->resistor;
        bool found = false;
        if (r->node1 == n) r->node1 = s, found = true;
        if (r->node2 == n) r->node2 = s, found = true;
        // (A loop on n has two elements: the first turned both its ends.)
        if (!found && !(r->node1 == s && r->node2 == s))
            TxError("Resistor not found.\n");
    }
    resSplice(&n->resistors, &s->resistors);

    if (ResOriginNode == n) ResOriginNode = s;
    if (ResCurrentNode == n) ResCurrentNode = s;
    // Unlinking must come before burying, which overwrites next and prev.
    resUnlinkNode(n);
    resBury(n, s);
}

// Mode 0 strips just the junctions and contacts and leaves the node in the network. Any other mode
// also drops its transistor and resistor elements and buries it without a successor, so that
// resLiveNode gives null for it.
void resRetireNode(ResNode *node, int mode, ResNode **, ResNode **)
{
    while (node->junctions != nullptr) {
        ResJunctionElement *e = node->junctions;
        node->junctions = e->next;
        // The junction is freed along with its element, while for contacts below just the element
        // goes and the contact point stays.
        freeZamix(e->junction);
        freeZamix(e);
    }
    while (node->contacts != nullptr) {
        ResContactElement *e = node->contacts;
        node->contacts = e->next;
        freeZamix(e);
    }
    if (mode == 0)
        return;
    while (node->transistors != nullptr) {
        ResTranElement *e = node->transistors;
        node->transistors = e->next;
        freeZamix(e);
    }
    // Frees the node's references, not the resistors, which stay in their own list.
    while (node->resistors != nullptr) {
        resElement *e = node->resistors;
        node->resistors = e->next;
        freeZamix(e);
    }
    if (ResOriginNode == node) ResOriginNode = nullptr;
    if (ResCurrentNode == node) ResCurrentNode = nullptr;
    resUnlinkNode(node);
    resBury(node, nullptr);
}

// ---- resistors of one tile ----

static int resSheet(TileType type)
{
    return ExtCurStyle->sheetResist[type];
}

// The resistance of a gap of so many units through a strip so wide.
static int resGapResistance(int64_t gap, TileType type, int64_t wide)
{
    if (wide <= 0)
        return 0;
    int64_t r = gap * resSheet(type) / wide;
    return r > INT_MAX ? INT_MAX : (int)r;
}

// Chains the sorted breakpoints of a tile in one direction.  horizontal:
// along x, the tile's height the strip's width.
static int resChainResistors(Tile *tile, ResTileInfo *info, ResNode **pending, ResNode **done,
                             bool horizontal)
{
    int lo = horizontal ? LEFT(tile) : BOTTOM(tile);
    int hi = horizontal ? RIGHT(tile) : TOP(tile);
    int64_t wide = horizontal ? TOP(tile) - BOTTOM(tile) : RIGHT(tile) - LEFT(tile);
    TileType type = TiGetType(tile);
    auto at = [horizontal](const ResBreakpoint *b) { return horizontal ? b->x : b->y; };
    int result = 0;
    ResBreakpoint *b = info->breakpoints;
    // With a single breakpoint no current crosses the tile, so there is no resistor and the node
    // takes the whole area.
    if (b->next == nullptr) {
        b->node->capacitance += (float)(wide * (hi - lo));
        freeZamix(b);
        info->breakpoints = nullptr;
        return 0;
    }
    resSortBreakpoints(&info->breakpoints, horizontal ? 1 : 0);
    b = info->breakpoints;
    b->node->capacitance += (float)(wide * (at(b) - lo));
    while (b->next != nullptr) {
        ResBreakpoint *n = b->next;
        // Equal positions along the current's direction leave no gap, even if the breakpoints
        // differ on the other axis.
        if (at(n) == at(b)) {
            if (n->node == b->node) {
                b->next = n->next;
                freeZamix(n);
                continue;
            }
            // One point electrically: the two nodes become one.
            ResNode *survivor, *gone;
            // The node being processed is kept as the survivor, and the result 1 tells the caller
            // that it took part in a merge.
            if (b->node == ResCurrentNode || n->node == ResCurrentNode) {
                survivor = ResCurrentNode;
                result = 1;
            } else {
                survivor = n->node;
            }
            gone = survivor == b->node ? n->node : b->node;
            resMergeNodePair(survivor, gone, pending, done);
            // Later breakpoints of this tile may still name the eliminated node and would
            // otherwise get resistors to it.
            for (ResBreakpoint *l = n; l != nullptr; l = l->next)
                if (l->node == gone)
                    l->node = survivor;
            if (b->node == gone) {
                // b was the eliminated node's: n takes its place.
                b->node = survivor;
            }
            // b stays in place and is compared with the next breakpoint, so any number of
            // coincident ones collapse into it.
            b->next = n->next;
            if (b->contactRect == nullptr)
                b->contactRect = n->contactRect;
            freeZamix(n);
            continue;
        }
        // Each gap's area is split evenly between its two ends. In a tile 20 long and 4 high with
        // breakpoints at 2 and 12, the first node gets 8 + 20 and the second 20 + 32, together the
        // full 80. With a sheet value of 10 the resistor is 10 * 10 / 4 = 25.
        int64_t gap = at(n) - at(b);
        ResResistor *r = resNewResistor(b->node, n->node, resGapResistance(gap, type, wide), type,
                                        &ResResistorList);
        r->width = (int)wide;
        float share = (float)((wide * gap) / 2);
        b->node->capacitance += share;
        n->node->capacitance += share;
        info->breakpoints = n;
        freeZamix(b);
        b = n;
    }
    b->node->capacitance += (float)(wide * (hi - at(b)));
    freeZamix(b);
    info->breakpoints = nullptr;
    return result;
}

static int resHorizontalResistors(Tile *tile, ResTileInfo *info, ResNode **pending,
                                  ResNode **done)
{
    return resChainResistors(tile, info, pending, done, true);
}

static int resVerticalResistors(Tile *tile, ResTileInfo *info, ResNode **pending, ResNode **done)
{
    return resChainResistors(tile, info, pending, done, false);
}

// Separate bits, so the sides touched by several terminals can be collected in one mask.
#define RES_SIDE_LEFT 1
#define RES_SIDE_RIGHT 2
#define RES_SIDE_TOP 4
#define RES_SIDE_BOTTOM 8

// The x edges are tested first, so a corner counts as left or right. A point inside the tile gives
// 0.
static int resSideOf(Tile *tile, const ResBreakpoint *b)
{
    if (b->x == LEFT(tile)) return RES_SIDE_LEFT;
    if (b->x == RIGHT(tile)) return RES_SIDE_RIGHT;
    if (b->y == TOP(tile)) return RES_SIDE_TOP;
    if (b->y == BOTTOM(tile)) return RES_SIDE_BOTTOM;
    return 0;
}

static bool resIsTerminal(const ResBreakpoint *b)
{
    // An exact comparison: a terminal node that became the origin in a merge no longer counts as a
    // terminal.
    return b->node->kind == RES_NODE_TERMINAL;
}

// The distance along one axis from the first terminal breakpoint (in the
// list's order, sorted on that axis) to its nearest distinct neighbour.
static int resNeighbourDistance(ResBreakpoint *list, bool alongX)
{
    auto at = [alongX](const ResBreakpoint *b) { return alongX ? b->x : b->y; };
    auto samePoint = [](const ResBreakpoint *a, const ResBreakpoint *b) {
        return a->x == b->x && a->y == b->y;
    };
    ResBreakpoint *s = list;
    while (s != nullptr && !resIsTerminal(s)) s = s->next;
    if (s == nullptr)
        return TI_INFINITY;
    ResBreakpoint *before = nullptr, *after = nullptr;
    // Ends with the last breakpoint ahead of s whose follower lies at another point, which skips
    // those stacked on s itself.
    for (ResBreakpoint *b = list; b != s; b = b->next)
        if (!samePoint(b, b->next))
            before = b;
    for (ResBreakpoint *b = s->next; b != nullptr && after == nullptr; b = b->next)
        if (!samePoint(b, s))
            after = b;
    int best = TI_INFINITY;
    for (ResBreakpoint *nb : {before, after}) {
        if (nb == nullptr)
            continue;
        int d;
        if (nb->contactRect != nullptr) {
            int lo = alongX ? nb->contactRect->r_xbot : nb->contactRect->r_ybot;
            int hi = alongX ? nb->contactRect->r_xtop : nb->contactRect->r_ytop;
            int v = at(s);
            // With a contact the distance runs to the nearer edge of its rectangle, and is 0
            // within it: for a rectangle from 10 to 14, a terminal at 20 is 6 away and one at 12
            // is 0 away.
            d = (v >= lo && v <= hi) ? 0 : std::min(std::abs(v - lo), std::abs(v - hi));
        } else {
            d = std::abs(at(nb) - at(s));
        }
        best = std::min(best, d);
    }
    return best;
}

// Drops every other breakpoint of a terminal's node that lies off the
// sides the current flows between.
static void resDropOffSide(Tile *tile, ResTileInfo *info, int sides)
{
    for (ResBreakpoint *t = info->breakpoints; t != nullptr; t = t->next) {
        if (!resIsTerminal(t) || !(resSideOf(tile, t) & sides))
            continue;
        // t itself is never removed, so the outer loop can still read t->next after this pass.
        for (ResBreakpoint **pb = &info->breakpoints; *pb != nullptr;) {
            ResBreakpoint *b = *pb;
            if (b != t && b->node == t->node && !(resSideOf(tile, b) & sides)) {
                *pb = b->next;
                freeZamix(b);
            } else {
                pb = &b->next;
            }
        }
    }
}

static int resTransistorTileResistors(Tile *tile, ResTileInfo *info, ResNode **pending,
                                      ResNode **done)
{
    if (info->breakpoints->next == nullptr) {
        freeZamix(info->breakpoints);
        info->breakpoints = nullptr;
        return 0;
    }
    int sides = 0, count = 0;
    for (ResBreakpoint *b = info->breakpoints; b != nullptr; b = b->next) {
        if (!resIsTerminal(b))
            continue;
        count++;
        sides |= resSideOf(tile, b);
    }
    bool oneSide = sides == 0 || sides == RES_SIDE_LEFT || sides == RES_SIDE_RIGHT
                   || sides == RES_SIDE_TOP || sides == RES_SIDE_BOTTOM;
    // One terminal, or terminals on one side or inside the tile, do not show where the current
    // goes. The farther neighbour distance decides: a terminal at (0, 5) with a neighbour at (8,
    // 6) has 8 along x against 1 along y and runs horizontally, as does a tie. Each distance needs
    // the list sorted on its own axis first.
    if (count == 1 || oneSide) {
        resSortBreakpoints(&info->breakpoints, 1);
        int a = resNeighbourDistance(info->breakpoints, true);
        resSortBreakpoints(&info->breakpoints, 0);
        int d = resNeighbourDistance(info->breakpoints, false);
        return a >= d ? resHorizontalResistors(tile, info, pending, done)
                      : resVerticalResistors(tile, info, pending, done);
    }
    const int vertical = RES_SIDE_TOP | RES_SIDE_BOTTOM, horizontal = RES_SIDE_LEFT | RES_SIDE_RIGHT;
    int height = TOP(tile) - BOTTOM(tile), width = RIGHT(tile) - LEFT(tile);
    // Opposite sides settle the direction. When both kinds of side are touched, the current takes
    // the shorter way across: left and top on a tile 10 wide and 4 high run vertically, while a
    // square one runs horizontally.
    if (sides == vertical || ((sides & vertical) && (sides & horizontal) && height < width)) {
        resSortBreakpoints(&info->breakpoints, 0);
        resDropOffSide(tile, info, vertical);
        return resVerticalResistors(tile, info, pending, done);
    }
    resDropOffSide(tile, info, horizontal);
    return resHorizontalResistors(tile, info, pending, done);
}

// Returns 1 when ResCurrentNode took part in a merge, otherwise 0. On every path the tile's
// breakpoint list is used up and left null.
int ResMakeTileResistors(Tile *tile, ResTileInfo *info, ResNode **pending, ResNode **done)
{
    // A transistor terminal's node has breakpoints on every tile along the
    // transistor's side, which its merges do not follow: such a
    // breakpoint goes to the node it was merged into.
    for (ResBreakpoint **pb = &info->breakpoints; *pb != nullptr;) {
        ResBreakpoint *b = *pb;
        b->node = resLiveNode(b->node);
        // The node was retired without a successor, so its breakpoint has nothing to connect to.
        if (b->node == nullptr) {
            *pb = b->next;
            freeZamix(b);
        } else {
            pb = &b->next;
        }
    }
    if (info->breakpoints == nullptr)
        return 0;
    int xlo = TI_INFINITY, xhi = -TI_INFINITY, ylo = TI_INFINITY, yhi = -TI_INFINITY;
    bool terminal = false;
    for (ResBreakpoint *b = info->breakpoints; b != nullptr; b = b->next) {
        xlo = std::min(xlo, b->x);
        xhi = std::max(xhi, b->x);
        ylo = std::min(ylo, b->y);
        yhi = std::max(yhi, b->y);
        terminal |= resIsTerminal(b);
    }
    if (terminal)
        return resTransistorTileResistors(tile, info, pending, done);
    // Without terminals, the axis on which the breakpoints spread farther is taken: x from 0 to 12
    // and y from 3 to 5 give horizontal. Equal spreads also go horizontal.
    if (xhi - xlo < yhi - ylo)
        return resVerticalResistors(tile, info, pending, done);
    return resHorizontalResistors(tile, info, pending, done);
}

// ---- contacts ----

ResContactPoint *resMakeContactNodes(ResContactPoint *c, ResNode **, ResResistor **resistors)
{
    const ExtractStyle *s = ExtCurStyle;
    TileType type = c->tileType;
    auto newNode = [c]() {
        ResNode *node = resNewNode(c->x, c->y, RES_NODE_CONTACT);
        ResContactElement *e = (ResContactElement *)mallocZamix(sizeof(ResContactElement));
        // This element is how resMergeNodePair later finds the contact, to replace the node in its
        // slots.
        e->contact = c;
        e->next = node->contacts;
        node->contacts = e;
        return node;
    };
    auto breakpoint = [c](int i, ResNode *node) {
        ResBreakpoint *b = resAddBreakpoint(resGetTileInfo(c->tiles[i]), node, c->x, c->y);
        // The breakpoint points into the contact rather than copying the rectangle, so the contact
        // must outlive it.
        b->contactRect = &c->rect;
    };
    if (s->contactResist[type] != 0 && s->contactSize[type] != 0) {
        // The cuts that fit in the area conduct in parallel: an area of 36 with size 4 gives 9
        // cuts, and a resistance of 900 becomes 100.
        long long many = c->area / s->contactSize[type];
        int cuts = many > INT_MAX ? INT_MAX : (int)many;
        // A contact smaller than one cut counts as one, which also keeps the division below from
        // being by zero. The warning is printed once, until resWarnContactSize is set again.
        if (cuts <= 0) {
            if (resWarnContactSize) {
                TxError("Warning: %s at %d %d smaller than extract section allows\n",
                        DBTypeLongNameTbl[type], c->x, c->y);
                resWarnContactSize = false;
            }
            cuts = 1;
        }
        for (int i = 0; i < c->tileCount; i++) {
            ResNode *node = newNode();
            c->nodes[i] = node;
            breakpoint(i, node);
            if (i > 0)
                resNewResistor(c->nodes[i - 1], node, s->contactResist[type] / cuts, type,
                               resistors);
        }
    } else {
        ResNode *node = newNode();
        for (int i = 0; i < c->tileCount; i++) {
            c->nodes[i] = node;
            breakpoint(i, node);
        }
    }
    return c;
}
