// cif: layer generation.  Each layer of the current output style is
// computed by its list of operations over the paint of a cell and the
// planes of earlier layers; the result is a plane of material in CIF units.
// The readers run the same operations over the planes read from a file.

#include <algorithm>
#include <climits>
#include <string>

#include "cif/cifInt.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Turns a style's lists of operations into planes of CIF material. CIFGenLayers runs the layers in
// index order and hands the planes made so far to CIFGenLayer, which applies one operation after
// another to a current plane. Each operation searches its input tiles, and a tile procedure turns
// each tile found into rectangles queued in a batch through the CIFTarget passed as client data.
// The global cifScale tells those procedures which units their tiles are in, so it has to be set
// before each search. cifCurLayer and cifErrorDef supply the context for problems found on the
// way.
Plane *CIFPlanes[MAXCIFLAYERS];

// Null silences cifReportError; CIFGenSubcells relies on this while it generates the pieces, so
// that only problems of the whole are reported.
CellDef *cifErrorDef = nullptr;
int cifCurLayer = 0;
// The factor from the units of the tiles being searched to CIF units: the style's scale factor for
// layout paint, 1 for planes that are already in CIF units.
int cifScale = 1;

// The tile procedures add to the recent counts only; CIFPrintStats moves them into the totals.
CIFStat cifStatTileOps, cifStatHierTileOps, cifStatRects, cifStatHierRects;

// The second plane of the operations that need one; made on first use and
// kept.
static Plane *cifScratchPlane = nullptr;

// Selects type 0 alone, so that a search visits the empty tiles; "and" and shrink work from the
// gaps in a plane instead of its material.
static const TileTypeBitMask cifSpaceBits = {{1, 0, 0, 0, 0, 0}};

// ---- rectangles ----

// A side strictly inside the planes' reach is finite; one at or beyond it
// stands for infinity and is never moved or scaled.
static inline bool cifFinite(int v, int lo, int hi)
{
    return v > lo && v < hi;
}

static inline int cifClampX(long long v)
{
    // The argument is long long so that products and sums are formed without int overflow before
    // they are cut to the plane. The x limits serve for y sides as well.
    return (int)std::clamp(v, (long long)TiPlaneRect.r_xbot, (long long)TiPlaneRect.r_xtop);
}

int cifScaleCoord(int v, int scale)
{
    // The test comes before the multiplication, so a side at infinity comes back unchanged, while
    // a finite side whose product is too large stops at the limit.
    if (!cifFinite(v, TiPlaneRect.r_xbot, TiPlaneRect.r_xtop)) return v;
    return cifClampX((long long)v * scale);
}

void cifScaleRect(const Rect *r, int scale, Rect *out)
{
    out->r_xbot = cifScaleCoord(r->r_xbot, scale);
    out->r_ybot = cifScaleCoord(r->r_ybot, scale);
    out->r_xtop = cifScaleCoord(r->r_xtop, scale);
    out->r_ytop = cifScaleCoord(r->r_ytop, scale);
}

// The finite sides scaled and moved outward by d (inward when negative).
static void cifGrowScaled(const Rect *r, int scale, int d, Rect *out)
{
    cifScaleRect(r, scale, out);
    // Finiteness is judged on the sides of r before scaling, so out must not be the same rectangle
    // as r. With scale 1 and d = 5, a side pair 10..20 becomes 5..25, while a tile reaching from
    // minus infinity to 0 becomes minus infinity to 5.
    const int lo = TiPlaneRect.r_xbot, hi = TiPlaneRect.r_xtop;
    if (cifFinite(r->r_xbot, lo, hi)) out->r_xbot = cifClampX((long long)out->r_xbot - d);
    if (cifFinite(r->r_ybot, lo, hi)) out->r_ybot = cifClampX((long long)out->r_ybot - d);
    if (cifFinite(r->r_xtop, lo, hi)) out->r_xtop = cifClampX((long long)out->r_xtop + d);
    if (cifFinite(r->r_ytop, lo, hi)) out->r_ytop = cifClampX((long long)out->r_ytop + d);
}

// ---- the tile procedures ----

