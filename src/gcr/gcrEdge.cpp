// Near the right edge the opposite of the collapse: nets are split toward
// the tracks of their right-edge pins, again trying every set of
// non-overlapping jogs on copies of the column and keeping the best.

#include "gcr/gcr.h"

void gcrUncollapse(GCRChannel *ch, GCRColEl **p, int width, int lo, int hi, int score)
{
    (void) ch;
    if (score > width) gcrBotch("gcrUncollapse.");
    GCRColEl *col = *p;
    for (int a = lo; a <= hi; a++) {
        GCRNet *n = col[a].gcr_h;
        GCRNet *s = col[a].gcr_wanted;
        GCRColEl *copy = nullptr;
        int g = -1, gain = 0;
        if (n != nullptr) {
            // Split n up to a free track it wants.
            for (int t = a + 1; t <= width; t++) {
                int l = col[t].gcr_wanted == n ? 1 : 0;
                if (gcrBlocked(col, t, n, l)) break;
                if (col[t].gcr_wanted == n && col[t].gcr_h == nullptr) {
                    copy = gcrCopyCol(col, width);
                    gcrMoveTrack(copy, n, a, t);
                    g = t;
                    gain = 2;
                    break;
                }
                if (col[t].gcr_flags & GCRCE) break;
            }
        } else if (s != nullptr && col[a].gcr_v == nullptr) {
            // Bring the net that wants this empty track down to it.
            for (int t = a + 1; t <= width; t++) {
                GCRNet *r = col[t].gcr_h;
                int l = r != s ? 1 : 0;
                if (gcrBlocked(col, t, nullptr, l)) break;
                if (r == s) {
                    copy = gcrCopyCol(col, width);
                    gcrMoveTrack(copy, s, t, a);
                    g = t;
                    gain = 2;
                    break;
                }
                if (r == nullptr && col[t].gcr_wanted == s) {
                    copy = gcrCopyCol(col, width);
                    LinkTrack(copy, s, t, width);
                    gcrMoveTrack(copy, s, t, a);
                    g = t;
                    gain = 1;
                    break;
                }
                if (col[t].gcr_flags & GCRCE) break;
            }
        }
        if (copy == nullptr) continue;
        if (g <= a) {
            gcrBotch("gcrEdge, gcrUncollapse");
            freeZamix(copy);
            continue;
        }
        gcrUncollapse(ch, &copy, width, g, hi, score + gain);
        if (g < hi) hi = g - 1;
    }
    gcrEvalPat(p, score, width);
}
