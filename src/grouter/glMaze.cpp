// The search for a chain of crossings from the points a net reaches so far
// to one terminal location: best first over crossing points, ordered by
// cost plus the distance left, moving from piece to piece of the channel
// map; and the routing of a net's terminals one after the other.

#include <cinttypes>
#include <cstdlib>
#include <vector>

#include "grouter/grouterInt.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "textio/textio.h"

// Joins the terminals of a net one after another with a best-first search whose state lives in
// file statics, so one search cannot run inside another. glMultiSteiner keeps a list of start
// points and hands each location of the next terminal to locProc, whose form glProcessLoc fits;
// that one sets the destination, fills the heap and calls glMazeSearch. The search takes the best
// point from the heap and gives it to one of the glMazeProp functions, which push its successors.
// Paths are linked backwards through gl_back, from arrival to start.
bool glQuiet = false;

// One search at a time.
static Heap glMazeHeap;
// glProcessLoc sets the destination's point, pin and piece before it fills the heap, because the
// keys pushed there already measure the distance to this point.
static Point glMazeDestPoint;
static Tile *glMazeDestTile = nullptr;
static GCRPin *glMazeDestPin = nullptr;
// While true, gcr_cost holds the cheapest cost at which a pin was reached, and arrivals that are
// no cheaper are dropped. While false, gcr_cost is left alone and glMazeInPath keeps a chain from
// running in circles.
static bool glMazeShouldPrune = true;
// Points the search may still take from the heap; negative: no limit.
static long glMazeBudget = -1;

// Without pruning the second search of a location follows every chain of
// crossings below its bound, and their number grows exponentially with
// the channels between start and destination: it may take this many times
// the points of the first search, and this many more.
#define GL_SECOND_SEARCH_FACTOR 20
// If the first search took 150 points, the second may take 20 * 150 + 2000 = 5000. The constant
// part leaves room when the first search was very short.
#define GL_SECOND_SEARCH_BASE 2000

static int glDistTo(const GCRPin *pin, const Point *p)
{
    // Measured along the axes: from (10,4) to (3,9) it is 7 + 5 = 12.
    return std::abs(pin->gcr_point.p_x - p->p_x) + std::abs(pin->gcr_point.p_y - p->p_y);
}

// The key orders the heap and may include the distance left; the cost kept in the point does not,
// so later steps add to the true cost. The tile is the piece the path goes on through, not the one
// it came from.
static void glMazePush(GCRPin *pin, int cost, GlPoint *back, Tile *tile, int key)
{
    GlPoint *p = glPathNew(pin, cost, back);
    p->gl_tile = tile;
    HeapAdd(&glMazeHeap, &key, (char *) p);
}

// The cost of a step of a point, with what congestion pricing charges it;
// GL_INFINITY when the step is closed.
static int glStepCost(const GlPoint *point, GCRPin *to, GCRPin *exit)
{
    // The charge depends on where the wire enters and leaves the point's channel, so exit is the
    // pin on the near side of the crossing, while the distance below is measured to the far one.
    int charge = glPenStepCost(point->gl_pin, exit);
    if (charge >= GL_INFINITY) return GL_INFINITY;
    // With a cost so far of 40, a distance of 12, a crossing penalty of 5 and a charge of 30 the
    // step comes to 87. The cap lets callers find a closed step with one comparison.
    return std::min(GL_INFINITY, point->gl_cost + glPinDist(point->gl_pin, to) + GlPenCrossing + charge);
}

bool glMazeInPath(const GlPoint *point, const Tile *tile)
{
    // The point's own piece is compared too, so a chain cannot step back into the piece it stands
    // in.
    for (; point != nullptr; point = point->gl_back)
        if (point->gl_tile == tile) return true;
    return false;
}

static int glMazeTileFunc(GlPoint *point, Tile *tile, GCRPin *c, ClientData)
{
    // A crossing has to lead into another channel; one that stays in the point's own means that
    // pins and map disagree.
    if (c->gcr_channel == point->gl_pin->gcr_channel) {
        glBotch("glMazeTileFunc");
        return 1;
    }
    int cost = glStepCost(point, c, c->gcr_linked);
    if (cost >= GL_INFINITY) return 1;
    if (glMazeShouldPrune) {
        // An equal cost is refused as well: of several equally cheap ways to a pin the first one
        // found is kept.
        if (cost >= c->gcr_cost) return 1;
        c->gcr_cost = cost;
        // Both sides of the crossing carry the cost, so an arrival from the other channel is
        // measured against it too.
        if (c->gcr_linked != nullptr) c->gcr_linked->gcr_cost = cost;
    } else if (glMazeInPath(point, tile)) {
        return 1;
    }
    glMazePush(c, cost, point, tile, cost + glDistTo(c, &glMazeDestPoint));
    glCrossingsAdded++;
    return 1;
}