// Where the tile procedures paint: the plane, its result row, the batch
// that holds what they paint, and the operation's parameters.
struct CIFTarget {
    Plane *plane;
    // Chooses what a rectangle does to the plane: CIFPaintTable adds material and CIFEraseTable
    // removes it, so one tile procedure serves both "or" and "and-not".
    const PaintResultType *row;
    DBPaintBatch *batch;
    // Null when CIFGenLayers merges planes, which works because cifScaledTileFunc does not read
    // it; the bloat and squares procedures do.
    const CIFOp *op;
    int distance;
};

static inline void cifPaint(CIFTarget *t, const Rect &r)
{
    // Empty and inverted rectangles are dropped here, so callers may compute sides without
    // checking them first. A bloat strip of negative depth disappears this way.
    if (r.r_xbot < r.r_xtop && r.r_ybot < r.r_ytop) t->batch->add(t->plane, r, t->row);
}

static int cifScaledTileFunc(Tile *tile, ClientData cdata)
{
    CIFTarget *t = (CIFTarget *)cdata;
    Rect r, s;
    TiToRect(tile, &r);
    cifScaleRect(&r, cifScale, &s);
    cifPaint(t, s);
    cifStatTileOps.recent++;
    return 0;
}

static int cifGrowTileFunc(Tile *tile, ClientData cdata)
{
    CIFTarget *t = (CIFTarget *)cdata;
    Rect r, s;
    TiToRect(tile, &r);
    // The tile is scaled first and the distance applied afterwards, so the distance is in CIF
    // units.
    cifGrowScaled(&r, cifScale, t->distance, &s);
    cifPaint(t, s);
    cifStatTileOps.recent++;
    return 0;
}

static inline int cifBloatOf(const CIFTarget *t, const Tile *tp)
{
    TileType type = TiGetType(tp);
    // The cast to unsigned makes a negative type fail the range test too, so it gets distance 0
    // instead of indexing outside params.
    return (unsigned)type < TT_MAXTYPES ? t->op->params[type] : 0;
}

// The left neighbour holding T's top row, and the right one holding its
// bottom row.
static Tile *cifTopLeft(Tile *tile)
{
    // BL is the lowest neighbour on the left; RT steps upward until one reaches the tile's top.
    Tile *tp = BL(tile);
    while (TOP(tp) < TOP(tile)) tp = RT(tp);
    return tp;
}

static Tile *cifBottomRight(Tile *tile)
{
    // TR is the topmost neighbour on the right; LB steps downward until one reaches the tile's
    // bottom.
    Tile *tp = TR(tile);
    while (BOTTOM(tp) > BOTTOM(tile)) tp = LB(tp);
    return tp;
}

// Bloat-or: the tile, and along each side a strip into every neighbour of
// another type as deep as that neighbour's distance.
static int cifBloatTileFunc(Tile *tile, ClientData cdata)
{
    CIFTarget *t = (CIFTarget *)cdata;
    TileType t0 = TiGetType(tile);
    Rect r, S;
    TiToRect(tile, &r);
    cifScaleRect(&r, cifScale, &S);
    cifPaint(t, S);
    cifStatTileOps.recent++;
    // A neighbour of the tile's own type gets no strip, because that neighbour is visited as a
    // tile itself and paints its own area.
    auto strip = [t, t0](const Tile *n, int x1, int y1, int x2, int y2) {
        int b = cifBloatOf(t, n);
        if (b == 0 || TiGetType(n) == t0) return;
        cifPaint(t, Rect{{x1, y1}, {x2, y2}});
    };
    auto sc = [](int v) { return cifScaleCoord(v, cifScale); };

    // Left side, upward.
    int y = S.r_ybot - cifBloatOf(t, LB(tile));
    for (Tile *n = BL(tile); BOTTOM(n) < TOP(tile); n = RT(n)) {
        // A neighbour reaching past the tile is cut at the tile's scaled top, so the strips follow
        // one another along the side without a gap.
        int top = TOP(n) >= TOP(tile) ? S.r_ytop : sc(TOP(n));
        strip(n, S.r_xbot - cifBloatOf(t, n), y, S.r_xbot, top);
        y = top;
    }
    // Top side, leftward.
    int x = S.r_xtop;
    for (Tile *n = RT(tile); RIGHT(n) > LEFT(tile); n = BL(n)) {
        // The last strip along the top runs on past the left side by the depth of the upper left
        // neighbour, which closes that corner.
        int left = LEFT(n) <= LEFT(tile) ? S.r_xbot - cifBloatOf(t, cifTopLeft(tile)) : sc(LEFT(n));
        strip(n, left, S.r_ytop, x, S.r_ytop + cifBloatOf(t, n));
        x = left;
    }
    // Right side, downward.
    y = S.r_ytop + cifBloatOf(t, RT(tile));
    for (Tile *n = TR(tile); TOP(n) > BOTTOM(tile); n = LB(n)) {
        int bottom = BOTTOM(n) <= BOTTOM(tile) ? S.r_ybot : sc(BOTTOM(n));
        strip(n, S.r_xtop, bottom, S.r_xtop + cifBloatOf(t, n), y);
        y = bottom;
    }
    // Bottom side, rightward.
    x = S.r_xbot;
    for (Tile *n = LB(tile); LEFT(n) < RIGHT(tile); n = TR(n)) {
        int right = RIGHT(n) >= RIGHT(tile) ? S.r_xtop + cifBloatOf(t, cifBottomRight(tile))
                                            : sc(RIGHT(n));
        strip(n, x, S.r_ybot - cifBloatOf(t, n), right, S.r_ybot);
        x = right;
    }
    return 0;
}

