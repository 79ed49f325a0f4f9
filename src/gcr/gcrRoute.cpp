// The route of one channel: its start-up (nets from the pins, the end
// distance, the density, the flags the obstacles imply, the first column),
// the column driver and the extension of every live track into the next
// column; river channels are wired straight across instead.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gcr/gcr.h"
#include "signals/signals.h"

// A channel is routed from left to right over one column array: each column's pins are taken off
// the fronts of their nets' pin lists, jogs are made, and gcrExtend writes the wires to gcr_result
// and loads the next column's flags. The start-up order matters: net building fills the pin lists,
// the end distance and density read them whole, and only then does the first column start
// unlinking pins. Meanwhile pins point to GCRNet records, and are turned back to outside nets at
// the end. After an internal error the saved grid is put back.
int gcrSteadyLookahead = 1;
int gcrEndDistance = 1;
int gcrMinJogLength = 1;
int gcrTraceColumns = 0;
int gcrSkipChecks = 1;
int gcrVerbose = 0;
float gcrHazardRatio = 0.7f;
int gcrShowRoutedChannel = 0;
int gcrReportBotches = 0;
int gcrAskFlags = 0;
Point gcrFileOrigin = {0, 0};
int gcrRouterErrors = 0;
float rtrEndDistanceFactor = 1.0f;

static GCRRouterProcs gcrRouter = {nullptr, nullptr, nullptr};

// ---- abandoning a run after an internal error ----

static GCRAbandonGuard *gcrGuard = nullptr;     // the innermost

// The internal-error reporter's procedure while a guard is up: the first
// report goes out as it would without the guard.
static void gcrAbandonProc(ClientData cd)
{
    GCRAbandonGuard *guard = (GCRAbandonGuard *) cd;
    if (guard->ag_abandoned) return;
    guard->ag_abandoned = true;
    // The outer procedure is put back for this one report. Once the guard's own is installed
    // again, later reports end at the ag_abandoned test above.
    NiceAbortSetProc(guard->ag_proc, guard->ag_cd);
    NiceAbort();
    NiceAbortSetProc(gcrAbandonProc, cd);
}

GCRAbandonGuard::GCRAbandonGuard()
{
    NiceAbortGetProc(&ag_proc, &ag_cd);
    // Guards nest like a stack: each keeps the procedure and the guard it displaced, so they must
    // be destroyed in reverse order of construction.
    ag_outer = gcrGuard;
    ag_abandoned = false;
    gcrGuard = this;
    NiceAbortSetProc(gcrAbandonProc, (ClientData) this);
}

GCRAbandonGuard::~GCRAbandonGuard()
{
    NiceAbortSetProc(ag_proc, ag_cd);
    gcrGuard = ag_outer;
}

bool GCRAbandoned()
{
    return gcrGuard != nullptr && gcrGuard->ag_abandoned;
}

void gcrBotch(const char *label)
{
    if (!GCRAbandoned()) ReportBotch(label);
}

void GCRSetRouterProcs(const GCRRouterProcs *procs)
{
    gcrRouter = procs != nullptr ? *procs : GCRRouterProcs{nullptr, nullptr, nullptr};
}

int gcrGridSpacing()
{
    return gcrRouter.gr_gridSpacing != nullptr ? (*gcrRouter.gr_gridSpacing)() : 0;
}

int gcrChannelAt(const Point *p, GCRChannel **ch)
{
    return gcrRouter.gr_channelAt != nullptr ? (*gcrRouter.gr_channelAt)(p, ch) : 1;
}

static void gcrReport(GCRChannel *ch, int col, int row, const char *msg, GCRNet *net)
{
    if (gcrRouter.gr_channelError != nullptr) (*gcrRouter.gr_channelError)(ch, col, row, msg, net);
}

void gcrRouteError(GCRChannel *ch, int col, int row, const char *msg, GCRNet *net)
{
    gcrReport(ch, col, row, msg, net);
    // The count is raised here and not in gcrReport, so that the density message, which does not
    // stop the route, is no error in the result.
    gcrRouterErrors++;
}

GCRNet *gcrPinNetId(GCRChannel *ch, const GCRPin *pin)
{
    // During a route every pin with a net is linked to its GCRNet.
    if (ch->gcr_nets != nullptr && pin->gcr_net != nullptr) return pin->gcr_net->gcr_id;
    return pin->gcr_net;
}

