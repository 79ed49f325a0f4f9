// Global routing of generated layouts: an n by n array of cells 100 units
// square and 70 apart, with twelve labelled terminals on each edge, cut
// into (n + 1)^2 channels, and nets of two to four terminals of cells near
// each other.  For 10^2 and 10^3 nets over 10^2 and 10^3 channels it
// prints the processor time of the global route (the best of three, each
// on channels set up afresh), the same with the pins' best costs pruning
// the second search too as the baseline, the nets completed, and how the
// time grows with the nets and with the channels.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dbwind/dbwind.h"
#include "debug/debug.h"
#include "benchNets.h"
#include "grouter/grouter.h"
#include "grouter/test/glRouteSetup.h"
#include "netmenu/netmenu.h"
#include "router/router.h"

namespace {

const int kCell = 100, kGap = 70, kPerSide = 12;

// The cells and the netlist of an n by n array, as files in the working
// directory; the cell's name.
std::string writeLayout(int n, int nets, unsigned seed)
{
    std::string name = "gb" + std::to_string(n) + "_" + std::to_string(nets);
    std::string leaf = name + "leaf";
    FILE *f = fopen((leaf + ".zmx").c_str(), "w");
    fprintf(f, "zamix\ntech scmos\ntimestamp 100\n<< metal1 >>\nrect 0 0 %d %d\n<< labels >>\n",
            kCell, kCell);
    for (int k = 0; k < kPerSide; k++) {
        int s = 8 + 7 * k;
        fprintf(f, "rlabel metal1 %d %d %d %d 0 n%d\n", s, kCell - 1, s + 1, kCell, k);
        fprintf(f, "rlabel metal1 %d 0 %d 1 0 s%d\n", s, s + 1, k);
        fprintf(f, "rlabel metal1 0 %d 1 %d 0 w%d\n", s, s + 1, k);
        fprintf(f, "rlabel metal1 %d %d %d %d 0 e%d\n", kCell - 1, s, kCell, s + 1, k);
    }
    fprintf(f, "<< end >>\n");
    fclose(f);
    f = fopen((name + ".zmx").c_str(), "w");
    fprintf(f, "zamix\ntech scmos\ntimestamp 200\n");
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            fprintf(f, "use %s c%d_%d\ntimestamp 100\ntransform 1 0 %d 0 1 %d\nbox 0 0 %d %d\n",
                    leaf.c_str(), i, j, j * (kCell + kGap), i * (kCell + kGap), kCell, kCell);
    fprintf(f, "<< end >>\n");
    fclose(f);

    // Each net among the cells of a window of 3 by 3; no terminal twice.
    std::vector<std::string> terms;
    for (const char *side : {"n", "s", "w", "e"})
        for (int k = 0; k < kPerSide; k++) terms.push_back(side + std::to_string(k));
    BenchWriteNets(name + ".net", n, terms, nets, 2, 4, seed);
    return name;
}

struct Run {
    int channels;
    double seconds;
    int complete;
};

// One global route of the layout's netlist on channels set up afresh.
Run routeOnce(CellUse *root, const Rect &box, bool fast)
{
    char flag[] = "fast";
    char *argv[] = {flag};
    DebugSet(glDebugID, 1, argv, fast ? 1 : 0);
    NLNetList list;
    NLBuild(root, &list);
    Rect area = box;
    GCRChannel *channels = glTestChannels(root, &area, &list, nullptr);
    Run run = {0, 0.0, 0};
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) run.channels++;
    double start = BenchCpuSeconds();
    RtrGlobalRoute(channels, &list);
    run.seconds = BenchCpuSeconds() - start;
    for (NLNet *net = list.nnl_nets; net != nullptr; net = net->nnet_next) {
        bool all = true;
        for (NLTerm *t = net->nnet_terms; t != nullptr; t = t->nterm_next) {
            bool reached = false;
            for (NLTermLoc *l = t->nterm_locs; l != nullptr; l = l->nloc_next)
                reached |= l->nloc_pin != nullptr && l->nloc_pin->gcr_segment != -1;
            all &= reached;
        }
        run.complete += all ? 1 : 0;
    }
    NLFree(&list);
    return run;
}

Run best(CellUse *root, const Rect &box, bool fast)
{
    Run b = routeOnce(root, box, fast);
    for (int i = 0; i < 2; i++) {
        Run r = routeOnce(root, box, fast);
        if (r.seconds < b.seconds) b = r;
    }
    // A clock tick below what is measurable still counts as one.
    b.seconds = std::max(b.seconds, 1e-6);
    return b;
}

} // namespace

int main()
{
    std::string dir = BenchEnterTempDir("groute_bench");
    if (dir.empty()) return 1;
    glTestStartUp();
    glInitDebug();
    printf("Global routing: processor time of the route, best of 3; the baseline prunes\n"
           "the second search by the pins' best costs as well.\n");
    struct Size {
        int n, nets;
    } sizes[] = {{9, 100}, {9, 1000}, {31, 100}, {31, 1000}};
    Run plain[4], fast[4];
    int nets[4];
    for (int k = 0; k < 4; k++) {
        std::string name = writeLayout(sizes[k].n, sizes[k].nets, 4500u + (unsigned) k);
        DBWLoadAllWindows(name.c_str());
        NMNewNetlist(name.c_str());
        CellUse *root = EditCellUse;
        Rect box = root->cu_def->cd_bbox;
        box.r_xbot -= kGap / 2;
        box.r_ybot -= kGap / 2;
        box.r_xtop += kGap / 2;
        box.r_ytop += kGap / 2;
        {
            // The route's progress marks go nowhere.
            BenchQuiet quiet;
            plain[k] = best(root, box, false);
            fast[k] = best(root, box, true);
        }
        nets[k] = sizes[k].nets;
        printf("  %4d nets over %4d channels: %8.4f s (baseline %8.4f s, ratio %.2f); "
               "%d nets complete (baseline %d)\n",
               nets[k], plain[k].channels, plain[k].seconds, fast[k].seconds,
               plain[k].seconds / fast[k].seconds, plain[k].complete, fast[k].complete);
        fflush(stdout);
    }
    printf("Growth: 10x the nets: x%.1f over %d channels, x%.1f over %d channels;\n"
           "        %.0fx the channels: x%.1f with %d nets, x%.1f with %d nets.\n",
           plain[1].seconds / plain[0].seconds, plain[0].channels,
           plain[3].seconds / plain[2].seconds, plain[2].channels,
           (double) plain[2].channels / plain[0].channels, plain[2].seconds / plain[0].seconds,
           nets[0], plain[3].seconds / plain[1].seconds, nets[1]);
    std::filesystem::remove_all(dir);
    return 0;
}
