// Channel pins: their layout points, the pins of neighbouring channels at
// the same points, blocked pins spread across channel borders, and the
// chains of usable pins of each side.

#include <cinttypes>

#include "router/router.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "textio/textio.h"

// Ties the edge pins of each channel to layout points and to the pins facing them in neighbouring
// channels, then carries blocking over those links and chains the pins left free. RtrPinsInit has
// to run first, with RtrChannelPlane already filled, because it sets the gcr_linked pointers that
// the blocking and chaining steps follow. RtrPinsBlock should precede RtrPinsLink, since a pin
// blocked afterwards would still sit in its chain. The two registered hooks, one for showing pins
// and one for global routing, are shared by all channels and may be null.
static bool (*rtrShowPinsProc)() = nullptr;

void RtrSetShowPinsProc(bool (*proc)())
{
    rtrShowPinsProc = proc;
}

static const RtrGlobalRouter *rtrGlobalRouter = nullptr;

void RtrSetGlobalRouter(const RtrGlobalRouter *procs)
{
    // Only the pointer is kept, so the table must outlive its use here.
    rtrGlobalRouter = procs;
}

const RtrGlobalRouter *RtrGetGlobalRouter()
{
    return rtrGlobalRouter;
}

bool RtrGlobalRoute(GCRChannel *channels, NLNetList *netList)
{
    if (rtrGlobalRouter == nullptr || rtrGlobalRouter->gr_route == nullptr) {
        TxError("The global router is not available in this version.\n");
        return false;
    }
    return (*rtrGlobalRouter->gr_route)(channels, netList);
}

// True for a real net: GCR_BLOCKEDNETID sits in the same field but only marks the pin as unusable.
static bool rtrUsedNet(const GCRPin *p)
{
    return p->gcr_net != nullptr && p->gcr_net != GCR_BLOCKEDNETID;
}

GCRChannel *RtrChannelAt(const Point *p)
{
    if (RtrChannelPlane == nullptr) return nullptr;
    Tile *tp = TiSrPoint(nullptr, RtrChannelPlane, p);
    // Only a tile with body 0 can stand for a channel, and even then its client may be unset,
    // which also yields null.
    if (TiGetBody(tp) != (ClientData) 0) return nullptr;
    ClientData c = TiGetClient(tp);
    if (c == nullptr || c == CLIENTDEFAULT) return nullptr;
    return (GCRChannel *) c;
}

// The array holds n + 2 pins. Slots 0 and n + 1 get a channel, side and point like the others but
// are never linked.
void rtrInitPinArray(GCRChannel *ch, int side, GCRPin *pins, int n)
{
    // A river channel links only the two sides its wires run between: left and right for
    // GCR_HRIVER, top and bottom for GCR_VRIVER.
    bool linkable = ((side == GCR_TOP || side == GCR_BOTTOM) && ch->gcr_type != GCR_HRIVER)
                    || ((side == GCR_LEFT || side == GCR_RIGHT) && ch->gcr_type != GCR_VRIVER);
    int g = RtrGridSpacing;
    for (int i = 0; i <= n + 1; i++) {
        GCRPin *pin = &pins[i];
        pin->gcr_channel = ch;
        pin->gcr_side = side;
        pin->gcr_cost = TI_INFINITY;
        pin->gcr_linked = nullptr;
        Point probe;
        switch (side) {
        case GCR_TOP:
            pin->gcr_point = {ch->gcr_origin.p_x + i * g, ch->gcr_area.r_ytop};
            // A tile owns its left and bottom edges but not its right and top ones. For a channel
            // from y = 0 to 40, the point at 40 is already in the neighbour above, while below one
            // must probe at -1.
            probe = pin->gcr_point;
            break;
        case GCR_RIGHT:
            pin->gcr_point = {ch->gcr_area.r_xtop, ch->gcr_origin.p_y + i * g};
            probe = pin->gcr_point;
            break;
        case GCR_BOTTOM:
            pin->gcr_point = {ch->gcr_origin.p_x + i * g, ch->gcr_area.r_ybot};
            probe = {pin->gcr_point.p_x, pin->gcr_point.p_y - 1};
            break;
        case GCR_LEFT:
            pin->gcr_point = {ch->gcr_area.r_xbot, ch->gcr_origin.p_y + i * g};
            probe = {pin->gcr_point.p_x - 1, pin->gcr_point.p_y};
            break;
        default: ReportBotch("bad pin side in rtrInitPinArray"); return;
        }
        if (!linkable || i == 0 || i == n + 1) continue;
        GCRChannel *other = RtrChannelAt(&probe);
        if (other == nullptr || other == ch) continue;
        bool vertical = side == GCR_TOP || side == GCR_BOTTOM;
        // A river channel running the other way has no pins on this border.
        if (other->gcr_type == (vertical ? GCR_HRIVER : GCR_VRIVER)) continue;
        // The lookup uses the pin's own point, not the probe, because only the coordinate along
        // the border selects the neighbour's pin. An index outside its range leaves the link null.
        pin->gcr_linked = RtrPointToPin(other, GeoOppositePos[side], &pin->gcr_point);
    }
}

