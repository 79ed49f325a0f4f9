// Gate-array channels: their definitions in the channel plane, and the
// set-up before a route (obstacle maps, pins, stems, blocked river tracks,
// hazards and pin links).

#include "garouter/gaInternal.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "textio/textio.h"

// Keeps the defined channels in a list and prepares them for routing. GADefineChannel rounds an
// area to the grid and adds it to gaChannelList; gaChannelsToPlane later paints the list into
// RtrChannelPlane. gaChannelInitAll then works on that plane, so the painting has to come first:
// it cuts the tiles to the channels, ties each tile to its channel, and settles which pins are
// taken or blocked before linking them. The list is the lasting record, while the plane is wiped
// and painted again from it.
GCRChannel *gaChannelList = nullptr;

// Half the searchable plane: everything a channel may be defined in.
static const Rect gaPlaneArea = {{-33554429, -33554429}, {33554429, 33554429}};

static void gaPaintPlane(const Rect *r, TileType type)
{
    DBPlanePaint(RtrChannelPlane, r, DBStdWriteTbl(type), nullptr);
}

void gaChannelInit()
{
    CellDef *def = RtrFindChannelDef();
    RtrChannelPlane = def->cd_planes[2];
    gaClearChannels();
}

// The plane afresh: a route splits its tiles, and a decomposition cuts them
// at corners, into tiles the painter cannot paint over again.
static void gaResetPlane()
{
    RtrChannelPlane = RtrFindChannelDef()->cd_planes[2];
    DBPlaneReset(RtrChannelPlane);
    // Type 1 fills the ground outside the channels. gaChannelsToPlane paints the channels into it
    // as TT_SPACE, the body 0 that gaSplitTiles checks for.
    gaPaintPlane(&gaPlaneArea, 1);
}

void gaClearChannels()
{
    // Interrupts are held off so that none can leave the plane and the list out of step or the
    // list half freed.
    SigDisableInterrupts();
    gaResetPlane();
    while (gaChannelList != nullptr) {
        GCRChannel *next = gaChannelList->gcr_next;
        GCRFreeChannel(gaChannelList);
        gaChannelList = next;
    }
    SigEnableInterrupts();
}

void gaChannelsToPlane()
{
    SigDisableInterrupts();
    gaResetPlane();
    for (GCRChannel *ch = gaChannelList; ch != nullptr; ch = ch->gcr_next)
        gaPaintPlane(&ch->gcr_area, TT_SPACE);
    SigEnableInterrupts();
}

bool GADefineChannel(int type, Rect *area)
{
    GAInit();
    int g = RtrGridSpacing, h = g / 2;
    const Point &o = RtrGridOrigin;
    Rect r;
    r.r_xbot = RtrGridUp(area->r_xbot, o.p_x) - h;
    r.r_ybot = RtrGridUp(area->r_ybot, o.p_y) - h;
    r.r_xtop = RtrGridDown(area->r_xtop, o.p_x) + g - h;
    r.r_ytop = RtrGridDown(area->r_ytop, o.p_y) + g - h;
    if (r.r_xbot != area->r_xbot || r.r_ybot != area->r_ybot || r.r_xtop != area->r_xtop
        || r.r_ytop != area->r_ytop) {
        TxPrintf("Rounding channel to center-grid alignment: ");
        TxPrintf("ll=(%d,%d) ur=(%d,%d)\n", r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
    }
    *area = r;
    // A channel without a grid line across it would have no columns or
    // no tracks to route in.
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop) {
        TxError("Channel ll=(%d,%d) ur=(%d,%d) holds no routing grid point\n", r.r_xbot,
                r.r_ybot, r.r_xtop, r.r_ytop);
        return false;
    }
    // The channels defined, not the channel plane: a channel-router route
    // since the last definition has left its own channels there.
    for (GCRChannel *ch = gaChannelList; ch != nullptr; ch = ch->gcr_next) {
        const Rect &a = ch->gcr_area;
        // The comparisons are strict, so channels may share an edge: 4 to 20 and 20 to 36 do not
        // overlap.
        if (a.r_xbot < r.r_xtop && r.r_xbot < a.r_xtop && a.r_ybot < r.r_ytop
            && r.r_ybot < a.r_ytop) {
            TxError("Channel ll=(%d,%d) ur=(%d,%d) overlaps existing channels\n", r.r_xbot,
                    r.r_ybot, r.r_xtop, r.r_ytop);
            return false;
        }
    }
    if (gaDebug(gaDebShowChans) && EditCellUse != nullptr)
        DBWFeedbackAdd(&r, "Channel area", EditCellUse->cu_def, 1, GR_STYLE_OUTLINE);

    // The channel plane receives the channel when a route begins.
    SigDisableInterrupts();
    GCRChannel *ch = rtrNewChannel(&r, type);
    ch->gcr_next = gaChannelList;
    gaChannelList = ch;
    SigEnableInterrupts();
    return true;
}

