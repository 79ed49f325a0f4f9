// Channels and the layout: each channel's grid, the layout's obstacles
// marked in its result grid with the density they imply, and the route of
// a channel along its longer axis, retried mirrored when errors remain.

#include "router/router.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "textio/textio.h"

// Rounds the quotient towards minus infinity for a positive b, where plain division rounds towards
// zero: -5 by 4 gives -((5 + 3) / 4) = -2, not -1. Coordinates left of or below the grid origin
// depend on this.
static int rtrFloorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The grid lines of one axis inside [lo, hi]: the first, and how many.
static bool rtrAxis(int lo, int hi, int o, int *first, int *count)
{
    // With g = 10 and o = 0, [-5, 25] gives bot = 0, top = 20 and a count of 3. Between two lines,
    // as in [1, 9], bot = 10 lies above top = 0, so the count comes out as 0 and the result is
    // false.
    int g = RtrGridSpacing;
    int top = o + rtrFloorDiv(hi - o, g) * g;
    int bot = o - rtrFloorDiv(o - lo, g) * g;
    *first = bot;
    *count = (top - bot) / g + 1;
    return top >= bot;
}

void RtrChannelBounds(const Rect *area, int *length, int *width, Point *origin)
{
    int xlo, ylo;
    bool okx = rtrAxis(area->r_xbot, area->r_xtop, RtrGridOrigin.p_x, &xlo, length);
    bool oky = rtrAxis(area->r_ybot, area->r_ytop, RtrGridOrigin.p_y, &ylo, width);
    // The origin lies one spacing before the first line inside, so the lines inside have indices 1
    // to length (or width). Indices 0 and length + 1 are left for the channel's edges, where the
    // pins sit.
    origin->p_x = xlo - RtrGridSpacing;
    origin->p_y = ylo - RtrGridSpacing;
    if (!okx || !oky) {
        char text[200];
        snprintf(text, sizeof text, "Degenerate channel at (%d, %d) (%d, %d)", area->r_xbot,
                 area->r_ybot, area->r_xtop, area->r_ytop);
        Rect r = *area;
        // The feedback needs an edit cell to belong to; without one only the text message appears.
        // The outputs are filled in either way, so the caller has to test the counts itself.
        if (EditCellUse != nullptr) DBWFeedbackAdd(&r, text, EditCellUse->cu_def, 1, GR_STYLE_PALE);
        TxError("%s\n", text);
    }
}

GCRChannel *rtrNewChannel(const Rect *area, int type)
{
    int length, width;
    Point origin;
    RtrChannelBounds(area, &length, &width, &origin);
    // A channel without a grid line across it cannot carry a wire.
    if (length < 1 || width < 1) return nullptr;
    // The caller owns the new channel and releases it with GCRFreeChannel.
    GCRChannel *ch = GCRNewChannel(length, width);
    ch->gcr_area = *area;
    ch->gcr_origin = origin;
    ch->gcr_type = type;
    return ch;
}

// ---- obstacles ----

static int rtrObstacleFunc(Tile *tile, TreeContext *cxp)
{
    GCRChannel *ch = (GCRChannel *) cxp->tc_filter->tf_arg;
    TileType t = TiGetType(tile);
    // A type can be an obstacle to both layers and then sets both blocking bits.
    int b = (TTMaskHasType(&RtrLayer1Obstacles, t) ? GCRBLKM : 0)
            | (TTMaskHasType(&RtrLayer2Obstacles, t) ? GCRBLKP : 0);
    if (b == 0) return 0;
    Rect tr, r;
    TiToRect(tile, &tr);
    // The tile is in its own cell's coordinates; the channel's grid is in those of the root cell.
    GeoTransRect(&cxp->tc_scx->scx_trans, &tr, &r);
    int g = RtrGridSpacing, L = ch->gcr_length, W = ch->gcr_width;
    // Grid indices from the channel's origin: the first line at or above
    // lo and the last at or below hi.
    auto first = [g](int lo, int o) { return -rtrFloorDiv(o - lo, g); };
    auto last = [g](int hi, int o) { return rtrFloorDiv(hi - o, g); };
    // The + 1 and - 1 keep the limits strict. With spacing 10, origin 0, a left edge at 20 and a
    // separation of 10, the first index is that of 11 rounded up, 2: the line at 10 is exactly far
    // enough away and stays free. Clamping to 0 and L + 1 keeps the edge cells, which
    // rtrEdgeObstaclePins reads later.
    int c1 = std::max(0, first(r.r_xbot - RtrSepUp[t] + 1, ch->gcr_origin.p_x));
    int c2 = std::min(L + 1, last(r.r_xtop + RtrSepDown[t] - 1, ch->gcr_origin.p_x));
    int t1 = std::max(0, first(r.r_ybot - RtrSepUp[t] + 1, ch->gcr_origin.p_y));
    int t2 = std::min(W + 1, last(r.r_ytop + RtrSepDown[t] - 1, ch->gcr_origin.p_y));
    // The direction bits only feed the density count.
    int bits = b | (b == GCRBLKB ? (GCRU | GCRR) : c2 - c1 < t2 - t1 ? GCRR : GCRU);
    // Bits are or-ed in, so overlapping obstacles add up. An obstacle that reaches no grid line
    // has an empty range and marks nothing.
    for (int c = c1; c <= c2; c++)
        for (int k = t1; k <= t2; k++) ch->gcr_result[c][k] |= (unsigned short) bits;
    return 0;
}

