// The first phase of every column: the column's top and bottom pins are
// brought onto the nearest tracks their vertical wires can reach.

#include "gcr/gcr.h"

void gcrFeasMove(GCRColEl *col, GCRNet *net, int edge, int t, int W)
{
    GCRColEl *e = &col[edge];
    e->gcr_hi = e->gcr_lo = -1;
    if (col[t].gcr_h == net) {
        e->gcr_hi = col[t].gcr_hi;
        e->gcr_lo = col[t].gcr_lo;
    } else if (edge == W + 1) {
        for (int i = t - 1; i >= 1; i--) {
            if (col[i].gcr_h == net) {
                e->gcr_lo = i;
                col[i].gcr_hi = t;
                break;
            }
        }
    } else {
        for (int i = t + 1; i <= W; i++) {
            if (col[i].gcr_h == net) {
                e->gcr_hi = i;
                col[i].gcr_lo = t;
                break;
            }
        }
    }
    gcrMoveTrack(col, net, edge, t);
    e->gcr_hi = e->gcr_lo = -1;
}

// The first track from the edge inward that is free or holds the net, or
// -1 when a track that blocks the net's wire comes first.
static int gcrFirstTrack(GCRColEl *col, GCRNet *net, int from, int to, int last)
{
    int step = from < to ? 1 : -1;
    for (int t = from; t != to + step; t += step) {
        if (gcrBlocked(col, t, net, last)) return -1;
        if (col[t].gcr_h == nullptr || col[t].gcr_h == net) return t;
    }
    return -1;
}

void gcrFeasible(GCRChannel *ch, int c)
{
    int W = ch->gcr_width;
    GCRColEl *col = ch->gcr_column;
    GCRPin *topPin = &ch->gcr_topPins[c], *botPin = &ch->gcr_bottomPins[c];
    GCRNet *T = topPin->gcr_net, *B = botPin->gcr_net;
    // The bottom pin was linked before the top one.
    gcrUnlinkPin(botPin);
    gcrUnlinkPin(topPin);

    int tT = -1, tB = -1;
    if (T != nullptr) tT = gcrFirstTrack(col, T, W, 1, 0);
    if (B != nullptr) {
        col[0].gcr_hi = col[0].gcr_lo = -1;
        tB = gcrFirstTrack(col, B, 1, W, W);
    }
    bool topFailed = T != nullptr && tT == -1;
    bool botFailed = B != nullptr && tB == -1;

    auto connectTop = [&]() {
        gcrFeasMove(col, T, W + 1, tT, W);
        gcrWantRightPin(ch, tT, c);
    };
    auto connectBottom = [&]() {
        gcrFeasMove(col, B, 0, tB, W);
        gcrWantRightPin(ch, tB, c);
    };

    if (topFailed && botFailed && T == B && T->gcr_firstPin == nullptr) {
        for (int t = 1; t <= W; t++)
            if (gcrBlocked(col, t, T, W)) return;
        gcrMoveTrack(col, T, W + 1, 0);
        return;
    }
    if (topFailed || botFailed || T == nullptr || B == nullptr || tB < tT) {
        if (T != nullptr && !topFailed) connectTop();
        if (B != nullptr && !botFailed) connectBottom();
    } else if (T == B) {
        gcrFeasMove(col, T, W + 1, tT, W);
        gcrFeasMove(col, B, 0, tB, W);
        gcrWantRightPin(ch, tT, c);
    } else if (W - tT - 1 < tB) {
        connectTop();
        botFailed = true;
    } else {
        connectBottom();
        topFailed = true;
    }
    if (topFailed) gcrRouteError(ch, c, W, "Can't make top connection", T->gcr_id);
    if (botFailed) gcrRouteError(ch, c, 1, "Can't make bottom connection", B->gcr_id);
}