// After the route the pins stand for their outside nets again, so that the
// copy back, the stems and the channel dump see the nets they were given.
static void gcrRestorePins(GCRPin *pins, int n)
{
    for (int i = 0; i < n; i++) {
        if (pins[i].gcr_net != nullptr) pins[i].gcr_net = pins[i].gcr_net->gcr_id;
        // The route's links between pins end with it (a working copy's
        // pins point into the copy).
        pins[i].gcr_pNext = pins[i].gcr_pPrev = nullptr;
    }
}

static bool gcrTrackEnds(int p, int q);

int GCRRouteChannel(GCRChannel *ch)
{
    int L = ch->gcr_length, W = ch->gcr_width;
    gcrRouterErrors = 0;
    GCRAbandonGuard guard;
    if (gcrRiverRoute(ch)) return gcrRouterErrors;
    gcrBuildNets(ch);
    if (ch->gcr_nets == nullptr) return 0;
    // The grid as it came, for a route that must be abandoned.
    std::vector<unsigned short> before;
    // Columns are stored one after another, each W + 2 cells long: with W = 3, column 2 fills
    // entries 10 to 14. The restoring loop below counts on this layout.
    for (int c = 0; c <= L + 1; c++) before.insert(before.end(), ch->gcr_result[c], ch->gcr_result[c] + W + 2);
    gcrSetEndDist(ch);
    int d = gcrDensity(ch);
    if (d > W) {
        char msg[100];
        snprintf(msg, sizeof msg, "Density (%d) > channel size (%d)", d, W);
        gcrReport(ch, W, L, msg, nullptr);
    }
    gcrInitCollapse(W + 2);
    gcrSetFlags(ch);
    // gcrInitCol clears the column's flags, so the left-edge obstacle test has to follow it.
    // gcrExtend uses those flags for column 0 and then loads those of column 1, which gcrSetFlags
    // must have set by now.
    gcrInitCol(ch, ch->gcr_leftPins);
    // The flags start at column 1; a track from the left edge must not be
    // wired into an obstacle in that column either.
    for (int t = 1; t <= W; t++)
        if (gcrTrackEnds(ch->gcr_result[0][t], ch->gcr_result[1][t]))
            ch->gcr_column[t].gcr_flags |= GCRTE;
    gcrExtend(ch, 0);
    gcrPrintCol(ch, 0, gcrTraceColumns != 0);
    bool stopped = false;
    for (int c = 1; c <= L; c++) {
        if (SigInterruptPending || GCRAbandoned()) {
            // An interrupt keeps the columns wired so far but skips the end-connection check,
            // since the tracks have not reached the right edge.
            stopped = true;
            break;
        }
        gcrRouteCol(ch, c);
    }
    if (GCRAbandoned()) {
        // Nothing of a route that went wrong is kept: the channel is left
        // unrouted, and that counts as an error.
        for (int c = 0; c <= L + 1; c++)
            std::copy(before.begin() + c * (W + 2), before.begin() + (c + 1) * (W + 2), ch->gcr_result[c]);
        TxError("Channel routing abandoned after an internal error: the channel is left unrouted.\n");
        gcrRouterErrors++;
    } else if (!stopped) {
        for (int t = 1; t <= W; t++) {
            GCRNet *here = ch->gcr_column[t].gcr_h;
            GCRNet *pin = ch->gcr_rightPins[t].gcr_net;
            if (here != pin)
                gcrRouteError(ch, L, t, "Can't make end connection",
                              here != nullptr ? here->gcr_id : pin->gcr_id);
        }
    }
    gcrShowResult(ch, gcrShowRoutedChannel != 0);
    // The outside nets are read from the GCRNet records, so the pins must be restored before those
    // are freed.
    gcrRestorePins(ch->gcr_topPins, L + 2);
    gcrRestorePins(ch->gcr_bottomPins, L + 2);
    gcrRestorePins(ch->gcr_leftPins, W + 2);
    gcrRestorePins(ch->gcr_rightPins, W + 2);
    for (GCRNet *net = ch->gcr_nets; net != nullptr; net = net->gcr_next) freeZamix(net);
    ch->gcr_nets = nullptr;
    return gcrRouterErrors;
}

