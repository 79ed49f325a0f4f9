// Terminal stems outside the channels: for a terminal in a subcell, the
// nearest channel side in each direction it may leave by, a free pin there
// whose stem wire is clear of other material, claimed for the terminal's
// net; after channel routing the stem is painted, on one layer or two with
// a contact.  Also the driver that gives every terminal location a stem
// and drops the locations that got none.

#include <algorithm>
#include <vector>

#include "router/router.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "textio/textio.h"

// ---- small helpers ----

// The directions in the order they are tried.
static const int rtrStemDirs[] = {GCR_TOP, GCR_BOTTOM, GCR_RIGHT, GCR_LEFT};

static bool rtrVertical(int dir)
{
    return dir == GCR_TOP || dir == GCR_BOTTOM;
}

static int rtrAnyPaintFunc(Tile *, TreeContext *)
{
    return 1;
}

bool RtrAnyPaint(CellUse *use, const Rect *area, const TileTypeBitMask *mask)
{
    if (area->r_xbot >= area->r_xtop || area->r_ybot >= area->r_ytop) return false;
    HierContext scx = DBRootContext(use, area);
    return DBTreeSrTiles(&scx, mask, 0, rtrAnyPaintFunc, nullptr) != 0;
}

void RtrStemFeedback(CellUse *rootUse, const Rect *label, const char *text)
{
    Rect r = {{label->r_xbot - 1, label->r_ybot - 1}, {label->r_xtop + 1, label->r_ytop + 1}};
    DBWFeedbackAdd(&r, text, rootUse->cu_def, 1, GR_STYLE_PALE);
}

// The segment between a and b of width w: the w-squares at a and b and
// everything between.
static Rect rtrSegment(const Point &a, const Point &b, int w)
{
    return {{std::min(a.p_x, b.p_x), std::min(a.p_y, b.p_y)},
            {std::max(a.p_x, b.p_x) + w, std::max(a.p_y, b.p_y) + w}};
}

// The three points of a stem in direction dir from the label r to the
// crossing c: start on the label's edge, q beside the crossing's grid line
// over the label, p on that grid line.
static bool rtrStemPoints(int dir, const Rect &r, const Point &c, int w, Point *start, Point *q,
                          Point *p)
{
    const Point &o = RtrGridOrigin;
    switch (dir) {
    case GCR_TOP:
    case GCR_BOTTOM:
        p->p_x = c.p_x;
        p->p_y = dir == GCR_TOP ? RtrGridDown(c.p_y, o.p_y) : RtrGridUp(c.p_y, o.p_y);
        q->p_x = std::max(r.r_xbot, std::min(c.p_x, r.r_xtop - w));
        q->p_y = p->p_y;
        start->p_x = q->p_x;
        start->p_y = dir == GCR_TOP ? r.r_ytop : r.r_ybot - w;
        return true;
    case GCR_RIGHT:
    case GCR_LEFT:
        p->p_x = dir == GCR_RIGHT ? RtrGridDown(c.p_x, o.p_x) : RtrGridUp(c.p_x, o.p_x);
        p->p_y = c.p_y;
        q->p_x = p->p_x;
        q->p_y = std::max(r.r_ybot, std::min(c.p_y, r.r_ytop - w));
        start->p_x = dir == GCR_RIGHT ? r.r_xtop : r.r_xbot - w;
        start->p_y = q->p_y;
        return true;
    default:
        return false;
    }
}

// ---- stems assigned before ----
//
// Material in the layout blocks a stem, but so must the stems assigned
// before it: two terminals of one cell may otherwise get stems that cross,
// a short once both are painted; and two stems closer than the separation
// break the design rules of the routed cell's own paint, even where they
// belong to one net or one terminal.  The paths of the stems assigned in
// this pass.
struct RtrStemPath {
    Rect sp_seg[3];
};
static std::vector<RtrStemPath> rtrStemPaths;

static bool rtrStemMeetsOther(const Rect (&segs)[3], int sep)
{
    for (const RtrStemPath &p : rtrStemPaths) {
        for (const Rect &s : segs)
            for (const Rect &o : p.sp_seg)
                if (s.r_xbot - sep < o.r_xtop && o.r_xbot < s.r_xtop + sep
                    && s.r_ybot - sep < o.r_ytop && o.r_ybot < s.r_ytop + sep)
                    return true;
    }
    return false;
}

// ---- the driver ----

