// Crossing points: the points the global router builds its chains from, the
// usable crossings between two pieces of the channel map, the cost of a
// step from one crossing to the next, the improvement of a found chain,
// and the marking of a chosen one.

#include <cstdlib>
#include <string>

#include "grouter/grouterInt.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "textio/textio.h"

// Points are carved from pooled pages and chained backwards through gl_back, so a chain is read
// from its far end to its start. glCrossEnum offers the free pins between two touching pieces,
// glCrossCost prices a step to one of them, glCrossAdjust rebuilds a found chain with cheaper
// pins, and glCrossMark claims the pins and updates the channel densities. A pin's gcr_net and
// gcr_segment are the state they share: searching refuses pins that carry a net, and marking sets
// one. Pool points live only until glPathReset, while copies and list entries are allocated singly
// and must be freed.
int GlPenCrossing = 1;
// These weights count grid steps until glCrossScalePenalties has run; after that they are in the
// same units as the layout.
int GlPenJog = 5;
int GlPenObstacle = 5;
int GlPenObstacleSize = 3;
int GlPenOneNeighbour = 2;
int GlPenTwoNeighbours = 5;
int GlPenTurn = 3;

// ---- the point pool ----

#define GL_PAGE_POINTS 200

// Pages are kept after a reset and filled again, so a pointer to a point stays readable but its
// contents are overwritten by later allocations.
struct GlPage {
    GlPage *page_next;
    int page_used;
    GlPoint page_points[GL_PAGE_POINTS];
};

static GlPage *glPageFirst = nullptr, *glPageLast = nullptr, *glPageCur = nullptr;

GlPoint *glPathNew(GCRPin *pin, int cost, GlPoint *back)
{
    if (pin == nullptr) glBotch("glPathNew");
    if (glPageCur == nullptr) {
        glPageFirst = glPageLast = glPageCur = (GlPage *) mallocZamix(sizeof(GlPage));
        glPageCur->page_next = nullptr;
        glPageCur->page_used = 0;
    }
    // The 201st point finds the page full and moves on, reusing a page left from before a reset if
    // there is one and allocating only at the end of the list.
    if (glPageCur->page_used >= GL_PAGE_POINTS) {
        if (glPageCur->page_next == nullptr) {
            GlPage *p = (GlPage *) mallocZamix(sizeof(GlPage));
            p->page_next = nullptr;
            glPageLast->page_next = p;
            glPageLast = p;
        }
        glPageCur = glPageCur->page_next;
        glPageCur->page_used = 0;
    }
    GlPoint *p = &glPageCur->page_points[glPageCur->page_used++];
    p->gl_pin = pin;
    p->gl_tile = nullptr;
    p->gl_back = back;
    p->gl_cost = cost;
    return p;
}

// Every chain built by glPathNew is given up here; one that must outlive the reset has to go
// through glPathCopy first.
void glPathReset()
{
    for (GlPage *p = glPageFirst; p != nullptr; p = p->page_next) p->page_used = 0;
    glPageCur = glPageFirst;
}

// Before the first page exists the mark has a null page, which glPathSince reads as "from the very
// first point". A mark is meaningful only until the next glPathReset.
GlPoolMark glPathMark()
{
    return {glPageCur, glPageCur != nullptr ? glPageCur->page_used : 0};
}

void glPathSince(GlPoolMark mark, void (*func)(GlPoint *point))
{
    GlPage *p = mark.pm_page != nullptr ? mark.pm_page : glPageFirst;
    int from = mark.pm_page != nullptr ? mark.pm_used : 0;
    // Only the marked page starts part way in; later pages start at 0. The counts and glPageCur
    // are read afresh, so points that func allocates are visited too.
    for (; p != nullptr; p = p->page_next, from = 0) {
        for (int i = from; i < p->page_used; i++) (*func)(&p->page_points[i]);
        if (p == glPageCur) break;
    }
}

// Puts the new entry at the front, with gl_back serving as the list link. The entry is not from
// the pool, so glPathReset leaves it alone and glPathFree releases it.
GlPoint *glListAdd(GlPoint **list, GCRPin *pin, int cost)
{
    GlPoint *p = (GlPoint *) mallocZamix(sizeof(GlPoint));
    p->gl_pin = pin;
    p->gl_tile = nullptr;
    p->gl_cost = cost;
    p->gl_back = *list;
    *list = p;
    return p;
}