// Bloat-max and bloat-min: each side moved by the largest (smallest)
// distance of its neighbours of another type.
static int cifBloatMaxMinTileFunc(Tile *tile, ClientData cdata)
{
    CIFTarget *t = (CIFTarget *)cdata;
    // A start value beyond any ordinary distance, below them for the maximum and above them for
    // the minimum. It survives only if a side has no neighbour of another type, and that side then
    // stays where it is.
    const int none = t->op->opcode == CIFOP_BLOATMAX ? -10000000 : 10000000;
    TileType t0 = TiGetType(tile);
    auto pick = [t, t0, none](int v, const Tile *n) {
        // Neighbours of the same type do not vote. With others of distance 2 and 5 along one side,
        // bloat-max moves the side by 5 and bloat-min by 2.
        if (TiGetType(n) == t0) return v;
        int b = cifBloatOf(t, n);
        return none < 0 ? std::max(v, b) : std::min(v, b);
    };
    int left = none, top = none, right = none, bottom = none;
    for (Tile *n = BL(tile); BOTTOM(n) < TOP(tile); n = RT(n)) left = pick(left, n);
    for (Tile *n = RT(tile); RIGHT(n) > LEFT(tile); n = BL(n)) top = pick(top, n);
    for (Tile *n = TR(tile); TOP(n) > BOTTOM(tile); n = LB(n)) right = pick(right, n);
    for (Tile *n = LB(tile); LEFT(n) < RIGHT(tile); n = TR(n)) bottom = pick(bottom, n);
    auto moved = [](int v) { return v > -10000000 && v < 10000000; };
    Rect r, R;
    TiToRect(tile, &r);
    cifScaleRect(&r, cifScale, &R);
    // R keeps the scaled tile as it was, so that an inverted result can still be reported at a
    // place that has an area.
    Rect S = R;
    if (moved(left)) S.r_xbot = cifClampX((long long)S.r_xbot - left);
    if (moved(top)) S.r_ytop = cifClampX((long long)S.r_ytop + top);
    if (moved(right)) S.r_xtop = cifClampX((long long)S.r_xtop + right);
    if (moved(bottom)) S.r_ybot = cifClampX((long long)S.r_ybot - bottom);
    cifStatTileOps.recent++;
    // Equal sides pass this test and are then dropped by cifPaint, so a tile shrunk to exactly
    // nothing vanishes without a message; only crossed sides are reported.
    if (S.r_xbot <= S.r_xtop && S.r_ybot <= S.r_ytop)
        cifPaint(t, S);
    else
        cifReportError(&R, "tile inverted by shrink");
    return 0;
}