static void glMazeNeighbours(GlPoint *point, Tile *T, int from, std::vector<Tile *> &visited);

static void glMazeTile(GlPoint *point, Tile *tile, int direction, std::vector<Tile *> &visited)
{
    // A piece's client word holds its channel, which decides whether the walk ends here with
    // crossings or goes on through the piece.
    ClientData c = TiGetClient(tile);
    if (c == nullptr || c == CLIENTDEFAULT) {
        glBotch("glMazeTile");
        return;
    }
    if ((GCRChannel *) c != point->gl_pin->gcr_channel) {
        glCrossEnum(point, tile, glMazeTileFunc, nullptr);
        return;
    }
    // Another piece of the point's own channel: go on through it, never
    // twice through one piece.
    for (Tile *t : visited)
        if (t == tile) return;
    // Noted before the recursion; otherwise pieces lying in a ring would lead the walk round
    // without end.
    visited.push_back(tile);
    glMazeNeighbours(point, tile, direction, visited);
}

// The neighbours of T that a net may enter: from = 0 for the point's own
// piece (every direction), else the direction T was entered in.
static void glMazeNeighbours(GlPoint *point, Tile *T, int from, std::vector<Tile *> &visited)
{
    int body = GLBODY(T);
    bool north, west, south, east;
    if (from == 0 || body == GL_NORMAL) {
        // The direction is that of travel, so the side left out is the one just come from: a piece
        // entered going up (GCR_TOP) is not left to the south.
        north = from != GCR_BOTTOM;
        west = from != GCR_RIGHT;
        south = from != GCR_TOP;
        east = from != GCR_LEFT;
    } else if (body == GL_HRIVER) {
        // A river piece is left only at the end opposite to its entry. It cannot be entered from
        // across, because the loops below refuse GL_HRIVER going north or south and GL_VRIVER
        // going west or east.
        east = from == GCR_RIGHT;
        west = !east;
        north = south = false;
    } else {
        north = from == GCR_TOP;
        south = !north;
        east = west = false;
    }
    if (north)
        for (Tile *tp = RT(T); RIGHT(tp) > LEFT(T); tp = BL(tp))
            if (GLBODY(tp) != GL_BLOCKED && GLBODY(tp) != GL_HRIVER)
                glMazeTile(point, tp, GCR_TOP, visited);
    if (west)
        for (Tile *tp = BL(T); BOTTOM(tp) < TOP(T); tp = RT(tp))
            if (GLBODY(tp) != GL_BLOCKED && GLBODY(tp) != GL_VRIVER)
                glMazeTile(point, tp, GCR_LEFT, visited);
    if (south)
        for (Tile *tp = LB(T); LEFT(tp) < RIGHT(T); tp = TR(tp))
            if (GLBODY(tp) != GL_BLOCKED && GLBODY(tp) != GL_HRIVER)
                glMazeTile(point, tp, GCR_BOTTOM, visited);
    if (east)
        for (Tile *tp = TR(T); TOP(tp) > BOTTOM(T); tp = LB(tp))
            if (GLBODY(tp) != GL_BLOCKED && GLBODY(tp) != GL_VRIVER)
                glMazeTile(point, tp, GCR_RIGHT, visited);
}

static void glMazePropNormal(GlPoint *point)
{
    // With the starting piece already in the list, the walk cannot come back into it through a
    // neighbour.
    std::vector<Tile *> visited{point->gl_tile};
    glMazeNeighbours(point, point->gl_tile, 0, visited);
}

static void glMazePropRiver(GlPoint *point)
{
    // A river has a single way on: to the opposite pin and over its link into the next channel. If
    // either of the two pins has a net, the point has no successor.
    GCRPin *o = glOppositePin(point->gl_pin);
    if (o->gcr_net != nullptr) return;
    GCRPin *q = o->gcr_linked;
    if (q == nullptr || q->gcr_net != nullptr || q->gcr_linked == nullptr) return;
    // The piece beyond may be closed, a band whose stretch is full: no way
    // on through it, as for a closed neighbour of a normal piece.
    Tile *t = glChanPinToTile(point->gl_tile, q);
    if (t == nullptr) return;
    int cost = glStepCost(point, q, o);
    if (cost >= GL_INFINITY) return;
    if (glMazeShouldPrune) {
        if (cost >= q->gcr_cost) return;
        o->gcr_cost = q->gcr_cost = cost;
    } else if (glMazeInPath(point, t)) {
        return;
    }
    glMazePush(q, cost, point, t, cost + glDistTo(q, &glMazeDestPoint));
    glCrossingsAdded++;
}