void gcrRouteCol(GCRChannel *ch, int column)
{
    int L = ch->gcr_length, W = ch->gcr_width;
    // r counts the columns left, this one included: with L = 10 and an end distance of 3, columns
    // 8, 9 and 10 give 3, 2 and 1, and are the ones where nets are also split toward their
    // right-edge pins.
    int r = L - column + 1;
    gcrCheckCol(ch, column, "Start of gcrRouteCol");
    gcrFeasible(ch, column);
    gcrCheckCol(ch, column, "After feasible connections");
    if (r <= gcrEndDistance && (gcrEndDistance < L || L - column + 2 > gcrEndDistance))
        gcrWantRightPins(ch);
    gcrCollapse(&ch->gcr_column, W, 1, W, 0);
    gcrPickBest(ch);
    gcrCheckCol(ch, column, "After collapse");
    gcrReduceRange(ch->gcr_column, W);
    gcrCheckCol(ch, column, "After reducing range of split nets");
    gcrVacate(ch, column);
    int count = 0;
    GCRNet **list = gcrClassify(ch, &count);
    gcrCheckCol(ch, column, "After classifying nets");
    gcrMakeRuns(ch, column, list, count, true);
    gcrCheckCol(ch, column, "After making rising/falling runs");
    gcrCheckCol(ch, column, "After vacating");
    if (r <= gcrEndDistance) {
        gcrUncollapse(ch, &ch->gcr_column, W, 1, W, 0);
        gcrPickBest(ch);
        gcrCheckCol(ch, column, "After uncollapse");
    }
    gcrExtend(ch, column);
    gcrCheckCol(ch, column, "After widen and extend");
    gcrPrintCol(ch, column, gcrTraceColumns != 0);
}

void gcrExtend(GCRChannel *ch, int c)
{
    if (ch->gcr_result == nullptr) {
        gcrBotch("gcrExtend: ");
        return;
    }
    int L = ch->gcr_length, W = ch->gcr_width;
    GCRColEl *col = ch->gcr_column;
    unsigned short *cur = ch->gcr_result[c];
    unsigned short *prev = c > 0 ? ch->gcr_result[c - 1] : nullptr;
    unsigned short *next = c + 1 <= L + 1 ? ch->gcr_result[c + 1] : nullptr;
    for (int t = 0; t <= W; t++) {
        GCRColEl *e = &col[t];
        // Neighbouring tracks with the same net in gcr_v are joined by a vertical wire, recorded
        // as GCRU in the lower cell. The loop must climb: gcr_v of track t is cleared below, while
        // that of t + 1 is still needed for the next comparison.
        if (col[t + 1].gcr_v == e->gcr_v && e->gcr_v != nullptr) {
            cur[t] |= GCRU;
            if (t == W) cur[W + 1] |= GCRU;
            if (e->gcr_flags & GCRCC) cur[t] |= GCRX;
            if (col[t + 1].gcr_flags & GCRCC) cur[t + 1] |= GCRX;
        }
        bool left = prev != nullptr && (prev[t] & GCRR);
        if (e->gcr_h == nullptr) {
            if (c == 0) cur[t] &= ~GCRR;
            // A wire came in from the left but no net holds the track any more, so it ends here
            // and gets a contact to the column's vertical wire.
            if (left) cur[t] |= GCRX;
            e->gcr_v = nullptr;
        } else {
            GCRNet *net = e->gcr_h;
            // A track is worth carrying on only while its net has another piece to rejoin or a pin
            // still ahead. Otherwise it ends here, with a contact only if a wire came in from the
            // left.
            bool live = e->gcr_hi != -1 || e->gcr_lo != -1 || net->gcr_firstPin != nullptr;
            if (e->gcr_v == e->gcr_h && (left || live)) cur[t] |= GCRX;
            e->gcr_v = nullptr;
            // A track given up leaves its net's chain, so that the other
            // pieces of a split net stay linked to each other.
            if (!live) {
                gcrUnlinkTrack(col, t);
            } else if (e->gcr_flags & GCRTE) {
                gcrRouteError(ch, c, t, "Can't extend track through obstacle", net->gcr_id);
                gcrUnlinkTrack(col, t);
            } else if (c == L && t > 0 && ch->gcr_rightPins[t].gcr_net != net) {
                // A wire into another net's pin would join the two nets;
                // the end connection that is missing is reported at the end.
                if (ch->gcr_rightPins[t].gcr_net == nullptr)
                    gcrRouteError(ch, c, t, "Can't extend track to bad connection", net->gcr_id);
                gcrUnlinkTrack(col, t);
            } else {
                cur[t] |= GCRR;
                if (c == L) next[t] |= GCRR;
            }
            // With gcr_v preset to the track's own net, gcrBlocked refuses other nets' vertical
            // wires in that cell of the next column, which the track needs for its change of
            // layer.
            if (next != nullptr && (next[t] & GCRTC)) e->gcr_v = e->gcr_h;
        }
        // This replaces the whole set, so the marks gcrMoveTrack added hold for one column only.
        e->gcr_flags = next != nullptr ? next[t] : 0;
    }
    col[W + 1].gcr_v = nullptr;
    col[W + 1].gcr_flags = 0;
}

