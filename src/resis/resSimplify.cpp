// Simplification of a net's network.  The exact reductions (dead ends,
// series and parallel pairs, zero resistors, self-loops, triangles turned
// into stars) never change what the network does; the tile walk applies
// them to every node it finishes.  ResSimplifyNet then measures the net
// (path resistances from the driving point, capacitances, Elmore delays)
// and, where the net is worth it, folds away what lies below a threshold
// set by the driver's resistance and the tolerance.

#include <cfloat>
#include <climits>
#include <vector>

#include "resis/resInt.h"
#include "commands/commands.h"
#include "textio/textio.h"

// ---- exact reductions ----

// The reductions a cascade still has to try, run from one loop rather
// than by recursion, so that a long chain does not run the stack out.  An
// item marked conditional runs only when its node has been tried before
// (bit RES_REACHED), which it clears.
namespace {
struct ResReduction {
    ResNode *node;
    bool conditional;
};
}
// Used as a stack: the item pushed last runs first, so each step pushes last the node it wants
// tried next.
static std::vector<ResReduction> resReductions;
// Set while the loop in resTryReductions runs. A call made in that time just adds its item, and
// the running loop takes it up.
static bool resReducing = false;

static void resLater(ResNode *node, bool conditional)
{
    resReductions.push_back({node, conditional});
}

// Expects n to be an end of r. For a self-loop the result is n itself, which callers use to
// recognise one.
static ResNode *resOtherEnd(ResResistor *r, ResNode *n)
{
    return r->node1 == n ? r->node2 : r->node1;
}

static int resCountResistors(ResNode *n)
{
    int c = 0;
    for (resElement *e = n->resistors; e != nullptr; e = e->next) c++;
    return c;
}

// Removes a node with one or two resistors and returns 1; after that n is retired and must not be
// used. The caller makes sure that n has no transistor and is not the origin, since either would
// be lost with it.
static int resTrySeries(ResNode *n)
{
    int count = resCountResistors(n);
    if (count == 1) {
        ResResistor *r = n->resistors->resistor;
        ResNode *o = resOtherEnd(r, n);
        // The area is read while the resistor still exists, then moves with the node's capacitance
        // to the neighbour.
        float area = r->area;
        resDeleteResistor(r, &ResResistorList);
        o->capacitance += area + n->capacitance;
        resRetireNode(n, 1, &ResDoneNodeList, &ResPendingNodeList);
        resLater(o, true);
        return 1;
    }
    if (count != 2)
        return 0;
    ResResistor *r1 = n->resistors->resistor, *r2 = n->resistors->next->resistor;
    ResNode *o1 = resOtherEnd(r1, n), *o2 = resOtherEnd(r2, n);
    // Both resistors lead to the same node, so the loop through n carries no current and goes as a
    // whole, its area and capacitance passing to o1.
    if (o1 == o2) {
        float area = r1->area + r2->area;
        resDeleteResistor(r1, &ResResistorList);
        resDeleteResistor(r2, &ResResistorList);
        o1->capacitance += area + n->capacitance;
        resRetireNode(n, 1, &ResDoneNodeList, &ResPendingNodeList);
        resLater(o1, true);
        return 1;
    }
    // r1 ran from o1 to n and now runs on to o2, so that r2 can go.
    if (r1->node1 == n)
        r1->node1 = o2;
    else
        r1->node2 = o2;
    double sum = (double)r1->resistance + r2->resistance;
    if (sum > 0) {
        // Each neighbour's share grows as n lies nearer to it. With r1 = 1000, r2 = 3000 and
        // capacitance 8, o2 gets 1000 * 8 / 4000 = 2 and o1 gets 6, so the sum is kept.
        o2->capacitance += (float)(r1->resistance * (double)n->capacitance / sum);
        o1->capacitance += (float)(r2->resistance * (double)n->capacitance / sum);
    } else {
        // With both resistances 0 there is no ratio to divide by, so the halves are equal.
        o2->capacitance += n->capacitance / 2;
        o1->capacitance += n->capacitance / 2;
    }
    r1->resistance = resAddResistance(r1->resistance, r2->resistance);
    if (r1->resistance <= 0)
        resBotch("series");
    r1->area += r2->area;
    // The narrower width stays together with its layer. A width of 0 counts as unset: it gives way
    // to the other resistor's and does not replace a real one.
    if ((r2->width != 0 && r2->width < r1->width) || r1->width == 0) {
        r1->width = r2->width;
        r1->tileType = r2->tileType;
    }
    bool found = false;
    // The entry o2 had for r2 is turned over to r1, so no new one is needed. The entry of o1 for
    // r1 stays good as it is.
    for (resElement *e = o2->resistors; e != nullptr; e = e->next)
        if (e->resistor == r2) {
            e->resistor = r1;
            found = true;
            break;
        }
    if (!found)
        TxError("Resistor not found in duo\n");
    resDropResistorRef(n, r1);
    resDropResistorRef(n, r2);
    resUnlinkResistor(r2, &ResResistorList);
    resRetireNode(n, 1, &ResDoneNodeList, &ResPendingNodeList);
    resLater(o1, true);
    return 1;
}

