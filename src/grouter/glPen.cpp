// Congestion pricing: after a first route of every net, the stretches of
// columns or tracks that more wires cross than they can hold are found, and
// the nets that are cheapest to move off a stretch are charged what moving
// the dearest of them would cost, until the stretch would fit.  The route
// is then made again from the start; the charges are entered into the
// channels while their net is routed, and the cost of a step reads them.

#include <algorithm>
#include <vector>

#include "grouter/grouterInt.h"

#include "signals/signals.h"

// Handles penalties, which are stretches of a channel with a cost, in lists that own their
// elements. The lasting list is the net's gn_penalties; glPenEnterNet copies it into the channels,
// glPenStepCost reads the copies during the search, and glPenRemoveNet drops them.
// glPenPricingPass makes a trial route, has glPenFindCongested list the overfull stretches and
// glPenPriceRegion charge nets for each, then puts the pins and maps back. Pricing works from the
// paths saved in gn_paths, so these are cleared only after it.
void glPenFreeList(GlPenalty *list)
{
    while (list != nullptr) {
        GlPenalty *next = list->pen_next;
        freeZamix(list);
        list = next;
    }
}

// The copy goes to the front of the list given as next and belongs to that list; the list s comes
// from is not changed.
static GlPenalty *glPenCopy(const GlPenalty *s, int cost, GlPenalty *next)
{
    GlPenalty *p = (GlPenalty *) mallocZamix(sizeof(GlPenalty));
    *p = *s;
    p->pen_cost = cost;
    p->pen_spare = 0;
    p->pen_next = next;
    return p;
}

// The grid coordinate a stretch is measured in.
static int glPenIndex(const GlPenalty *s, const GCRPin *pin)
{
    // The stretch's limits and the entries of its density map count in this same coordinate, so
    // the two can be compared directly.
    return s->pen_alongColumns ? pin->gcr_x : pin->gcr_y;
}

static bool glPenCrosses(const GlPenalty *s, const GCRPin *entry, const GCRPin *exit)
{
    int a = glPenIndex(s, entry), b = glPenIndex(s, exit);
    // One end inside is enough, and the limits belong to the stretch: a step from 3 to 5 crosses
    // the stretch 5..9.
    return (a >= s->pen_loIndex && a <= s->pen_hiIndex) || (b >= s->pen_loIndex && b <= s->pen_hiIndex);
}

int glPenStepCost(GCRPin *entry, GCRPin *exit)
{
    // Without an exit pin or channel data there is nothing to charge; the step stays open at no
    // extra cost.
    if (entry == nullptr || exit == nullptr) return 0;
    GlChanInfo *info = GLCHAN(entry->gcr_channel);
    if (info == nullptr) return 0;
    int total = 0;
    for (GlPenalty *p = info->gc_penalties; p != nullptr; p = p->pen_next) {
        if (p->pen_channel != entry->gcr_channel || !glPenCrosses(p, entry, exit)) continue;
        // Charges of several stretches add up, 20 and 30 to 50. Reaching GL_INFINITY closes the
        // step, and leaving at once keeps the sum from growing further.
        total += p->pen_cost;
        if (total >= GL_INFINITY) return GL_INFINITY;
    }
    return total;
}

// ---- over-full stretches ----

GlPenalty *glPenScanDens(GlPenalty *list, GCRChannel *ch, GlDensMap *map, int alongColumns)
{
    // Relies on dm_max being up to date: a map whose maximum fits is not scanned.
    if (map->dm_max <= map->dm_capacity) return list;
    int last = map->dm_entries - 1;
    // Entry 0 is not examined. Neighbouring overfull entries form one stretch: with capacity 3 and
    // counts 2, 4, 5, 3, 4 from entry 1 on, the result is 2..3 and 5..5.
    for (int i = 1; i <= last; i++) {
        if (map->dm_counts[i] <= map->dm_capacity) continue;
        int j = i;
        while (j + 1 <= last && map->dm_counts[j + 1] > map->dm_capacity) j++;
        GlPenalty s = {ch, alongColumns, i, j, 0, 0, nullptr};
        list = glPenCopy(&s, 0, list);
        i = j;
    }
    return list;
}

