// Track operations on the column array: whether a track can take a net's
// vertical wire, the jog of a net from one track to another, the chains
// that link the tracks of a split net, and copies of the column.  Elements
// 0 and width+1 stand for the bottom and top edge.

#include <cstring>

#include "gcr/gcr.h"

// A jog is a vertical wire moving a net between tracks of the column array. gcrMoveTrack carries
// it out without checking the path, so the tracks must first be tested, for instance one by one
// with gcrBlocked. The tracks of a split net form a doubly linked chain through gcr_hi and gcr_lo,
// with -1 at its ends, and moving, linking and unlinking all have to keep it joined. The links are
// indices, not pointers, so a copied column can take trial jogs at once.
static inline bool gcrOther(GCRNet *a, GCRNet *net)
{
    return a != nullptr && a != net;
}

bool gcrBlocked(GCRColEl *col, int t, GCRNet *net, int last)
{
    GCRColEl *e = &col[t];
    if (gcrOther(e->gcr_v, net)) return true;
    // GCRCE bars a wire from going on past a track, so the track where it ends, given as last, is
    // exempt, and so is one the net already holds.
    if ((e->gcr_flags & GCRCE) && t != last && e->gcr_h != net) return true;
    if ((e->gcr_flags & (GCRCC | GCRBLKP | GCRBLKM)) && gcrOther(e->gcr_h, net)) return true;
    return (e->gcr_flags & GCRX) != 0;
}

bool gcrVertClear(GCRColEl *col, int from, int to)
{
    GCRNet *n = col[from].gcr_h;
    int lo = from < to ? from : to, hi = from < to ? to : from;
    for (int t = lo; t <= hi; t++) {
        GCRColEl *e = &col[t];
        if (gcrOther(e->gcr_v, n)) return false;
        // The bar lies between a track and the one above, so the topmost track is exempt whichever
        // way the move goes.
        if ((e->gcr_flags & GCRCE) && t != hi) return false;
        if ((e->gcr_flags & (GCRCC | GCRX | GCRBLKP | GCRBLKM)) && gcrOther(e->gcr_h, n))
            return false;
    }
    return true;
}

static void gcrEmpty(GCRColEl *e)
{
    e->gcr_h = nullptr;
    e->gcr_hOk = e->gcr_lOk = 0;
    e->gcr_hi = e->gcr_lo = -1;
}

void gcrMoveTrack(GCRColEl *col, GCRNet *net, int from, int to)
{
    if (from == to) return;
    if (net == nullptr) net = col[from].gcr_wanted;
    bool up = from < to;
    int step = up ? 1 : -1;
    // Written for an upward move; a downward one exchanges hi with lo and
    // hOk with lOk.
    auto Hi = [up](GCRColEl &e) -> int & { return up ? e.gcr_hi : e.gcr_lo; };
    auto Lo = [up](GCRColEl &e) -> int & { return up ? e.gcr_lo : e.gcr_hi; };
    auto HOk = [up](GCRColEl &e) -> int & { return up ? e.gcr_hOk : e.gcr_lOk; };
    auto LOk = [up](GCRColEl &e) -> int & { return up ? e.gcr_lOk : e.gcr_hOk; };

    int a = from;
    for (int i = from + step; i != to; i += step) {
        GCRColEl &e = col[i];
        e.gcr_v = net;
        if (e.gcr_h == net) {
            // A piece of the net on the way stays only if its track is wanted, and is then marked
            // as joined to the kept piece before it.
            if (e.gcr_wanted == net) {
                LOk(e) = 1;
                HOk(col[a]) = 1;
                a = i;
            } else {
                gcrUnlinkTrack(col, i);
            }
        }
        if (e.gcr_flags & GCRCC) e.gcr_flags |= GCRX | GCRBLKP | GCRBLKM;
    }

    GCRColEl &f = col[from], &d = col[to];
    if (d.gcr_wanted == net || (!d.gcr_hOk && !d.gcr_lOk))
        d.gcr_h = net;
    else
        gcrEmpty(&d);

    // A source track that the net wants at the right edge keeps its piece, so the move becomes a
    // split.
    bool split = f.gcr_wanted == net;
    if (split) {
        Hi(f) = to;
        Lo(d) = from;
        HOk(f) = 1;
        LOk(d) = 1;
    } else {
        Lo(d) = Lo(f);
        if (Lo(f) != -1) Hi(col[Lo(f)]) = to;
        // With the net on 2 and 8, moving 2 to 5 links 5 and 8. Moving 2 to 8 merges the pieces:
        // the link is skipped, or 8 would point to itself.
        if (Hi(f) != -1 && (up ? to < Hi(f) : to > Hi(f))) {
            Hi(d) = Hi(f);
            Lo(col[Hi(f)]) = to;
        }
        f.gcr_hi = f.gcr_lo = -1;
    }
    f.gcr_v = d.gcr_v = net;
    if (!split) gcrEmpty(&f);
}

void gcrUnlinkTrack(GCRColEl *col, int t)
{
    GCRColEl *e = &col[t];
    if (e->gcr_hi != -1) col[e->gcr_hi].gcr_lo = e->gcr_lo;
    if (e->gcr_lo != -1) col[e->gcr_lo].gcr_hi = e->gcr_hi;
    e->gcr_hi = e->gcr_lo = -1;
    e->gcr_h = nullptr;
}

void LinkTrack(GCRColEl *col, GCRNet *net, int t, int width)
{
    GCRColEl *e = &col[t];
    if (e->gcr_hi != -1 || e->gcr_lo != -1) {
        gcrBotch("LinkTrack");
        return;
    }
    e->gcr_h = net;
    for (int i = t + 1; i <= width; i++) {
        if (col[i].gcr_h == net) {
            e->gcr_hi = i;
            col[i].gcr_lo = t;
            break;
        }
    }
    for (int i = t - 1; i >= 1; i--) {
        if (col[i].gcr_h == net) {
            e->gcr_lo = i;
            col[i].gcr_hi = t;
            break;
        }
    }
}

GCRColEl *gcrCopyCol(GCRColEl *col, int width)
{
    size_t bytes = sizeof(GCRColEl) * (size_t) (width + 2);
    GCRColEl *copy = (GCRColEl *) mallocZamix(bytes);
    memcpy(copy, col, bytes);
    return copy;
}

void gcrShellSort(GCRNet **nets, int n, int order)
{
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < n; i++) {
            for (int j = i - gap; j >= 0; j -= gap) {
                int a = nets[j]->gcr_sortDist, b = nets[j + gap]->gcr_sortDist;
                // Order 0 sorts by falling gcr_sortDist, any other value by rising.
                if (order == 0 ? a >= b : a <= b) break;
                GCRNet *tmp = nets[j];
                nets[j] = nets[j + gap];
                nets[j + gap] = tmp;
            }
        }
    }
}