// Joins the first pair with the same two ends, in either order, into rb and returns 1. Three or
// more in parallel are dealt with pair by pair, as n is queued again each time.
static int resTryParallel(ResNode *n)
{
    for (resElement *ea = n->resistors; ea != nullptr; ea = ea->next) {
        ResResistor *ra = ea->resistor;
        for (resElement *eb = ea->next; eb != nullptr; eb = eb->next) {
            ResResistor *rb = eb->resistor;
            if (!((ra->node1 == rb->node1 && ra->node2 == rb->node2)
                  || (ra->node1 == rb->node2 && ra->node2 == rb->node1)))
                continue;
            ResNode *o = resOtherEnd(ra, n);
            // Two zero resistances would make the formula below divide 0 by 0.
            if (ra->resistance == 0 && rb->resistance == 0) {
                rb->resistance = 0;
            } else {
                double a = ra->resistance, b = rb->resistance;
                // The product is formed in double, as two large ints would overflow. 3000 beside
                // 6000 gives 2000; fractions are cut off.
                rb->resistance = (int)(a * b / (a + b));
            }
            if (rb->resistance < 0)
                resBotch("parallel");
            rb->area += ra->area;
            rb->width += ra->width;
            // The lists being walked change here, so the function returns at once instead of
            // looking for another pair.
            resDeleteResistor(ra, &ResResistorList);
            resLater(o, true);
            resLater(n, false);
            return 1;
        }
    }
    return 0;
}

// Computes one arm of the star, a * b over the triangle's sum, with x as one over that sum. The
// 0.5 rounds to the nearest int: 2000 and 3000 with sum 10000 give 600.
static int resStarArm(int a, int b, float x)
{
    float p = (float)a * (float)b * x + 0.5f;
    if (p < 0) {
        resBotch("Triangle");
        return 0;
    }
    // 2147483648 is one more than INT_MAX, and anything from there up would not fit an int, so it
    // is clamped.
    return p >= 2147483648.0f ? INT_MAX : (int)p;
}

// Moves one end of a resistor from one node to another.
static void resMoveEnd(ResResistor *r, ResNode *from, ResNode *to)
{
    if (r->node1 == from)
        r->node1 = to;
    else
        r->node2 = to;
    // Only the old node's list is put right here. The caller must add the reference to the new
    // node.
    resDropResistorRef(from, r);
}

