// Moving the nets that hold one track: vacating tracks that must be given
// up (wanted by another net, or an obstacle ahead), then jogging rising and
// falling nets toward their next pins as far as the column allows.

#include <cstdlib>

#include "gcr/gcr.h"

// Moves nets that hold a single track to another track within one column. gcrClassify and
// gcrVacate each build a null-terminated list and write the start track, signed distance and sort
// key into the nets themselves, so one list has to be used up before the next is built.
// gcrMakeRuns takes such a list, asks gcrTryRun how far each net can get, makes the move and frees
// the list. Near the right end, as gcrEndZone tells, some landing rules are relaxed for a net on
// the track it wants.
static bool gcrEndZone(GCRChannel *ch, int c)
{
    return ch->gcr_length - c + 1 <= gcrEndDistance;
}

// Returns the signed distance to the next pin, or 0 when there is no reason to move. With t = 5, a
// lookahead of 1 and pins at (10,8) and (11,3), the second pin pulls the other way and the result
// is 0; with the second at column 12 it is 3. The scan stops at the first pin past the window, so
// it relies on pins linked in column order.
int gcrNextPinDist(GCRNet *net, int t)
{
    GCRPin *p = net->gcr_firstPin;
    if (p == nullptr || p->gcr_y == t) return 0;
    bool above = p->gcr_y - t > 0;
    for (GCRPin *q = p->gcr_pNext; q != nullptr && q->gcr_x <= p->gcr_x + gcrSteadyLookahead;
         q = q->gcr_pNext)
        if ((q->gcr_y - t > 0) != above) return 0;
    return p->gcr_y - t;
}

// Counts only the wire still to be added. With t = 2 and d = 5, if the net already runs vertically
// over tracks 2 to 4 and track 4 is free, b is 2 and the result is 3.
int gcrRunLength(GCRColEl *col, int t, int d)
{
    GCRNet *n = col[t].gcr_h;
    int step = d > 0 ? 1 : -1, b = 0;
    for (int i = t; i != t + d; i += step) {
        if (col[i].gcr_v != n) break;
        if (col[i].gcr_h == n || col[i].gcr_h == nullptr) b = i - t;
    }
    return abs(d - b);
}

// The list is allocated even when no net qualifies, and the caller owns it until gcrMakeRuns frees
// it. Its W + 1 slots hold at most one net per track plus the closing null.
GCRNet **gcrClassify(GCRChannel *ch, int *count)
{
    int W = ch->gcr_width;
    GCRColEl *col = ch->gcr_column;
    GCRNet **list = (GCRNet **) mallocZamix(sizeof(GCRNet *) * (W + 1));
    int n = 0;
    for (int t = 1; t <= W; t++) {
        GCRNet *net = col[t].gcr_h;
        if (net == nullptr || col[t].gcr_hi != -1 || col[t].gcr_lo != -1
            || net->gcr_firstPin == nullptr)
            continue;
        int d = gcrNextPinDist(net, t);
        if (d == 0) continue;
        net->gcr_dist = d;
        net->gcr_sortDist = gcrRunLength(col, t, d);
        net->gcr_track = t;
        list[n++] = net;
    }
    list[n] = nullptr;
    if (n > 0) gcrShellSort(list, n, 0);
    *count = n;
    return list;
}

int gcrTryRun(GCRChannel *ch, GCRNet *n, int from, int to, int c)
{
    if (from == to) return -1;
    GCRColEl *col = ch->gcr_column;
    bool end = gcrEndZone(ch, c);
    int f0 = col[from].gcr_flags;
    GCRNet *startWanted = col[from].gcr_wanted;
    int result = -1;
    int step = from < to ? 1 : -1;
    // A break marks a track the wire cannot cross, a continue one it may cross but not land on;
    // the last landing found wins. From 2 to 6, with 3 and 5 free, 4 held by another net without
    // flags and 6 blocked on both layers, the result is 5.
    for (int i = from; i != to + step; i += step) {
        GCRColEl *e = &col[i];
        int f = e->gcr_flags;
        bool otherH = e->gcr_h != nullptr && e->gcr_h != n;
        if ((f & GCRCE) || (e->gcr_v != nullptr && e->gcr_v != n)
            || (f & GCRBLKB) == GCRBLKB || ((f & (GCRCC | GCRBLKP | GCRBLKM)) && otherH))
            break;
        if (f & GCRTE) continue;
        bool wantsIt = e->gcr_wanted == n;
        if ((f & GCRCC) && !(end && wantsIt && (!(f0 & GCRTE) || result != -1))) continue;
        if ((f & GCRVL)
            && !((f0 & GCRVL) || ((f0 & GCRTE) && result == -1) || (wantsIt && end)))
            continue;
        if (otherH) continue;
        // A track wanted by another net is accepted only as a first landing, and only when the
        // start track is itself wanted by another net.
        if (!(e->gcr_wanted == nullptr || wantsIt
              || (result == -1 && startWanted != nullptr && startWanted != n)))
            continue;
        if (((f0 & GCRBLKB) || !(f & GCRBLKB) || (wantsIt && end)) && i != from) result = i;
    }
    return result;
}