GlPenalty *glPenFindCongested(GCRChannel *channels)
{
    // One list takes the stretches of both directions. New ones go to the front, so those of the
    // last channel are priced first.
    GlPenalty *list = nullptr;
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) {
        GlChanInfo *info = GLCHAN(ch);
        if (info == nullptr) continue;
        list = glPenScanDens(list, ch, &info->gc_workByColumn, 1);
        list = glPenScanDens(list, ch, &info->gc_workByTrack, 0);
    }
    return list;
}

// ---- the steps of saved paths ----

int glPenEnumCross(GlPenalty *stretch, GlPoint *path, GlPenCrossFunc proc, ClientData cdata)
{
    // A path runs from its end back to its start, so the pin by which the wire enters a channel is
    // the one behind, in gl_back.
    for (GlPoint *Q = path; Q != nullptr && Q->gl_back != nullptr; Q = Q->gl_back) {
        GCRPin *entry = Q->gl_back->gl_pin;
        if (entry->gcr_channel != stretch->pen_channel) continue;
        GCRPin *exit = Q->gl_pin;
        // Both ends must belong to one channel before their grid coordinates are compared, so a
        // pin across the border is replaced by its linked one.
        if (exit->gcr_channel != entry->gcr_channel) exit = exit->gcr_linked;
        if (exit == nullptr) continue;
        if (glPenCrosses(stretch, entry, exit) && (*proc)(stretch, entry, exit, cdata) != 0)
            return 1;
    }
    return 0;
}

static int glPenAddNetFunc(GlPenalty *, GCRPin *, GCRPin *, ClientData)
{
    // A non-zero result ends the enumeration, as one crossing is enough to list the net.
    return 1;
}

GlNetList *glPenNetsInRegion(GlPenalty *stretch, NLNet *nets)
{
    GlNetList *list = nullptr;
    for (NLNet *net = nets; net != nullptr; net = net->nnet_next) {
        GlNetInfo *info = GLNET(net);
        if (info == nullptr) continue;
        for (List *l = info->gn_paths; l != nullptr; l = l->list_next) {
            if (glPenEnumCross(stretch, (GlPoint *) l->list_first, glPenAddNetFunc, nullptr)) {
                GlNetList *n = (GlNetList *) mallocZamix(sizeof(GlNetList));
                n->nl_net = net;
                n->nl_cost = 0;
                n->nl_next = list;
                list = n;
                // Leaving after the first path that crosses lists the net once, however many of
                // its paths use the stretch.
                break;
            }
        }
    }
    return list;
}

int glPenDensFunc(GlPenalty *stretch, GCRPin *entry, GCRPin *exit, ClientData cdata)
{
    GlDensMap *map = (GlDensMap *) cdata;
    int a = glPenIndex(stretch, entry), b = glPenIndex(stretch, exit);
    // The step is clipped to the stretch: on 5..9, a step from 7 to 12 lowers the counts of 7, 8
    // and 9 only.
    int lo = std::max(std::min(a, b), stretch->pen_loIndex);
    int hi = std::min(std::max(a, b), stretch->pen_hiIndex);
    for (int i = lo; i <= hi; i++) map->dm_counts[i]--;
    return 0;
}

// The map must be the one of the stretch's own direction. The result is the density left in the
// stretch; the net's wires outside it stay counted.
int glPenDeleteNet(GlDensMap *map, List *paths, GlPenalty *stretch)
{
    for (List *l = paths; l != nullptr; l = l->list_next)
        glPenEnumCross(stretch, (GlPoint *) l->list_first, glPenDensFunc, (ClientData) map);
    return glDMMaxInRange(map, stretch->pen_loIndex, stretch->pen_hiIndex);
}

// ---- pricing a stretch ----

void glPenSumFunc(CellUse *, GlPoint *path, GlSegState *, ClientData total)
{
    // Passed to glMultiSteiner where a path would otherwise be marked. It takes no pins and only
    // adds up, so ps_paths ends as the number of terminals reached.
    GlPenSum *t = (GlPenSum *) total;
    t->ps_total = std::min(GL_INFINITY, t->ps_total + path->gl_cost);
    t->ps_paths++;
}

