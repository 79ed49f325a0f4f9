// Whole routes by the two route drivers on generated layouts: the
// channel-router driver on an array of cells with terminals on their four
// edges, the gate-array driver on columns of cells with terminals inside,
// through the channels generated for them.  For 10^2 and 10^3 nets among
// 10^2 and 10^3 cells it prints the processor time of the route, against
// the same route stopped after its set-up (decomposition or channel
// definitions, obstacles, pins, stems and the global router's map) as the
// baseline, the routing errors, the wire length and contacts painted, and
// how the time grows with the nets and with the cells.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "benchNets.h"
#include "dbwind/dbwind.h"
#include "debug/debug.h"
#include "garouter/garouter.h"
#include "grouter/grouter.h"
#include "grouter/test/glRouteSetup.h"
#include "netmenu/netmenu.h"
#include "router/router.h"

namespace {

// ---- layouts ----

const int kGrid = 7;

struct Kind {
    const char *leaf;
    int w, h;
    int gapx, gapy;
    std::vector<std::pair<std::string, Rect>> terms;
};

Rect pc(int x, int y)
{
    return {{x - 1, y - 1}, {x + 3, y + 3}};
}

// 63 square, six poly-contact terminals on each edge.
Kind edgeKind()
{
    Kind k{"bedge", 63, 63, 10 * kGrid, 10 * kGrid, {}};
    for (int i = 0; i < 6; i++) {
        int g = 14 + kGrid * i;
        k.terms.push_back({"n" + std::to_string(i), pc(g, 60)});
        k.terms.push_back({"s" + std::to_string(i), pc(g, 1)});
        k.terms.push_back({"w" + std::to_string(i), pc(1, g)});
        k.terms.push_back({"e" + std::to_string(i), pc(60, g)});
    }
    return k;
}

// 35 by 147, twenty poly-contact terminals inside, one a row.
Kind gateKind()
{
    Kind k{"bgate", 35, 147, 10 * kGrid, 2 * kGrid, {}};
    for (int i = 0; i < 20; i++)
        k.terms.push_back({"t" + std::to_string(i), pc(i % 2 ? 21 : 14, 7 + kGrid * i)});
    return k;
}

// An n by n array of the kind's cells and nets of two or three terminals
// among the cells of a window of 3 by 3, as files; the cell's name.
std::string writeLayout(const Kind &k, int n, int nets, unsigned seed)
{
    std::string name = std::string(k.leaf) + std::to_string(n) + "_" + std::to_string(nets);
    FILE *f = fopen((std::string(k.leaf) + ".zmx").c_str(), "w");
    fprintf(f, "zamix\ntech scmos\ntimestamp 100\n<< polycontact >>\n");
    for (auto &t : k.terms)
        fprintf(f, "rect %d %d %d %d\n", t.second.r_xbot, t.second.r_ybot, t.second.r_xtop,
                t.second.r_ytop);
    fprintf(f, "<< labels >>\n");
    for (auto &t : k.terms)
        fprintf(f, "rlabel pc %d %d %d %d 0 %s\n", t.second.r_xbot, t.second.r_ybot,
                t.second.r_xtop, t.second.r_ytop, t.first.c_str());
    fprintf(f, "<< end >>\n");
    fclose(f);
    f = fopen((name + ".zmx").c_str(), "w");
    fprintf(f, "zamix\ntech scmos\ntimestamp 200\n");
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            fprintf(f, "use %s c%d_%d\ntimestamp 100\ntransform 1 0 %d 0 1 %d\nbox 0 0 %d %d\n",
                    k.leaf, i, j, i * (k.w + k.gapx), j * (k.h + k.gapy), k.w, k.h);
    fprintf(f, "<< end >>\n");
    fclose(f);

    std::vector<std::string> terms;
    for (auto &t : k.terms) terms.push_back(t.first);
    BenchWriteNets(name + ".net", n, terms, nets, 2, 3, seed);
    return name;
}

// ---- routes ----

struct Run {
    double seconds, setup;
    int errors;
    int wire, vias;
};

void setGreedy(bool on)
{
    char flag[] = "greedy";
    char *argv[] = {flag};
    DebugSet(glDebugID, 1, argv, on ? 1 : 0);
}

// The channel definitions generated for the area, defined.
void defineChannels(Rect area)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    GAGenChannels(1, &area, f);
    fclose(f);
    for (char *line = strtok(text, "\n"); line != nullptr; line = strtok(nullptr, "\n")) {
        Rect r;
        char kind = 0;
        if (sscanf(line, "garoute channel %d %d %d %d %c", &r.r_xbot, &r.r_ybot, &r.r_xtop,
                   &r.r_ytop, &kind) < 4)
            continue;
        GADefineChannel(kind == 'h' ? 1 : 0, &r);
    }
    free(text);
}