static void glMazePropFinal(GlPoint *point)
{
    // The point is already in the destination's piece, so the destination pin is both the end of
    // the step and its exit. No distance is left, and the key is the cost alone.
    int cost = glStepCost(point, glMazeDestPin, glMazeDestPin);
    if (cost >= GL_INFINITY) return;
    if (glMazeShouldPrune) {
        if (cost >= glMazeDestPin->gcr_cost) return;
        glMazeDestPin->gcr_cost = cost;
    }
    glMazePush(glMazeDestPin, cost, point, glMazeDestTile, cost);
    glCrossingsAdded++;
}

// Returns the next arrival in heap order, or null when the heap is empty, the bound or the budget
// is reached, or an interrupt came. The heap is kept between calls, so calling again goes on to
// the next arrival.
GlPoint *glMazeSearch(NLTermLoc *, int bound)
{
    int takenBefore = glCrossingsExpanded, addedBefore = glCrossingsAdded;
    int heapSize = glMazeHeap.he_used;
    GlPoint *result = nullptr;
    HeapEntry entry;
    while (!SigInterruptPending && !glBotched && glMazeBudget != 0
           && HeapRemoveTop(&glMazeHeap, &entry) != nullptr) {
        glCrossingsExpanded++;
        if (glMazeBudget > 0) glMazeBudget--;
        GlPoint *p = (GlPoint *) entry.he_id;
        // Arrival is tested before the bound, so the path returned may cost as much as the bound
        // or more; the callers compare again.
        if (p->gl_pin->gcr_point.p_x == glMazeDestPoint.p_x
            && p->gl_pin->gcr_point.p_y == glMazeDestPoint.p_y) {
            result = p;
            break;
        }
        // Ending here instead of skipping the point is right because the entries left have keys no
        // smaller than this one's: their cost plus distance is at or above the bound too.
        if (p->gl_cost >= bound) break;
        // A cheaper way to this pin was found after this point was pushed. Outdone entries stay in
        // the heap and are passed over here.
        if (glMazeShouldPrune && p->gl_pin->gcr_cost < p->gl_cost) continue;
        if (p->gl_tile == glMazeDestTile)
            glMazePropFinal(p);
        else if (glIsRiver(p->gl_tile))
            glMazePropRiver(p);
        else
            glMazePropNormal(p);
    }
    if (glDebugSet(glDebHisto)) glStatsAddSearch(takenBefore, addedBefore, heapSize);
    return result;
}

void glListToHeap(GlPoint *list, const Point *destination)
{
    // The start list is chained through gl_back too, but its elements do not lead to each other.
    // Each is pushed as a new point with no predecessor, so a path ends at the start it really
    // used.
    for (GlPoint *e = list; e != nullptr; e = e->gl_back) {
        Tile *t = glChanPinToTile(nullptr, e->gl_pin);
        if (t == nullptr) continue;
        glMazePush(e->gl_pin, e->gl_cost, nullptr, t, e->gl_cost + glDistTo(e->gl_pin, destination));
    }
}

void glMazeResetCost(GlPoolMark mark)
{
    // Visiting the points made since the mark is enough, because the search changes gcr_cost only
    // where it also pushes a point for that pin or its linked one.
    glPathSince(mark, [](GlPoint *p) {
        p->gl_pin->gcr_cost = GL_INFINITY;
        if (p->gl_pin->gcr_linked != nullptr) p->gl_pin->gcr_linked->gcr_cost = GL_INFINITY;
    });
}