void RtrPinsInit(GCRChannel *ch)
{
    rtrInitPinArray(ch, GCR_TOP, ch->gcr_topPins, ch->gcr_length);
    rtrInitPinArray(ch, GCR_BOTTOM, ch->gcr_bottomPins, ch->gcr_length);
    rtrInitPinArray(ch, GCR_LEFT, ch->gcr_leftPins, ch->gcr_width);
    rtrInitPinArray(ch, GCR_RIGHT, ch->gcr_rightPins, ch->gcr_width);
}

GCRPin *RtrPointToPin(GCRChannel *ch, int side, const Point *point)
{
    int g = RtrGridSpacing;
    int i, n;
    GCRPin *pins;
    switch (side) {
    case GCR_TOP:
    case GCR_BOTTOM:
        // Rounds down to a grid line: with origin 10 and spacing 8, x = 34 and x = 37 both give
        // pin 3.
        i = (point->p_x - ch->gcr_origin.p_x) / g;
        n = ch->gcr_length;
        pins = side == GCR_TOP ? ch->gcr_topPins : ch->gcr_bottomPins;
        break;
    case GCR_LEFT:
    case GCR_RIGHT:
        i = (point->p_y - ch->gcr_origin.p_y) / g;
        n = ch->gcr_width;
        pins = side == GCR_LEFT ? ch->gcr_leftPins : ch->gcr_rightPins;
        break;
    default: ReportBotch("Pin not on side of channel in RtrPointToPin"); return &ch->gcr_leftPins[0];
    }
    // The end slots 0 and n + 1 are refused too. A point slightly before the origin truncates to
    // 0, so it is caught here as well.
    if (i < 1 || i > n) {
        ReportBotch("RtrPointToPin");
        return nullptr;
    }
    return &pins[i];
}

// One side against the opposite one.
static bool rtrBlockSide(GCRChannel *ch, GCRPin *pins, GCRPin *opposite, int n)
{
    bool changed = false;
    bool river = ch->gcr_type == GCR_HRIVER || ch->gcr_type == GCR_VRIVER;
    for (int i = 1; i <= n; i++) {
        GCRPin *pin = &pins[i];
        if (pin->gcr_net == GCR_BLOCKEDNETID) {
            // Only a pin without a net is taken over, so an assigned net survives. As pins go from
            // null to blocked and never back here, repeated passes come to an end.
            if (pin->gcr_linked != nullptr && pin->gcr_linked->gcr_net == nullptr) {
                pin->gcr_linked->gcr_state |= GCR_PIN_BLOCKED2;
                pin->gcr_linked->gcr_net = GCR_BLOCKEDNETID;
                changed = true;
            }
            // A river channel's wires run straight across, so a pin blocked at one end makes the
            // one facing it useless.
            if (river && opposite[i].gcr_net == nullptr) {
                opposite[i].gcr_net = GCR_BLOCKEDNETID;
                changed = true;
            }
        }
        // This bit crosses whatever net the linked pin has, and does not count as a change.
        if ((pin->gcr_state & GCR_PIN_BLOCKED1) && pin->gcr_linked != nullptr)
            pin->gcr_linked->gcr_state |= GCR_PIN_BLOCKED1;
    }
    return changed;
}