// Gives what the net would cost if the stretch were closed to it, with the charges it already
// carries from earlier stretches. Pins and gn_penalties are as before on return.
int glPenRerouteCost(GlPenalty *stretch, NLNet *net)
{
    GlNetInfo *info = GLNET(net);
    GlPenalty *saved = info->gn_penalties;
    GlPenalty closed = *stretch;
    // This local goes in front of the net's list for the length of the call, and glPenEnterNet
    // copies it into the channel. It must be unlinked before the return, or gn_penalties would
    // point to a dead variable.
    closed.pen_cost = GL_INFINITY;
    closed.pen_next = saved;
    info->gn_penalties = &closed;
    // The net's own route is not in its way: the pins it took are free
    // while it is routed again, and are given back after.
    struct Taken {
        GCRPin *pin;
        GCRNet *net;
        int segment;
    };
    std::vector<Taken> taken;
    auto release = [&](GCRPin *p) {
        if (p == nullptr || p->gcr_net != (GCRNet *) net) return;
        taken.push_back({p, p->gcr_net, p->gcr_segment});
        // Clearing the net also keeps a pin that two steps share from being noted twice: the
        // second visit no longer finds the net on it.
        p->gcr_net = nullptr;
    };
    for (List *l = info->gn_paths; l != nullptr; l = l->list_next) {
        for (GlPoint *Q = (GlPoint *) l->list_first; Q != nullptr && Q->gl_back != nullptr;
             Q = Q->gl_back) {
            release(Q->gl_back->gl_pin);
            release(Q->gl_pin);
            release(Q->gl_pin->gcr_linked);
        }
    }
    GlPenSum sum = {0, 0};
    glPenEnterNet(net);
    glMultiSteiner(nullptr, net, glProcessLoc, glPenSumFunc, true, (ClientData) &sum);
    // The closed stretch must still be in the list here, because glPenRemoveNet finds the channels
    // to empty by walking gn_penalties.
    glPenRemoveNet(net);
    // A net that cannot be routed without the stretch cannot be moved off
    // it: leaving out the terminals it could not reach would make it look
    // the cheapest to move.
    int wanted = -1;
    // The count starts at -1 for the terminal the others are joined to: four terminals with
    // locations need three paths, and with only two the cost is GL_INFINITY.
    for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next)
        if (term->nterm_locs != nullptr) wanted++;
    int total = sum.ps_paths < wanted ? GL_INFINITY : sum.ps_total;
    info->gn_penalties = saved;
    for (auto t = taken.rbegin(); t != taken.rend(); ++t) {
        t->pin->gcr_net = t->net;
        t->pin->gcr_segment = t->segment;
    }
    return total;
}

// The nets that are cheapest to move are charged first, and charging stops once the stretch fits,
// so the rest can still use it without this charge.
void glPenPriceRegion(GlPenalty *stretch, NLNet *nets)
{
    GlNetList *crossing = glPenNetsInRegion(stretch, nets);
    std::vector<GlNetList *> sorted;
    // Starting from 0 keeps the price from going negative when the nets would cost less elsewhere.
    int largest = 0;
    for (GlNetList *n = crossing; n != nullptr; n = n->nl_next) {
        int current = 0;
        for (List *l = GLNET(n->nl_net)->gn_paths; l != nullptr; l = l->list_next)
            current = std::min(GL_INFINITY, current + ((GlPoint *) l->list_first)->gl_cost);
        // A net that cannot leave the stretch comes last and sets no price.
        int again = glPenRerouteCost(stretch, n->nl_net);
        // The extra cost of moving: 120 now and 150 without the stretch give 30.
        n->nl_cost = again >= GL_INFINITY ? GL_INFINITY : again - current;
        if (again < GL_INFINITY) largest = std::max(largest, n->nl_cost);
        sorted.push_back(n);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const GlNetList *a, const GlNetList *b) { return a->nl_cost < b->nl_cost; });
    GlChanInfo *info = GLCHAN(stretch->pen_channel);
    GlDensMap *m = stretch->pen_alongColumns ? &info->gc_workByColumn : &info->gc_workByTrack;
    int d = glDMMaxInRange(m, stretch->pen_loIndex, stretch->pen_hiIndex);
    for (size_t i = 0; d > m->dm_capacity && i < sorted.size(); i++) {
        GlNetInfo *ni = GLNET(sorted[i]->nl_net);
        // Each net charged gets the same price. With capacity 4, density 6 and extras of 10, 25
        // and 40 the price is 40, and if each net takes one off the density, only the first two
        // are charged.
        ni->gn_penalties = glPenCopy(stretch, largest, ni->gn_penalties);
        // Counts the net as already moved, so that the loop can tell when to stop.
        // glPenPricingPass sets the work maps back later.
        d = glPenDeleteNet(m, ni->gn_paths, stretch);
    }
    while (crossing != nullptr) {
        GlNetList *next = crossing->nl_next;
        freeZamix(crossing);
        crossing = next;
    }
}

