// Extraction timing and interaction statistics over a cell hierarchy, for
// the extractor's debug command.

#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "extract/extInt.h"
#include "textio/textio.h"

namespace {
// Min, max, mean and deviation are built up without keeping the samples. extStatInit must run
// first, extStatAdd folds in one value, and extStatPrint derives the mean and deviation from the
// two sums and the count.
struct ExtRunningStat {
    double min, max, sum, sumSquares;
    int count;
};

void extStatInit(ExtRunningStat *s)
{
    s->min = 67108860.0;
    s->max = -67108860.0;
    s->sum = s->sumSquares = 0.0;
    s->count = 0;
}

void extStatAdd(ExtRunningStat *s, double x)
{
    if (x < s->min) s->min = x;
    if (x > s->max) s->max = x;
    s->sum += x;
    s->sumSquares += x * x;
    s->count++;
}

void extStatPrint(const char *title, ExtRunningStat *s, FILE *f)
{
    fprintf(f, "%s", title);
    if (s->min < 67108860.0) fprintf(f, " %8.2f", s->min);
    else fprintf(f, "   <none>");
    if (s->max > -67108860.0) fprintf(f, " %8.2f", s->max);
    else fprintf(f, "   <none>");
    double mean = 0, sd = 0;
    if (s->count > 0) {
        mean = s->sum / s->count;
        // The variance is the mean of the squares less the square of the mean: samples 2 and 4
        // give 20 / 2 - 9 = 1. Rounding can leave a tiny negative value for nearly equal samples,
        // and the test below keeps that out of sqrt.
        double v = s->sumSquares / s->count - mean * mean;
        sd = v > 0 ? std::sqrt(v) : 0.0;
    }
    fprintf(f, " %8.2f %8.2f\n", mean, sd);
}

struct TimePair {
    long sec, usec;
};

// The paint counts, paintTime, cellTime and the areas are measured cell by cell. The hier, flat
// and incr fields are then summed from the measured fields of several records, so they mean
// nothing until the measuring pass is complete.
struct ExtCellStats {
    CellDef *def;
    TimePair paintTime, cellTime, hierTime, incrTime;
    int paintFets, paintRects, hierFets, hierRects, flatFets, flatRects;
    long long cellArea, interArea, clipArea;
};

// The first nine values index statTitles in the same order, so the two lists must change together.
// The last three have no title, because just their sums are used, for the area-weighted means.
enum { S_FETS_PAINT, S_FETS_HIER, S_FETS_FLAT, S_RECTS_PAINT, S_RECTS_HIER, S_RECTS_FLAT,
       S_INCR, S_CLIP, S_INTER, S_CELLAREA, S_INTERAREA, S_CLIPAREA, S_NUM };
const char *const statTitles[9] = {"fets/sec paint ", "fets/sec hier  ", "fets/sec flat  ",
                                   "rects/sec paint", "rects/sec hier ", "rects/sec flat ",
                                   "tot incr time  ", "% cell clipped ", "% cell interact"};
ExtRunningStat stats[S_NUM];
FILE *extTimesNullFile = nullptr;
HashTable extTimesTable;

TimePair userTime()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return {(long)ru.ru_utime.tv_sec, (long)ru.ru_utime.tv_usec};
}

TimePair diff(TimePair a, TimePair b)
{
    TimePair d = {b.sec - a.sec, b.usec - a.usec};
    // Borrow a second when the microseconds go negative: from 3 s 900000 to 5 s 100000 gives 2 s
    // -800000, which becomes 1 s 200000.
    if (d.usec < 0) {
        d.usec += 1000000;
        d.sec--;
    }
    return d;
}

void addTime(TimePair *t, TimePair a)
{
    t->sec += a.sec;
    t->usec += a.usec;
    if (t->usec > 1000000) {
        t->usec -= 1000000;
        t->sec++;
    }
}

double secs(TimePair t)
{
    return t.sec + t.usec / 1000000.0;
}

