// Test driver: the global route of a cell's netlist, on the null display
// with the default technology from the CAD tree ($CAD_HOME).
//     globalroute [-f flag]... [-a xbot ybot xtop ytop] [-i] cell netlist
// Decomposes the area (the cell's bounding box by default) into channels,
// sets their pins, obstacles and hazards up as the route core does, gives
// every terminal a stem to the nearest channel side facing it, runs the
// global router through the route drivers' registration with the named
// "grouter" flags set (with -i, an interrupt pending as it starts), and
// prints the channels, their initial densities, the stems and every pin
// the route took:
//     channel <id> <type> <xbot> <ybot> <xtop> <ytop> <length> <width>
//     dens <id> col|track <count 1> ... <count n>
//     stem <net> <terminal> <x> <y> <channel id> <side> <index>
//     nostem <net> <terminal>
//     pin <channel id> <side> <index> <x> <y> <net> <segment> <linked channel id or ->
//     feedback <text>
//     flags <stemsonly> <greedy>   (as the route drivers read them, 0 or 1)
//     route ok|abandoned

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dbwind/dbwind.h"
#include "debug/debug.h"
#include "grouter/grouter.h"
#include "grouter/test/glRouteSetup.h"
#include "netmenu/netmenu.h"
#include "router/router.h"
#include "signals/signals.h"

namespace {

std::map<GCRChannel *, int> channelIds;

void printChannels()
{
    int id = 0;
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) channelIds[ch] = id++;
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) {
        const Rect &a = ch->gcr_area;
        printf("channel %d %d %d %d %d %d %d %d\n", channelIds[ch], ch->gcr_type, a.r_xbot,
               a.r_ybot, a.r_xtop, a.r_ytop, ch->gcr_length, ch->gcr_width);
        printf("dens %d col", channelIds[ch]);
        for (int c = 1; c <= ch->gcr_length; c++) printf(" %d", ch->gcr_densityByColumn[c]);
        printf("\ndens %d track", channelIds[ch]);
        for (int t = 1; t <= ch->gcr_width; t++) printf(" %d", ch->gcr_densityByTrack[t]);
        printf("\n");
    }
}

void printStems(NLNetList *list)
{
    for (NLNet *net = list->nnl_nets; net != nullptr; net = net->nnet_next) {
        std::string name = NLNetName(net);
        for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next)
            for (NLTermLoc *loc = term->nterm_locs; loc != nullptr; loc = loc->nloc_next) {
                GCRPin *p = loc->nloc_pin;
                int index = p->gcr_side == GCR_TOP || p->gcr_side == GCR_BOTTOM ? p->gcr_x : p->gcr_y;
                printf("stem %s %s %d %d %d %d %d\n", name.c_str(), term->nterm_name,
                       loc->nloc_stem.p_x, loc->nloc_stem.p_y, channelIds[loc->nloc_chan],
                       p->gcr_side, index);
            }
    }
}

void printPins()
{
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) {
        for (int side : {GCR_TOP, GCR_RIGHT, GCR_BOTTOM, GCR_LEFT}) {
            int n;
            GCRPin *pins = glTestSidePins(ch, side, &n);
            for (int i = 1; i <= n; i++) {
                GCRPin *p = &pins[i];
                if (p->gcr_net == nullptr || p->gcr_net == GCR_BLOCKEDNETID) continue;
                std::string linked = p->gcr_linked != nullptr
                                         ? std::to_string(channelIds[p->gcr_linked->gcr_channel])
                                         : "-";
                printf("pin %d %d %d %d %d %s %d %s\n", channelIds[ch], side, i,
                       p->gcr_point.p_x, p->gcr_point.p_y, NLNetName((NLNet *) p->gcr_net),
                       p->gcr_segment, linked.c_str());
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> flags;
    bool haveArea = false, interrupt = false;
    Rect area{};
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (strcmp(argv[i], "-f") == 0 && i + 1 < argc) {
            flags.push_back(argv[++i]);
        } else if (strcmp(argv[i], "-a") == 0 && i + 4 < argc) {
            area = {{atoi(argv[i + 1]), atoi(argv[i + 2])}, {atoi(argv[i + 3]), atoi(argv[i + 4])}};
            haveArea = true;
            i += 4;
        } else if (strcmp(argv[i], "-i") == 0) {
            interrupt = true;
        } else {
            fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (argc - i != 2) {
        fprintf(stderr, "usage: globalroute [-f flag]... [-a xbot ybot xtop ytop] [-i] cell netlist\n");
        return 2;
    }
    glTestStartUp();
    DBWLoadAllWindows(argv[i]);
    if (EditCellUse == nullptr) return 2;
    NMNewNetlist(argv[i + 1]);
    glInitDebug();
    for (std::string &f : flags) {
        char *word = f.data();
        DebugSet(glDebugID, 1, &word, 1);
    }

    CellUse *root = EditCellUse;
    if (!haveArea) area = root->cu_def->cd_bbox;
    NLNetList list;
    NLBuild(root, &list);
    if (glTestChannels(root, &area, &list, stdout) == nullptr) {
        printf("route abandoned\n");
        NLFree(&list);
        return 1;
    }
    printChannels();
    printStems(&list);
    fflush(stdout);
    if (interrupt) SigInterruptPending = 1;
    bool ok = RtrGlobalRoute(rtrChannelList, &list);
    SigInterruptPending = 0;
    fflush(stdout);
    printPins();
    for (int n = 0; n < DBWFeedbackCount; n++) {
        Rect r;
        printf("feedback %s\n", DBWFeedbackNth(n, &r, nullptr, nullptr));
    }
    const RtrGlobalRouter *procs = RtrGetGlobalRouter();
    printf("flags %d %d\n", (*procs->gr_stemsOnly)() ? 1 : 0, (*procs->gr_greedy)() ? 1 : 0);
    printf("route %s\n", ok ? "ok" : "abandoned");
    NLFree(&list);
    return 0;
}