// The tail pointer keeps the copy in the order of the source. An empty path gives null.
GlPoint *glPathCopy(const GlPoint *path)
{
    GlPoint *head = nullptr, **tail = &head;
    for (; path != nullptr; path = path->gl_back) {
        GlPoint *p = (GlPoint *) mallocZamix(sizeof(GlPoint));
        *p = *path;
        // The struct copy brought along the source's link; clearing it ends the copy properly
        // after its last point.
        p->gl_back = nullptr;
        *tail = p;
        tail = &p->gl_back;
    }
    return head;
}

// Takes chains from glPathCopy or glListAdd only. Pool points lie inside a page and cannot be
// freed one by one.
void glPathFree(GlPoint *path)
{
    while (path != nullptr) {
        GlPoint *back = path->gl_back;
        freeZamix(path);
        path = back;
    }
}

// ---- crossings between two pieces ----

GCRPin *glOppositePin(GCRPin *pin)
{
    // The answer is in the same channel: a top pin in column 4 gives the bottom pin in column 4.
    // To get into the next channel, follow gcr_linked.
    GCRChannel *ch = pin->gcr_channel;
    switch (pin->gcr_side) {
    case GCR_TOP: return &ch->gcr_bottomPins[pin->gcr_x];
    case GCR_BOTTOM: return &ch->gcr_topPins[pin->gcr_x];
    case GCR_RIGHT: return &ch->gcr_leftPins[pin->gcr_y];
    default: return &ch->gcr_rightPins[pin->gcr_y];
    }
}

int glCrossEnum(GlPoint *point, Tile *tile, GlCrossFunc proc, ClientData cdata)
{
    Tile *T = point->gl_tile;
    GCRChannel *C = point->gl_pin->gcr_channel;
    ClientData nc = TiGetClient(tile);
    // The tile must belong to a channel other than the point's own, since a crossing joins two
    // channels.
    if (nc == nullptr || nc == CLIENTDEFAULT || (GCRChannel *) nc == C) {
        glBotch("glCrossEnum");
        return 0;
    }
    int g = RtrGridSpacing;
    int side, lo, hi, limit, base;
    // The side is that of the point's tile which touches the other tile. Tiles that share no edge
    // have no crossings.
    if (LEFT(T) == RIGHT(tile))
        side = GCR_LEFT;
    else if (RIGHT(T) == LEFT(tile))
        side = GCR_RIGHT;
    else if (TOP(T) == BOTTOM(tile))
        side = GCR_TOP;
    else if (BOTTOM(T) == TOP(tile))
        side = GCR_BOTTOM;
    else
        return 0;
    GCRPin *pins;
    int k;
    if (side == GCR_TOP || side == GCR_BOTTOM) {
        lo = std::max(LEFT(T), LEFT(tile));
        hi = std::min(RIGHT(T), RIGHT(tile));
        limit = C->gcr_length;
        base = C->gcr_origin.p_x;
        pins = side == GCR_TOP ? C->gcr_topPins : C->gcr_bottomPins;
        k = point->gl_pin->gcr_x;
    } else {
        lo = std::max(BOTTOM(T), BOTTOM(tile));
        hi = std::min(TOP(T), TOP(tile));
        limit = C->gcr_width;
        base = C->gcr_origin.p_y;
        pins = side == GCR_RIGHT ? C->gcr_rightPins : C->gcr_leftPins;
        k = point->gl_pin->gcr_y;
    }
    int i = (lo + g - base - 1) / g;
    int j = (hi - base - 1) / g;
    if (j < i) return 0;
    if (i < 1 || i > limit) {
        glBotch("glCrossEnum");
        return 0;
    }
    j = std::min(j, limit);

    auto visit = [&](int index) -> bool {
        glCrossingsSeen++;
        GCRPin *p = &pins[index];
        // Both halves of a crossing must be free and linked. The callback gets q, the half in the
        // other tile's channel, and a nonzero answer ends the enumeration with 1.
        if (p->gcr_net != nullptr || p->gcr_linked == nullptr) return false;
        GCRPin *q = p->gcr_linked;
        if (q->gcr_net != nullptr || q->gcr_linked == nullptr) return false;
        return (*proc)(point, tile, q, cdata) != 0;
    };
    // If the point lies at or before the first crossing, ascending order is already nearest first;
    // at or past the last, descending order is. glCrossAdjustFunc relies on this order to stop
    // early.
    if (k <= i) {
        for (int n = i; n <= j; n++)
            if (visit(n)) return 1;
    } else if (k < j) {
        // Nearest first: k, then alternately above and below it.
        if (visit(k)) return 1;
        // For i 2, j 6 and k 3 the visits are 3, 4, 2, 5, 6; the loop goes on while either
        // direction still has crossings.
        for (int d = 1; k + d <= j || k - d >= i; d++) {
            if (k + d <= j && visit(k + d)) return 1;
            if (k - d >= i && visit(k - d)) return 1;
        }
    } else {
        for (int n = j; n >= i; n--)
            if (visit(n)) return 1;
    }
    return 0;
}