// Measures the user CPU time of one call. A result under one second is too coarse, so the call is
// repeated ten times and the average replaces it: ten runs in 2.5 s give 250000 microseconds. The
// procedure may therefore run eleven times on the same cell and must leave it ready for another
// run.
void extTimeCall(void (*proc)(CellDef *), CellDef *def, TimePair *out)
{
    TimePair a = userTime();
    (*proc)(def);
    *out = diff(a, userTime());
    if (out->sec <= 0) {
        a = userTime();
        for (int i = 0; i < 10; i++) (*proc)(def);
        TimePair d = diff(a, userTime());
        long us = (d.sec * 1000000 + d.usec) / 10;
        *out = {us / 1000000, us % 1000000};
    }
}

// Frees its regions and resets the tile marks itself, since extTimeCall may run it again at once
// and the next run must find unvisited tiles. extTimesNullFile must be open.
void extTimeFlat(CellDef *def)
{
    ExtNodeRegion *nodes = extFlatCell(def, extTimesNullFile);
    ExtFreeRegionList((ExtRegion *)nodes);
    ExtClearTileMarks(def, ExtUnvisited);
}

void extTimeCell(CellDef *def)
{
    extWriteCellFile(def, extTimesNullFile, false);
}

// Adds up the non-space tiles plane by plane, so material present on two planes counts twice. The
// callback returns 0 to keep the search going.
int extCountRects(CellDef *def)
{
    int n = 0;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        DBSrPaintArea(
            nullptr, def->cd_planes[p], &TiPlaneRect, &DBAllButSpaceBits,
            [](Tile *, ClientData cd) -> int {
                (*(int *)cd)++;
                return 0;
            },
            (ClientData)&n);
    return n;
}

// The regions are built just to be counted. The marks they leave on the tiles are reset before the
// list is freed, so later region searches start from unvisited tiles.
int extCountFets(CellDef *def)
{
    ExtRegion *list = extFindTransistors(def);
    ExtClearTileMarks(def, ExtUnvisited);
    int n = 0;
    for (ExtRegion *r = list; r != nullptr; r = r->next) n++;
    ExtFreeRegionList(list);
    return n;
}

// Looks up without creating an entry, so a null result means the cell is not part of the hierarchy
// being reported. The walks below use that to stop at its edge.
ExtCellStats *statsOf(CellDef *def)
{
    HashEntry *he = HashLookOnly(&extTimesTable, (const void *)def);
    return he != nullptr ? (ExtCellStats *)he->h_value : nullptr;
}

// Gives each definition under the root one record, however many uses it has. The record is entered
// in the table before the descent, so a second visit returns at once. The caller owns the records
// through the vector.
void extCollectDefs(CellDef *def, std::vector<ExtCellStats *> *all)
{
    HashEntry *he = HashFind(&extTimesTable, (const void *)def);
    if (he->h_value != nullptr)
        return;
    ExtCellStats *cs = new ExtCellStats();
    cs->def = def;
    he->h_value = (ClientData)cs;
    all->push_back(cs);
    struct A {
        std::vector<ExtCellStats *> *all;
    } a = {all};
    DBEnumUses(
        def,
        [](CellUse *u, ClientData cd) -> int {
            extCollectDefs(u->cu_def, ((A *)cd)->all);
            return 0;
        },
        (ClientData)&a);
}

// The cd_client field serves as the visited flag of incrWalk and hierWalk. It must be zero in all
// definitions before either starts, otherwise cells would be skipped and their times lost.
void clearMarks()
{
    DBCellEnumDefs(
        0, [](CellDef *d, ClientData) -> int { d->cd_client = 0; return 0; }, nullptr);
}

// Climbs from a cell to its ancestors and adds the cell time of each one once, which is the cost
// of extracting again after a change in that cell. If a root uses A and B, both use C, and the
// cell times are 1, 2, 3 and 1 s, then C gets 7 s: the mark keeps the root from being added
// through both A and B.
void incrWalk(CellDef *def, TimePair *sum)
{
    ExtCellStats *cs = statsOf(def);
    if (cs == nullptr || def->cd_client != 0)
        return;
    def->cd_client = (ClientData)1;
    addTime(sum, cs->cellTime);
    for (CellUse *u = def->cd_parents; u != nullptr; u = u->cu_nextuse)
        if (u->cu_parent != nullptr) incrWalk(u->cu_parent, sum);
}

