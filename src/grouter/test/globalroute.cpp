// Test driver: the global route of a cell's netlist, on the null display
// with the default technology from the CAD tree ($CAD_HOME).
//     globalroute [-f flag]... [-a xbot ybot xtop ytop] [-i] cell netlist
// Decomposes the area (the cell's bounding box by default) into channels,
// sets their pins, obstacles and hazards up as the route core does, gives
// every terminal a stem to the nearest channel side facing it, runs the
// global router through the route drivers' registration with the named
// "grouter" flags set (with -i, an interrupt pending as it starts), and
// prints the channels, their initial densities,
// the stems and every pin the route took:
//     channel <id> <type> <xbot> <ybot> <xtop> <ytop> <length> <width>
//     dens <id> col|track <count 1> ... <count n>
//     stem <net> <terminal> <x> <y> <channel id> <side> <index>
//     nostem <net> <terminal>
//     pin <channel id> <side> <index> <x> <y> <net> <segment> <linked channel id or ->
//     feedback <text>
//     route ok|abandoned

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dbwind/dbwind.h"
#include "debug/debug.h"
#include "graphics/graphics.h"
#include "grouter/grouter.h"
#include "main/main.h"
#include "netmenu/netmenu.h"
#include "router/router.h"
#include "signals/signals.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"

namespace {

std::map<GCRChannel *, int> channelIds;

void addStyles()
{
    TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr,
                  false);
}

void startUp()
{
    StrDup(&MainSystemPath, ". ~cad/lib/zamix/sys");
    StrDup(&MainCellPath, ".");
    TechSetSystemPath(&MainSystemPath);
    char type[] = "NULL";
    char port[] = "/dev/null";
    TxPrintOff();
    GrSetDisplay(type, port, port);
    TechInit();
    DBTechAddClients(addStyles);
    for (const char *s : {"cifoutput", "cifinput", "mzrouter", "drc", "extract", "wiring",
                          "plowing", "plot"})
        TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
    TechAddClient("router", RtrTechInit, RtrTechLine, RtrTechFinal, 0, nullptr, false);
    if (!TechLoad("scmos")) {
        fprintf(stderr, "cannot load the technology\n");
        exit(2);
    }
    UndoInit();
    WindInit();
    DBWinit();
    NMinit();
    GlInit();
    TxPrintOn();
}

// The pins of a side and how many.
GCRPin *sidePins(GCRChannel *ch, int side, int *n)
{
    bool vertical = side == GCR_TOP || side == GCR_BOTTOM;
    *n = vertical ? ch->gcr_length : ch->gcr_width;
    switch (side) {
    case GCR_TOP: return ch->gcr_topPins;
    case GCR_BOTTOM: return ch->gcr_bottomPins;
    case GCR_LEFT: return ch->gcr_leftPins;
    default: return ch->gcr_rightPins;
    }
}

// A stem from the label straight out to the nearest channel side that
// faces it, no farther than the obstacle around the label's cell reaches,
// on a free pin as near the label's middle as there is one.
bool assignStem(NLNet *net, NLTermLoc *loc)
{
    const Rect &r = loc->nloc_rect;
    int cx = (r.r_xbot + r.r_xtop) / 2, cy = (r.r_ybot + r.r_ytop) / 2;
    GCRChannel *best = nullptr;
    int bestSide = 0, bestDist = 0;
    int reachLimit = std::max(RtrMaxSepUp, RtrMaxSepDown) + 2 * RtrGridSpacing;
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) {
        const Rect &a = ch->gcr_area;
        int dist = -1, side = 0;
        if (cx >= a.r_xbot && cx < a.r_xtop) {
            if (r.r_ytop <= a.r_ybot) dist = a.r_ybot - r.r_ytop, side = GCR_BOTTOM;
            if (r.r_ybot >= a.r_ytop) dist = r.r_ybot - a.r_ytop, side = GCR_TOP;
        } else if (cy >= a.r_ybot && cy < a.r_ytop) {
            if (r.r_xtop <= a.r_xbot) dist = a.r_xbot - r.r_xtop, side = GCR_LEFT;
            if (r.r_xbot >= a.r_xtop) dist = r.r_xbot - a.r_xtop, side = GCR_RIGHT;
        }
        // A stem runs out of its own cell, never across another.
        if (dist > reachLimit) continue;
        if (dist >= 0 && (best == nullptr || dist < bestDist)) {
            best = ch;
            bestSide = side;
            bestDist = dist;
        }
    }
    if (best == nullptr) return false;
    int n;
    GCRPin *pins = sidePins(best, bestSide, &n);
    bool vertical = bestSide == GCR_TOP || bestSide == GCR_BOTTOM;
    int g = RtrGridSpacing;
    int o = vertical ? best->gcr_origin.p_x : best->gcr_origin.p_y;
    int want = ((vertical ? cx : cy) - o + g / 2) / g;
    for (int d = 0; d <= n; d++) {
        for (int i : {want - d, want + d}) {
            if (i < 1 || i > n) continue;
            GCRPin *pin = &pins[i];
            if (pin->gcr_net != nullptr) continue;
            pin->gcr_net = (GCRNet *) net;
            pin->gcr_segment = -1;
            loc->nloc_pin = pin;
            loc->nloc_chan = best;
            loc->nloc_stem = pin->gcr_point;
            loc->nloc_dir = GeoOppositePos[bestSide];
            return true;
        }
    }
    return false;
}

void setUpChannels(CellUse *root, NLNetList *list)
{
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) {
        RtrChannelObstacles(root, ch);
        if (ch->gcr_type == GCR_NORMAL) RtrChannelDensity(ch);
        RtrChannelCleanObstacles(ch);
    }
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) RtrPinsInit(ch);
    for (NLNet *net = list->nnl_nets; net != nullptr; net = net->nnet_next) {
        for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next) {
            NLTermLoc **prev = &term->nterm_locs;
            while (*prev != nullptr) {
                NLTermLoc *loc = *prev;
                if (assignStem(net, loc)) {
                    prev = &loc->nloc_next;
                } else {
                    printf("nostem %s %s\n", NLNetName(net), term->nterm_name);
                    *prev = loc->nloc_next;
                    freeZamix(loc);
                }
            }
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next)
            changed |= RtrPinsBlock(ch);
    }
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next)
        if (ch->gcr_type == GCR_NORMAL) RtrHazards(ch);
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) RtrPinsLink(ch);
}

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
            GCRPin *pins = sidePins(ch, side, &n);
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
    startUp();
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
    if (RtrDecompose(root, &area, &list) == nullptr) {
        printf("route abandoned\n");
        NLFree(&list);
        return 1;
    }
    rtrChannelList = nullptr;
    DBSrPaintArea(nullptr, RtrChannelPlane, &rtrRouteArea, &DBAllTypeBits, rtrMakeChannel, nullptr);
    setUpChannels(root, &list);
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
    printf("route %s\n", ok ? "ok" : "abandoned");
    NLFree(&list);
    return 0;
}