// Only a cell blocked on both layers gives the pin the blocked net id. With one layer blocked the
// pin's net is left alone and just its state records the restriction.
static void rtrEdgePin(GCRPin *pin, int cell)
{
    if ((cell & GCRBLKB) == GCRBLKB) {
        pin->gcr_net = GCR_BLOCKEDNETID;
        pin->gcr_state = GCR_PIN_BLOCKED2;
    } else if (cell & GCRBLKB) {
        pin->gcr_state = GCR_PIN_BLOCKED1;
    }
}

// Reads the edge cells of the result grid, so it has to follow the obstacle search. The four
// corner cells belong to no pin and are skipped.
static void rtrEdgeObstaclePins(GCRChannel *ch)
{
    int L = ch->gcr_length, W = ch->gcr_width;
    for (int t = 1; t <= W; t++) {
        rtrEdgePin(&ch->gcr_leftPins[t], ch->gcr_result[0][t]);
        rtrEdgePin(&ch->gcr_rightPins[t], ch->gcr_result[L + 1][t]);
    }
    for (int c = 1; c <= L; c++) {
        rtrEdgePin(&ch->gcr_bottomPins[c], ch->gcr_result[c][0]);
        rtrEdgePin(&ch->gcr_topPins[c], ch->gcr_result[c][W + 1]);
    }
}

void RtrChannelObstacles(CellUse *use, GCRChannel *ch)
{
    int g = RtrGridSpacing;
    int D = RtrMaxSepDown, U = RtrMaxSepUp;
    // Widens the lower margin until both margins together span at least one grid spacing: with g =
    // 10, U = 3 and D = 4, D becomes 7. Extra tiles found this way do no harm, since
    // rtrObstacleFunc works out the exact lines blocked.
    if (D + U < g) D = g - U;
    // The margins are crossed over on purpose: a tile below or left of a line blocks it through
    // RtrSepDown, one above or right of it through RtrSepUp.
    Rect area = {{ch->gcr_origin.p_x - D, ch->gcr_origin.p_y - D},
                 {ch->gcr_origin.p_x + (ch->gcr_length + 1) * g + U,
                  ch->gcr_origin.p_y + (ch->gcr_width + 1) * g + U}};
    HierContext scx = DBRootContext(use, &area);
    TileTypeBitMask mask;
    TTMaskSetMask3(&mask, &RtrLayer1Obstacles, &RtrLayer2Obstacles);
    DBTreeSrTiles(&scx, &mask, 0, rtrObstacleFunc, (ClientData) ch);
    rtrEdgeObstaclePins(ch);
}