// Goes down instead of up, adding each definition once whatever its number of uses. In the same
// example the root gets 7 s, with C's time and counts included a single time.
void hierWalk(CellDef *def, ExtCellStats *into)
{
    ExtCellStats *cs = statsOf(def);
    if (cs == nullptr || def->cd_client != 0)
        return;
    def->cd_client = (ClientData)1;
    addTime(&into->hierTime, cs->cellTime);
    into->hierFets += cs->paintFets;
    into->hierRects += cs->paintRects;
    struct A {
        ExtCellStats *into;
    } a = {into};
    DBEnumUses(
        def,
        [](CellUse *u, ClientData cd) -> int {
            hierWalk(u->cu_def, ((A *)cd)->into);
            return 0;
        },
        (ClientData)&a);
}

// Counts as if the hierarchy were expanded, so there is no visited mark: a cell used along two
// paths is added twice. The caller must zero both totals first.
void flatCount(CellDef *def, int *fets, int *rects)
{
    ExtCellStats *cs = statsOf(def);
    if (cs == nullptr)
        return;
    *fets += cs->paintFets;
    *rects += cs->paintRects;
    struct A {
        int *fets, *rects;
    } a = {fets, rects};
    DBEnumUses(
        def,
        [](CellUse *u, ClientData cd) -> int {
            A *a = (A *)cd;
            // The child is counted into fresh totals because one instance's count has to be
            // multiplied by the array size before it is added to the parent's.
            int f = 0, r = 0;
            flatCount(u->cu_def, &f, &r);
            const ArrayInfo &ar = u->cu_array;
            // Array bounds are inclusive and may run in either direction: indices 0 to 3 by 0 to 1
            // make 4 * 2 = 8 instances, and a use that is not an array makes 1.
            int n = (std::abs(ar.ar_xhi - ar.ar_xlo) + 1) * (std::abs(ar.ar_yhi - ar.ar_ylo) + 1);
            *a->fets += f * n;
            *a->rects += r * n;
            return 0;
        },
        (ClientData)&a);
}

void extCellReport(ExtCellStats *cs, FILE *f)
{
    double clip = 0, inter = 0;
    if (cs->cellArea > 0) {
        clip = 100.0 * cs->clipArea / cs->cellArea;
        inter = 100.0 * cs->interArea / cs->cellArea;
    }
    double tp = secs(cs->paintTime), th = secs(cs->hierTime);
    double pf = 0, pr = 0, hf = 0, hr = 0, ff = 0, fr = 0;
    // Rates stay 0 for times of 0.01 s or less, which avoids dividing by zero or by a time too
    // small to mean much.
    if (tp > 0.01) {
        pf = cs->paintFets / tp;
        pr = cs->paintRects / tp;
    }
    if (th > 0.01) {
        hf = cs->hierFets / th;
        hr = cs->hierRects / th;
        // The flat counts are divided by the hierarchical time on purpose, to show what reuse
        // gains: 1 painted fet used 8 times and extracted in 2 s gives 4 flat fets per second.
        ff = cs->flatFets / th;
        fr = cs->flatRects / th;
    }
    fprintf(f, "\n%8s %8s %s\n", "", "", cs->def->cd_name);
    fprintf(f, "%8d %8d (paint) fets rects\n", cs->paintFets, cs->paintRects);
    fprintf(f, "%8d %8d (hier) fets rects\n", cs->hierFets, cs->hierRects);
    fprintf(f, "%8d %8d (flat) fets rects\n", cs->flatFets, cs->flatRects);
    fprintf(f, "%8.2f %8.2f Tpaint, Tcell\n", tp, secs(cs->cellTime));
    fprintf(f, "%8.2f %8.2f Thier, Tincr\n", th, secs(cs->incrTime));
    fprintf(f, "%8.2f %8.2f (paint) fets/sec rects/sec\n", pf, pr);
    fprintf(f, "%8.2f %8.2f (hier)  fets/sec rects/sec\n", hf, hr);
    fprintf(f, "%8.2f %8.2f (flat)  fets/sec rects/sec\n", ff, fr);
    fprintf(f, "%8.2f %8.2f         clip %%  inter %%\n", clip, inter);
    // A cell with nothing to count is left out of that statistic, so that empty cells do not pull
    // the minimum and mean down to zero.
    if (cs->paintFets > 0) extStatAdd(&stats[S_FETS_PAINT], pf);
    if (cs->hierFets > 0) extStatAdd(&stats[S_FETS_HIER], hf);
    if (cs->flatFets > 0) extStatAdd(&stats[S_FETS_FLAT], ff);
    if (cs->paintRects > 0) extStatAdd(&stats[S_RECTS_PAINT], pr);
    if (cs->hierRects > 0) extStatAdd(&stats[S_RECTS_HIER], hr);
    if (cs->flatRects > 0) extStatAdd(&stats[S_RECTS_FLAT], fr);
    if (clip > 0) extStatAdd(&stats[S_CLIP], clip);
    if (inter > 0) extStatAdd(&stats[S_INTER], inter);
    // The areas go in even when zero, because the report needs their totals over all the cells.
    extStatAdd(&stats[S_CELLAREA], cs->cellArea);
    extStatAdd(&stats[S_INTERAREA], cs->interArea);
    extStatAdd(&stats[S_CLIPAREA], cs->clipArea);
    extStatAdd(&stats[S_INCR], secs(cs->incrTime));
}

