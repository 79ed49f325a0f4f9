// Hazards: obstacles inside a channel make the tracks (or columns) near
// them flagged to be left early, and edge pins they reach hazards whose
// distance and size price crossings.

#include <vector>

#include "router/router.h"

namespace {

struct Extents {
    int cols, tracks;
    std::vector<int> v, h;   // per cell: vertical and horizontal run length
    int &V(int c, int t) { return v[c * tracks + t]; }
    int &H(int c, int t) { return h[c * tracks + t]; }
};

bool blocked(GCRChannel *ch, int c, int t)
{
    return (ch->gcr_result[c][t] & GCRBLKB) != 0;
}

bool blockedBoth(GCRChannel *ch, int c, int t)
{
    return (ch->gcr_result[c][t] & GCRBLKB) == GCRBLKB;
}

int reachOf(int extent)
{
    return (int) (gcrHazardRatio * (float) extent + 0.99999f);
}

void addFlags(GCRChannel *ch, int c1, int c2, int t1, int t2, int bits)
{
    for (int c = c1; c <= c2; c++)
        for (int t = t1; t <= t2; t++) ch->gcr_result[c][t] |= bits;
}

void trackHazard(GCRChannel *ch, int c1, int c2, int t1, int t2)
{
    int L = ch->gcr_length;
    int reach = reachOf(t2 - t1 + 1);
    int k = c1 - reach;
    if (k <= 0) {
        for (int t = t1 - 1; t <= t2 + 1; t++) {
            GCRPin *p = &ch->gcr_leftPins[t];
            if (p->gcr_state != GCR_PIN_FREE) continue;
            p->gcr_state = GCR_PIN_HAZARD;
            p->gcr_distance = (short) c1;
            p->gcr_size = (short) (c2 - c1);
        }
        k = 0;
    }
    addFlags(ch, k, c1 - 1, t1 - 1, t2 + 1, GCRVL);
    addFlags(ch, c1, c2, t1 - 1, t2 + 1, GCRVL | GCRVR);
    int e = c2 + reach;
    if (e >= L) {
        for (int t = t1 - 1; t <= t2 + 1; t++) {
            GCRPin *p = &ch->gcr_rightPins[t];
            if (p->gcr_state == GCR_PIN_FREE) p->gcr_state = GCR_PIN_HAZARD;
            if (p->gcr_state != GCR_PIN_HAZARD) continue;
            p->gcr_distance = (short) (L - c2);
            p->gcr_size = (short) (c2 - c1);
        }
        e = L;
    }
    addFlags(ch, c2 + 1, e, t1 - 1, t2 + 1, GCRVR);
}

void columnHazard(GCRChannel *ch, int c1, int c2, int t1, int t2)
{
    int W = ch->gcr_width;
    int reach = reachOf(c2 - c1 + 1);
    int k = t1 - reach;
    if (k < 0) {
        for (int c = c1 - 1; c <= c2 + 1; c++) {
            GCRPin *p = &ch->gcr_bottomPins[c];
            if (p->gcr_state != GCR_PIN_FREE) continue;
            p->gcr_state = GCR_PIN_HAZARD;
            p->gcr_distance = (short) t1;
            p->gcr_size = (short) (t2 - t1);
        }
        k = 0;
    }
    addFlags(ch, c1 - 1, c2 + 1, k, t1 - 1, GCRVD);
    addFlags(ch, c1 - 1, c2 + 1, t1, t2, GCRVU | GCRVD);
    int e = t2 + reach;
    if (e >= W) {
        for (int c = c1 - 1; c <= c2 + 1; c++) {
            GCRPin *p = &ch->gcr_topPins[c];
            if (p->gcr_state == GCR_PIN_FREE) p->gcr_state = GCR_PIN_HAZARD;
            if (p->gcr_state != GCR_PIN_HAZARD) continue;
            p->gcr_distance = (short) (W - t2);
            p->gcr_size = (short) (t2 - t1);
        }
        e = W;
    }
    addFlags(ch, c1 - 1, c2 + 1, t2 + 1, e, GCRVU);
}

// Edge pins of state 2 get the obstacle's extent; their neighbours on the
// same side a mark.
void edgePins(GCRPin *pins, int n, std::vector<int> sizes)
{
    for (int i = 1; i <= n; i++) {
        GCRPin *p = &pins[i];
        if (p->gcr_state == GCR_PIN_BLOCKED1)
            p->gcr_size = (short) sizes[i];
        else if (pins[i - 1].gcr_state == GCR_PIN_BLOCKED1
                 || pins[i + 1].gcr_state == GCR_PIN_BLOCKED1)
            p->gcr_state |= GCR_PIN_NEARBLOCK;
    }
}

} // namespace

