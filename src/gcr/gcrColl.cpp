// Joining the pieces of split nets: an exhaustive search over sets of
// non-overlapping vertical jogs, each tried on a copy of the column, that
// keeps the best pattern; then the outermost pieces of the nets that stay
// split are moved toward each other.

#include "gcr/gcr.h"

// The search's best pattern, its score, and the split positions of the best
// pattern computed so far (entries 0 .. gcrSplitLast).
static GCRColEl *gcrBestPat = nullptr;
static int gcrBestScore = 0;
static int *gcrSplits = nullptr;
static int gcrSplitSize = 0;
static int gcrSplitLast = -1;

void gcrInitCollapse(int size)
{
    gcrBestScore = 0;
    gcrSplitLast = -1;
    if (gcrSplits != nullptr) freeZamix(gcrSplits);
    gcrSplits = (int *) mallocZamix(sizeof(int) * (size > 0 ? size : 1));
    gcrSplitSize = size;
    if (gcrBestPat != nullptr) freeZamix(gcrBestPat);
    gcrBestPat = nullptr;
}

int gcrNextSplit(GCRColEl *col, int width, int i)
{
    for (int j = i + 1; j < width / 2; j++) {
        if (col[j].gcr_hi != -1 && col[j].gcr_lo == -1) return j;
        int k = width - j + 1;
        if (col[k].gcr_lo != -1 && col[k].gcr_hi == -1) return j;
    }
    return width + 1;
}

// The i-th split position of the best pattern, remembered once computed.
static int gcrBestSplit(int i, int width)
{
    if (i >= gcrSplitSize) return width + 1;
    while (gcrSplitLast < i) {
        int from = gcrSplitLast < 0 ? 0 : gcrSplits[gcrSplitLast];
        gcrSplitLast++;
        gcrSplits[gcrSplitLast] = from > width ? width + 1 : gcrNextSplit(gcrBestPat, width, from);
    }
    return gcrSplits[i];
}

static int gcrVerticals(GCRColEl *col, int width)
{
    int n = 0;
    for (int t = 1; t < width; t++)
        if (col[t].gcr_v != nullptr) n++;
    return n;
}

static void gcrNewBest(GCRColEl *pat, int score)
{
    if (gcrBestPat != nullptr) freeZamix(gcrBestPat);
    gcrBestPat = pat;
    gcrBestScore = score;
    gcrSplitLast = -1;
}

void gcrEvalPat(GCRColEl **p, int score, int width)
{
    GCRColEl *pat = *p;
    *p = nullptr;
    if (gcrBestPat == nullptr || score > gcrBestScore) {
        gcrNewBest(pat, score);
        return;
    }
    if (score < gcrBestScore) {
        freeZamix(pat);
        return;
    }
    // Equal scores: the pattern whose split pieces lie farther from both
    // edges wins.
    int prev = 0;
    for (int i = 0; i < width / 2; i++) {
        int best = gcrBestSplit(i, width);
        int mine = prev > width ? width + 1 : gcrNextSplit(pat, width, prev);
        prev = mine;
        if (best == width + 1 || mine < best) {
            freeZamix(pat);
            return;
        }
        if (mine > best) {
            gcrNewBest(pat, score);
            return;
        }
    }
    if (gcrVerticals(pat, width) >= gcrVerticals(gcrBestPat, width))
        gcrNewBest(pat, score);
    else
        freeZamix(pat);
}

void gcrCollapse(GCRColEl **p, int width, int lo, int hi, int score)
{
    if (score > width) gcrBotch("gcrCollapse.");
    GCRColEl *col = *p;
    for (int i = lo; i <= hi; i++) {
        int k = col[i].gcr_hi;
        if (k == -1 || col[i].gcr_hOk || !gcrVertClear(col, i, k)) continue;
        GCRColEl *copy = gcrCopyCol(col, width);
        GCRNet *net = col[i].gcr_h;
        if (col[k].gcr_wanted == net || col[i].gcr_wanted != net)
            gcrMoveTrack(copy, net, i, k);
        else
            gcrMoveTrack(copy, net, k, i);
        GCRNet *left = copy[k].gcr_h;
        if (left != nullptr) {
            // A net that is done frees its track, which is worth more.
            bool busy = copy[k].gcr_hi != -1 || copy[k].gcr_lo != -1 || left->gcr_firstPin != nullptr;
            gcrCollapse(&copy, width, k, hi, score + (busy ? 1 : 2));
        } else {
            freeZamix(copy);
        }
        if (k < hi) hi = k - 1;
    }
    gcrEvalPat(p, score, width);
}

void gcrPickBest(GCRChannel *ch)
{
    if (gcrBestPat == nullptr || ch->gcr_column != nullptr) {
        gcrBotch("gcrPickBest");
        // Keep the route going on whichever column array there is.
        if (ch->gcr_column == nullptr) return;
        if (gcrBestPat != nullptr) freeZamix(gcrBestPat);
        gcrBestPat = nullptr;
        return;
    }
    ch->gcr_column = gcrBestPat;
    gcrBestPat = nullptr;
}

void gcrReduceRange(GCRColEl *col, int width)
{
    for (int i = 1; i < width; i++) {
        GCRColEl *e = &col[i];
        GCRNet *net = e->gcr_h;
        if (e->gcr_hi != -1 && e->gcr_lo == -1 && e->gcr_wanted != net && !e->gcr_hOk) {
            int a = i;
            for (int j = i + 1; j <= width; j++) {
                GCRColEl *x = &col[j];
                if (x->gcr_h == net || gcrBlocked(col, j, net, width)
                    || (!(e->gcr_flags & GCRBLKB) && (x->gcr_flags & GCRBLKB)))
                    break;
                if (x->gcr_h == nullptr && !(x->gcr_flags & GCRCC)) a = j;
            }
            if (a - i >= gcrMinJogLength) gcrMoveTrack(col, net, i, a);
        }
        int a = width - i + 1;
        e = &col[a];
        net = e->gcr_h;
        if (e->gcr_hi == -1 && e->gcr_lo != -1 && e->gcr_wanted != net && !e->gcr_lOk) {
            int b = a;
            for (int j = a - 1; j >= 1; j--) {
                GCRColEl *x = &col[j];
                if (x->gcr_h == net || gcrBlocked(col, j, net, 0)
                    || (!(e->gcr_flags & GCRBLKB) && (x->gcr_flags & GCRBLKB)))
                    break;
                if (x->gcr_h != nullptr || (x->gcr_flags & GCRCC)) continue;
                b = j;
                break;
            }
            if (a - b >= gcrMinJogLength) gcrMoveTrack(col, net, a, b);
        }
    }
}
