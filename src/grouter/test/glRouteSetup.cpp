/*
 * Starts the editor without a display, then cuts an area into channels ready for a global route.
 * The channels live in the shared rtrChannelList, and the preparation walks that list several
 * times, each pass relying on what earlier ones left in the pins. A terminal's stem is held by its
 * net on a channel pin, and the terminal location keeps that pin, its channel and its point.
 */
#include "grouter/test/glRouteSetup.h"

#include <algorithm>
#include <cstdlib>

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "grouter/grouter.h"
#include "main/main.h"
#include "mzrouter/mzrouter.h"
#include "netmenu/netmenu.h"
#include "router/test/rtrTestSupport.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"

static void glTestStyles()
{
    TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr,
                  false);
}

void glTestStartUp()
{
    StrDup(&MainSystemPath, ". ~cad/lib/zamix/sys");
    StrDup(&MainCellPath, ".");
    TechSetSystemPath(&MainSystemPath);
    char type[] = "NULL";
    char port[] = "/dev/null";
    TxPrintOff();
    GrSetDisplay(type, port, port);
    TechInit();
    // Section readers have to be registered before TechLoad, which hands them the sections as it
    // reads.
    DBTechAddClients(glTestStyles);
    rtrtest::RegisterRouteSections();
    if (!TechLoad("scmos")) {
        fprintf(stderr, "cannot load the technology\n");
        exit(2);
    }
    UndoInit();
    WindInit();
    DBWinit();
    MZInit();
    NMinit();
    GlInit();
    TxPrintOn();
}

// The pins of a side and how many.
GCRPin *glTestSidePins(GCRChannel *ch, int side, int *n)
{
    // Top and bottom pins are counted along the length, left and right ones along the width;
    // usable indices run from 1 to *n.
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
static bool glTestStem(NLNet *net, NLTermLoc *loc)
{
    const Rect &r = loc->nloc_rect;
    int cx = (r.r_xbot + r.r_xtop) / 2, cy = (r.r_ybot + r.r_ytop) / 2;
    GCRChannel *best = nullptr;
    int bestSide = 0, bestDist = 0;
    int reachLimit = std::max(RtrMaxSepUp, RtrMaxSepDown) + 2 * RtrGridSpacing;
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) {
        const Rect &a = ch->gcr_area;
        int dist = -1, side = 0;
        // The ranges are half-open, so a centre on the border of two abutting channels counts for
        // one only. A label that overlaps the channel or lies diagonally to it leaves dist at -1.
        if (cx >= a.r_xbot && cx < a.r_xtop) {
            if (r.r_ytop <= a.r_ybot) dist = a.r_ybot - r.r_ytop, side = GCR_BOTTOM;
            if (r.r_ybot >= a.r_ytop) dist = r.r_ybot - a.r_ytop, side = GCR_TOP;
        } else if (cy >= a.r_ybot && cy < a.r_ytop) {
            if (r.r_xtop <= a.r_xbot) dist = a.r_xbot - r.r_xtop, side = GCR_LEFT;
            if (r.r_xbot >= a.r_xtop) dist = r.r_xbot - a.r_xtop, side = GCR_RIGHT;
        }
        // A stem runs out of its own cell, never across another.
        if (dist > reachLimit) continue;
        // On equal distances the channel earlier in the list stays.
        if (dist >= 0 && (best == nullptr || dist < bestDist)) {
            best = ch;
            bestSide = side;
            bestDist = dist;
        }
    }
    if (best == nullptr) return false;
    int n;
    GCRPin *pins = glTestSidePins(best, bestSide, &n);
    bool vertical = bestSide == GCR_TOP || bestSide == GCR_BOTTOM;
    int g = RtrGridSpacing;
    int o = vertical ? best->gcr_origin.p_x : best->gcr_origin.p_y;
    // Rounds to the nearest grid step: with origin 100, grid 8 and centre 121, (21 + 4) / 8 gives
    // 3.
    int want = ((vertical ? cx : cy) - o + g / 2) / g;
    // Tries outward from the wanted index, lower side first: 5, 4, 6, 3, 7.
    for (int d = 0; d <= n; d++) {
        for (int i : {want - d, want + d}) {
            if (i < 1 || i > n) continue;
            GCRPin *pin = &pins[i];
            if (pin->gcr_net != nullptr) continue;
            // A net on the pin keeps later stems off it; segment -1 marks a stem reservation.
            pin->gcr_net = (GCRNet *) net;
            pin->gcr_segment = -1;
            loc->nloc_pin = pin;
            loc->nloc_chan = best;
            loc->nloc_stem = pin->gcr_point;
            // The direction points from the label to the channel: one met at its bottom side lies
            // above.
            loc->nloc_dir = GeoOppositePos[bestSide];
            return true;
        }
    }
    return false;
}

GCRChannel *glTestChannels(CellUse *root, Rect *area, NLNetList *list, FILE *report)
{
    if (RtrDecompose(root, area, list) == nullptr) return nullptr;
    rtrMakeChannels();
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) {
        RtrChannelObstacles(root, ch);
        if (ch->gcr_type == GCR_NORMAL) RtrChannelDensity(ch);
        RtrChannelCleanObstacles(ch);
    }
    // Every channel needs its pins set before the first stem, which may land in any of them.
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) RtrPinsInit(ch);
    for (NLNet *net = list->nnl_nets; net != nullptr; net = net->nnet_next) {
        for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next) {
            // Holds the link to the current location, so unlinking the first one needs no special
            // case.
            NLTermLoc **prev = &term->nterm_locs;
            while (*prev != nullptr) {
                NLTermLoc *loc = *prev;
                if (glTestStem(net, loc)) {
                    prev = &loc->nloc_next;
                    continue;
                }
                if (report != nullptr) fprintf(report, "nostem %s %s\n", NLNetName(net), term->nterm_name);
                *prev = loc->nloc_next;
                freeZamix(loc);
            }
        }
    }
    // Repeats until a whole pass changes nothing, since blocking in one channel can call for more
    // in another. The |= still runs every channel after one has reported a change.
    for (bool changed = true; changed;) {
        changed = false;
        for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next)
            changed |= RtrPinsBlock(ch);
    }
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next)
        if (ch->gcr_type == GCR_NORMAL) RtrHazards(ch);
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) RtrPinsLink(ch);
    return rtrChannelList;
}
