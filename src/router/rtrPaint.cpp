// Paint-back: a routed channel's result grid becomes wires of the router's
// two layers and the contacts between them, after vertical poly that costs
// no contact has been turned into metal.

#include <cstdlib>

#include "router/router.h"

#include "signals/signals.h"
#include "textio/textio.h"

int rtrMaxMetalEnabled = 1;
int rtrMaxMetalMinLength = 2;
int rtrMetalLength = 0, rtrPolyLength = 0, rtrViaCount = 0;

void rtrCountLength(TileType type, int length)
{
    if (type == RtrLayer1Type) {
        rtrMetalLength += abs(length);
    } else if (type == RtrLayer2Type) {
        rtrPolyLength += abs(length);
    } else if (type == RtrContactType) {
        rtrViaCount++;
    } else {
        TxPrintf("Total length %d;  Metal %d;  Poly %d;  Vias %d\n",
                 rtrMetalLength + rtrPolyLength, rtrMetalLength, rtrPolyLength, rtrViaCount);
        rtrMetalLength = rtrPolyLength = rtrViaCount = 0;
    }
}

void RtrPaintContact(CellDef *def, const Rect *r)
{
    rtrCountLength(RtrContactType, 1);
    DBPaintRect(def, r, RtrContactType);
    auto surround = [&](int by, TileType type) {
        if (by == 0) return;
        Rect g = {{r->r_xbot - by, r->r_ybot - by}, {r->r_xtop + by, r->r_ytop + by}};
        DBPaintRect(def, &g, type);
    };
    surround(RtrLayer1Surround, RtrLayer1Type);
    surround(RtrLayer2Surround, RtrLayer2Type);
}

// ---- contacts needed ----

static inline int rtrCell(GCRChannel *ch, int c, int t)
{
    return ch->gcr_result[c][t];
}

bool rtrNeedsVia(GCRChannel *ch, int c, int t)
{
    int p = rtrCell(ch, c, t);
    if (p & GCRBLKB) return false;
    if (!(p & GCRX)) {
        // A track that must leave the left edge in poly at once.
        if (c == 0 && (p & GCRR) && (rtrCell(ch, 1, t) & GCRBLKM)) return true;
        if (c == 1 && (p & GCRR) && (rtrCell(ch, 0, t) & GCRR) && (rtrCell(ch, 0, t) & GCRBLKM))
            return true;
        return false;
    }
    bool metal = false, poly = false;
    auto layer = [&](bool isMetal) { (isMetal ? metal : poly) = true; };
    if (p & GCRU) layer((p & GCRVM) || (rtrCell(ch, c, t + 1) & GCRBLKP));
    if (p & GCRR) layer(!(rtrCell(ch, c + 1, t) & GCRBLKM));
    if (t > 0) {
        int below = rtrCell(ch, c, t - 1);
        if (below & GCRU) layer((below & GCRVM) || (below & GCRBLKP));
    }
    int left = c > 0 ? rtrCell(ch, c - 1, t) : p;
    if (left & GCRR) layer(!(left & GCRBLKM));
    if (!(metal && poly)) return false;
    ch->gcr_result[c][t] |= GCRXX;
    return true;
}

// ---- wires ----

static void rtrPaintRun(CellDef *def, TileType type, Rect *r)
{
    int plane = DBTypePlaneTbl[type];
    if (plane < PL_TECHDEPBASE || r->r_xbot >= r->r_xtop || r->r_ybot >= r->r_ytop) return;
    PaintUndoInfo undo = {def, plane};
    DBPlanePaint(def->cd_planes[plane], r, DBStdPaintTbl(type, plane), &undo);
}

static int rtrWidth(TileType type)
{
    return type == RtrLayer1Type ? RtrLayer1Width : RtrLayer2Width;
}

// The layer of the wire from grid point i to i+1 along a track (across
// columns) or along a column (across tracks); 0 for none.
static TileType rtrTrackLayer(GCRChannel *ch, int c, int t)
{
    int p = rtrCell(ch, c, t);
    if (!(p & GCRR)) return 0;
    return ((p & GCRBLKM) || (rtrCell(ch, c + 1, t) & GCRBLKM)) ? RtrLayer2Type : RtrLayer1Type;
}

static TileType rtrColumnLayer(GCRChannel *ch, int c, int t)
{
    int p = rtrCell(ch, c, t);
    if (!(p & GCRU)) return 0;
    return ((p & GCRVM) || (p & GCRBLKP) || (rtrCell(ch, c, t + 1) & GCRBLKP)) ? RtrLayer1Type
                                                                                : RtrLayer2Type;
}

// Paints the runs of equal layer along one grid line: positions i = 0 .. n
// of the line, pos(i) the coordinate of grid point i, from low (at i = 0)
// up to high (a run still open at the end).
template <typename LayerAt, typename Place>
static void rtrPaintLine(int n, int pos0, int g, int low, int high, LayerAt layerAt,
                         Place place)
{
    TileType run = 0;
    int start = 0;
    for (int i = 0; i <= n; i++) {
        TileType layer = layerAt(i);
        if (layer == run) continue;
        if (run != 0) {
            int end = pos0 + i * g;
            rtrCountLength(run, end - start);
            place(run, start, end + rtrWidth(run));
        }
        run = layer;
        start = i == 0 ? low : pos0 + i * g;
    }
    if (run != 0) {
        rtrCountLength(run, high - start);
        place(run, start, high);
    }
}