// Looks for resistors n-a, n-b and a-b and replaces the triangle by three arms meeting at a new
// node. The three resistor records are reused, each keeping one of its ends.
static int resTriangleReduce(ResNode *n)
{
    for (resElement *ea = n->resistors; ea != nullptr; ea = ea->next) {
        ResResistor *ra = ea->resistor;
        ResNode *a = resOtherEnd(ra, n);
        if (a == n)
            continue;
        for (resElement *eb = ea->next; eb != nullptr; eb = eb->next) {
            ResResistor *rb = eb->resistor;
            ResNode *b = resOtherEnd(rb, n);
            // A second resistor to a is a parallel pair and not the side of a triangle.
            if (b == n || b == a)
                continue;
            ResResistor *rd = nullptr;
            for (resElement *ed = a->resistors; ed != nullptr && rd == nullptr; ed = ed->next) {
                ResResistor *r = ed->resistor;
                if ((r->node1 == a && r->node2 == b) || (r->node1 == b && r->node2 == a))
                    rd = r;
            }
            if (rd == nullptr)
                continue;
            // The old values are saved, because each arm needs two of them and the fields are
            // overwritten one after the other.
            int f = ra->resistance, h = rb->resistance, m = rd->resistance;
            double s = (double)f + h + m;
            if (s == 0) {
                ra->resistance = rb->resistance = rd->resistance = 0;
            } else {
                float x = (float)(1.0 / s);
                // Each arm is the product of the two sides that met at its outer node. With f =
                // 1000, h = 2000 and m = 3000 the arms at n, b and a become 333, 1000 and 500.
                ra->resistance = resStarArm(f, h, x);
                rb->resistance = resStarArm(h, m, x);
                rd->resistance = resStarArm(f, m, x);
            }
            ResNode *star = (ResNode *)callocZamix(sizeof(ResNode));
            star->x = n->x;
            star->y = n->y;
            star->kind = RES_NODE_STAR;
            star->status = RES_REACHED | RES_FINISHED | RES_DONEONLIST;
            // The zeroed record would have a path resistance of 0, which ResComputePathRes takes
            // as the mark of the origin, so it must be set to something else.
            star->pathResistance = RES_INFINITY;
            resAddNodeToList(star, &ResDoneNodeList);
            // ra now runs from n to the star, rb from b and rd from a, matching the values
            // computed above.
            resMoveEnd(ra, a, star);
            resMoveEnd(rb, n, star);
            resMoveEnd(rd, b, star);
            resAddResistorRef(star, ra);
            resAddResistorRef(star, rb);
            resAddResistorRef(star, rd);
            resLater(b, true);
            resLater(a, true);
            resLater(n, false);
            return 1;
        }
    }
    return 0;
}

// One round of the exact reductions at a node.
static void resReduceAt(ResNode *n)
{
// The order matters: self-loops and zero resistors go first, so that the later steps see real
// neighbours. The walk starts over after a self-loop is deleted, because the list it was following
// has changed.
again:
    n->status |= RES_REACHED;
    for (resElement *e = n->resistors; e != nullptr; e = e->next) {
        ResResistor *r = e->resistor;
        if (r->node1 == n && r->node2 == n) {
            float area = r->area;
            resDeleteResistor(r, &ResResistorList);
            n->capacitance += area;
            goto again;
        }
        if (r->resistance == 0) {
            ResNode *o = resOtherEnd(r, n);
            float area = r->area;
            resDeleteResistor(r, &ResResistorList);
            // n is merged into o and is gone, so the work goes on at o and nothing below may touch
            // n.
            resMergeNodePair(o, n, &ResPendingNodeList, &ResDoneNodeList);
            o->capacitance += area;
            resLater(o, true);
            return;
        }
    }
    bool origin = (n->kind & RES_NODE_ORIGIN) != 0;
    // Nodes with transistors skip this step, which would remove them, but go on to the parallel
    // and triangle steps, which keep n. The origin takes part in neither.
    if (n->transistors == nullptr && !origin && resTrySeries(n))
        return;
    if (origin)
        return;
    if (resTryParallel(n))
        return;
    resTriangleReduce(n);
}

// Runs the cascade until nothing is queued. The argument is returned as it came, even if it has
// meanwhile been merged into another node.
ResNode *resTryReductions(ResNode *node)
{
    resLater(node, false);
    if (resReducing)
        return node;
    resReducing = true;
    while (!resReductions.empty()) {
        ResReduction item = resReductions.back();
        resReductions.pop_back();
        ResNode *n = item.node;
        // A node can be retired between being queued and being taken, so retired nodes have to
        // stay readable while the loop runs.
        if (resNodeDead(n))
            continue;
        if (item.conditional) {
            if (!(n->status & RES_REACHED))
                continue;
            // The bit is cleared before the round and resReduceAt sets it again, so the node
            // remains open to later conditional items.
            n->status &= ~RES_REACHED;
        }
        resReduceAt(n);
    }
    resReducing = false;
    return node;
}

// ---- path resistance ----

static Heap resPathHeap;
static bool resPathHeapMade = false;

// Makes the path resistance of x final and queues its open resistors, keyed by the path resistance
// their far end would get. Settled resistors and those to finished nodes are passed over.
static void resQueueResistors(ResNode *x)
{
    x->status |= RES_FINISHED;
    for (resElement *e = x->resistors; e != nullptr; e = e->next) {
        ResResistor *r = e->resistor;
        if ((r->status & RES_SETTLED) || (resOtherEnd(r, x)->status & RES_FINISHED))
            continue;
        int key = resAddResistance(x->pathResistance, r->resistance);
        HeapAdd(&resPathHeap, &key, (char *)r);
    }
}