// The squares of one axis of a tile from lo to hi: the first square's low
// side and how many fit (a negative count fits none).
static void cifSquaresAxis(int lo, int hi, int border, int size, int sep, int *first,
                           int *count)
{
    int pitch = size + sep;
    // The last square needs no separation after it, hence the added sep. For lo 0, hi 100, border
    // 10, size 20 and sep 20, n is 100 / 40 = 2 and the first square starts at (120 - 80) / 2 =
    // 20, giving 20..40 and 60..80 with equal margins.
    int n = (hi + sep - lo - 2 * border) / pitch;
    if (n != 0) {
        *first = (lo + hi + sep - n * pitch) / 2;
    } else {
        // One centred square, when it fits: the division rounds toward
        // zero, which below zero is up.
        *first = (lo + hi - size) / 2;
        // Only the tile's own edges are checked here, so a lone square may have less than the
        // border around it: in 0..30 with border 10, size 20 and sep 10 it lies at 5..25.
        n = *first >= lo && *first + size <= hi ? 1 : 0;
    }
    *count = n;
}

// Squares-grid: the origin snapped down to the grid; the gap that keeps
// an even number of squares centred goes after the middle one.
static int cifSnapToGrid(int *first, int count, int grid)
{
    int snapped = grid * (*first / grid);
    // -1 matches no square index, so the caller adds no gap. An origin of 23 on a grid of 5 moves
    // to 20, and with four squares the result is 1: the gap follows the second square.
    if (snapped == *first) return -1;
    *first = snapped;
    return count % 2 == 0 ? count / 2 - 1 : -1;
}

static int cifSquaresTileFunc(Tile *tile, ClientData cdata)
{
    CIFTarget *t = (CIFTarget *)cdata;
    Rect r;
    // Each tile is filled on its own and in CIF units, so the pattern depends on how the material
    // is divided into tiles.
    TiToRect(tile, &r);
    // Material reaching the planes' edge has no size to fill.
    const int lo = TiPlaneRect.r_xbot, hi = TiPlaneRect.r_xtop;
    if (!cifFinite(r.r_xbot, lo, hi) || !cifFinite(r.r_xtop, lo, hi) ||
        !cifFinite(r.r_ybot, lo, hi) || !cifFinite(r.r_ytop, lo, hi))
        return 0;
    const int *p = t->op->params;
    int border = p[0], size = p[1], sep = p[2], grid = p[3];
    int left, across, bottom, up;
    cifSquaresAxis(r.r_xbot, r.r_xtop, border, size, sep, &left, &across);
    cifSquaresAxis(r.r_ybot, r.r_ytop, border, size, sep, &bottom, &up);
    int xGapAfter = -1, yGapAfter = -1;
    // The test of grid also keeps cifSnapToGrid from dividing by zero.
    if (t->op->opcode == CIFOP_SQUARES_G && grid > 0) {
        xGapAfter = cifSnapToGrid(&left, across, grid);
        yGapAfter = cifSnapToGrid(&bottom, up, grid);
    }
    int pitch = size + sep;
    for (int i = 0, y = bottom; i < up; i++) {
        for (int j = 0, x = left; j < across; j++) {
            cifPaint(t, Rect{{x, y}, {x + size, y + size}});
            cifStatTileOps.recent++;
            x += pitch + (j == xGapAfter ? grid : 0);
        }
        y += pitch + (i == yGapAfter ? grid : 0);
        // Checked once per row, so an interrupt leaves whole rows behind.
        if (SigInterruptPending) break;
    }
    return 0;
}

// ---- the inputs of an operation ----