void gcrMakeRuns(GCRChannel *ch, int c, GCRNet **list, int n, bool runMode)
{
    int W = ch->gcr_width;
    GCRColEl *col = ch->gcr_column;
    bool end = gcrEndZone(ch, c);
    for (int k = 0; k < n; k++) {
        GCRNet *net = list[k];
        int a = net->gcr_track, d = net->gcr_dist;
        int target = a + d;
        // Top pins lie at track W + 1 and bottom pins at 0, outside the usable tracks. With W = 6,
        // a net on track 4 heading for a top pin has d = 3, and its target 7 becomes 6.
        if (target > W) target = W;
        if (target < 1) target = 1;
        int i = gcrTryRun(ch, net, a, target, c);
        if (i == -1 || (!runMode && i != target)) continue;
        // When vacating, the mark on the track being left is set aside during the move and then
        // restored, so the net that wants the track keeps its claim.
        if (!runMode) {
            GCRNet *w = col[a].gcr_wanted;
            col[a].gcr_wanted = nullptr;
            gcrMoveTrack(col, net, a, i);
            col[a].gcr_wanted = w;
        } else if ((abs(a - i) >= gcrMinJogLength
                    || (end && ch->gcr_rightPins[i].gcr_net == net))
                   && abs(i - target) < abs(d)) {
            gcrMoveTrack(col, net, a, i);
        }
        gcrCheckCol(ch, c, "gcrMakeRuns");
    }
    freeZamix(list);
}

int gcrFindFreeTrack(GCRChannel *ch, int t, bool allowObstacle)
{
    int W = ch->gcr_width;
    GCRColEl *col = ch->gcr_column;
    GCRColEl *e = &col[t];
    GCRNet *n = e->gcr_h;
    if (e->gcr_v != nullptr && e->gcr_v != n) return -1;
    int lo = e->gcr_lo == -1 ? 1 : e->gcr_lo;
    int hi = e->gcr_hi == -1 ? W : e->gcr_hi;
    int d = gcrNextPinDist(n, t);
    int upCand = -1, downCand = -1;
    bool upDone = false, downDone = false;
    // A direction ends for good at a track its wire cannot cross.
    auto stops = [&](GCRColEl *x) {
        return (x->gcr_flags & GCRBLKB) == GCRBLKB || (x->gcr_v != nullptr && x->gcr_v != n)
               || (x->gcr_h != nullptr && x->gcr_h != n && (x->gcr_flags & GCRBLKB));
    };
    auto usable = [&](GCRColEl *x) {
        return (x->gcr_wanted == nullptr || x->gcr_wanted == n) && !(x->gcr_flags & GCRVL)
               && (!(x->gcr_flags & GCRBLKB) || allowObstacle);
    };
    for (int up = t + 1, down = t - 1; up <= hi || down >= lo; up++, down--) {
        if (!upDone && up <= hi) {
            GCRColEl *x = &col[up];
            if (stops(x)) {
                upDone = true;
            } else if (usable(x)) {
                if (d >= 0) return up;
                upCand = up;
                upDone = true;
                // The upper track stays a fallback, and a lower one must now be nearer than going
                // up and back to the pin. With t = 5, d = -2 and up = 6, lo becomes 2: three
                // tracks down beats 1 + 3 = 4, four would not.
                if (d + 3 * t - 2 * up + 1 > lo) lo = d + 3 * t - 2 * up + 1;
            }
        }
        if (!downDone && down >= lo) {
            GCRColEl *x = &col[down];
            if (stops(x)) {
                downDone = true;
            } else if (x->gcr_h == nullptr && usable(x)) {
                if (d < 1) return down;
                downCand = down;
                downDone = true;
                if (d + 3 * t - 2 * down - 1 < hi) hi = d + 3 * t - 2 * down - 1;
            }
        }
        if (upDone && downDone) break;
    }
    return d < 1 ? upCand : downCand;
}

void gcrVacate(GCRChannel *ch, int c)
{
    int L = ch->gcr_length, W = ch->gcr_width;
    GCRColEl *col = ch->gcr_column;
    GCRNet **list = (GCRNet **) mallocZamix(sizeof(GCRNet *) * (W + 1));
    int n = 0;
    for (int t = 1; t <= W; t++) {
        GCRColEl *e = &col[t];
        GCRNet *net = e->gcr_h;
        if (net == nullptr) continue;
        if (e->gcr_hi != -1 || e->gcr_lo != -1) continue;
        if (net->gcr_firstPin == nullptr) continue;
        // A net stays if no other net wants its track and the track need not be vacated, or the
        // channel end is within gcrEndDistance columns.
        if ((e->gcr_wanted == nullptr || e->gcr_wanted == net)
            && (!(e->gcr_flags & GCRVL) || gcrEndDistance >= L - c))
            continue;
        bool allowObstacle = (e->gcr_flags & GCRTE) || t == 1 || t == W;
        int f = gcrFindFreeTrack(ch, t, allowObstacle);
        if (f == -1 || ch->gcr_rightPins[f].gcr_net != nullptr) continue;
        net->gcr_track = t;
        net->gcr_dist = f - t;
        net->gcr_sortDist = abs(f - t);
        list[n++] = net;
    }
    list[n] = nullptr;
    if (n == 0) {
        freeZamix(list);
        return;
    }
    gcrShellSort(list, n, 1);
    // With runMode false a net moves only if it reaches exactly the chosen track. The list is
    // freed there, so only the empty case above frees it here.
    gcrMakeRuns(ch, c, list, n, false);
}