// Settles one resistor taken from the heap. If one end is finished, the other gets its path
// resistance through it; if both are, the resistor closes a loop and is marked as no part of the
// tree.
static void ResPathRes(ResResistor *r)
{
    r->status |= RES_SETTLED;
    r->status &= ~RES_ORIENTED;
    bool reached1 = r->node1->status & RES_FINISHED, reached2 = r->node2->status & RES_FINISHED;
    if (reached1 && reached2) {
        r->status |= RES_LOOP;
        return;
    }
    if (!reached1 && !reached2) {
        resBotch("ResPathRes");
        return;
    }
    // Swapped so that node1 is the end nearer the driver. The tree walks for delay and pruning
    // depend on this direction.
    if (!reached1) {
        ResNode *t = r->node1;
        r->node1 = r->node2;
        r->node2 = t;
    }
    r->node2->pathResistance = resAddResistance(r->node1->pathResistance, r->resistance);
    resQueueResistors(r->node2);
}

// Finds the least resistance from the origin to each node in the manner of Dijkstra. With 100 to
// A, 500 to B and 200 between them, A gets 100 and B gets 300 by way of A; the 500 comes last,
// with both ends finished, and is marked as a loop.
void ResComputePathRes()
{
    ResOriginNode = nullptr;
    for (ResNode *n = ResDoneNodeList; n != nullptr; n = n->next) {
        if (n->pathResistance == 0) {
            ResOriginNode = n;
            n->status |= RES_FINISHED;
        } else {
            n->pathResistance = RES_INFINITY;
            n->status &= ~RES_FINISHED;
        }
    }
    // No node has path resistance 0, so the transistor at the drive point supplies the origin
    // through its terminal 1.
    if (ResOriginNode == nullptr) {
        ResTransistor *t =
            ResNetParams.drivePoint != nullptr ? resFindTransistorAt(ResNetParams.drivePoint) : nullptr;
        if (t == nullptr || t->terminals[1] == nullptr) {
            resBotch("ResDoSimplify");
            return;
        }
        ResOriginNode = t->terminals[1];
        ResOriginNode->kind = RES_NODE_ORIGIN;
        ResOriginNode->pathResistance = 0;
    }
    if (!resPathHeapMade) {
        HeapInit(&resPathHeap, 128, 0, 0);
        resPathHeapMade = true;
    }
    resQueueResistors(ResOriginNode);
    HeapEntry entry;
    while (HeapRemoveTop(&resPathHeap, &entry) != nullptr)
        ResPathRes((ResResistor *)entry.he_id);
}

// ---- capacitance and delay ----

void resDistributeCapacitance(ResNode *list, float capacitance)
{
    // Until here a node's capacitance field holds area. The fields are scaled so that they sum to
    // 1000 times the net's capacitance: areas 2 and 6 with capacitance 4 give a factor of 500,
    // hence 1000 and 3000.
    double total = 0;
    for (ResNode *n = list; n != nullptr; n = n->next) {
        total += n->capacitance;
        for (resElement *e = n->resistors; e != nullptr; e = e->next)
            if (e->resistor->area != 0)
                TxError("Nonnull resistor area\n");
    }
    if (total == 0) {
        TxError("Error: Node with no area.\n");
        return;
    }
    float factor = (float)(capacitance * 1000.0 / total);
    for (ResNode *n = list; n != nullptr; n = n->next)
        n->capacitance *= factor;
}

// The nodes below x along the oriented resistors, x first, each before the
// nodes below it.
static bool resTreeOrder(ResNode *x, std::vector<ResNode *> *order)
{
    // delayInfo doubles as the mark for a visited node, so it must be null throughout when the
    // walk starts. Element 0 is for the capacitance at and below the node, element 1 for its
    // delay.
    std::vector<ResNode *> stack = {x};
    while (!stack.empty()) {
        ResNode *n = stack.back();
        stack.pop_back();
        if (n->delayInfo != nullptr)
            return false;       // reached twice: a loop
        n->delayInfo = (float *)callocZamix(2 * sizeof(float));
        order->push_back(n);
        for (resElement *e = n->resistors; e != nullptr; e = e->next) {
            ResResistor *r = e->resistor;
            if (r->node1 == n && !(r->status & RES_LOOP))
                stack.push_back(r->node2);
        }
    }
    return true;
}