// ---- start-up ----

bool gcrRiverRoute(GCRChannel *ch)
{
    if (ch->gcr_type == GCR_NORMAL) return false;
    bool horizontal = ch->gcr_type == GCR_HRIVER;
    int L = ch->gcr_length, W = ch->gcr_width;
    // Horizontal: the side pins must be unused and the ends must match;
    // vertical: the same with the roles exchanged.
    GCRPin *side1 = horizontal ? ch->gcr_topPins : ch->gcr_leftPins;
    GCRPin *side2 = horizontal ? ch->gcr_bottomPins : ch->gcr_rightPins;
    GCRPin *end1 = horizontal ? ch->gcr_leftPins : ch->gcr_topPins;
    GCRPin *end2 = horizontal ? ch->gcr_rightPins : ch->gcr_bottomPins;
    int nSide = horizontal ? L : W, nEnd = horizontal ? W : L;
    auto used = [](const GCRPin &p) {
        return p.gcr_net != nullptr && p.gcr_net != GCR_BLOCKEDNETID;
    };
    for (int i = 1; i <= nSide; i++) {
        if (used(side1[i]) || used(side2[i])) {
            TxPrintf(horizontal ? "Failing because top or bottom pins are used\n"
                                : "Failing because left or right pins are used\n");
            return false;
        }
    }
    for (int i = 1; i <= nEnd; i++) {
        if (used(end1[i]) && used(end2[i])
            && (end1[i].gcr_net != end2[i].gcr_net || end1[i].gcr_segment != end2[i].gcr_segment)) {
            TxPrintf(horizontal ? "Failing because left and right pins don't match\n"
                                : "Failing because top and bottom pins don't match\n");
            return false;
        }
    }
    // A wire runs in the other layer past an obstacle of its own; where it
    // changes layers it needs a contact, or its pieces stay apart.
    auto cell = [ch, horizontal](int i, int k) -> unsigned short & {
        return horizontal ? ch->gcr_result[k][i] : ch->gcr_result[i][k];
    };
    int blocked = horizontal ? GCRBLKM : GCRBLKP, n = horizontal ? L : W;
    for (int i = 1; i <= nEnd; i++) {
        if (!used(end1[i])) continue;
        for (int k = 0; k <= n; k++) cell(i, k) |= horizontal ? GCRR : GCRU;
        for (int k = 1; k <= n; k++) {
            // A step between two cells uses the other layer if either cell is blocked, and a
            // contact goes where the steps before and after differ. With only cell 3 blocked,
            // cells 2 and 4 get contacts and cell 3 none.
            bool before = (cell(i, k - 1) | cell(i, k)) & blocked;
            bool after = (cell(i, k) | cell(i, k + 1)) & blocked;
            if (before != after) cell(i, k) |= GCRX;
        }
    }
    return true;
}

void gcrLinkPin(GCRPin *pin, HashTable *table, GCRChannel *ch)
{
    if (pin->gcr_net == GCR_BLOCKEDNETID) pin->gcr_net = nullptr;
    if (pin->gcr_net == nullptr) return;
    // Pins of one outside net in different segments become separate GCRNets, so the route does not
    // join them.
    HashWord key[2] = {(HashWord) (intptr_t) pin->gcr_segment, (HashWord) pin->gcr_net};
    HashEntry *he = HashFind(table, key);
    GCRNet *net = (GCRNet *) he->h_value;
    if (net == nullptr) {
        net = (GCRNet *) callocZamix(sizeof(GCRNet));
        net->gcr_id = pin->gcr_net;
        net->gcr_firstPin = net->gcr_lastPin = pin;
        net->gcr_next = ch->gcr_nets;
        ch->gcr_nets = net;
        he->h_value = (ClientData) net;
        pin->gcr_pPrev = nullptr;
    } else {
        net->gcr_lastPin->gcr_pNext = pin;
        pin->gcr_pPrev = net->gcr_lastPin;
        net->gcr_lastPin = pin;
    }
    pin->gcr_net = net;
    pin->gcr_pNext = nullptr;
}