// ---- set-up ----

namespace {

struct GASplit {
    Rect area;
    Tile *tile;
};

// Stores the first tile that sticks out of the area and stops the search, since the caller is
// about to split that tile and must search afresh.
int gaCrossingFunc(Tile *tile, ClientData cdata)
{
    GASplit *s = (GASplit *) cdata;
    if (TOP(tile) > s->area.r_ytop || BOTTOM(tile) < s->area.r_ybot
        || LEFT(tile) < s->area.r_xbot || RIGHT(tile) > s->area.r_xtop) {
        s->tile = tile;
        return 1;
    }
    return 0;
}

// Splits the channel plane's tiles at the channel's boundary until every
// tile overlapping the channel lies inside it.
void gaSplitTiles(GCRChannel *ch)
{
    GASplit s = {ch->gcr_area, nullptr};
    const Rect &a = s.area;
    // Abutting channels are painted with the same type, so one tile can reach across both. Each
    // pass makes one cut and searches again, until no tile sticks out. For a channel from 4 to 20
    // in x and y, a tile from 0 to 30 both ways takes four cuts: y = 20, y = 4, x = 4, x = 20.
    for (;;) {
        s.tile = nullptr;
        TiSrArea(nullptr, RtrChannelPlane, &a, gaCrossingFunc, (ClientData) &s);
        Tile *tp = s.tile;
        if (tp == nullptr) return;
        if (TiGetBody(tp) != (ClientData) 0) {
            gcrBotch("gaSplitTile");
            return;
        }
        Tile *part;
        if (TOP(tp) > a.r_ytop)
            part = TiSplitY(tp, a.r_ytop);
        else if (BOTTOM(tp) < a.r_ybot)
            part = TiSplitY(tp, a.r_ybot);
        else if (LEFT(tp) < a.r_xbot)
            part = TiSplitX(tp, a.r_xbot);
        else
            part = TiSplitX(tp, a.r_xtop);
        // The new piece takes the body 0 of the tile it came from; the next pass tests it if the
        // piece still sticks out.
        TiSetBody(part, (ClientData) 0);
    }
}

int gaClientFunc(Tile *tile, ClientData cdata)
{
    TiSetClient(tile, cdata);
    return 0;
}

// The tracks of a river channel that both layers must keep clear of lose
// their end pins.
void gaBlockRiverTracks(CellUse *use, GCRChannel *ch)
{
    int g = RtrGridSpacing;
    bool horizontal = ch->gcr_type == GCR_HRIVER;
    int n = horizontal ? ch->gcr_width : ch->gcr_length;
    for (int i = 1; i <= n; i++) {
        Rect r = ch->gcr_area;
        if (horizontal) {
            int y = ch->gcr_origin.p_y + i * g;
            // The band runs the full length of the channel. A track at y = 16 with separations 3
            // down and 5 up is checked from 13 to 21.
            r.r_ybot = y - RtrMaxSepDown;
            r.r_ytop = y + RtrMaxSepUp;
        } else {
            int x = ch->gcr_origin.p_x + i * g;
            r.r_xbot = x - RtrMaxSepDown;
            r.r_xtop = x + RtrMaxSepUp;
        }
        // The track is lost only if both layers have obstacles in the band; one clear layer is
        // enough to keep it. Pins that already have a net keep it.
        if (!RtrAnyPaint(use, &r, &RtrLayer1Obstacles) || !RtrAnyPaint(use, &r, &RtrLayer2Obstacles))
            continue;
        GCRPin *ends[2] = {horizontal ? &ch->gcr_leftPins[i] : &ch->gcr_bottomPins[i],
                           horizontal ? &ch->gcr_rightPins[i] : &ch->gcr_topPins[i]};
        for (GCRPin *p : ends)
            if (p->gcr_net == nullptr) p->gcr_net = GCR_BLOCKEDNETID;
    }
}

} // namespace