// ---- the cost of a step ----

static int glCrossPenalty(const GCRPin *n)
{
    if ((n->gcr_state & (GCR_PIN_HAZARD | GCR_PIN_BLOCKED1 | GCR_PIN_NEARBLOCK)) == 0
        && n->gcr_size == 0)
        return 0;
    if (n->gcr_size < 0) glBotch("glCrossPenalty");
    int cost = GlPenObstacle;
    // A blocked pin pays for the full obstacle size, a hazard pays less the farther off it is, and
    // one that is merely near a block pays the base alone. In unscaled weights, size 2 costs 5 + 6
    // = 11 when blocked, and 5 + (6 - 4) = 7 as a hazard at distance 4.
    if (n->gcr_state & GCR_PIN_BLOCKED1)
        cost += n->gcr_size * GlPenObstacleSize;
    else if (n->gcr_state & GCR_PIN_HAZARD)
        cost += std::max(0, n->gcr_size * GlPenObstacleSize - n->gcr_distance);
    return cost;
}

// The cost of the step before any charge of congestion pricing.
static int glCrossBaseCost(GlPoint *later, GlPoint *point, GCRPin *p, GCRPin *q)
{
    // Here p and q lie in the same channel, and n is the other half of q's crossing, in the
    // channel being entered.
    GCRPin *n = q->gcr_linked;
    int cost = glPinDist(p, q);
    // A chain that continues through a river piece must leave it straight across from where it
    // enters, so a taken pin over there rules out this entry too. The last point of a chain has no
    // later one and skips the test.
    if (later != nullptr && point->gl_tile != nullptr && glIsRiver(point->gl_tile) && n != nullptr) {
        GCRPin *o = glOppositePin(n);
        if (o->gcr_net != nullptr || o->gcr_linked == nullptr) return GL_INFINITY;
        // Nor may the pin beyond the river be taken, as the search itself
        // requires: a stem reserves only that one, not the river's end.
        GCRPin *beyond = o->gcr_linked;
        if (beyond->gcr_net != nullptr || beyond->gcr_linked == nullptr) return GL_INFINITY;
    }
    cost += GlPenCrossing;
    if (p->gcr_x != q->gcr_x && p->gcr_y != q->gcr_y) cost += GlPenJog;
    if (n != nullptr && n->gcr_channel->gcr_type == GCR_NORMAL) cost += glCrossPenalty(n);
    // Penalties on q itself, for busy neighbours and for turning apply only when the channel being
    // crossed is a normal one.
    if (p->gcr_channel->gcr_type != GCR_NORMAL) return cost;
    cost += glCrossPenalty(q);

    // Neighbours along the side carrying nets.
    GCRChannel *ch = q->gcr_channel;
    bool vertical = q->gcr_side == GCR_TOP || q->gcr_side == GCR_BOTTOM;
    GCRPin *side = q->gcr_side == GCR_TOP      ? ch->gcr_topPins
                   : q->gcr_side == GCR_BOTTOM ? ch->gcr_bottomPins
                   : q->gcr_side == GCR_LEFT   ? ch->gcr_leftPins
                                               : ch->gcr_rightPins;
    int idx = vertical ? q->gcr_x : q->gcr_y;
    // Pin arrays run from 0 to length or width plus one, so the neighbours of the first and last
    // crossing can be looked at without leaving the array.
    int last = (vertical ? ch->gcr_length : ch->gcr_width) + 1;
    int busy = 0;
    if (idx - 1 >= 0 && side[idx - 1].gcr_net != nullptr) busy++;
    if (idx + 1 <= last && side[idx + 1].gcr_net != nullptr) busy++;
    if (busy == 2)
        cost += GlPenTwoNeighbours;
    else if (busy == 1)
        cost += GlPenOneNeighbour;

    // Leaving by the side facing the entry is no turn. Otherwise the turn is charged only while
    // the pin facing q is free.
    if (q->gcr_side == GeoOppositePos[p->gcr_side]) return cost;
    if (glOppositePin(q)->gcr_net == nullptr) cost += GlPenTurn;
    return cost;
}