void RtrStemProcessAll(CellUse *rootUse, NLNetList *list, bool report, RtrStemFunc func)
{
    RtrMilestoneStart("Assigning stems");
    rtrStemPaths.clear();
    for (NLNet *net = list->nnl_nets; net != nullptr; net = net->nnet_next) {
        for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next) {
            bool any = false;
            // Copies a stem function inserts after a location are stems of
            // that location, not locations still to do.
            for (NLTermLoc *loc = term->nterm_locs, *next; loc != nullptr; loc = next) {
                if (SigInterruptPending) {
                    RtrMilestoneDone();
                    return;
                }
                next = loc->nloc_next;
                if ((*func)(rootUse, report, loc, term, net, list)) any = true;
            }
            for (NLTermLoc **link = &term->nterm_locs; *link != nullptr;) {
                NLTermLoc *loc = *link;
                if (loc->nloc_chan != nullptr) {
                    link = &loc->nloc_next;
                    continue;
                }
                if (!any && !report)
                    RtrStemFeedback(rootUse, &loc->nloc_rect, "No crossing reachable from terminal");
                *link = loc->nloc_next;
                freeZamix(loc);
            }
        }
        RtrMilestonePrint();
    }
    RtrMilestoneDone();
    rtrStemPaths.clear();
}

// ---- external stems ----

// The crossing reached from the terminal's stem grid point in direction
// dir: the point on the near side of the first channel met, with its
// channel; FALSE when the walk leaves the routing area first.
static bool rtrStemCrossing(const Rect &r, int dir, Point *cross, GCRChannel **chp)
{
    int g = RtrGridSpacing, off = RtrContactOffset, cw = RtrContactWidth;
    auto half = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    Point p = {RtrGridDown(off + half(r.r_xbot + r.r_xtop + g - cw), RtrGridOrigin.p_x),
               RtrGridDown(off + half(r.r_ybot + r.r_ytop + g - cw), RtrGridOrigin.p_y)};
    const Rect &a = rtrRouteArea;
    for (;;) {
        if (p.p_x < a.r_xbot || p.p_x >= a.r_xtop || p.p_y < a.r_ybot || p.p_y >= a.r_ytop)
            return false;
        Tile *tp = TiSrPoint(nullptr, RtrChannelPlane, &p);
        if (TiGetBody(tp) == (ClientData) 0) break;
        switch (dir) {
        case GCR_TOP: p.p_y = TOP(tp); break;
        case GCR_RIGHT: p.p_x = RIGHT(tp); break;
        case GCR_BOTTOM: p.p_y = BOTTOM(tp) - 1; break;
        default: p.p_x = LEFT(tp) - 1; break;
        }
    }
    GCRChannel *ch = RtrChannelAt(&p);
    if (ch == nullptr) return false;
    switch (dir) {
    case GCR_TOP: p.p_y = ch->gcr_area.r_ybot; break;
    case GCR_RIGHT: p.p_x = ch->gcr_area.r_xbot; break;
    case GCR_BOTTOM: p.p_y = ch->gcr_area.r_ytop; break;
    default: p.p_x = ch->gcr_area.r_xtop; break;
    }
    *cross = p;
    *chp = ch;
    return true;
}

GCRPin *rtrStemTryPin(NLTermLoc *loc, int dir, Point *point, CellUse *use)
{
    Point probe = *point;
    if (dir == GCR_BOTTOM) probe.p_y--;
    if (dir == GCR_LEFT) probe.p_x--;
    GCRChannel *ch = RtrChannelAt(&probe);
    if (ch == nullptr) return nullptr;
    const Rect &a = ch->gcr_area;
    bool onSide = dir == GCR_TOP      ? point->p_y == a.r_ybot
                  : dir == GCR_RIGHT  ? point->p_x == a.r_xbot
                  : dir == GCR_BOTTOM ? point->p_y == a.r_ytop
                                      : point->p_x == a.r_xtop;
    if (!onSide) return nullptr;
    GCRPin *pin = RtrPointToPin(ch, GeoOppositePos[dir], point);
    if (pin == nullptr || pin->gcr_net != nullptr) return nullptr;
    if (pin->gcr_point.p_x != point->p_x || pin->gcr_point.p_y != point->p_y) {
        gcrBotch("rtrStemTryPin");
        return nullptr;
    }

    // The stem's path, grown by the widest separation on the three sides
    // away from the terminal, must be free of material at every level.
    int w = std::max(RtrLayer1Width, RtrLayer2Width);
    int sep = 0;
    for (int t = 0; t < TT_MAXTYPES; t++) sep = std::max({sep, RtrLayer1Seps[t], RtrLayer2Seps[t]});
    Point start, q, p;
    rtrStemPoints(dir, loc->nloc_rect, *point, w, &start, &q, &p);
    Rect segs[3] = {rtrSegment(start, q, w), rtrSegment(q, p, w), rtrSegment(p, *point, w)};
    for (const Rect &seg : segs) {
        Rect s = seg;
        if (dir != GCR_BOTTOM) s.r_ytop += sep;
        if (dir != GCR_TOP) s.r_ybot -= sep;
        if (dir != GCR_LEFT) s.r_xtop += sep;
        if (dir != GCR_RIGHT) s.r_xbot -= sep;
        if (RtrAnyPaint(use, &s, &DBAllButSpaceAndDRCBits)) return nullptr;
    }
    if (rtrStemMeetsOther(segs, sep)) return nullptr;
    rtrStemPaths.push_back({{segs[0], segs[1], segs[2]}});
    if (RtrGlobalStemsOnly()) {
        char text[1100];
        snprintf(text, sizeof text, "Stem tip for terminal %.1000s", loc->nloc_term->nterm_name);
        Rect tip = rtrSegment(start, *point, 0);
        DBWFeedbackAdd(&tip, text, use->cu_def, 1, GR_STYLE_PALE);
    }

    if (loc->nloc_chan != nullptr) {
        NLTermLoc *copy = (NLTermLoc *) mallocZamix(sizeof(NLTermLoc));
        *copy = *loc;
        loc->nloc_next = copy;
        loc = copy;
    }
    loc->nloc_stem = *point;
    loc->nloc_dir = dir;
    loc->nloc_chan = ch;
    loc->nloc_pin = pin;
    return pin;
}