// ---- the charges while a net is routed ----

void glPenEnterNet(NLNet *net)
{
    GlNetInfo *info = GLNET(net);
    if (info == nullptr) return;
    for (GlPenalty *p = info->gn_penalties; p != nullptr; p = p->pen_next) {
        GlChanInfo *ci = GLCHAN(p->pen_channel);
        // A copy is needed because pen_next of the original links the net's own list.
        if (ci != nullptr) ci->gc_penalties = glPenCopy(p, p->pen_cost, ci->gc_penalties);
    }
}

void glPenRemoveNet(NLNet *net)
{
    GlNetInfo *info = GLNET(net);
    if (info == nullptr) return;
    for (GlPenalty *p = info->gn_penalties; p != nullptr; p = p->pen_next) {
        GlChanInfo *ci = GLCHAN(p->pen_channel);
        if (ci == nullptr) continue;
        // The channel's whole list goes, not just this net's share, so only one net may be entered
        // at a time. A channel met twice has an empty list the second time, which does no harm.
        glPenFreeList(ci->gc_penalties);
        ci->gc_penalties = nullptr;
    }
}

// ---- saved paths ----

void glPenSavePath(CellUse *, GlPoint *path, GlSegState *state, ClientData)
{
    GlNetInfo *info = GLNET(state->ss_net);
    if (info == nullptr) return;
    List *l = (List *) mallocZamix(sizeof(List));
    // glMultiSteiner frees its path after the marking call, so the net keeps a copy of its own.
    l->list_first = (ClientData) glPathCopy(path);
    l->list_next = info->gn_paths;
    info->gn_paths = l;
}

void glPenClearPaths(NLNet *net)
{
    GlNetInfo *info = GLNET(net);
    if (info == nullptr) return;
    while (info->gn_paths != nullptr) {
        List *l = info->gn_paths;
        info->gn_paths = l->list_next;
        glPathFree((GlPoint *) l->list_first);
        freeZamix(l);
    }
}

void glPenDensNet(NLNet *net)
{
    GlNetInfo *info = GLNET(net);
    if (info == nullptr) return;
    for (List *l = info->gn_paths; l != nullptr; l = l->list_next) {
        for (GlPoint *Q = (GlPoint *) l->list_first; Q != nullptr && Q->gl_back != nullptr;
             Q = Q->gl_back) {
            GCRPin *entry = Q->gl_back->gl_pin;
            GCRPin *exit = Q->gl_pin;
            // Brought to the entry's side as in glPenEnumCross, so that the step is counted in the
            // channel it runs through.
            if (exit->gcr_channel != entry->gcr_channel) exit = exit->gcr_linked;
            GlChanInfo *ci = GLCHAN(entry->gcr_channel);
            if (exit == nullptr || ci == nullptr) continue;
            glDensAdjust(&ci->gc_workByTrack, &ci->gc_workByColumn, entry, exit, net, 0);
        }
    }
}

// ---- the pass ----

// The pins of every channel as they were before the trial route.
struct GlPinSnapshot {
    GCRChannel *ch;
    // The four sides one after the other: top, bottom, left, right. glPenRestorePins depends on
    // this order and on an unchanged length and width.
    std::vector<GCRPin> pins;
};