// Returns the capacitance of the whole tree below x, gates included, or -1 when the walk met a
// node twice. Each node's own sum stays in delayInfo[0] for ResCalculateTdi.
static float resSubtreeCapacitance(ResNode *x)
{
    std::vector<ResNode *> order;
    if (!resTreeOrder(x, &order))
        return -1;
    const ExtractStyle *s = ExtCurStyle;
    // Going backwards through the order means the nodes below n already have their sums when n
    // adds them.
    for (size_t i = order.size(); i-- > 0;) {
        ResNode *n = order[i];
        double sum = n->capacitance;
        for (ResTranElement *e = n->transistors; e != nullptr; e = e->next) {
            ResTransistor *t = e->transistor;
            // A transistor loads the node at its gate alone. Length 2, width 6, channel value 1.5
            // and terminal value 0.5 add 2 * 6 * 1.5 + 2 * 6 * 0.5 = 24.
            if (t->terminals[0] != n)
                continue;
            sum += (double)t->length * t->width * s->transGateChanCap[t->tileType]
                   + 2.0 * t->width * s->transGateTermCap[t->tileType];
        }
        for (resElement *e = n->resistors; e != nullptr; e = e->next) {
            ResResistor *r = e->resistor;
            if (r->node1 == n && !(r->status & RES_LOOP))
                sum += r->node2->delayInfo[0];
        }
        n->delayInfo[0] = (float)sum;
    }
    return x->delayInfo[0];
}

// Computes Elmore delays from the origin outwards: a node has its parent's delay plus the
// resistance between them times the capacitance below. It needs the sums of resSubtreeCapacitance
// first. Driver 1000 and total 5 give 5000; a resistor of 200 with 3 below it gives 5600.
static void ResCalculateTdi(ResNode *origin, int driverResistance)
{
    if (origin->delayInfo == nullptr) {
        resBotch("ResCalculateTdi");
        return;
    }
    origin->delayInfo[1] = (float)((double)driverResistance * origin->delayInfo[0]);
    std::vector<ResNode *> stack = {origin};
    while (!stack.empty()) {
        ResNode *n = stack.back();
        stack.pop_back();
        for (resElement *e = n->resistors; e != nullptr; e = e->next) {
            ResResistor *r = e->resistor;
            if (r->node1 != n || (r->status & RES_LOOP))
                continue;
            ResNode *c = r->node2;
            if (c->delayInfo == nullptr) {
                resBotch("ResCalculateTdi");
                continue;
            }
            c->delayInfo[1] = (float)((double)r->resistance * c->delayInfo[0] + n->delayInfo[1]);
            stack.push_back(c);
        }
    }
}

// Folds leaves whose delay lies below the limit into their parents. Children come after parents in
// the order and are handled first, so a node that becomes a leaf this way can be folded in the
// same pass.
static void resPruneTree(ResNode *x, double limit)
{
    std::vector<ResNode *> order = {x}, stack = {x};
    while (!stack.empty()) {
        ResNode *n = stack.back();
        stack.pop_back();
        for (resElement *e = n->resistors; e != nullptr; e = e->next) {
            ResResistor *r = e->resistor;
            if (r->node1 == n && r->node2 != n && !(r->status & RES_LOOP)) {
                order.push_back(r->node2);
                stack.push_back(r->node2);
            }
        }
    }
    for (size_t i = order.size(); i-- > 0;) {
        ResNode *n = order[i];
        if (resNodeDead(n) || n->resistors == nullptr || n->resistors->next != nullptr)
            continue;
        ResResistor *r = n->resistors->resistor;
        // The one resistor leads away from n, as at the root of the tree, so there is no parent to
        // fold into.
        if (r->node2 != n)
            continue;
        if (n->delayInfo == nullptr) {
            TxError("Internal Error in Tree Pruning: Missing TDi value.\n");
            continue;
        }
        if (limit > n->delayInfo[1]) {
            ResNode *up = r->node1;
            resDeleteResistor(r, &ResResistorList);
            resMergeNodePair(up, n, &ResPendingNodeList, &ResDoneNodeList);
        }
    }
}

// ---- the simplification walk ----

