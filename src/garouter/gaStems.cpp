// Gate-array terminal stems: a terminal inside a river channel is brought
// straight across it to one or both of its ends, where the river's end pin
// is linked to a pin of the normal channel beyond; one outside every
// channel gets an external stem.  After channel routing the stems are
// painted, straight or through the maze router.

#include <algorithm>
#include <set>

#include "garouter/gaInternal.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "textio/textio.h"

// Assigns every terminal location a stem end and pin before routing, and paints those stems
// afterwards. gaStemFunc finds the channel under a location and walks the grid lines across the
// label, gaStemTryCrossing tests both river ends of each line, and gaStemCheckPin decides whether
// an end can be reached. The choice is kept in the location itself, where gaStemPaintAll later
// finds it. The clearances below are set by gaStemAssignAll and also used while painting, so
// assignment has to come first.
int gaMetalClear, gaPolyClear, gaContactClear, gaStemWidth;

namespace {

// Reset at each assignment and printed in verbose mode. Some fields count terminals, but
// blockedByTerm, blockedPins, simple and maze count single end checks, so one terminal can add to
// them many times.
struct GAStemCounts {
    int locs, internal, external, noChannel, paired, degenerate, inNormal, overlap, blockedByTerm,
        blockedPins, simple, maze;
} gaCounts;

int gaPaintedSimple, gaPaintedMaze, gaPaintedExt;

// Rectangles that merely touch count as overlapping, for example 0 to 4 and 4 to 8. This also
// makes the test work for labels without width or height.
bool gaOverlaps(const Rect &a, const Rect &b)
{
    return a.r_xbot <= b.r_xtop && b.r_xbot <= a.r_xtop && a.r_ybot <= b.r_ytop
           && b.r_ybot <= a.r_ytop;
}

// The distinct channels of the channel-plane tiles under an area.
int gaChannelsFunc(Tile *tile, ClientData cdata)
{
    ClientData c = TiGetClient(tile);
    // Tiles without a channel carry one of these two values. The set drops repeats, since one
    // channel can cover several tiles.
    if (c != nullptr && c != CLIENTDEFAULT) ((std::set<GCRChannel *> *) cdata)->insert((GCRChannel *) c);
    return 0;
}

// The river crossing g across the river: both ends checked, and the
// location (or a copy of it for the second end) given each end that works.
bool gaStemTryCrossing(CellUse *use, NLTermLoc *loc, NLNet *net, GCRChannel *river, int g,
                       NLNetList *list)
{
    const Rect &a = river->gcr_area;
    Point ends[2];
    int dirs[2];
    if (river->gcr_type == GCR_HRIVER) {
        ends[0] = {a.r_xbot, g};
        ends[1] = {a.r_xtop, g};
        dirs[0] = GCR_LEFT;
        dirs[1] = GCR_RIGHT;
    } else {
        ends[0] = {g, a.r_ybot};
        ends[1] = {g, a.r_ytop};
        dirs[0] = GCR_BOTTOM;
        dirs[1] = GCR_TOP;
    }
    bool show = gaDebug(gaDebStems);
    if (show) {
        const Rect &r = loc->nloc_rect;
        TxPrintf("Loc: ll=(%d,%d) ur=(%d,%d)\n", r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
        TxPrintf("Try crossings: L=(%d,%d) and R=(%d,%d)\n", ends[0].p_x, ends[0].p_y,
                 ends[1].p_x, ends[1].p_y);
    }
    GCRPin *pins[2];
    // Both ends are checked before the location or a pin is changed, so a crossing that fails at
    // both leaves nothing to undo.
    for (int i = 0; i < 2; i++) pins[i] = gaStemCheckPin(use, loc, river, dirs[i], &ends[i], list);
    if (show) {
        if (pins[0] != nullptr) TxPrintf("Success L=(%d,%d)\n", ends[0].p_x, ends[0].p_y);
        if (pins[1] != nullptr) TxPrintf("Success R=(%d,%d)\n", ends[1].p_x, ends[1].p_y);
        if (pins[0] == nullptr && pins[1] == nullptr) TxPrintf("FAILURE ON BOTH CROSSINGS\n");
        TxMore("--------");
    }
    if (pins[0] == nullptr && pins[1] == nullptr) return false;
    NLTermLoc *target = nullptr;
    for (int i = 0; i < 2; i++) {
        if (pins[i] == nullptr) continue;
        if (target == nullptr) {
            target = loc;
        } else {
            // One location holds one stem, so the second end gets a copy. The structure copy
            // brings the old next pointer along, which keeps the rest of the terminal's list
            // attached when the copy is inserted.
            NLTermLoc *copy = (NLTermLoc *) mallocZamix(sizeof(NLTermLoc));
            *copy = *target;
            target->nloc_next = copy;
            target = copy;
            gaCounts.paired++;
        }
        // The net is put on the normal channel's pin, not on the river's own. That pin being taken
        // is what makes gaStemCheckPin refuse the same end to a later terminal.
        GCRPin *linked = pins[i]->gcr_linked;
        target->nloc_stem = ends[i];
        target->nloc_dir = dirs[i];
        target->nloc_pin = linked;
        target->nloc_chan = linked->gcr_channel;
        linked->gcr_net = (GCRNet *) net;
        linked->gcr_segment = -1;
    }
    return true;
}

// Returns true once the location has a stem. Failures are counted in any case, but shown as
// feedback only when report is set.
bool gaStemFunc(CellUse *use, bool report, NLTermLoc *loc, NLTerm *term, NLNet *net,
                NLNetList *list)
{
    gaCounts.locs++;
    const Rect &r = loc->nloc_rect;
    Rect probe = r;
    if (r.r_xbot == r.r_xtop || r.r_ybot == r.r_ytop) {
        gaCounts.degenerate++;
        // A label without width or height is widened by one unit each way for the tile search
        // alone: 10 to 10 becomes 9 to 11. The location's own rectangle is unchanged.
        if (r.r_xbot == r.r_xtop) probe.r_xbot--, probe.r_xtop++;
        if (r.r_ybot == r.r_ytop) probe.r_ybot--, probe.r_ytop++;
    }
    std::set<GCRChannel *> found;
    TiSrArea(nullptr, RtrChannelPlane, &probe, gaChannelsFunc, (ClientData) &found);
    // With more than one channel there is no single river to cross, so the terminal is refused.
    if (found.size() > 1) {
        gaCounts.overlap++;
        if (report) RtrStemFeedback(use, &r, "Terminal overlaps a channel boundary");
        return false;
    }
    GCRChannel *ch = found.empty() ? nullptr : *found.begin();
    if (ch != nullptr && ch->gcr_type == GCR_NORMAL) {
        gaCounts.inNormal++;
        gaCounts.noChannel++;
        if (report) RtrStemFeedback(use, &r, "Terminal is inside a normal routing channel");
        return false;
    }
    if (ch == nullptr) {
        if (RtrStemAssignExt(use, report, loc, term, net)) {
            gaCounts.external++;
            return true;
        }
        if (report) RtrStemFeedback(use, &r, "No crossing reachable from terminal");
        gaCounts.noChannel++;
        return false;
    }

    gaCounts.internal++;
    int low, high, middle, g = RtrGridSpacing;
    gaStemGridRange(ch->gcr_type, &r, &low, &high, &middle);
    // Tries the middle line first, then moves outwards, below before above, until both sides have
    // left the range. With low 16, high 40, middle 24 and spacing 8 the order is 24, 16, 32, 40.
    // The first line with a working end wins.
    for (int k = 0;; k++) {
        int below = middle - k * g, above = middle + k * g;
        if (k > 0 && below < low && above > high) break;
        if ((k == 0 || below >= low) && gaStemTryCrossing(use, loc, net, ch, below, list))
            return true;
        if (k > 0 && above <= high && gaStemTryCrossing(use, loc, net, ch, above, list))
            return true;
        if (SigInterruptPending) break;
    }
    if (report) RtrStemFeedback(use, &r, "Terminal can't be brought out to either channel boundary");
    return false;
}

// The grid coordinate across the river of a label's middle, as
// gaStemGridRange gives it.
int gaMiddle(int type, const Rect &r)
{
    int low, high, middle;
    gaStemGridRange(type, &r, &low, &high, &middle);
    return middle;
}

} // namespace

// Gives the grid lines worth trying across a river for a label. low can lie just outside the
// label, where gaStemSimpleInit refuses a straight stem and only the maze router is left.
void gaStemGridRange(int type, const Rect *r, int *low, int *high, int *middle)
{
    int lo, hi, o;
    if (type == GCR_HRIVER) {
        lo = r->r_ybot, hi = r->r_ytop, o = RtrGridOrigin.p_y;
    } else if (type == GCR_VRIVER) {
        lo = r->r_xbot, hi = r->r_xtop, o = RtrGridOrigin.p_x;
    } else {
        gcrBotch("Bad channel type in gaStemGridRange");
        *low = *high = *middle = 0;
        return;
    }
    int g = RtrGridSpacing;
    // The high line leaves room for the widest stem. With spacing 8, origin 0, stem width 4 and a
    // label from 10 to 38, low is 8, high is 32 and the middle, from 20, is 16.
    int low0 = RtrGridDown(lo, o), high0 = RtrGridDown(hi - gaStemWidth, o);
    int m = RtrGridDown((low0 + high0) / 2, o);
    // On a small label the middle can fall below its edge, so the next line is taken if it lies
    // inside. For a label from 10 to 18 with the same values, 8 becomes 16, and high is raised to
    // 16 with it.
    if (m < lo && m + g < hi) m += g;
    *middle = m;
    *low = std::min(m, low0);
    *high = std::max(high0, m);
}

// Returns the river's pin at the point when a stem from the label can reach it, or null. It paints
// nothing and claims nothing: the caller does that with the linked pin.
GCRPin *gaStemCheckPin(CellUse *use, NLTermLoc *loc, GCRChannel *river, int dir, Point *point,
                       NLNetList *list)
{
    GCRPin *pin = RtrPointToPin(river, dir, point);
    // Both the river's pin and the normal channel's pin linked to it must exist and be without a
    // net.
    if (pin == nullptr || pin->gcr_net != nullptr || pin->gcr_linked == nullptr
        || pin->gcr_linked->gcr_net != nullptr) {
        gaCounts.blockedPins++;
        return nullptr;
    }

    // Another terminal in the corridor from the label to the end, on the
    // same grid line across the river, would meet this stem.
    const Rect &r = loc->nloc_rect;
    const Point &e = *point;
    int U = RtrMaxSepUp, D = RtrMaxSepDown;
    Rect corridor;
    switch (dir) {
    // The corridor starts at the label's edge and runs past the end by the upper separation.
    // Across the stem it is widened by the lower and upper separations.
    case GCR_TOP: corridor = {{e.p_x - D, r.r_ytop}, {e.p_x + U, e.p_y + U}}; break;
    case GCR_BOTTOM: corridor = {{e.p_x - D, e.p_y - U}, {e.p_x + U, r.r_ybot}}; break;
    case GCR_RIGHT: corridor = {{r.r_xtop, e.p_y - D}, {e.p_x + U, e.p_y + U}}; break;
    default: corridor = {{e.p_x - U, e.p_y - D}, {r.r_xbot, e.p_y + U}}; break;
    }
    int across = river->gcr_type == GCR_HRIVER ? e.p_y : e.p_x;
    for (NLNet *net = list->nnl_nets; net != nullptr; net = net->nnet_next) {
        // The net's overall area is tested first to skip its terminals when none can be in the
        // corridor.
        if (!gaOverlaps(net->nnet_area, corridor)) continue;
        for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next) {
            for (NLTermLoc *other = term->nterm_locs; other != nullptr; other = other->nloc_next) {
                if (other == loc || !gaOverlaps(other->nloc_rect, corridor)) continue;
                // Only a terminal whose own preferred line is this one blocks the stem. Its net is
                // not looked at, so another location of the same net blocks it as well.
                if (gaMiddle(river->gcr_type, other->nloc_rect) == across) {
                    gaCounts.blockedByTerm++;
                    return nullptr;
                }
            }
        }
    }