// The inputs within clip (CIF units; none: everywhere): paint of def in
// area, scaled, then the material of the layers read.
static void cifOpInputs(CIFOp *op, const Rect *area, CellDef *def, Plane *layers[],
                        const Rect *clip, TileSrFunc proc, ClientData cdata)
{
    CIFStyle *style = CIFCurStyle;
    if (def != nullptr && style != nullptr && !TTMaskIsZero(&op->paintMask)) {
        // Layout paint is in layout units; the tile procedures read this factor when they are
        // called from the search below.
        cifScale = style->cs_scaleFactor;
        Rect search = *area;
        if (clip != nullptr) {
            // The clip in layout units, rounded outward.
            auto down = [](int v, int s) { return v >= 0 ? v / s : -((-(long long)v + s - 1) / s); };
            auto up = [](int v, int s) { return v >= 0 ? (v + (long long)s - 1) / s : -(-(long long)v / s); };
            Rect c = {{(int)down(clip->r_xbot, cifScale), (int)down(clip->r_ybot, cifScale)},
                      {(int)up(clip->r_xtop, cifScale), (int)up(clip->r_ytop, cifScale)}};
            GeoClip(&search, &c);
        }
        if (search.r_xbot < search.r_xtop && search.r_ybot < search.r_ytop) {
            for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++) {
                Plane *plane = def->cd_planes[p];
                if (plane == nullptr || !TTMaskIntersect(&DBPlaneTypes[p], &op->paintMask))
                    continue;
                DBSrPaintArea(nullptr, plane, &search, &op->paintMask, proc, cdata);
            }
        }
    }
    // Layers are already in CIF units. The value also stays 1 after the return.
    cifScale = 1;
    // The clip limits which tiles are visited, not what is painted: the tile procedures take the
    // whole extent of each tile found. A layer whose plane is null adds nothing.
    const Rect *where = clip != nullptr ? clip : &TiPlaneRect;
    for (int j = 0; j < TT_MAXTYPES; j++)
        if (TTMaskHasType(&op->cifMask, j) && layers[j] != nullptr)
            DBSrPaintArea(nullptr, layers[j], where, &CIFSolidBits, proc, cdata);
}

void cifSrOpInputs(CIFOp *op, const Rect *area, CellDef *def, Plane *layers[], TileSrFunc proc,
                   ClientData cdata)
{
    cifOpInputs(op, area, def, layers, nullptr, proc, cdata);
}

static void cifFreePlane(Plane *plane)
{
    DBPlaneFreeTiles(plane);
    TiFreePlane(plane);
}

Plane *CIFGenLayer(CIFOp *ops, const Rect *area, CellDef *def, Plane *layers[])
{
    // The grow, shrink and squares cases swap this plane with the current one, so afterwards the
    // static pointer may name a different plane. There is still one spare, and the plane returned
    // belongs to the caller.
    if (cifScratchPlane == nullptr) cifScratchPlane = DBPlaneCreate((ClientData)TT_SPACE);
    Plane *cur = DBPlaneCreate((ClientData)TT_SPACE);
    for (CIFOp *op = ops; op != nullptr; op = op->next) {
        // An interrupt ends the list early, and what has been built so far is returned.
        if (SigInterruptPending) break;
        // Only "or" and the bloats add material to nothing.
        Rect bbox;
        // The bounds also serve as the clip for "and" and "and-not", since inputs outside the
        // current material cannot change their result.
        bool any = DBBoundPlane(cur, &bbox);
        if (!any && op->opcode != CIFOP_OR && op->opcode != CIFOP_BLOAT &&
            op->opcode != CIFOP_BLOATMAX && op->opcode != CIFOP_BLOATMIN)
            continue;
        DBPaintBatch batch;
        CIFTarget t = {cur, CIFPaintTable, &batch, op, 0};
        switch (op->opcode) {
        case CIFOP_AND:
            // The union of the inputs is collected first, and then the current plane is erased
            // wherever that union is empty. With material 0..100 and inputs 0..30 and 50..80, the
            // gaps 30..50 and beyond 80 go and both inputs remain. Handling the inputs one by one
            // would intersect them with each other.
            DBPlaneReset(cifScratchPlane);
            t.plane = cifScratchPlane;
            cifOpInputs(op, area, def, layers, &bbox, cifScaledTileFunc, (ClientData)&t);
            // The queued paint has to be in the scratch plane before its gaps are searched;
            // otherwise it would look empty and all the material would be erased.
            batch.paint();
            t = {cur, CIFEraseTable, &batch, op, 0};
            cifScale = 1;
            DBSrPaintArea(nullptr, cifScratchPlane, &bbox, &cifSpaceBits, cifScaledTileFunc,
                          (ClientData)&t);
            break;
        case CIFOP_OR: cifOpInputs(op, area, def, layers, nullptr, cifScaledTileFunc, (ClientData)&t); break;
        case CIFOP_ANDNOT:
            t.row = CIFEraseTable;
            cifOpInputs(op, area, def, layers, &bbox, cifScaledTileFunc, (ClientData)&t);
            break;
        case CIFOP_GROW:
            // The grown tiles go to a second plane, so the search does not meet its own output and
            // grow it again. Where neighbouring tiles overlap after growing, the paint simply
            // merges.
            DBPlaneReset(cifScratchPlane);
            t = {cifScratchPlane, CIFPaintTable, &batch, op, op->distance};
            cifScale = 1;
            DBSrPaintArea(nullptr, cur, &TiPlaneRect, &CIFSolidBits, cifGrowTileFunc, (ClientData)&t);
            batch.paint();
            std::swap(cur, cifScratchPlane);
            break;
        case CIFOP_SHRINK:
            DBPlaneReset(cifScratchPlane);
            // Shrinking is done by growing the empty tiles and erasing them from a full plane.
            // Material 0..100 with distance 10 leaves 10..90. Shrinking the solid tiles one by one
            // would open gaps wherever two of them touch.
            DBPlanePaint(cifScratchPlane, &TiPlaneRect, CIFPaintTable, nullptr);
            t = {cifScratchPlane, CIFEraseTable, &batch, op, op->distance};
            cifScale = 1;
            DBSrPaintArea(nullptr, cur, &TiPlaneRect, &cifSpaceBits, cifGrowTileFunc, (ClientData)&t);
            batch.paint();
            std::swap(cur, cifScratchPlane);
            break;
        case CIFOP_BLOAT:
            cifOpInputs(op, area, def, layers, nullptr, cifBloatTileFunc, (ClientData)&t);
            break;
        case CIFOP_BLOATMAX:
        case CIFOP_BLOATMIN:
            cifOpInputs(op, area, def, layers, nullptr, cifBloatMaxMinTileFunc, (ClientData)&t);
            break;
        case CIFOP_SQUARES:
        case CIFOP_SQUARES_G:
            // The squares replace the material they fill, so they go to the scratch plane and the
            // old material is left behind by the swap.
            DBPlaneReset(cifScratchPlane);
            t.plane = cifScratchPlane;
            DBSrPaintArea(nullptr, cur, &TiPlaneRect, &CIFSolidBits, cifSquaresTileFunc, (ClientData)&t);
            batch.paint();
            std::swap(cur, cifScratchPlane);
            break;
        default: break;
        }
        // Carries out what the cases without their own last paint have queued; it must run before
        // the next operation takes the bounds of the current plane.
        batch.paint();
    }
    return cur;
}