// A node on the done list goes back to the front of the pending list.
static void resRequeue(ResNode *n)
{
    // Nodes that are not on the done list are left where they are, so a repeated call does no
    // harm.
    if (!(n->status & RES_DONEONLIST))
        return;
    n->status &= ~RES_DONEONLIST;
    resUnlinkNode(n);
    resAddNodeToList(n, &ResPendingNodeList);
}

// Moves the first pending node to the done list and tries one of three things: folding a dead end,
// joining two small resistors, or spreading the walk to its neighbours. A threshold t bounds the
// resistances that may go.
static void resSimplifyNode(float t)
{
    ResNode *n = ResPendingNodeList;
    if (n == nullptr)
        return;
    n->status |= RES_FINISHED | RES_DONEONLIST;
    resUnlinkNode(n);
    resAddNodeToList(n, &ResDoneNodeList);

    int nIn = 0, nOut = 0;
    ResResistor *r1 = nullptr, *r2 = nullptr;
    for (resElement *e = n->resistors; e != nullptr; e = e->next) {
        ResResistor *r = e->resistor;
        if ((r->status & RES_ORIENTED) && r->node2 == n) {
            nIn++;
        } else {
            // A resistor without direction is turned to point away from the node that meets it
            // first, so the directions follow the walk.
            if (!(r->status & RES_ORIENTED)) {
                if (r->node1 != n) {
                    r->node2 = r->node1;
                    r->node1 = n;
                }
                r->status |= RES_ORIENTED;
            }
            nOut++;
        }
        // With exactly two resistors r1 and r2 are both of them, and that is the case in which r2
        // is used.
        if (r1 == nullptr)
            r1 = r;
        else
            r2 = r;
    }
    bool origin = (n->kind & RES_NODE_ORIGIN) != 0;

    if (nOut == 0 && nIn == 1 && !origin) {
        // The mark is set before the threshold test, since the count at the parent looks at it for
        // large dead ends too.
        r1->status |= RES_DEADEND;
        if (!(r1->resistance < t))
            return;
        ResNode *p = r1->node1;
        int a = 0, bc = 0, c = 0, d = 0;
        ResResistor *b = r1;
        // Sorts the parent's resistors: c come in, a go out and are dead ends or above the
        // threshold, bc are the other outgoing ones, and d lead to nodes not done. b becomes the
        // largest of group a, the last one among equals.
        for (resElement *e = p->resistors; e != nullptr; e = e->next) {
            ResResistor *r = e->resistor;
            if (r->node1 != p) {
                c++;
                continue;
            }
            if ((r->status & RES_DEADEND) || r->resistance > t) {
                a++;
                if (r->resistance >= b->resistance)
                    b = r;
            } else {
                bc++;
            }
            if (!(r->node2->status & RES_DONEONLIST))
                d++;
        }
        if (a + bc + c == 2 || (bc == 0 && a > 1 && b == r1 && d == 0)) {
            // The parent is looked at again instead of n being folded. With two resistors in all
            // it may itself qualify for the joining step below.
            resRequeue(p);
        } else if (bc == 0 && ((a == 1 && c > 1) || b != r1)) {
            // n is folded into the parent when a larger branch stays. With t = 1000, one resistor
            // coming in and dead ends of 200 (n) and 500, a is 2, c is 1 and b is the 500, so the
            // 200 goes.
            p->capacitance += r1->area;
            p->status &= ~RES_EXPANDED;
            resDeleteResistor(r1, &ResResistorList);
            resMergeNodePair(p, n, &ResPendingNodeList, &ResDoneNodeList);
            resRequeue(p);
            resTryReductions(p);
        }
        return;
    }

    if (nIn + nOut == 2 && r1->resistance < t && r2->resistance < t) {
        ResNode *a = resOtherEnd(r1, n), *b = resOtherEnd(r2, n);
        // k is the neighbour that takes over the transistors of n. It is normally the one across
        // the smaller resistor, while the dead-end marks can shift the choice.
        ResNode *k = (((r1->status & RES_DEADEND) && r1->resistance < t / 2)
                      || (!(r2->status & RES_DEADEND) && r1->resistance < r2->resistance))
                         ? a
                         : b;
        resMoveTransistorTerminals(n, k);
        // Keeping the smaller path resistance carries the 0 of the origin over to the node that
        // replaces it.
        if (n->pathResistance < k->pathResistance)
            k->pathResistance = n->pathResistance;
        // The driving point moves on with the node that takes its place.
        if (origin) {
            k->kind = RES_NODE_ORIGIN;
            ResOriginNode = k;
        }
        double sum = (double)r1->resistance + r2->resistance;
        if (sum > 0) {
            b->capacitance += (float)(r1->resistance * (double)n->capacitance / sum);
            a->capacitance += (float)(r2->resistance * (double)n->capacitance / sum);
        }
        r1->resistance = resAddResistance(r1->resistance, r2->resistance);
        r1->area += r2->area;
        // The resistance has changed, and resShortSmallResistors relies on the head of the list
        // being the smallest.
        resResort(r1, &ResResistorList);
        if (r1->node1 == n)
            r1->node1 = b;
        else
            r1->node2 = b;
        resAddResistorRef(b, r1);
        resDropResistorRef(n, r1);
        resDeleteResistor(r2, &ResResistorList);
        // The mark of the worst delay outlives the node that carried it.
        k->status |= n->status & RES_MAXTDI;
        resRetireNode(n, 1, &ResDoneNodeList, &ResPendingNodeList);
        for (ResNode *x : {a, b}) {
            // Clearing the bit lets both neighbours spread the walk again, now that their
            // resistors have changed.
            x->status &= ~RES_EXPANDED;
            resRequeue(x);
        }
        resTryReductions(a);
        return;
    }

    // Spreads once per node until the bit is cleared. Outgoing neighbours on the done list become
    // pending again, but across a resistor above the threshold this happens a single time, which
    // keeps the walk from repeating there.
    if (nOut > 0 && !(n->status & RES_EXPANDED)) {
        n->status |= RES_EXPANDED;
        for (resElement *e = n->resistors; e != nullptr; e = e->next) {
            ResResistor *r = e->resistor;
            if (r->node1 != n || (r->status & RES_QUEUED) || !(r->node2->status & RES_DONEONLIST))
                continue;
            if (r->resistance > t)
                r->status |= RES_QUEUED;
            resRequeue(r->node2);
        }
    }
}