// Prices the step from previous to point; later, the point after it, matters only for the river
// test. GL_INFINITY means the step cannot be made.
int glCrossCost(GlPoint *later, GlPoint *point, GlPoint *previous)
{
    GCRPin *p = previous->gl_pin;
    GCRPin *q = point->gl_pin;
    // The point's pin usually lies in the channel being entered, so it is brought back to its half
    // in previous's channel, where the distance can be measured. A final pin in the same channel
    // is used as it is.
    if (q->gcr_channel != p->gcr_channel) {
        if (q->gcr_linked == nullptr) {
            glBotch("glCrossCost");
            return GL_INFINITY;
        }
        q = q->gcr_linked;
    }
    int cost = glCrossBaseCost(later, point, p, q);
    if (cost >= GL_INFINITY) return GL_INFINITY;
    int charge = glPenStepCost(p, q);
    if (charge >= GL_INFINITY) return GL_INFINITY;
    // Two finite parts can still add up past the limit, hence the cap.
    return std::min(GL_INFINITY, cost + charge);
}

// RtrGridSpacing must be set before the first call. With spacing 7 the jog weight goes from 5 to
// 35; the guard keeps a second call from making it 245.
void glCrossScalePenalties()
{
    static bool scaled = false;
    if (scaled) return;
    scaled = true;
    int g = RtrGridSpacing;
    for (int *p : {&GlPenCrossing, &GlPenJog, &GlPenObstacle, &GlPenObstacleSize,
                   &GlPenOneNeighbour, &GlPenTwoNeighbours, &GlPenTurn})
        *p *= g;
}

// ---- improving a chain ----

struct GlAdjust {
    GlPoint *later;
    GlPoint *r;
    GlPoint *previous;
};

static int glCrossAdjustFunc(GlPoint *, Tile *, GCRPin *c, ClientData cdata)
{
    GlAdjust *a = (GlAdjust *) cdata;
    GlPoint *P = a->previous, *R = a->r;
    // Distance alone already costs as much as the best crossing so far. Later candidates are no
    // nearer, so the enumeration stops.
    if (P->gl_cost + glPinDist(P->gl_pin, c) >= R->gl_cost) return 1;
    GCRPin *old = R->gl_pin;
    // glCrossCost reads the pin from the point, so the candidate is installed for the trial and
    // the old pin put back if it is no cheaper.
    R->gl_pin = c;
    int step = glCrossCost(a->later, R, P);
    if (step < GL_INFINITY && P->gl_cost + step < R->gl_cost)
        R->gl_cost = P->gl_cost + step;
    else
        R->gl_pin = old;
    return 0;
}

GlPoint *glCrossAdjust(GlPoint *later, GlPoint *point)
{
    if (point == nullptr) {
        glBotch("glCrossAdjust");
        return nullptr;
    }
    if (point->gl_back == nullptr) return point;
    // The earlier part of the chain is improved first, because this point's cost and choices
    // depend on where its predecessor ends up. The result is a new chain in the pool, except for
    // the starting point, which is reused.
    GlPoint *P = glCrossAdjust(point, point->gl_back);
    if (P == nullptr) return nullptr;
    GlPoint *R = glPathNew(point->gl_pin, 0, P);
    R->gl_tile = point->gl_tile;
    R->gl_cost = std::min(GL_INFINITY, glCrossCost(later, point, P) + P->gl_cost);
    // The chain's last point keeps its pin; only crossings between the two ends may move.
    if (later == nullptr) return R;
    if (P->gl_tile != nullptr && GLBODY(P->gl_tile) == GL_NORMAL) {
        // A crossing moved into a river piece moves every crossing after it
        // that runs straight on through river pieces, and the cost checks
        // only the first of them: where the chain goes on through another
        // river piece, the crossing stays on the track the search found
        // free all the way.
        bool riverRun = R->gl_tile != nullptr && glIsRiver(R->gl_tile)
                        && later->gl_tile != nullptr && glIsRiver(later->gl_tile);
        if (!riverRun) {
            GlAdjust a = {later, R, P};
            glCrossEnum(P, point->gl_tile, glCrossAdjustFunc, (ClientData) &a);
        }
        return R;
    }
    if (P->gl_tile != nullptr && glIsRiver(P->gl_tile)) {
        GCRPin *o = glOppositePin(P->gl_pin);
        if (o->gcr_net != nullptr || o->gcr_linked == nullptr) {
            glBotch("glCrossAdjust");
            return R;
        }
        // The predecessor may have moved along the river's edge, so this crossing must follow to
        // the pin straight across, and its cost is computed anew.
        R->gl_pin = o->gcr_linked;
        R->gl_cost = std::min(GL_INFINITY, P->gl_cost + glCrossCost(later, R, P));
    }
    return R;
}