    int bits = RtrPinFlags(pin);
    bool metal = !(bits & GCRBLKM), poly = !(bits & GCRBLKP);
    if (!metal && !poly) {
        gcrBotch("gaStemCheckPin");
        return nullptr;
    }
    // The layer on which the stem will end is not settled yet, so a straight stem must be possible
    // on every layer the pin leaves open. Null as the cell makes these trial runs.
    GAStem stem;
    if (!gaDebug(gaDebNoSimple) && gaStemSimpleInit(use, loc, point, dir, &stem)
        && (!metal || gaStemSimpleRoute(&stem, RtrLayer1Type, nullptr))
        && (!poly || gaStemSimpleRoute(&stem, RtrLayer2Type, nullptr))) {
        gaCounts.simple++;
        return pin;
    }
    TileTypeBitMask m1, m2;
    TTMaskSetOnlyType(&m1, RtrLayer1Type);
    TTMaskSetOnlyType(&m2, RtrLayer2Type);
    // The maze router has to reach the end on both layers, even when the pin has one of them
    // blocked.
    if (gaMazeRoute(use, loc, point, &m2, dir, false) && gaMazeRoute(use, loc, point, &m1, dir, false)) {
        gaCounts.maze++;
        return pin;
    }
    return nullptr;
}

void gaStemSettings()
{
    // The largest separation to any type is used for a whole layer, so one clearance serves all
    // its obstacles.
    gaMetalClear = gaPolyClear = 0;
    for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++) {
        gaMetalClear = std::max(gaMetalClear, RtrLayer1Seps[t]);
        gaPolyClear = std::max(gaPolyClear, RtrLayer2Seps[t]);
    }
    // A contact's metal reaches beyond it by the surround, which adds to the separation.
    // Separations of 3 and 4 with surrounds of 1 give 4 and 5, so 5 is used.
    gaContactClear = std::max(gaPolyClear + RtrLayer2Surround, gaMetalClear + RtrLayer1Surround);
    gaStemWidth = std::max({RtrLayer1Width, RtrLayer2Width, RtrContactWidth - RtrContactOffset});
}