// Removes the smallest resistor again and again until one is left or the smallest reaches the
// threshold. The list is sorted first, so testing its head is enough.
static void resShortSmallResistors(float t)
{
    ResResistor *all = ResResistorList;
    ResResistorList = nullptr;
    while (all != nullptr) {
        ResResistor *r = all;
        all = r->next;
        resInsertResistorSorted(r, &ResResistorList);
    }
    while (ResResistorList != nullptr && ResResistorList->next != nullptr
           && ResResistorList->resistance < t) {
        ResResistor *r = ResResistorList;
        ResResistor *s = nullptr;
        ResNode *d = nullptr;
        // s becomes the smallest resistor touching either end of r, and d the end they share.
        for (ResNode *end : {r->node1, r->node2})
            for (resElement *e = end->resistors; e != nullptr; e = e->next)
                if (e->resistor != r && (s == nullptr || e->resistor->resistance < s->resistance)) {
                    s = e->resistor;
                    d = end;
                }
        if (s == nullptr)
            break;          // a piece cut off from the rest: the check reports it
        ResNode *f = d == r->node1 ? r->node2 : r->node1;
        bool bothHaveOthers = false;
        for (resElement *e = f->resistors; e != nullptr; e = e->next)
            if (e->resistor != r)
                bothHaveOthers = true;
        // If both ends have other resistors, r lies on a path, and adding it to s keeps its
        // resistance: 10 beside 40 leaves 50. Otherwise the far end hangs free and its area alone
        // is kept.
        if (bothHaveOthers) {
            s->resistance = resAddResistance(s->resistance, r->resistance);
            s->area += r->area;
        } else {
            d->capacitance += r->area;
        }
        resDeleteResistor(r, &ResResistorList);
        resResort(s, &ResResistorList);
        // The origin must survive the merge, so it is kept if it is the far end; otherwise the
        // shared end stays.
        ResNode *k = (f->kind & RES_NODE_ORIGIN) ? f : d;
        ResNode *other = k == f ? d : f;
        if (other != k)
            resMergeNodePair(k, other, &ResPendingNodeList, &ResDoneNodeList);
        // The merged node has to be on the pending list, with its bits cleared, for the walk below
        // to begin from it.
        if (!resOnPending(k)) {
            resUnlinkNode(k);
            resAddNodeToList(k, &ResPendingNodeList);
        }
        k->status &= ~(RES_EXPANDED | RES_FINISHED);
        resTryReductions(k);
        while (ResPendingNodeList != nullptr)
            resSimplifyNode(t);
    }
}

