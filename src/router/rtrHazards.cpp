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

int reachOf(int extent)
{
    return (int) (gcrHazardRatio * (float) extent + 0.99999f);
}

// The hazard of an obstacle spanning a1..a2 along the routing direction
// (columns for a track hazard, tracks for a column hazard) and b1..b2
// across it: the cells before it, over it and after it, one line either
// side, are to be left; an edge it reaches makes the pins there hazards.
void hazard(GCRChannel *ch, bool track, int a1, int a2, int b1, int b2)
{
    int n = track ? ch->gcr_length : ch->gcr_width;
    GCRPin *low = track ? ch->gcr_leftPins : ch->gcr_bottomPins;
    GCRPin *high = track ? ch->gcr_rightPins : ch->gcr_topPins;
    int before = track ? GCRVL : GCRVD, after = track ? GCRVR : GCRVU;
    auto mark = [&](int from, int to, int bits) {
        for (int a = from; a <= to; a++)
            for (int b = b1 - 1; b <= b2 + 1; b++)
                (track ? ch->gcr_result[a][b] : ch->gcr_result[b][a]) |= (unsigned short) bits;
    };
    int reach = reachOf(b2 - b1 + 1);
    int k = a1 - reach;
    // The left edge counts as reached from 0 on, the bottom edge below it.
    if (track ? k <= 0 : k < 0) {
        for (int b = b1 - 1; b <= b2 + 1; b++) {
            GCRPin *p = &low[b];
            if (p->gcr_state != GCR_PIN_FREE) continue;
            p->gcr_state = GCR_PIN_HAZARD;
            p->gcr_distance = (short) a1;
            p->gcr_size = (short) (a2 - a1);
        }
        k = 0;
    }
    mark(k, a1 - 1, before);
    mark(a1, a2, before | after);
    int e = a2 + reach;
    if (e >= n) {
        for (int b = b1 - 1; b <= b2 + 1; b++) {
            GCRPin *p = &high[b];
            if (p->gcr_state == GCR_PIN_FREE) p->gcr_state = GCR_PIN_HAZARD;
            if (p->gcr_state != GCR_PIN_HAZARD) continue;
            p->gcr_distance = (short) (n - a2);
            p->gcr_size = (short) (a2 - a1);
        }
        e = n;
    }
    mark(a2 + 1, e, after);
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

// The runs of obstacle cells that make hazards along one routing direction:
// a is the position along it (columns for tracks), b across it.  A run
// starts at a cell blocked on both layers, or at one whose obstacle is
// longer along than across and not marked yet; it goes on across while
// that holds, and widens along while every cell of it is blocked.
void hazardRuns(GCRChannel *ch, Extents &x, bool track)
{
    int A = track ? ch->gcr_length : ch->gcr_width, B = track ? ch->gcr_width : ch->gcr_length;
    auto cell = [&](int a, int b) { return track ? ch->gcr_result[a][b] : ch->gcr_result[b][a]; };
    auto across = [&](int a, int b) { return track ? x.V(a, b) : x.H(b, a); };
    auto along = [&](int a, int b) { return track ? x.H(a, b) : x.V(b, a); };
    auto both = [&](int a, int b) { return (cell(a, b) & GCRBLKB) == GCRBLKB; };
    auto allBlocked = [&](int a, int b1, int b2) {
        for (int b = b1; b <= b2; b++)
            if (!(cell(a, b) & GCRBLKB)) return false;
        return true;
    };
    int marked = track ? GCRVL : GCRVU;
    for (int a = 1; a <= A; a++) {
        for (int b = 1; b <= B; b++) {
            if (!both(a, b) && !(across(a, b) < along(a, b) && !(cell(a, b) & marked))) continue;
            int b1 = b, b2 = b;
            while (b2 + 1 <= B && (across(a, b2 + 1) < along(a, b2 + 1) || both(a, b2 + 1))) b2++;
            int a1 = a, a2 = a;
            while (a2 + 1 <= A && allBlocked(a2 + 1, b1, b2)) a2++;
            while (a1 - 1 >= 1 && allBlocked(a1 - 1, b1, b2)) a1--;
            hazard(ch, track, a1, a2, b1, b2);
            b = b2;
        }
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

    // Obstacles wider than tall block tracks, those taller than wide
    // columns; one blocked on both layers does both.
    hazardRuns(ch, x, true);
    hazardRuns(ch, x, false);
}