// One route of the layout in the area by one driver; greedy stops it after
// the set-up.
double routeOnce(bool gateArray, const std::string &name, const Rect &box, bool greedy,
                 int *errors)
{
    DBWLoadAllWindows(name.c_str());
    NMNewNetlist(name.c_str());
    CellUse *root = EditCellUse;
    setGreedy(greedy);
    rtrMetalLength = rtrPolyLength = rtrViaCount = 0;
    int before = DBWFeedbackCount;
    double start = BenchCpuSeconds();
    if (gateArray) {
        defineChannels(box);
        GARouteCmd(root, name.c_str());
    } else {
        Rect area = box;
        RtrRoute(root, &area);
    }
    double took = BenchCpuSeconds() - start;
    *errors = DBWFeedbackCount - before;
    return took;
}

Run route(bool gateArray, const Kind &k, int n, int nets, unsigned seed)
{
    std::string name = writeLayout(k, n, nets, seed);
    Rect box = {{-k.gapx / 2, -k.gapy / 2},
                {n * (k.w + k.gapx) - k.gapx / 2, n * (k.h + k.gapy) - k.gapy / 2}};
    Run run{};
    int ignored;
    // The set-up first (a greedy global router takes no crossing, so that
    // nothing is painted), then the whole route.
    run.setup = std::max(routeOnce(gateArray, name, box, true, &ignored), 1e-6);
    DBWFeedbackClear();
    run.seconds = std::max(routeOnce(gateArray, name, box, false, &run.errors), 1e-6);
    run.wire = rtrMetalLength + rtrPolyLength;
    run.vias = rtrViaCount;
    DBWFeedbackClear();
    return run;
}

} // namespace

int main()
{
    std::string dir = BenchEnterTempDir("garoute_bench");
    if (dir.empty()) return 1;
    glTestStartUp();
    glInitDebug();
    GARegister();
    GAInit();
    printf("Whole routes: processor time of the route; the baseline is the same route\n"
           "stopped after its set-up (channels, obstacles, pins, stems, the global\n"
           "router's map).\n");
    struct Size {
        int n, nets;
    } sizes[] = {{10, 100}, {10, 1000}, {32, 100}, {32, 1000}};
    for (bool gateArray : {false, true}) {
        Kind k = gateArray ? gateKind() : edgeKind();
        printf("%s:\n", gateArray ? "Gate-array driver, columns of cells under river channels"
                                  : "Channel-router driver, cells with terminals on four edges");
        Run runs[4];
        for (int s = 0; s < 4; s++) {
            {
                // The route's progress marks go nowhere.
                BenchQuiet quiet;
                runs[s] = route(gateArray, k, sizes[s].n, sizes[s].nets, 4600u + (unsigned) s);
            }
            const Run &r = runs[s];
            printf("  %4d nets among %4d cells: %8.3f s (set-up %8.3f s, ratio %.2f); "
                   "%d routing errors; wire %d, contacts %d\n",
                   sizes[s].nets, sizes[s].n * sizes[s].n, r.seconds, r.setup,
                   r.seconds / r.setup, r.errors, r.wire, r.vias);
            fflush(stdout);
        }
        printf("  Growth: 10x the nets: x%.1f among %d cells, x%.1f among %d cells;\n"
               "          %.0fx the cells: x%.1f with %d nets, x%.1f with %d nets.\n",
               runs[1].seconds / runs[0].seconds, sizes[0].n * sizes[0].n,
               runs[3].seconds / runs[2].seconds, sizes[2].n * sizes[2].n,
               (double) (sizes[2].n * sizes[2].n) / (sizes[0].n * sizes[0].n),
               runs[2].seconds / runs[0].seconds, sizes[0].nets,
               runs[3].seconds / runs[1].seconds, sizes[1].nets);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