static void rtrPaintTracks(CellDef *def, GCRChannel *ch)
{
    int g = RtrGridSpacing, L = ch->gcr_length, W = ch->gcr_width;
    const Point &o = ch->gcr_origin;
    for (int t = 0; t <= W && !SigInterruptPending; t++) {
        for (int c = 0; c <= L; c++) {
            if (!rtrNeedsVia(ch, c, t)) continue;
            Rect r;
            r.r_xbot = c * g + o.p_x + RtrContactOffset;
            r.r_ybot = t * g + o.p_y + RtrContactOffset;
            r.r_xtop = r.r_xbot + RtrContactWidth;
            r.r_ytop = r.r_ybot + RtrContactWidth;
            RtrPaintContact(def, &r);
        }
        int y = t * g + o.p_y;
        rtrPaintLine(
            L, o.p_x, g, ch->gcr_area.r_xbot, ch->gcr_area.r_xtop,
            [&](int c) { return rtrTrackLayer(ch, c, t); },
            [&](TileType type, int x1, int x2) {
                Rect r = {{x1, y}, {x2, y + rtrWidth(type)}};
                rtrPaintRun(def, type, &r);
            });
    }
}

static void rtrPaintColumns(CellDef *def, GCRChannel *ch)
{
    int g = RtrGridSpacing, L = ch->gcr_length, W = ch->gcr_width;
    const Point &o = ch->gcr_origin;
    for (int c = 0; c <= L && !SigInterruptPending; c++) {
        int x = c * g + o.p_x;
        rtrPaintLine(
            W, o.p_y, g, ch->gcr_area.r_ybot, ch->gcr_area.r_ytop,
            [&](int t) { return rtrColumnLayer(ch, c, t); },
            [&](TileType type, int y1, int y2) {
                Rect r = {{x, y1}, {x + rtrWidth(type), y2}};
                rtrPaintRun(def, type, &r);
            });
    }
}

void RtrPaintBack(GCRChannel *ch, CellDef *def)
{
    if (rtrMaxMetalEnabled) rtrMaxMetal(ch);
    rtrPaintTracks(def, ch);
    rtrPaintColumns(def, ch);
    // The wires go straight into the planes: the cell must still count as
    // changed, so that it is saved.
    DBCellSetModified(def, true);
}

// ---- vertical poly to metal ----

bool rtrEdgeMetalOk(GCRChannel *ch, int c, int side)
{
    GCRPin *pin = side == GCR_TOP ? &ch->gcr_topPins[c] : &ch->gcr_bottomPins[c];
    GCRPin *linked = pin->gcr_linked;
    if (linked == nullptr) return true;
    GCRChannel *other = linked->gcr_channel;
    if (other == nullptr || other->gcr_result == nullptr) return true;
    int t = side == GCR_TOP ? 1 : other->gcr_width;
    int x = linked->gcr_x;
    if (x < 0 || x > other->gcr_length + 1) return true;
    int cell = other->gcr_result[x][t];
    return (cell & (GCRX | GCRXX)) || !(cell & (GCRR | GCRBLKM));
}

void rtrMaxMetal(GCRChannel *ch)
{
    int L = ch->gcr_length, W = ch->gcr_width;
    for (int c = 1; c <= L; c++) {
        unsigned short *col = ch->gcr_result[c];
        unsigned short *prev = ch->gcr_result[c - 1];
        bool inRun = false;
        int s = 0, sc = 0, sv = 0;
        auto close = [&](int e, int ec, int ev) {
            if (s < e && (sc + ec - sv - ev < 2 || e - s >= rtrMaxMetalMinLength)) {
                for (int t = s; t < e; t++) col[t] |= GCRVM;
                if (sc) col[s] |= GCRX;
                if (ec) col[e] |= GCRX;
            }
            inRun = false;
        };
        if ((col[0] & GCRU) && !(col[0] & GCRBLKM) && rtrEdgeMetalOk(ch, c, GCR_BOTTOM)) {
            inRun = true;
            s = sc = sv = 0;
        }
        for (int t = 1; t <= W + 1; t++) {
            int f = col[t];
            // A track meeting the column without a contact belongs to
            // another net: passing straight through, or ending there, as
            // the wire of a net that could not be completed does.  Metal
            // there would short the two.
            bool crossing = ((f & GCRR) || (prev[t] & GCRR)) && !(f & GCRX);
            if (inRun) {
                if ((f & GCRBLKM) || crossing)
                    close(t - 1, 1, (col[t - 1] & GCRX) ? 1 : 0);
                else if (t > W) {
                    if (rtrEdgeMetalOk(ch, c, GCR_TOP))
                        close(t, 0, 0);
                    else
                        close(t - 1, 1, (col[t - 1] & GCRX) ? 1 : 0);
                } else if (!(f & GCRU))
                    close(t, 0, 1);
                continue;
            }
            if ((f & GCRU) && !(f & GCRBLKM) && !crossing) {
                inRun = true;
                s = t;
                sc = ((f & GCRR) && (prev[t] & GCRR)) ? 0 : 1;
                sv = (f & GCRX) ? 1 : 0;
            }
        }
    }
}