void gaStemAssignAll(CellUse *use, NLNetList *list)
{
    gaStemSettings();
    gaCounts = {};
    RtrStemProcessAll(use, list, false, gaStemFunc);
    if (gaDebug(gaDebVerbose)) {
        const GAStemCounts &c = gaCounts;
        TxPrintf("%d terminals processed.\n", c.locs);
        TxPrintf("%d internal, %d external, %d no channel.\n", c.internal, c.external, c.noChannel);
        TxPrintf("%d paired internal stems.\n", c.paired);
        TxPrintf("%d degenerate.\n", c.degenerate);
        TxPrintf("%d discarded because inside normal channels.\n", c.inNormal);
        TxPrintf("%d discarded because overlapped channel boundaries.\n", c.overlap);
        TxPrintf("%d possible stems blocked by other terminals.\n", c.blockedByTerm);
        TxPrintf("%d possible stems to blocked pins.\n", c.blockedPins);
        TxPrintf("%d simple paths, %d maze paths.\n", c.simple, c.maze);
    }
}

// ---- painting ----

void gaStemPaintAll(CellUse *use, NLNetList *list)
{
    gaPaintedSimple = gaPaintedMaze = gaPaintedExt = 0;
    RtrMilestoneStart("Painting stems");
    for (NLNet *net = list->nnl_nets; net != nullptr && !SigInterruptPending; net = net->nnet_next) {
        for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next)
            for (NLTermLoc *loc = term->nterm_locs; loc != nullptr; loc = loc->nloc_next) {
                // This leaves only the innermost loop. The loops around it go on, but each further
                // location list stops here at once.
                if (SigInterruptPending || GCRAbandoned()) break;
                // Locations that were given no stem have no direction and are passed over. The
                // copies made for second ends are in the same list and are painted like the
                // others.
                if (loc->nloc_dir > 0) gaStemPaint(use, loc);
            }
        RtrMilestonePrint();
    }
    RtrMilestoneDone();
    if (gaDebug(gaDebVerbose)) {
        TxPrintf("%d simple, %d maze, %d total internal stems.\n", gaPaintedSimple, gaPaintedMaze,
                 gaPaintedSimple + gaPaintedMaze);
        TxPrintf("%d external stems painted.\n", gaPaintedExt);
        TxPrintf("%d total stems painted.\n", gaPaintedSimple + gaPaintedMaze + gaPaintedExt);
    }
}