void RtrHazards(GCRChannel *ch)
{
    int L = ch->gcr_length, W = ch->gcr_width;
    Extents x;
    x.cols = L + 2;
    x.tracks = W + 2;
    x.v.assign((size_t) x.cols * x.tracks, 0);
    x.h.assign((size_t) x.cols * x.tracks, 0);
    // Runs of blocked cells along each column and along each track.
    for (int c = 1; c <= L; c++) {
        for (int t = 1; t <= W;) {
            if (!blocked(ch, c, t)) {
                t++;
                continue;
            }
            int e = t;
            while (e + 1 <= W && blocked(ch, c, e + 1)) e++;
            for (int i = t; i <= e; i++) x.V(c, i) = e - t + 1;
            t = e + 1;
        }
    }
    for (int t = 1; t <= W; t++) {
        for (int c = 1; c <= L;) {
            if (!blocked(ch, c, t)) {
                c++;
                continue;
            }
            int e = c;
            while (e + 1 <= L && blocked(ch, e + 1, t)) e++;
            for (int i = c; i <= e; i++) x.H(i, t) = e - c + 1;
            c = e + 1;
        }
    }

    std::vector<int> sizes(std::max(L, W) + 2, 0);
    for (int c = 1; c <= L; c++) sizes[c] = x.V(c, 1);
    edgePins(ch->gcr_bottomPins, L, sizes);
    for (int c = 1; c <= L; c++) sizes[c] = x.V(c, W);
    edgePins(ch->gcr_topPins, L, sizes);
    for (int t = 1; t <= W; t++) sizes[t] = x.H(1, t);
    edgePins(ch->gcr_leftPins, W, sizes);
    for (int t = 1; t <= W; t++) sizes[t] = x.H(L, t);
    edgePins(ch->gcr_rightPins, W, sizes);

    // Obstacles wider than tall block tracks.
    auto allBlocked = [&](int c, int t1, int t2) {
        for (int t = t1; t <= t2; t++)
            if (!blocked(ch, c, t)) return false;
        return true;
    };
    for (int c = 1; c <= L; c++) {
        for (int t = 1; t <= W; t++) {
            bool both = blockedBoth(ch, c, t);
            if (!both && !(x.V(c, t) < x.H(c, t) && !(ch->gcr_result[c][t] & GCRVL))) continue;
            int t1 = t, t2 = t;
            while (t2 + 1 <= W && (x.V(c, t2 + 1) < x.H(c, t2 + 1) || blockedBoth(ch, c, t2 + 1)))
                t2++;
            int c1 = c, c2 = c;
            while (c2 + 1 <= L && allBlocked(c2 + 1, t1, t2)) c2++;
            while (c1 - 1 >= 1 && allBlocked(c1 - 1, t1, t2)) c1--;
            trackHazard(ch, c1, c2, t1, t2);
            t = t2;
        }
    }
    // Obstacles taller than wide block columns.
    auto rowBlocked = [&](int t, int c1, int c2) {
        for (int c = c1; c <= c2; c++)
            if (!blocked(ch, c, t)) return false;
        return true;
    };
    for (int t = 1; t <= W; t++) {
        for (int c = 1; c <= L; c++) {
            bool both = blockedBoth(ch, c, t);
            if (!both && !(x.H(c, t) < x.V(c, t) && !(ch->gcr_result[c][t] & GCRVU))) continue;
            int c1 = c, c2 = c;
            while (c2 + 1 <= L && (x.H(c2 + 1, t) < x.V(c2 + 1, t) || blockedBoth(ch, c2 + 1, t)))
                c2++;
            int t1 = t, t2 = t;
            while (t2 + 1 <= W && rowBlocked(t2 + 1, c1, c2)) t2++;
            while (t1 - 1 >= 1 && rowBlocked(t1 - 1, c1, c2)) t1--;
            columnHazard(ch, c1, c2, t1, t2);
            c = c2;
        }
    }
}