bool RtrStemAssignExt(CellUse *rootUse, bool report, NLTermLoc *loc, NLTerm *term, NLNet *net)
{
    (void) term;
    const Rect &r = loc->nloc_rect;
    int width = r.r_xtop - r.r_xbot, height = r.r_ytop - r.r_ybot;
    char msg[400];
    auto fail = [&](const char *text) {
        if (report) RtrStemFeedback(rootUse, &r, text);
        return false;
    };
    if (width <= 0 && height <= 0)
        return fail("Can't use point label for terminal:  use line or box instead");

    TileType type = loc->nloc_label->lab_type;
    int need;
    TileType layer;
    if (TTMaskHasType(&DBConnectTbl[type], RtrLayer1Type)) {
        need = RtrLayer1Width;
        layer = RtrLayer1Type;
    } else if (TTMaskHasType(&DBConnectTbl[type], RtrLayer2Type)) {
        need = RtrLayer2Width;
        layer = RtrLayer2Type;
    } else {
        snprintf(msg, sizeof msg, "%s %s layer: must connect to %s or %s", "Can't have terminal on",
                 DBTypeLongNameTbl[type], DBTypeLongNameTbl[RtrLayer1Type],
                 DBTypeLongNameTbl[RtrLayer2Type]);
        return fail(msg);
    }
    if (std::max(width, height) < need) {
        snprintf(msg, sizeof msg, "Terminal must be %d wide to connect to %s", need,
                 DBTypeLongNameTbl[layer]);
        return fail(msg);
    }

    const int g = RtrGridSpacing, h = g / 2;
    bool found = false;
    for (int dir : rtrStemDirs) {
        if (SigInterruptPending) break;
        if (rtrVertical(dir) ? width < need : height < need) continue;
        Point cross;
        GCRChannel *ch;
        if (!rtrStemCrossing(r, dir, &cross, &ch)) continue;
        // The grid lines along the side that this label's stem may use.
        bool vert = rtrVertical(dir);
        int o = vert ? RtrGridOrigin.p_x : RtrGridOrigin.p_y;
        int lo = RtrGridUp((vert ? r.r_xbot : r.r_ybot) - h, o);
        int hi = RtrGridDown((vert ? r.r_xtop : r.r_ytop) + h, o);
        int at = vert ? cross.p_x : cross.p_y;
        for (int k = 0;; k++) {
            int below = at - k * g, above = at + k * g;
            if (k > 0 && below < lo && above > hi) break;
            GCRPin *pin = nullptr;
            for (int v : {below, above}) {
                if (k > 0 && (v < lo || v > hi)) continue;
                Point p = cross;
                (vert ? p.p_x : p.p_y) = v;
                pin = rtrStemTryPin(loc, dir, &p, rootUse);
                if (pin != nullptr || k == 0) break;
            }
            if (pin != nullptr) {
                pin->gcr_net = (GCRNet *) net;
                pin->gcr_segment = -1;
                found = true;
                break;
            }
        }
    }
    if (!found) return fail("Can't find a channel in any direction from terminal");
    return true;
}

// ---- painting ----