void extSummaryHeader(FILE *f)
{
    fprintf(f, "\n\nSummary statistics:\n\n");
    fprintf(f, "%s %8s %8s %8s %8s\n", "               ", "min", "max", "mean", "std.dev");
}
} // namespace

void ExtTimingReport(CellUse *root, FILE *f)
{
    DBReadCellsInArea(root, &root->cu_def->cd_bbox);
    for (ExtRunningStat &s : stats) extStatInit(&s);
    extTimesNullFile = fopen("/dev/null", "w");
    // This return comes before the table and the records are created, so there is nothing to
    // release.
    if (extTimesNullFile == nullptr) {
        TxError("/dev/null: %s\n", strerror(errno));
        return;
    }
    clearMarks();
    HashInit(&extTimesTable, 128, HT_WORDKEYS);
    std::vector<ExtCellStats *> all;
    extCollectDefs(root->cu_def, &all);
    TxPrintf("Computing individual cell statistics:\n");
    TxFlush();
    for (ExtCellStats *cs : all) {
        TxPrintf("Processing %s\n", cs->def->cd_name);
        TxFlush();
        cs->paintFets = extCountFets(cs->def);
        cs->paintRects = extCountRects(cs->def);
        extTimeCall(extTimeFlat, cs->def, &cs->paintTime);
        // The extraction leaves its area figures in these globals, and they are copied into the
        // record right after the timing. Without the reset, figures from the previous cell could
        // carry over.
        extSubtreeTotalArea = extSubtreeInterArea = extSubtreeClipArea = 0;
        extTimeCall(extTimeCell, cs->def, &cs->cellTime);
        cs->cellArea = extSubtreeTotalArea;
        cs->interArea = extSubtreeInterArea;
        cs->clipArea = extSubtreeClipArea;
    }
    TxPrintf("Computing hierarchical and incremental statistics:\n");
    TxFlush();
    // This needs a separate pass, because the walks read the measured times and counts of
    // ancestors and descendants alike. The marks are cleared after each walk since both use the
    // same field.
    for (ExtCellStats *cs : all) {
        cs->incrTime = {0, 0};
        incrWalk(cs->def, &cs->incrTime);
        clearMarks();
        cs->hierTime = {0, 0};
        hierWalk(cs->def, cs);
        clearMarks();
        cs->flatFets = cs->flatRects = 0;
        flatCount(cs->def, &cs->flatFets, &cs->flatRects);
    }
    TxPrintf("Computing summary statistics:\n");
    TxFlush();
    // The records can be deleted here because nothing looks into the table after the walks;
    // HashKill below just drops the table itself.
    for (ExtCellStats *cs : all) {
        extCellReport(cs, f);
        delete cs;
    }
    extSummaryHeader(f);
    for (int i = 0; i < 9; i++) extStatPrint(statTitles[i], &stats[i], f);
    // Weighted by area, unlike the mean column: cells of area 100 and 900 with 50 and 0 clipped
    // give 5 %, while the column shows 50 because zero percentages are not sampled.
    double S = stats[S_CELLAREA].sum;
    fprintf(f, "Mean %% clipped area = %.2f\n", S > 0 ? 100.0 * stats[S_CLIPAREA].sum / S : 0.0);
    fprintf(f, "Mean %% interaction area = %.2f\n",
            S > 0 ? 100.0 * stats[S_INTERAREA].sum / S : 0.0);
    HashKill(&extTimesTable);
    fclose(extTimesNullFile);
    extTimesNullFile = nullptr;
}