// ---- all the layers of a cell ----

void CIFGenLayers(CellDef *def, const Rect *area, Plane *planes[MAXCIFLAYERS],
                  const TileTypeBitMask *mask, bool replace, bool makeEmpty)
{
    CIFStyle *style = CIFCurStyle;
    if (style == nullptr) return;
    const int lo = TiPlaneRect.r_xbot, hi = TiPlaneRect.r_xtop;
    // The halo is in layout units, so it widens the search area before any scaling, while the clip
    // is the scaled area without it. For area 0..10, halo 3 and scale 10, paint is read from
    // -3..13 and the result is kept in 0..100.
    int h = style->cs_halo, s = style->cs_scaleFactor;
    Rect search = *area, clip;
    cifScaleRect(area, s, &clip);
    if (cifFinite(area->r_xbot, lo, hi)) search.r_xbot = cifClampX((long long)area->r_xbot - h);
    if (cifFinite(area->r_ybot, lo, hi)) search.r_ybot = cifClampX((long long)area->r_ybot - h);
    if (cifFinite(area->r_xtop, lo, hi)) search.r_xtop = cifClampX((long long)area->r_xtop + h);
    if (cifFinite(area->r_ytop, lo, hi)) search.r_ytop = cifClampX((long long)area->r_ytop + h);

    // Operations read the layers of this call from here, not from the caller's planes. An earlier
    // layer left out by the mask is therefore null or empty to later ones, even if the caller has
    // material for it.
    Plane *tmp[MAXCIFLAYERS] = {};
    for (int i = 0; i < style->cs_nLayers; i++) {
        if (cifLayerInMask(mask, i)) {
            cifCurLayer = i;
            tmp[i] = CIFGenLayer(style->cs_layers[i]->cl_ops, &search, def, tmp);
        } else if (makeEmpty) {
            tmp[i] = DBPlaneCreate((ClientData)TT_SPACE);
        }
    }

    // Everything beyond a finite side of the clip goes.
    Rect beyond[4] = {
        {{clip.r_xtop, lo}, {hi, hi}},
        {{lo, clip.r_ytop}, {hi, hi}},
        {{lo, lo}, {clip.r_xbot, hi}},
        {{lo, lo}, {hi, clip.r_ybot}},
    };
    // A side at infinity has nothing beyond it, so its strip is skipped.
    bool finite[4] = {cifFinite(clip.r_xtop, lo, hi), cifFinite(clip.r_ytop, lo, hi),
                      cifFinite(clip.r_xbot, lo, hi), cifFinite(clip.r_ybot, lo, hi)};
    // Trimming waits until all layers are generated. Cutting each one at once would remove halo
    // material that grows, shrinks and bloats of later layers still need to come out right near
    // the edge.
    for (int i = 0; i < style->cs_nLayers; i++) {
        if (tmp[i] == nullptr) continue;
        for (int k = 0; k < 4; k++)
            if (finite[k]) DBPlanePaint(tmp[i], &beyond[k], CIFEraseTable, nullptr);
    }

    for (int i = 0; i < style->cs_nLayers; i++) {
        // Each temporary plane ends up either owned by the caller's array or merged and freed.
        // With replace, a layer outside the mask loses its old plane and becomes null unless
        // makeEmpty is set; without it, such a layer keeps what it had.
        if (replace) {
            if (planes[i] != nullptr) cifFreePlane(planes[i]);
            planes[i] = tmp[i];
        } else if (tmp[i] == nullptr) {
            continue;
        } else if (planes[i] == nullptr) {
            planes[i] = tmp[i];
        } else {
            DBPaintBatch batch;
            CIFTarget t = {planes[i], CIFPaintTable, &batch, nullptr, 0};
            cifScale = 1;
            DBSrPaintArea(nullptr, tmp[i], &TiPlaneRect, &CIFSolidBits, cifScaledTileFunc,
                          (ClientData)&t);
            batch.paint();
            cifFreePlane(tmp[i]);
        }
    }
}