void gaChannelInitAll(GCRChannel *channels, CellUse *routeUse, NLNetList *netList)
{
    RtrMilestoneStart("Obstacle map initialization");
    for (GCRChannel *ch = channels; ch != nullptr && !SigInterruptPending; ch = ch->gcr_next) {
        // This must be done for all the channels before tiles are tied to them below, as a tile
        // lying in two channels would keep only the later one.
        gaSplitTiles(ch);
        RtrMilestonePrint();
        RtrChannelObstacles(routeUse, ch);
        if (ch->gcr_type == GCR_NORMAL) RtrChannelDensity(ch);
        RtrChannelCleanObstacles(ch);
    }
    RtrMilestoneDone();
    if (GCRAbandoned()) return;

    // The whole plane is cleared first, so that tiles outside these channels carry null and no
    // pointer from an earlier route.
    TiSrArea(nullptr, RtrChannelPlane, &TiPlaneRect, gaClientFunc, nullptr);
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next)
        TiSrArea(nullptr, RtrChannelPlane, &ch->gcr_area, gaClientFunc, (ClientData) ch);
    if (SigInterruptPending) return;
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) RtrPinsInit(ch);

    // Stems are assigned before the river tracks are blocked, because the blocking fills only pins
    // still without a net.
    gaStemAssignAll(routeUse, netList);
    if (SigInterruptPending || GCRAbandoned()) return;

    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next)
        if (ch->gcr_type != GCR_NORMAL) gaBlockRiverTracks(routeUse, ch);
    // Blocking in one channel can give another something new to block, so passes over all the
    // channels repeat until one changes nothing.
    for (bool changed = true; changed && !SigInterruptPending;) {
        changed = false;
        for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next)
            if (RtrPinsBlock(ch)) changed = true;
    }
    if (SigInterruptPending) return;

    RtrMilestoneStart("Hazard initialization");
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) {
        if (ch->gcr_type != GCR_NORMAL) continue;
        RtrHazards(ch);
        RtrMilestonePrint();
    }
    RtrMilestoneDone();

    // Linking precedes the statistics, which count a pin as clear only if it has a link.
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) RtrPinsLink(ch);
    if (gaDebug(gaDebChanStats)) gaPinStats(channels);
}

void gaPinStats(GCRChannel *channels)
{
    int total[2] = {0, 0}, clear[2] = {0, 0};   // normal, river
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) {
        int k = ch->gcr_type == GCR_NORMAL ? 0 : 1;
        struct {
            GCRPin *pins;
            int n;
        } sides[] = {{ch->gcr_topPins, ch->gcr_length},
                     {ch->gcr_bottomPins, ch->gcr_length},
                     {ch->gcr_leftPins, ch->gcr_width},
                     {ch->gcr_rightPins, ch->gcr_width}};
        for (auto &side : sides) {
            // Pin arrays are used from index 1 up to and including n.
            for (int i = 1; i <= side.n; i++) {
                GCRPin *p = &side.pins[i];
                total[k]++;
                // A pin is clear when it and its linked pin both lack a net; a blocked pin holds
                // GCR_BLOCKEDNETID and so does not count.
                if (p->gcr_linked != nullptr && p->gcr_net == nullptr
                    && p->gcr_linked->gcr_net == nullptr)
                    clear[k]++;
            }
        }
    }
    // A class without pins has nothing clear.
    auto percent = [](int c, int n) { return n == 0 ? 0.0 : c * 100.0 / n; };
    // The overall share comes from the summed counts, not from averaging the two classes: 30 of 40
    // normal and 5 of 10 river pins give 35 of 50, or 70.0%.
    int all = total[0] + total[1], allClear = clear[0] + clear[1];
    TxPrintf("Total pins: %d, clear: %d (%.1f%%)\n", all, allClear, percent(allClear, all));
    TxPrintf("Norm chan pins: %d, clear: %d (%.1f%%)\n", total[0], clear[0],
             percent(clear[0], total[0]));
    TxPrintf("River chan pins: %d, clear: %d (%.1f%%)\n", total[1], clear[1],
             percent(clear[1], total[1]));
}