void ExtInteractionStats(CellUse *root, int halo, FILE *f)
{
    DBReadCellsInArea(root, &root->cu_def->cd_bbox);
    // The statistics array is shared with ExtTimingReport, so the three entries used here are
    // cleared of what an earlier report left.
    extStatInit(&stats[S_INTER]);
    extStatInit(&stats[S_CELLAREA]);
    extStatInit(&stats[S_INTERAREA]);
    clearMarks();
    // The scratch plane is created on the first call and kept for later ones. It has to be empty
    // whenever a cell starts, which the reset at the end of the loop ensures.
    static Plane *extInterStatPlane = nullptr;
    if (extInterStatPlane == nullptr)
        extInterStatPlane = DBPlaneCreate((ClientData)(intptr_t)TT_SPACE);
    std::vector<CellDef *> defs;
    struct A {
        std::vector<CellDef *> *defs;
        // Lists each definition once, parents ahead of the children first reached through them,
        // with cd_client as the visited flag.
        static void walk(CellDef *d, std::vector<CellDef *> *defs)
        {
            if (d->cd_client != 0) return;
            d->cd_client = (ClientData)1;
            defs->push_back(d);
            A a = {defs};
            DBEnumUses(
                d,
                [](CellUse *u, ClientData cd) -> int {
                    walk(u->cu_def, ((A *)cd)->defs);
                    return 0;
                },
                (ClientData)&a);
        }
    };
    A::walk(root->cu_def, &defs);
    for (CellDef *def : defs) {
        ExtInteractionArea(def, halo, 0, extInterStatPlane);
        struct B {
            Rect bb;
            long area;
        } b = {def->cd_bbox, 0};
        DBSrPaintArea(
            nullptr, extInterStatPlane, &TiPlaneRect, &DBAllButSpaceBits,
            [](Tile *t, ClientData cd) -> int {
                B *b = (B *)cd;
                Rect r = extTileRect(t);
                // Interaction areas may reach past the cell, and just the part inside its bounding
                // box counts. In a 10 by 10 cell, a tile from x 8 to 14 and y 0 to 5 is cut to 2
                // by 5 and adds 10, or 10 %. A tile wholly outside has no positive width or height
                // left and fails the test.
                GeoClip(&r, &b->bb);
                if (r.r_xbot < r.r_xtop && r.r_ybot < r.r_ytop)
                    b->area += (long)(r.r_xtop - r.r_xbot) * (r.r_ytop - r.r_ybot);
                return 0;
            },
            (ClientData)&b);
        DBPlaneReset(extInterStatPlane);
        // The first factor is converted before multiplying, so the area of a large cell does not
        // overflow an int.
        double cellArea = (double)(def->cd_bbox.r_xtop - def->cd_bbox.r_xbot)
                          * (def->cd_bbox.r_ytop - def->cd_bbox.r_ybot);
        double pct = cellArea > 0 ? 100.0 * b.area / cellArea : 0.0;
        if (pct > 0) extStatAdd(&stats[S_INTER], pct);
        extStatAdd(&stats[S_CELLAREA], cellArea);
        extStatAdd(&stats[S_INTERAREA], (double)b.area);
        fprintf(f, "%7.2f%%  %s\n", pct, def->cd_name);
    }
    clearMarks();
    extSummaryHeader(f);
    extStatPrint(statTitles[8], &stats[S_INTER], f);
    double S = stats[S_CELLAREA].sum;
    fprintf(f, "Mean %% interaction area = %.2f\n",
            S > 0 ? 100.0 * stats[S_INTERAREA].sum / S : 0.0);
}