void gcrBuildNets(GCRChannel *ch)
{
    HashTable table;
    HashInit(&table, 256, HT_TWOWORDKEYS);
    int L = ch->gcr_length, W = ch->gcr_width;
    // This is the order in which the route uses the pins up: left edge, then each column bottom
    // before top, then right edge. gcrUnlinkPin accepts only a net's first pin, so gcrInitCol and
    // gcrFeasible must follow the same order.
    for (int t = 1; t <= W; t++) gcrLinkPin(&ch->gcr_leftPins[t], &table, ch);
    for (int c = 1; c <= L; c++) {
        gcrLinkPin(&ch->gcr_bottomPins[c], &table, ch);
        gcrLinkPin(&ch->gcr_topPins[c], &table, ch);
    }
    for (int t = 1; t <= W; t++) gcrLinkPin(&ch->gcr_rightPins[t], &table, ch);
    HashKill(&table);
}

void gcrUnlinkPin(GCRPin *pin)
{
    GCRNet *net = pin->gcr_net;
    if (net == nullptr) return;
    if (net->gcr_firstPin != pin) {
        gcrBotch("gcrUnlinkPin");
        return;
    }
    // When the last pin goes, gcr_firstPin becomes null, which gcrExtend takes as no pin left to
    // reach. gcr_lastPin is not changed.
    net->gcr_firstPin = pin->gcr_pNext;
    if (pin->gcr_pNext != nullptr) pin->gcr_pNext->gcr_pPrev = pin->gcr_pPrev;
}

void gcrSetEndDist(GCRChannel *ch)
{
    int L = ch->gcr_length;
    int s = 0, m = 0;
    for (GCRNet *net = ch->gcr_nets; net != nullptr; net = net->gcr_next) {
        int n = 0;
        // Right-edge pins were linked last, so walking back from the tail meets them first.
        for (GCRPin *p = net->gcr_lastPin; p != nullptr && p->gcr_x > L; p = p->gcr_pPrev) n++;
        s += n;
        if (n > 1) m++;
    }
    // Nets with 2, 1 and 5 right-edge pins give s = 8 and m = 2, so 2 / 2 + 8 / 4 = 3 columns at a
    // factor of 1. Both divisions drop the remainder, and the result is at least 1.
    int e = (int) (rtrEndDistanceFactor * (float) (m / 2 + s / 4));
    gcrEndDistance = e > 0 ? e : 1;
}

int gcrDensity(GCRChannel *ch)
{
    int L = ch->gcr_length, W = ch->gcr_width;
    if (ch->gcr_density == nullptr) ch->gcr_density = (int *) mallocZamix(sizeof(int) * (L + 2));
    int n = 0, e = 0;
    for (int t = 1; t <= W; t++) {
        GCRPin *p = &ch->gcr_leftPins[t];
        if (p->gcr_net == nullptr) continue;
        if (p->gcr_net->gcr_firstPin == p) n++;
        if (p->gcr_net->gcr_lastPin == p) e++;
    }
    ch->gcr_density[0] = n;
    int max = n;
    for (int j = 1; j <= L; j++) {
        // A net that ends in a column still needs a track there, so it is taken off one column
        // later. If net A runs from the left edge to a top pin in column 2, where net B starts and
        // goes on to the right edge, columns 0 to 3 count 1, 1, 2 and 1.
        n -= e;
        e = 0;
        GCRPin *top = &ch->gcr_topPins[j], *bot = &ch->gcr_bottomPins[j];
        if (top->gcr_net != nullptr) {
            if (top->gcr_net->gcr_firstPin == top)
                n++;
            else if (top->gcr_net->gcr_lastPin == top)
                e = 1;
        }
        if (bot->gcr_net != nullptr) {
            if (bot->gcr_net->gcr_firstPin == bot)
                n++;
            else if (bot->gcr_net->gcr_lastPin == bot) {
                if (top->gcr_net != bot->gcr_net)
                    e++;
                else
                    n--;
            }
        }
        ch->gcr_density[j] = n;
        if (n > max) max = n;
    }
    return max;
}