void CIFClearPlanes(Plane *planes[MAXCIFLAYERS])
{
    // Covers the whole array, not just the layers of the current style, so no entry is null
    // afterwards.
    for (int i = 0; i < MAXCIFLAYERS; i++) {
        if (planes[i] == nullptr)
            planes[i] = DBPlaneCreate((ClientData)TT_SPACE);
        else
            DBPlaneReset(planes[i]);
    }
}

// ---- problems and statistics ----

void cifReportError(const Rect *area, const char *message)
{
    // The area is expected in CIF units, since the style's scale factor is passed along with it to
    // the feedback call.
    if (cifErrorDef == nullptr || CIFCurStyle == nullptr) return;
    CIFStyle *style = CIFCurStyle;
    const char *layer = cifCurLayer >= 0 && cifCurLayer < style->cs_nLayers
                            ? style->cs_layers[cifCurLayer]->cl_name
                            : "?";
    std::string text = std::string("CIF error in cell ") + cifErrorDef->cd_name + ", layer " +
                       layer + ": " + message;
    Rect r = *area;
    DBWFeedbackAdd(&r, text.c_str(), cifErrorDef, style->cs_scaleFactor, GR_STYLE_PALE);
}

void CIFPrintStats()
{
    TxPrintf("CIF statistics (recent/total):\n");
    const struct {
        const char *text;
        CIFStat *stat;
    } lines[] = {
        {"    Geometrical tile operations: %lld/%lld\n", &cifStatTileOps},
        {"    Tile operations for hierarchy: %lld/%lld\n", &cifStatHierTileOps},
        {"    CIF rectangles output: %lld/%lld\n", &cifStatRects},
        {"    CIF rectangles due to hierarchical interactions: %lld/%lld\n", &cifStatHierRects},
    };
    for (const auto &l : lines) {
        // The recent count is added first, so the printed total includes it: recent 5 on a total
        // of 10 prints 5/15. Clearing it afterwards keeps the next call from counting it twice.
        l.stat->total += l.stat->recent;
        TxPrintf(l.text, l.stat->recent, l.stat->total);
        l.stat->recent = 0;
    }
}