GlPoint *glProcessLoc(GlPoint *startList, NLTermLoc *loc, int bound, bool fast)
{
    glCrossScalePenalties();
    GCRPin *pin = loc->nloc_pin;
    // The pin must lie exactly on the stem, since glMazeSearch recognises an arrival by its
    // coordinates.
    if (pin == nullptr || pin->gcr_point.p_x != loc->nloc_stem.p_x
        || pin->gcr_point.p_y != loc->nloc_stem.p_y) {
        glBotch("glProcessLoc");
        return nullptr;
    }
    glMazeDestPoint = loc->nloc_stem;
    glMazeDestPin = pin;
    glMazeDestTile = glChanPinToTile(nullptr, pin);
    if (glMazeDestTile == nullptr) return nullptr;

    // The cheapest arrival by the search alone, pruned by the best cost per pin.
    glMazeShouldPrune = true;
    HeapInit(&glMazeHeap, 128, 0, 0);
    glListToHeap(startList, &glMazeDestPoint);
    GlPoolMark mark = glPathMark();
    int takenBefore = glCrossingsExpanded;
    GlPoint *first = glMazeSearch(loc, bound);
    long firstTaken = glCrossingsExpanded - takenBefore;
    // Left in place, these costs would make a pruned second search refuse the pins that the first
    // one reached just as cheaply.
    glMazeResetCost(mark);
    HeapKill(&glMazeHeap, nullptr);
    if (first == nullptr) {
        glBadRoutes++;
        return nullptr;
    }
    int firstCost = first->gl_cost;

    // Then every arrival within the bound, improved, the best kept.
    HeapInit(&glMazeHeap, 128, 0, 0);
    glListToHeap(startList, &glMazeDestPoint);
    if (fast) mark = glPathMark();
    glMazeShouldPrune = fast;
    if (!fast) glMazeBudget = GL_SECOND_SEARCH_FACTOR * firstTaken + GL_SECOND_SEARCH_BASE;
    GlPoint *best = nullptr;
    int rawCost = 0;
    // An accepted path lowers the bound for the searches that follow. With a bound of 100 and
    // adjusted costs of 90, 95 and 80, the first and the third are taken in turn.
    auto consider = [&](GlPoint *p) {
        GlPoint *a = glCrossAdjust(nullptr, p);
        if (a != nullptr && a->gl_cost < bound) {
            best = a;
            rawCost = p->gl_cost;
            bound = a->gl_cost;
        }
    };
    for (GlPoint *p; (p = glMazeSearch(loc, bound)) != nullptr;) consider(p);
    // A search cut short before any arrival still has the first one.
    if (best == nullptr && glMazeBudget == 0 && !SigInterruptPending) consider(first);
    // Back to no limit, or the first search of the next location would run under what is left of
    // this budget.
    glMazeBudget = -1;
    if (fast) glMazeResetCost(mark);
    HeapKill(&glMazeHeap, nullptr);
    glMazeShouldPrune = true;

    if (best != nullptr) {
        if (glLogFile != nullptr) {
            // A first route of no cost leaves nothing to compare with.
            double base = firstCost > 0 ? firstCost : 1;
            fprintf(glLogFile, "%d\t%d (%.2f)\t%d (%.2f)\n", firstCost, rawCost,
                    100.0 * rawCost / base, best->gl_cost, 100.0 * best->gl_cost / base);
        }
        glGoodRoutes++;
        return best;
    }
    glBadRoutes++;
    glNoRoutes++;
    return nullptr;
}

int glMultiStartCost(const NLTermLoc *loc)
{
    // The distance from the stem to the nearest corner of the rectangle: stem (10,5) and rectangle
    // (2,4) to (8,9) give 2 + 1 = 3. It becomes the starting cost of this location.
    int sx = loc->nloc_stem.p_x, sy = loc->nloc_stem.p_y;
    const Rect &r = loc->nloc_rect;
    return std::min(std::abs(sx - r.r_xbot), std::abs(sx - r.r_xtop))
           + std::min(std::abs(sy - r.r_ybot), std::abs(sy - r.r_ytop));
}

void glMultiAddStart(GlPoint *path, GlPoint **list)
{
    for (GlPoint *Q = path; Q != nullptr && Q->gl_back != nullptr; Q = Q->gl_back) {
        GCRPin *s = Q->gl_back->gl_pin;
        GCRPin *q = Q->gl_pin;
        // If the step ends beyond the channel's border, the linked pin is the same crossing seen
        // from s's side.
        if (q->gcr_channel != s->gcr_channel) q = q->gcr_linked;
        if (q == nullptr || q->gcr_channel != s->gcr_channel) {
            glBotch("glMultiAddStart");
            return;
        }
        // Both ends become starts at no cost, as the net's wire will be there. s is left out if it
        // has a net and a segment other than -1.
        if (s->gcr_net == nullptr || s->gcr_segment == -1) glListAdd(list, s, 0);
        glListAdd(list, q, 0);
    }
}

