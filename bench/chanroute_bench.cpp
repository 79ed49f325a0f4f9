// Channel routing: the greedy channel router on random channels of 250
// columns and 50 nets and of 1000 columns and 200 nets, their pins on the
// top and bottom edges, each on the fewest tracks it routes in without
// error, found upward from the channel's density; and the decomposition of
// a routing area among 10^2 and 10^3 subcells into channels.  Prints the
// processor time of each (the best of three), the tracks against the
// density, and how the time grows with the size.

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "database/database.h"
#include "gcr/gcr.h"
#include "router/router.h"
#include "router/test/rtrTestSupport.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"

namespace {

double CpuSeconds()
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// ---- the channel router ----

struct Problem {
    int length, width, density;
    std::vector<int> top, bottom;   // net numbers, index 1 .. length
};

Problem RandomProblem(int length, int nets, unsigned seed)
{
    std::mt19937 rng(seed);
    Problem p{length, 0, 0, std::vector<int>(length + 2, 0), std::vector<int>(length + 2, 0)};
    std::vector<std::pair<int, int>> slots;     // (side, column)
    for (int c = 1; c <= length; c++) slots.push_back({0, c}), slots.push_back({1, c});
    std::shuffle(slots.begin(), slots.end(), rng);
    std::vector<int> lo(nets + 1, length + 1), hi(nets + 1, 0), count(nets + 1, 0);
    size_t next = 0;
    // Two to four pins a net, as far as the slots go.
    for (int n = 1; n <= nets; n++) {
        int k = 2 + (int) (rng() % 3);
        for (int i = 0; i < k && next < slots.size(); i++, next++) {
            auto [side, c] = slots[next];
            (side == 0 ? p.top : p.bottom)[c] = n;
            lo[n] = std::min(lo[n], c);
            hi[n] = std::max(hi[n], c);
            count[n]++;
        }
    }
    for (int g = 0; g <= length; g++) {
        int d = 0;
        for (int n = 1; n <= nets; n++)
            if (count[n] > 1 && lo[n] <= g && g < hi[n]) d++;
        p.density = std::max(p.density, d);
    }
    p.width = p.density;
    return p;
}

struct RouteRun {
    double seconds;
    int errors, tracks;
};

RouteRun RouteOnce(const Problem &p)
{
    GCRChannel *ch = GCRNewChannel(p.length, p.width);
    for (int c = 1; c <= p.length; c++) {
        ch->gcr_topPins[c].gcr_net = (GCRNet *) (intptr_t) p.top[c];
        ch->gcr_bottomPins[c].gcr_net = (GCRNet *) (intptr_t) p.bottom[c];
    }
    double t0 = CpuSeconds();
    int errors = GCRRouteChannel(ch);
    double t1 = CpuSeconds();
    int tracks = 0;
    for (int t = 1; t <= p.width; t++) {
        bool used = false;
        for (int c = 0; c <= p.length && !used; c++) used = ch->gcr_result[c][t] & GCRR;
        tracks += used;
    }
    GCRFreeChannel(ch);
    rtrFBClear();
    return {t1 - t0, errors, tracks};
}

// On the fewest tracks that route without error (at most density + 10).
RouteRun BestRoute(Problem &p)
{
    RouteRun best = RouteOnce(p);
    while (best.errors > 0 && p.width < p.density + 10) {
        p.width++;
        best = RouteOnce(p);
    }
    for (int i = 1; i < 3; i++) {
        RouteRun r = RouteOnce(p);
        if (r.seconds < best.seconds) best = r;
    }
    return best;
}

// ---- decomposition ----

struct DecompRun {
    double seconds;
    int channels;
};

// n subcells in rows and columns with gaps that vary, in an area around them.
DecompRun DecomposeOnce(int n, int trial)
{
    static CellDef *leaf = nullptr;
    if (leaf == nullptr) {
        leaf = DBCellCreateDef("benchleaf", nullptr);
        DBCellSetAvail(leaf);
        Rect r = {{0, 0}, {40, 30}};
        DBPaintRect(leaf, &r, DBTypeFind("metal1"));
        DBRecomputeCellBbox(leaf);
    }
    std::string name = "benchchip" + std::to_string(n) + "_" + std::to_string(trial);
    CellDef *chip = DBCellCreateDef(name.c_str(), nullptr);
    DBCellSetAvail(chip);
    std::mt19937 rng(4408 + n);
    int side = 1;
    while (side * side < n) side++;
    UndoDisable();
    int y = 0;
    for (int row = 0, placed = 0; row < side && placed < n; row++) {
        int x = 0;
        for (int col = 0; col < side && placed < n; col++, placed++) {
            CellUse *use = DBCellCreateUse(leaf, nullptr);
            Transform t;
            GeoTranslateTrans(&GeoIdentityTransform, x, y + (int) (rng() % 20), &t);
            DBSetTrans(use, &t);
            DBLinkUseId(use, chip);
            DBPlaceCell(use, chip);
            x += 40 + 30 + (int) (rng() % 60);
        }
        y += 30 + 40 + (int) (rng() % 60);
    }
    UndoEnable();
    DBRecomputeCellBbox(chip);
    CellUse *root = DBCellCreateUse(chip, nullptr);
    Rect area = chip->cd_bbox;
    double t0 = CpuSeconds();
    RtrDecompose(root, &area, nullptr);
    rtrMakeChannels();
    double t1 = CpuSeconds();
    int channels = 0;
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) channels++;
    return {t1 - t0, channels};
}

DecompRun BestDecompose(int n)
{
    DecompRun best = DecomposeOnce(n, 0);
    for (int i = 1; i < 3; i++) {
        DecompRun r = DecomposeOnce(n, i);
        if (r.seconds < best.seconds) best = r;
    }
    return best;
}

}  // namespace

int main()
{
    rtrtest::RegisterTechSections();
    std::string tech = std::string(ZAMIX_SOURCE_DIR) + "/sys/scmos";
    if (!TechLoad(tech.c_str())) return 1;
    DBCellTableInit();
    UndoInit();
    DBUndoInit();

    Problem small = RandomProblem(250, 50, 1), large = RandomProblem(1000, 200, 2);
    RouteRun rs = BestRoute(small), rl = BestRoute(large);
    for (auto [p, r] : {std::pair{&small, &rs}, std::pair{&large, &rl}})
        printf("channel route: %d columns, density %d: routed on %d tracks, %.2f times the "
               "density (%d used, %d errors), %.4f s (best of 3)\n",
               p->length, p->density, p->width, (double) p->width / std::max(1, p->density),
               r->tracks, r->errors, r->seconds);
    double cells = (double) large.length * large.width / ((double) small.length * small.width);
    printf("channel route: %.2f times the time for %.2f times the grid cells (%.2f per unit)\n",
           rl.seconds / rs.seconds, cells, rl.seconds / rs.seconds / cells);

    // The decomposition prints a mark per subcell: not here.
    fflush(stdout);
    int out = dup(1);
    FILE *null = fopen("/dev/null", "w");
    dup2(fileno(null), 1);
    DecompRun ds = BestDecompose(100), dl = BestDecompose(1000);
    fflush(stdout);
    dup2(out, 1);
    close(out);
    fclose(null);
    for (auto [n, r] : {std::pair{100, &ds}, std::pair{1000, &dl}})
        printf("decomposition: %d subcells into %d channels: %.4f s (best of 3)\n", n, r->channels,
               r->seconds);
    printf("decomposition: %.2f times the time for 10 times the subcells (%.2f per unit)\n",
           dl.seconds / ds.seconds, dl.seconds / ds.seconds / 10);
    return 0;
}