static std::vector<GlPinSnapshot> glPenSavePins(GCRChannel *channels)
{
    std::vector<GlPinSnapshot> saved;
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) {
        GlPinSnapshot s{ch, {}};
        // Each side has two pins more than its length or width: length 10 and width 6 make 12 + 12
        // + 8 + 8 = 40 copies.
        int L = ch->gcr_length, W = ch->gcr_width;
        s.pins.insert(s.pins.end(), ch->gcr_topPins, ch->gcr_topPins + L + 2);
        s.pins.insert(s.pins.end(), ch->gcr_bottomPins, ch->gcr_bottomPins + L + 2);
        s.pins.insert(s.pins.end(), ch->gcr_leftPins, ch->gcr_leftPins + W + 2);
        s.pins.insert(s.pins.end(), ch->gcr_rightPins, ch->gcr_rightPins + W + 2);
        saved.push_back(std::move(s));
    }
    return saved;
}

static void glPenRestorePins(const std::vector<GlPinSnapshot> &saved)
{
    for (const GlPinSnapshot &s : saved) {
        GCRChannel *ch = s.ch;
        size_t L = (size_t) ch->gcr_length + 2, W = (size_t) ch->gcr_width + 2;
        const GCRPin *p = s.pins.data();
        // The values go back into the same arrays, so pointers to the pins, such as gcr_linked,
        // still hold.
        std::copy(p, p + L, ch->gcr_topPins);
        std::copy(p + L, p + 2 * L, ch->gcr_bottomPins);
        std::copy(p + 2 * L, p + 2 * L + W, ch->gcr_leftPins);
        std::copy(p + 2 * L + W, p + 2 * L + 2 * W, ch->gcr_rightPins);
    }
}

// The trial route's mark: the path kept, then taken.
static void glPenMarkSave(CellUse *rootUse, GlPoint *path, GlSegState *state, ClientData cdata)
{
    glPenSavePath(rootUse, path, state, cdata);
    glCrossMark(rootUse, path, state, cdata);
}

// Returns what glRouteNets gave for the trial. What the pass leaves for the next route is the
// charges in the nets' gn_penalties.
int glPenPricingPass(GCRChannel *channels, NLNetList *netList, bool fast)
{
    // The trial: a whole route, its paths kept; it reports nothing, the
    // route after it does.
    std::vector<GlPinSnapshot> pins = glPenSavePins(channels);
    FILE *log = glLogFile;
    // glProcessLoc writes a line for a route it finds whenever a log is open; with none, the trial
    // adds no such lines.
    glLogFile = nullptr;
    glQuiet = true;
    int terminals = glRouteNets(netList, nullptr, glPenMarkSave, fast, false);
    glQuiet = false;
    glLogFile = log;

    GlPenalty *stretches = glPenFindCongested(channels);
    for (GlPenalty *s = stretches; s; s = s->pen_next)
            fprintf(stderr, "STRETCH ch %d,%d col %d %d..%d\n", s->pen_channel->gcr_area.r_xbot, s->pen_channel->gcr_area.r_ybot, s->pen_alongColumns, s->pen_loIndex, s->pen_hiIndex);
    // An interrupt ends the pricing but not the function: the steps that put things back still
    // run.
    for (GlPenalty *s = stretches; s != nullptr && !SigInterruptPending && !glBotched; s = s->pen_next)
        glPenPriceRegion(s, netList->nnl_nets);
    glPenFreeList(stretches);

    // Back to the start for the route that follows, with the charges.
    for (NLNet *net = netList->nnl_nets; net != nullptr; net = net->nnet_next) glPenClearPaths(net);
    glPenRestorePins(pins);
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) {
        GlChanInfo *info = GLCHAN(ch);
        if (info == nullptr) continue;
        // This removes from the work maps both the trial's wires and what the pricing took off.
        glDMCopy(&info->gc_byColumn, &info->gc_workByColumn);
        glDMCopy(&info->gc_byTrack, &info->gc_workByTrack);
    }
    // The map is built again only after the pins and counts are back, so that it starts from the
    // same state as they do.
    glChanFreeMap();
    glChanBuildMap(channels);
    return terminals;
}