// Measures the net, leaving path resistance, capacitance and delay in p, and then simplifies the
// global lists if the tests allow it. The result is 0 on each path, so callers must look at p.
int ResSimplifyNet(double limit, double rcTolerance, ResNetParamsRec *p)
{
    ResComputePathRes();
    int maxPath = 0;
    for (ResNode *n = ResDoneNodeList; n != nullptr; n = n->next)
        maxPath = std::max(maxPath, n->pathResistance);
    // Stored resistances are 1000 times finer than this field and the limit, so 2500 becomes 2.5.
    p->maxPathResistance = (float)(maxPath / 1000.0);
    ResCheckNetwork("ExtractSingleNet", ResResistorList, ResDoneNodeList, ResTransistorList);
    resDistributeCapacitance(ResDoneNodeList, p->capacitance);
    if (ResOriginNode == nullptr)
        return 0;
    bool simplify = ResOptions & RES_OPT_SIMPLIFY;
    // Short nets end here with their path resistance known, unless the lumped option asks for the
    // delay as well.
    if (!((limit <= p->maxPathResistance && simplify) || (ResOptions & RES_OPT_LUMPED)))
        return 0;
    for (ResResistor *r = ResResistorList; r != nullptr; r = r->next)
        r->status &= ~RES_SETTLED;
    // Loop resistors stay: the delays are taken over the tree of the
    // others, and the network written keeps every path the layout has.

    double c = 0;
    float delay = 0;
    if (ResOptions & RES_OPT_DELAY) {
        if (p->capacitance == -1) {
            // -1 stands for a delay that could not be computed. The tests below skip it, and
            // ResWriteExtFile checks for it.
            delay = -1;
        } else {
            c = resSubtreeCapacitance(ResOriginNode);
            if (c == -1) {
                delay = -1;
            } else {
                // The net's capacitance is replaced by the sum over the tree, which includes the
                // gates.
                p->capacitance = (float)c;
                ResCalculateTdi(ResOriginNode, p->driverResistance);
                ResNode *worst = nullptr;
                for (ResNode *n = ResDoneNodeList; n != nullptr; n = n->next)
                    if (n->delayInfo != nullptr && (worst == nullptr || n->delayInfo[1] > delay)) {
                        worst = n;
                        delay = n->delayInfo[1];
                    }
                if (worst != nullptr)
                    worst->status |= RES_MAXTDI;
            }
        }
    }
    p->delay = delay;
    double t2 = rcTolerance;
    double rc = (double)p->driverResistance * c;
    // The wiring adds too little to the driver's own delay to matter. With t2 = 10 and rc = 100, a
    // delay of 105 gives 1050 < 1100 and the network stays as it is.
    if ((ResOptions & RES_OPT_DELAY) && delay != -1 && t2 * delay < (t2 + 1) * rc)
        return 0;
    if (!simplify)
        return 0;
    float threshold = (float)(limit * 1000);
    ResOriginNode = nullptr;
    for (ResNode *n = ResDoneNodeList; n != nullptr; n = n->next) {
        n->status |= RES_FINISHED;
        if (n->pathResistance == 0)
            ResOriginNode = n;
    }
    if (ResOriginNode == nullptr)
        return 0;
    // The limit is the delay that just counts as worth it, rc * (1 + 1 / t2), which is 110 for rc
    // = 100 and t2 = 10. A zero tolerance would divide by zero.
    if ((ResOptions & RES_OPT_DELAY) && delay != -1 && t2 != 0)
        resPruneTree(ResOriginNode, (t2 + 1) * rc / t2);
    ResNode *origin = resLiveNode(ResOriginNode);
    // The bit has to agree with the list the node is on, because resRequeue goes by the bit.
    origin->status &= ~RES_DONEONLIST;
    resUnlinkNode(origin);
    resAddNodeToList(origin, &ResPendingNodeList);
    while (ResPendingNodeList != nullptr)
        resSimplifyNode(threshold);
    // Runs after the walk, for small resistors the walk had no case for.
    resShortSmallResistors(threshold);
    return 0;
}