// ---- marking a chosen chain ----

void glCrossMark(CellUse *rootUse, GlPoint *path, GlSegState *state, ClientData)
{
    NLNet *net = state->ss_net;
    for (GlPoint *Q = path; Q != nullptr && Q->gl_back != nullptr && !glBotched; Q = Q->gl_back) {
        GlPoint *P = Q->gl_back;
        state->ss_counter++;
        glCrossingsUsed++;
        GCRPin *r = P->gl_pin;
        GCRPin *s = Q->gl_pin;
        // Each crossing is claimed in two steps: its half in P's channel as r, and on the next
        // turn of the loop its linked half as s.
        if (s->gcr_channel != r->gcr_channel) s = s->gcr_linked;
        if (s == nullptr || s->gcr_channel != r->gcr_channel) {
            glBotch("glCrossMark");
            return;
        }
        // Segment -1 is a mere reservation and does not count as taken. If r already carries
        // segment 3, the step joins it and s gets 3 as well; otherwise both get the new counter
        // value.
        bool rTaken = r->gcr_net != nullptr && r->gcr_segment != -1;
        int segment = rTaken ? r->gcr_segment : state->ss_counter;
        GlChanInfo *info = GLCHAN(r->gcr_channel);
        // This must come before the pins are taken. glDensAdjust skips what the segment's marked
        // pins already span, so with a left and a right pin marked first, no column would be
        // raised.
        if (info != nullptr
            && glDensAdjust(&info->gc_workByTrack, &info->gc_workByColumn, r, s, net, segment))
            glChanSaturate(r->gcr_channel);
        if (!rTaken) glCrossTakePin(rootUse, r, net, segment);
        glCrossTakePin(rootUse, s, net, segment);
    }
}

void glCrossTakePin(CellUse *rootUse, GCRPin *pin, NLNet *net, int segment)
{
    if (glDebugSet(glDebGreedy)) return;
    if (glDebugSet(glDebCross)) {
        glShowCross(pin, net, segment, 1);
        TxMore("-- crossing --");
    }
    if (net == nullptr) {
        glBotch("glCrossTakePin");
        return;
    }
    // A pin may be taken if it is free or reserved for this same net. Anything else is reported
    // and the pin keeps its present owner.
    if (pin->gcr_net != nullptr && !(pin->gcr_net == (GCRNet *) net && pin->gcr_segment == -1)) {
        char text[600];
        if (pin->gcr_net == (GCRNet *) net && pin->gcr_segment == segment) {
            snprintf(text, sizeof text, "Warning: crossing reassigned to same net/seg");
        } else {
            // Each name must be copied before the next call reuses the buffer.
            std::string first = NLNetName((NLNet *) pin->gcr_net);
            snprintf(text, sizeof text, "Crossing multiply used, nets %s/%d, %s/%d", first.c_str(),
                     pin->gcr_segment, NLNetName(net), segment);
        }
        if (rootUse != nullptr) {
            Rect r = {pin->gcr_point, {pin->gcr_point.p_x + 1, pin->gcr_point.p_y + 1}};
            DBWFeedbackAdd(&r, text, rootUse->cu_def, 1, GR_STYLE_PALE);
        } else {
            TxError("%s\n", text);
        }
        return;
    }
    pin->gcr_net = (GCRNet *) net;
    pin->gcr_segment = segment;
    // A taken pin leaves the list it is on. A null gcr_pPrev is treated as not being on one.
    if (pin->gcr_pPrev != nullptr) {
        pin->gcr_pPrev->gcr_pNext = pin->gcr_pNext;
        if (pin->gcr_pNext != nullptr) pin->gcr_pNext->gcr_pPrev = pin->gcr_pPrev;
    }
}

// Lifts the reservations on the net's own terminal pins, since glCrossEnum refuses any pin with a
// net, even the net being routed. A pin with a real segment is reported, yet still cleared.
void glCrossUnreserve(NLNet *net)
{
    for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next) {
        for (NLTermLoc *loc = term->nterm_locs; loc != nullptr; loc = loc->nloc_next) {
            GCRPin *pin = loc->nloc_pin;
            if (pin == nullptr) continue;
            if (pin->gcr_segment != -1) glBotch("glCrossUnreserve");
            pin->gcr_net = nullptr;
            pin->gcr_segment = 0;
        }
    }
}