// Counts the direction bits left by rtrObstacleFunc, so it must run before
// RtrChannelCleanObstacles removes them. Edge cells are not counted; their entries stay 0.
void RtrChannelDensity(GCRChannel *ch)
{
    int L = ch->gcr_length, W = ch->gcr_width;
    for (int c = 0; c <= L + 1; c++) ch->gcr_densityByColumn[c] = 0;
    for (int t = 0; t <= W + 1; t++) ch->gcr_densityByTrack[t] = 0;
    for (int c = 1; c <= L; c++) {
        for (int t = 1; t <= W; t++) {
            if (ch->gcr_result[c][t] & GCRU) ch->gcr_densityByColumn[c]++;
            if (ch->gcr_result[c][t] & GCRR) ch->gcr_densityByTrack[t]++;
        }
    }
    short maxc = 0, maxt = 0;
    for (int c = 0; c <= L + 1; c++) {
        // The obstacle-only density is kept apart from the working copy.
        ch->gcr_initialDensityByColumn[c] = ch->gcr_densityByColumn[c];
        maxc = std::max(maxc, ch->gcr_densityByColumn[c]);
    }
    for (int t = 0; t <= W + 1; t++) {
        ch->gcr_initialDensityByTrack[t] = ch->gcr_densityByTrack[t];
        maxt = std::max(maxt, ch->gcr_densityByTrack[t]);
    }
    ch->gcr_maxColumnDensity = maxc;
    ch->gcr_maxTrackDensity = maxt;
}

// Drops the direction bits once the density is known; the layer blocking bits stay.
void RtrChannelCleanObstacles(GCRChannel *ch)
{
    for (int c = 0; c <= ch->gcr_length + 1; c++)
        for (int t = 0; t <= ch->gcr_width + 1; t++)
            ch->gcr_result[c][t] &= (unsigned short) ~(GCRU | GCRR);
}

// ---- the route ----

void RtrChannelRoute(GCRChannel *ch, int *total)
{
    int L = ch->gcr_length, W = ch->gcr_width;
    int errs;
    RtrPinsFixStems(ch);
    if (W < L) {
        // Routing works on a copy, so ch still holds the unrouted problem if a mirrored attempt is
        // needed.
        GCRChannel *first = GCRNewChannel(L, W);
        GCRNoFlip(ch, first);
        int e = GCRRouteChannel(first);
        if (e == 0) {
            GCRNoFlip(first, ch);
            RtrFBPaint(0);
            errs = 0;
        } else {
            // Errors of the second attempt are collected in list 1, so that just the list of the
            // attempt kept becomes feedback.
            RtrFBSwitch();
            GCRChannel *second = GCRNewChannel(L, W);
            GCRFlipLeftRight(ch, second);
            int e2 = GCRRouteChannel(second);
            if (gcrVerbose) TxPrintf("   Rerouting a channel with %d errors...", e);
            // The mirrored result must be strictly better: 3 errors against 3 keeps the first.
            if (e2 < e) {
                GCRFlipLeftRight(second, ch);
                if (gcrVerbose) TxPrintf(" to get %d errors\n", e2);
                RtrFBPaint(1);
                errs = e2;
            } else {
                GCRNoFlip(first, ch);
                if (gcrVerbose) TxPrintf(" unsuccessfully.\n");
                RtrFBPaint(0);
                errs = e;
            }
            GCRFreeChannel(second);
        }
        GCRFreeChannel(first);
    } else {
        // Width and length change places, so the columns run along the longer axis. Square
        // channels come this way too.
        GCRChannel *first = GCRNewChannel(W, L);
        gcrFlipXY(ch, first);
        int e = GCRRouteChannel(first);
        if (e == 0) {
            RtrFBPaint(0);
            errs = 0;
        } else {
            RtrFBSwitch();
            // The first copy already carries its route, so the mirrored attempt starts from a
            // fresh turn of ch.
            GCRChannel *turned = GCRNewChannel(W, L);
            gcrFlipXY(ch, turned);
            GCRChannel *second = GCRNewChannel(W, L);
            GCRFlipLeftRight(turned, second);
            if (gcrVerbose) TxPrintf("   Rerouting a channel with %d errors ...", e);
            int e2 = GCRRouteChannel(second);
            if (e2 < e) {
                // The better result is mirrored back into first, so the one flip below returns
                // whichever attempt won to ch.
                GCRFlipLeftRight(second, first);
                if (gcrVerbose) TxPrintf(" successfully, with %d errors\n", e2);
                RtrFBPaint(1);
                errs = e2;
            } else {
                RtrFBPaint(0);
                if (gcrVerbose) TxPrintf(" unsuccessfully\n");
                errs = e;
            }
            GCRFreeChannel(turned);
            GCRFreeChannel(second);
        }
        gcrFlipXY(first, ch);
        GCRFreeChannel(first);
    }
    if (errs > 0) GCRDumpChannel(ch);
    *total += errs;
    RtrMilestonePrint();
}