void gcrInitCol(GCRChannel *ch, GCRPin *pins)
{
    int W = ch->gcr_width;
    GCRColEl *col = ch->gcr_column;
    if (pins != nullptr) {
        col[0].gcr_h = nullptr;
        for (int t = 1; t <= W; t++) {
            col[t].gcr_h = pins[t].gcr_net;
            gcrUnlinkPin(&pins[t]);
        }
        col[W + 1].gcr_h = nullptr;
    }
    for (GCRNet *net = ch->gcr_nets; net != nullptr; net = net->gcr_next) net->gcr_track = -1;
    for (int t = 0; t <= W + 1; t++) {
        GCRColEl *e = &col[t];
        e->gcr_v = nullptr;
        e->gcr_hi = e->gcr_lo = -1;
        e->gcr_hOk = e->gcr_lOk = 0;
        e->gcr_wanted = nullptr;
        e->gcr_flags = 0;
        GCRNet *net = e->gcr_h;
        if (net == nullptr) continue;
        // gcr_track holds the last track seen with this net, so each piece links to the one below:
        // a net on tracks 2, 5 and 7 gets the links 2-5 and 5-7.
        if (net->gcr_track != -1) {
            e->gcr_lo = net->gcr_track;
            col[net->gcr_track].gcr_hi = t;
        }
        net->gcr_track = t;
    }
    // This needs the finished chains, since gcrWantRightPin passes over split nets.
    for (int t = 1; t <= W; t++) gcrWantRightPin(ch, t, 0);
}

void gcrWantRightPin(GCRChannel *ch, int track, int column)
{
    int L = ch->gcr_length;
    GCRColEl *col = ch->gcr_column;
    GCRNet *net = col[track].gcr_h;
    if (net == nullptr || col[track].gcr_hi != -1 || col[track].gcr_lo != -1) return;
    GCRPin *pin = net->gcr_firstPin;
    // Pins are used up from the left, so a first pin on the right edge means that no top or bottom
    // pin of the net is left.
    if (pin == nullptr || pin->gcr_x != L + 1) return;
    // A single pin fixes the net's final track, so it is wanted at any distance. With several pins
    // the net would have to split, which waits until the end distance is reached.
    if (pin == net->gcr_lastPin) {
        col[pin->gcr_y].gcr_wanted = net;
    } else if (L - column + 1 <= gcrEndDistance) {
        for (; pin != nullptr; pin = pin->gcr_pNext) col[pin->gcr_y].gcr_wanted = net;
    }
}

void gcrWantRightPins(GCRChannel *ch)
{
    for (int t = 1; t <= ch->gcr_width; t++) {
        GCRNet *net = ch->gcr_rightPins[t].gcr_net;
        // Unlike gcrWantRightPin, this also marks the pin tracks of nets that are split or have
        // other pins still ahead.
        if (net != nullptr) ch->gcr_column[t].gcr_wanted = net;
    }
}

// Whether a track wire cannot go on from a cell with bits p into the next
// cell along the track, with bits q.
static bool gcrTrackEnds(int p, int q)
{
    // A cell blocked in both layers ends the track from either side. So do neighbours blocked in
    // opposite layers, as no free cell lies between them for a contact, while one blocked layer
    // beside a free cell can be passed.
    int pb = p & GCRBLKB, qb = q & GCRBLKB;
    return pb == GCRBLKB || (pb == 0 && qb == GCRBLKB) || (pb == GCRBLKP && (qb & GCRBLKM))
           || (pb == GCRBLKM && (qb & GCRBLKP));
}

void gcrSetFlags(GCRChannel *ch)
{
    int L = ch->gcr_length, W = ch->gcr_width;
    unsigned short **res = ch->gcr_result;
    for (int c = 1; c <= L; c++) {
        for (int t = 1; t <= W; t++) {
            unsigned short *p = &res[c][t], *q = &res[c + 1][t], *u = &res[c][t + 1];
            int pb = *p & GCRBLKB, qb = *q & GCRBLKB, ub = *u & GCRBLKB;
            if (gcrTrackEnds(*p, *q)) *p |= GCRTE;
            switch (pb) {
            case 0:
                // The contact goes into the free cell beside the obstacle. For GCRBLKM in columns
                // 4 and 5 of a track, column 3 is flagged here, and column 6 by the GCRBLKM case
                // when c is 5. GCRCC does the same for vertical wires at GCRBLKP.
                if (qb == GCRBLKM) *p |= GCRTC;
                if (ub == GCRBLKP) *p |= GCRCC;
                if (ub == GCRBLKB) *p |= GCRCE;
                break;
            case GCRBLKP:
                if (ub == 0) *u |= GCRCC;
                if (ub & GCRBLKM) *p |= GCRCE;
                break;
            case GCRBLKM:
                if (qb == 0) *q |= GCRTC;
                if (ub & GCRBLKP) {
                    *p |= GCRCE;
                    *u |= GCRCE;
                }
                break;
            default:
                *p |= GCRCE;
                *u |= GCRCE;
                break;
            }
        }
    }
}
