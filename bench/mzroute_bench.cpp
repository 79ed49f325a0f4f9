// The maze router across flat fields of wires on its four layers (metal1,
// metal2, metal3 and poly of the default technology, every wire at its
// layer's spacing from the others), of 10^3, 10^4 and 10^5 rectangles: one
// route between pads at opposite corners, across the whole field, with the
// default technology's router style.  Prints, for each size, the route's
// time (processor time; best of three fresh routes, one for the largest),
// the points the search processed and added, its blooms and the route's
// cost; beside it, as the baseline, the same route with the search window
// moving by 500 per bloom (the parameters' default, which the style makes
// 20 for better routes): the ratio of the times and of the costs; and how
// the route's time grows with the field against the length it crosses.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "database/database.h"
#include "drc/drc.h"
#include "mzrouter/mzrouter.h"
#include "mzrouter/test/mzTechSections.h"
#include "tech/tech.h"
#include "undo/undo.h"

namespace {

const int kPitch = 40;      // one wire of each layer per square of this side
const int kMargin = 7;      // the widest route wire and its spacing fit between two squares

double CpuSeconds()
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct Field {
    CellDef *def;
    int side;
    Rect start, dest;
};

Field MakeField(int n, int trial)
{
    const char *layers[] = {"metal1", "metal2", "metal3", "poly"};
    const int widths[] = {3, 3, 6, 2};
    int perSide = (int)std::ceil(std::sqrt(n / 4.0));
    std::string name = "mzbench" + std::to_string(n) + "_" + std::to_string(trial);
    Field f;
    f.def = DBCellCreateDef(name.c_str(), nullptr);
    DBCellSetAvail(f.def);
    f.side = perSide * kPitch;
    std::mt19937 rnd(n);
    UndoDisable();
    int placed = 0;
    for (int l = 0; l < 4; l++) {
        TileType t = DBTypeFind(layers[l]);
        for (int i = 0; i < perSide && placed < n; i++)
            for (int j = 0; j < perSide && placed < n; j++, placed++) {
                int room = kPitch - 2 * kMargin;
                int len = widths[l] + (int)(rnd() % (room - widths[l]));
                int at = kMargin + (int)(rnd() % (room - len + 1));
                int across = kMargin + (int)(rnd() % (room - widths[l] + 1));
                int x = i * kPitch, y = j * kPitch;
                Rect r = rnd() % 2 ? Rect{{x + at, y + across}, {x + at + len, y + across + widths[l]}}
                                   : Rect{{x + across, y + at}, {x + across + widths[l], y + at + len}};
                DBPaintRect(f.def, &r, t);
            }
    }
    TileType m1 = DBTypeFind("metal1");
    f.start = {{-30, -30}, {-24, -24}};
    f.dest = {{f.side + 24, f.side + 24}, {f.side + 30, f.side + 30}};
    DBPaintRect(f.def, &f.start, m1);
    DBPaintRect(f.def, &f.dest, m1);
    UndoEnable();
    DBRecomputeCellBbox(f.def);
    return f;
}

struct Run {
    double seconds;
    int processed, added, blooms;
    double cost;
    int side;
};

Run RouteOnce(int n, int trial, bool coarse)
{
    Field f = MakeField(n, trial);
    CellUse *use = DBCellCreateUse(f.def, nullptr);
    DBSetTrans(use, &GeoIdentityTransform);
    use->cu_expandMask = ~0;
    MazeParameters *parms = MZCopyParms(MZFindStyle("irouter"));
    // Bounded as the interactive router bounds it.
    Rect bound = f.def->cd_bbox;
    int margin = std::max(100, (bound.r_xtop - bound.r_xbot) / 4);
    bound.r_xbot -= margin;
    bound.r_ybot -= margin;
    bound.r_xtop += margin;
    bound.r_ytop += margin;
    parms->mp_boundsHint = &bound;
    parms->mp_verbosity = 0;
    if (coarse)
        parms->mp_wRate = MZDoubleOf(500);

    Run run{};
    run.side = f.side;
    double t0 = CpuSeconds();
    MZInitRoute(parms, use, 0);
    Point start = f.start.r_ll;
    MZAddStart(&start, DBTypeFind("metal1"));
    MZAddDest(&f.dest, DBTypeFind("metal1"));
    RoutePath *path = MZRoute();
    double t1 = CpuSeconds();
    run.seconds = t1 - t0;
    run.cost = path != nullptr ? DoubleToReal(path->rp_cost) : -1;
    MZSearchCounts(&run.processed, &run.added, &run.blooms);
    MZClean();

    MZFreeParms(parms);
    DBCellDeleteUse(use);
    DBCellDeleteDef(f.def);
    return run;
}

Run Best(int n, int trials, bool coarse)
{
    Run best = RouteOnce(n, 0, coarse);
    for (int trial = 1; trial < trials; trial++) {
        Run r = RouteOnce(n, trial, coarse);
        if (r.seconds < best.seconds)
            best = r;
    }
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    mztest::RegisterTechSections();
    std::string tech = std::string(ZAMIX_SOURCE_DIR) + "/sys/scmos";
    if (!TechLoad(tech.c_str()))
        return 1;
    DBCellTableInit();
    UndoInit();
    DBUndoInit();
    DRCInit();
    MZInit();

    struct Size {
        int n;
        Run route, coarse;
    };
    std::vector<Size> runs;
    std::vector<int> sizes = {1000, 10000, 100000};
    if (argc > 1)
        sizes = {atoi(argv[1])};
    for (int n : sizes) {
        int trials = n >= 100000 ? 1 : 3;
        runs.push_back({n, Best(n, trials, false), Best(n, trials, true)});
    }
    for (const Size &s : runs) {
        const Run &r = s.route, &c = s.coarse;
        printf("mzroute: %6d rectangles, field %5d wide: route %.3f s, cost %.0f, %d points "
               "processed of %d added, %d blooms\n",
               s.n, r.side, r.seconds, r.cost, r.processed, r.added, r.blooms);
        printf("mzroute: %6d rectangles: window step 500: %.3f s, cost %.0f, %d points "
               "processed; the style's route takes %.2f times as long for %.3f times the cost\n",
               s.n, c.seconds, c.cost, c.processed, r.seconds / c.seconds, r.cost / c.cost);
    }
    for (size_t i = 1; i < runs.size(); i++) {
        const Run &a = runs[i - 1].route, &b = runs[i].route;
        double time = b.seconds / a.seconds;
        double length = (double)b.side / a.side;
        printf("mzroute: %d to %d rectangles: %.2f times the time, %.2f times the points, for "
               "%.2f times the route's length (%.2f per unit of length)\n",
               runs[i - 1].n, runs[i].n, time, (double)b.processed / a.processed, length,
               time / length);
    }
    return 0;
}