// The order of sides matters for how far one call reaches. In a river channel a block going from
// top to bottom also crosses the bottom link in the same call, but one going from bottom to top
// needs another call to leave through the top. Hence the result, true while something moved.
bool RtrPinsBlock(GCRChannel *ch)
{
    int L = ch->gcr_length, W = ch->gcr_width;
    bool changed = false;
    changed |= rtrBlockSide(ch, ch->gcr_topPins, ch->gcr_bottomPins, L);
    changed |= rtrBlockSide(ch, ch->gcr_bottomPins, ch->gcr_topPins, L);
    changed |= rtrBlockSide(ch, ch->gcr_leftPins, ch->gcr_rightPins, W);
    changed |= rtrBlockSide(ch, ch->gcr_rightPins, ch->gcr_leftPins, W);
    return changed;
}

static void rtrLinkSide(GCRPin *pins, int n, bool show)
{
    // Pin 0 serves as the list head and is never a usable pin itself. If only pins 2 and 5 are
    // linked and free, the chain is 0, 2, 5, and the pins between keep null pointers.
    GCRPin *last = &pins[0];
    last->gcr_pNext = last->gcr_pPrev = nullptr;
    for (int i = 1; i <= n; i++) {
        GCRPin *pin = &pins[i];
        pin->gcr_pNext = pin->gcr_pPrev = nullptr;
        if (pin->gcr_linked != nullptr && pin->gcr_net == nullptr) {
            last->gcr_pNext = pin;
            pin->gcr_pPrev = last;
            last = pin;
        }
    }
    if (show)
        for (int i = 1; i <= n; i++) rtrShowPin(&pins[i]);
}

void RtrPinsLink(GCRChannel *ch)
{
    // Asked once per channel, so that its four sides are treated alike.
    bool show = rtrShowPinsProc != nullptr && (*rtrShowPinsProc)();
    rtrLinkSide(ch->gcr_topPins, ch->gcr_length, show);
    rtrLinkSide(ch->gcr_bottomPins, ch->gcr_length, show);
    rtrLinkSide(ch->gcr_leftPins, ch->gcr_width, show);
    rtrLinkSide(ch->gcr_rightPins, ch->gcr_width, show);
}

void rtrShowPin(GCRPin *pin)
{
    if (EditCellUse == nullptr || pin->gcr_channel == nullptr) return;
    GCRChannel *ch = pin->gcr_channel;
    // Works on a copy; the pin's own point stays on the channel's edge.
    Point p = pin->gcr_point;
    // Onto the nearest grid line inside the channel.
    switch (pin->gcr_side) {
    case GCR_TOP: p.p_y = RtrGridDown(p.p_y, RtrGridOrigin.p_y); break;
    case GCR_RIGHT: p.p_x = RtrGridDown(p.p_x, RtrGridOrigin.p_x); break;
    case GCR_BOTTOM: p.p_y = RtrGridUp(p.p_y, RtrGridOrigin.p_y); break;
    default: p.p_x = RtrGridUp(p.p_x, RtrGridOrigin.p_x); break;
    }
    char text[300];
    // The blocked tag appears under exactly the condition that keeps a pin out of rtrLinkSide's
    // chain.
    snprintf(text, sizeof text, "ChanType=%d grid=(%d,%d) point=(%d,%d) Net=%d, linked=0x%" PRIxPTR "%s",
             ch->gcr_type, pin->gcr_x, pin->gcr_y, p.p_x, p.p_y,
             (int) (intptr_t) pin->gcr_net, (uintptr_t) pin->gcr_linked,
             (pin->gcr_net != nullptr || pin->gcr_linked == nullptr) ? " **BLOCKED**" : "");
    Rect r = {p, {p.p_x + 4, p.p_y + 4}};
    DBWFeedbackAdd(&r, text, EditCellUse->cu_def, 1, GR_STYLE_PALE);
}

// Frees pins whose net was set but whose segment is still -1, making them available again. Blocked
// pins keep their mark whatever their segment, as rtrUsedNet rejects them.
void RtrPinsFixStems(GCRChannel *ch)
{
    auto fix = [](GCRPin *pins, int n) {
        for (int i = 1; i <= n; i++)
            if (rtrUsedNet(&pins[i]) && pins[i].gcr_segment == -1) pins[i].gcr_net = nullptr;
    };
    fix(ch->gcr_topPins, ch->gcr_length);
    fix(ch->gcr_bottomPins, ch->gcr_length);
    fix(ch->gcr_leftPins, ch->gcr_width);
    fix(ch->gcr_rightPins, ch->gcr_width);
}