bool RtrStemContactTypes(CellUse *use, NLTermLoc *loc, int flags, TileTypeBitMask *termTypes,
                         TileTypeBitMask *layers)
{
    Rect around = {{loc->nloc_stem.p_x - 1, loc->nloc_stem.p_y - 1},
                   {loc->nloc_stem.p_x + 1, loc->nloc_stem.p_y + 1}};
    TileTypeBitMask present;
    TTMaskZero(&present);
    DBTreeSrTypeMask(use, &around, 0, &present);
    TTMaskZero(layers);
    bool m = TTMaskHasType(&present, RtrLayer1Type), p = TTMaskHasType(&present, RtrLayer2Type);
    if (m && p) {
        if (rtrVertical(loc->nloc_dir))
            m = false;
        else
            p = false;
    }
    if (flags & GCRBLKM) m = false;
    if (flags & GCRBLKP) p = false;
    if (TTMaskHasType(&present, RtrContactType)) m = p = true;
    if (m) TTMaskSetType(layers, RtrLayer1Type);
    if (p) TTMaskSetType(layers, RtrLayer2Type);
    *termTypes = DBConnectTbl[loc->nloc_label->lab_type];
    return TTMaskHasType(termTypes, RtrLayer1Type) || TTMaskHasType(termTypes, RtrLayer2Type);
}

int RtrPinFlags(const GCRPin *pin)
{
    return pin->gcr_channel->gcr_result[pin->gcr_x][pin->gcr_y];
}

bool RtrStemPaintExt(CellUse *use, NLTermLoc *loc)
{
    GCRPin *pin = loc->nloc_pin;
    if (pin == nullptr || pin->gcr_net == nullptr) return true;
    if (loc->nloc_dir < 0) {
        RtrStemFeedback(use, &loc->nloc_rect, "Couldn't find crossing point for stem");
        return false;
    }
    TileTypeBitMask termTypes, layers;
    if (!RtrStemContactTypes(use, loc, RtrPinFlags(pin), &termTypes, &layers)) {
        RtrStemFeedback(use, &loc->nloc_rect, "Terminal is not on a legal routing layer");
        return false;
    }
    bool m = TTMaskHasType(&layers, RtrLayer1Type), p = TTMaskHasType(&layers, RtrLayer2Type);
    if (!m && !p) return false;
    bool termM = TTMaskHasType(&termTypes, RtrLayer1Type);
    bool termP = TTMaskHasType(&termTypes, RtrLayer2Type);
    TileType startType, endType;
    if (m && p) {
        startType = endType = termM ? RtrLayer1Type : RtrLayer2Type;
    } else if (m) {
        endType = RtrLayer1Type;
        startType = termM ? RtrLayer1Type : RtrLayer2Type;
    } else {
        endType = RtrLayer2Type;
        startType = termP ? RtrLayer2Type : RtrLayer1Type;
    }
    auto widthOf = [](TileType t) { return t == RtrLayer1Type ? RtrLayer1Width : RtrLayer2Width; };
    int w = widthOf(startType);
    Point start, q, pt;
    if (!rtrStemPoints(loc->nloc_dir, loc->nloc_rect, loc->nloc_stem, w, &start, &q, &pt)) {
        TxError("Internal error: bad direction (%d) loc->nloc_dir\n", loc->nloc_dir);
        return false;
    }
    CellDef *def = use->cu_def;
    auto paint = [def](const Rect &r, TileType type, int length) {
        Rect copy = r;
        DBPaintRect(def, &copy, type);
        rtrCountLength(type, length);
    };
    auto length = [](const Point &a, const Point &b) {
        return abs(a.p_x - b.p_x) + abs(a.p_y - b.p_y);
    };
    paint(rtrSegment(start, q, w), startType, length(start, q));
    Rect qp = rtrSegment(q, pt, w);
    if (startType != endType) {
        Rect contact = {{pt.p_x + RtrContactOffset, pt.p_y + RtrContactOffset},
                        {pt.p_x + RtrContactOffset + RtrContactWidth,
                         pt.p_y + RtrContactOffset + RtrContactWidth}};
        RtrPaintContact(def, &contact);
        Rect qs = rtrSegment(q, q, w);
        qp = {{std::min(qs.r_xbot, contact.r_xbot), std::min(qs.r_ybot, contact.r_ybot)},
              {std::max(qs.r_xtop, contact.r_xtop), std::max(qs.r_ytop, contact.r_ytop)}};
    }
    paint(qp, startType, length(q, pt));
    paint(rtrSegment(pt, loc->nloc_stem, widthOf(endType)), endType, length(pt, loc->nloc_stem));
    return true;
}