// Repeats the choice between straight and maze stem with the paint now in the cell, so a stem that
// was checked as straight may still end up maze routed.
void gaStemPaint(CellUse *use, NLTermLoc *loc)
{
    GCRPin *pin = loc->nloc_pin;
    // Without a pin, or with a pin that carries no net, there is nothing to connect to.
    if (pin == nullptr || pin->gcr_net == nullptr) return;
    // An external stem finds its layers, and says why it has none, itself.
    if (pin->gcr_linked == nullptr) {
        if (RtrStemPaintExt(use, loc)) gaPaintedExt++;
        return;
    }
    TileTypeBitMask termTypes, layers;
    // Narrows the pin's layers to those the stem may end on, and fails if the terminal offers no
    // usable one.
    if (!RtrStemContactTypes(use, loc, RtrPinFlags(pin), &termTypes, &layers)) {
        RtrStemFeedback(use, &loc->nloc_rect, "Terminal is not on a legal routing layer");
        return;
    }
    bool metal = TTMaskHasType(&layers, RtrLayer1Type), poly = TTMaskHasType(&layers, RtrLayer2Type);
    if (!metal && !poly) return;
    // The stored pin is the normal channel's, so its partner has to belong to a river. Anything
    // else is an internal error.
    if (pin->gcr_linked->gcr_channel->gcr_type == GCR_NORMAL) {
        gcrBotch("gaStemPaint");
        return;
    }
    CellDef *def = use->cu_def;
    // With nosimple every internal stem goes through the maze router, as
    // it was checked.
    GAStem stem;
    // One layer is enough here, and layer 1 is tried first. A failed try paints nothing, so the
    // second layer starts from an unchanged cell.
    if (!gaDebug(gaDebNoSimple) && gaStemSimpleInit(use, loc, &loc->nloc_stem, loc->nloc_dir, &stem)
        && ((metal && gaStemSimpleRoute(&stem, RtrLayer1Type, def))
            || (poly && gaStemSimpleRoute(&stem, RtrLayer2Type, def)))) {
        gaPaintedSimple++;
        return;
    }
    // The label reaching out to the stem point.
    Rect area = loc->nloc_rect;
    GeoIncludePoint(&loc->nloc_stem, &area);
    // This area only marks feedback, as gaMazeRoute works out its own. A flat one is grown by a
    // unit on each side so that the mark has a size.
    if (area.r_xbot == area.r_xtop || area.r_ybot == area.r_ytop) {
        area.r_xbot--, area.r_ybot--;
        area.r_xtop++, area.r_ytop++;
    }
    if (gaMazeRoute(use, loc, &loc->nloc_stem, &layers, loc->nloc_dir, true)) {
        gaPaintedMaze++;
        if (gaDebug(gaDebShowMaze)) DBWFeedbackAdd(&area, "MAZE ROUTE", def, 1, GR_STYLE_PALE);
    } else {
        // A stem that fails leaves feedback instead of stopping the others, and so raises the
        // count that GARoute returns.
        DBWFeedbackAdd(&area, "Couldn't maze route final connection", def, 1, GR_STYLE_PALE);
    }
}