static void glPushLocations(NLTerm *term, GlPoint **list)
{
    for (NLTermLoc *loc = term->nterm_locs; loc != nullptr; loc = loc->nloc_next)
        if (loc->nloc_pin != nullptr) glListAdd(list, loc->nloc_pin, glMultiStartCost(loc));
}

// Returns the number of locations tried, not of paths found. Terminals are taken in list order:
// the first one with locations is only a source, and those without locations are skipped.
int glMultiSteiner(CellUse *rootUse, NLNet *net, GlLocProc locProc, GlMarkProc markProc,
                   bool fast, ClientData cdata)
{
    if (net == nullptr) {
        glBotch("glMultiSteiner");
        return 0;
    }
    NLTerm *first = net->nnet_terms;
    while (first != nullptr && first->nterm_locs == nullptr) first = first->nterm_next;
    if (first == nullptr) {
        glBotch("glMultiSteiner");
        return 0;
    }
    GlPoint *start = nullptr;
    glPushLocations(first, &start);
    const char *lastName = first->nterm_name;
    GlSegState state = {net, 1};
    int count = 0;
    for (NLTerm *term = first->nterm_next; term != nullptr && !glBotched; term = term->nterm_next) {
        if (term->nterm_locs == nullptr) continue;
        int bestCost = GL_INFINITY;
        GlPoint *bestPath = nullptr;
        for (NLTermLoc *loc = term->nterm_locs; loc != nullptr; loc = loc->nloc_next) {
            count++;
            // The best cost so far is the bound: once one location was reached for 80, another is
            // of use only below 80.
            GlPoint *p = (*locProc)(start, loc, bestCost, fast);
            if (p != nullptr && p->gl_cost < bestCost) {
                glPathFree(bestPath);
                // Copied before glPathReset below, which gives up the points this location's
                // search made.
                bestPath = glPathCopy(p);
                bestCost = p->gl_cost;
            }
            glPathReset();
            if (SigInterruptPending || glBotched) break;
        }
        if (bestPath != nullptr) {
            // Done before markProc, so that glMultiAddStart sees the nets on the path's pins as
            // they were during the search.
            glMultiAddStart(bestPath, &start);
            (*markProc)(rootUse, bestPath, &state, cdata);
            glPathFree(bestPath);
            glPushLocations(term, &start);
            lastName = term->nterm_name;
        } else if (!glQuiet && !SigInterruptPending && !glBotched) {
            char text[1200];
            // Two names of at most 500 characters, 31 characters of fixed text and the closing
            // zero make 1032, which fits the buffer.
            snprintf(text, sizeof text, "Can't find a path from \"%.500s\" to \"%.500s\"",
                     term->nterm_name, lastName);
            if (rootUse != nullptr) {
                Rect r = term->nterm_locs->nloc_rect;
                // Grown by one on each side, so that a terminal without area still gives a visible
                // one: (5,5,5,5) becomes (4,4,6,6).
                r.r_xbot--;
                r.r_ybot--;
                r.r_xtop++;
                r.r_ytop++;
                DBWFeedbackAdd(&r, text, rootUse->cu_def, 1, GR_STYLE_PALE);
            } else {
                TxError("%s\n", text);
            }
        }
    }
    glPathFree(start);
    return count;
}

void glPrintPoint(const GlPoint *path)
{
    for (; path != nullptr; path = path->gl_back) {
        const GCRPin *pin = path->gl_pin;
        TxPrintf("(%d,%d) cost=%d pcost=%d pId=%d/%d\n", pin->gcr_point.p_x, pin->gcr_point.p_y,
                 path->gl_cost, pin->gcr_cost, (int) (intptr_t) pin->gcr_net, pin->gcr_segment);
        const GCRChannel *ch = pin->gcr_channel;
        TxPrintf("\tchan=(%d,%d,%d,%d)/%d\n", ch->gcr_area.r_xbot, ch->gcr_area.r_ybot,
                 ch->gcr_area.r_xtop, ch->gcr_area.r_ytop, ch->gcr_type);
        if (path->gl_tile != nullptr)
            TxPrintf("\ttile=(%d,%d,%d,%d)/%d\n", LEFT(path->gl_tile), BOTTOM(path->gl_tile),
                     RIGHT(path->gl_tile), TOP(path->gl_tile), GLBODY(path->gl_tile));
    }
}
