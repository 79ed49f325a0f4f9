// cif: hierarchical generation.  Each cell is written once, with the CIF
// of its own paint; where subcells meet each other or the parent's paint,
// or elements of an array meet, the operations that see their neighbours
// (and, and-not, shrink, the bloats) may give the whole more material than
// its parts give alone.  That extra material is found here, by generating
// the flattened area and taking away what each piece gives by itself, and
// is added to the parent's layers.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cif/cifInt.h"

#include "drc/drc.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

CellDef *CIFTotalDef = nullptr;
CellUse *CIFTotalUse = nullptr;
CellDef *CIFComponentDef = nullptr;
CellUse *CIFComponentUse = nullptr;
CellUse *CIFDummyUse = nullptr;

// The CIF of the flattened area and the union of the CIF of its pieces.
static Plane *cifTotalPlanes[MAXCIFLAYERS];
static Plane *cifComponentPlanes[MAXCIFLAYERS];

void cifMakeCell()
{
    if (CIFTotalDef != nullptr) return;
    DBNewYank("__CIF__", &CIFTotalUse, &CIFTotalDef);
    DBNewYank("__CIF2__", &CIFComponentUse, &CIFComponentDef);
    if (CIFTotalDef == nullptr || CIFComponentDef == nullptr) {
        ReportBotch("cifMakeCell");
        return;
    }
    // Pointed at whichever cell a search starts from; kept out of every
    // cell's list of instances.
    CIFDummyUse = (CellUse *)callocZamix(sizeof(CellUse));
    CIFDummyUse->cu_transform = GeoIdentityTransform;
    CIFDummyUse->cu_expandMask = ~0;
    CIFDummyUse->cu_def = CIFTotalDef;
    CIFDummyUse->cu_client = CLIENTDEFAULT;
}

static void cifFreePlanes(Plane *planes[MAXCIFLAYERS])
{
    for (int i = 0; i < MAXCIFLAYERS; i++) {
        if (planes[i] == nullptr) continue;
        DBPlaneFreeTiles(planes[i]);
        TiFreePlane(planes[i]);
        planes[i] = nullptr;
    }
}

void cifClearScratchCells()
{
    SigDisableInterrupts();
    if (CIFTotalDef != nullptr) DBDefClearAll(CIFTotalDef);
    if (CIFComponentDef != nullptr) DBDefClearAll(CIFComponentDef);
    cifFreePlanes(cifTotalPlanes);
    cifFreePlanes(cifComponentPlanes);
    SigEnableInterrupts();
}

void cifFlatten(HierContext *scx, const TileTypeBitMask *mask, CellUse *target)
{
    DBCellCopyAllPaint(scx, mask, 0, target);
}

HierContext cifRootContext(CellDef *root, const Rect *area)
{
    CIFDummyUse->cu_def = root;
    HierContext scx;
    scx.scx_use = CIFDummyUse;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = *area;
    scx.scx_trans = GeoIdentityTransform;
    return scx;
}

void cifFlattenCell(CellDef *root, const Rect *area, const TileTypeBitMask *mask,
                    CellUse *target)
{
    HierContext scx = cifRootContext(root, area);
    cifFlatten(&scx, mask, target);
}

// ---- comparing the whole with its pieces ----

struct cifPiecesArg {
    Plane *total;
    Rect piece;
};

static int cifDisagreeFunc(Tile *tile, ClientData cdata)
{
    cifPiecesArg *arg = (cifPiecesArg *)cdata;
    Rect r;
    TiToRect(tile, &r);
    GeoClip(&r, &arg->piece);
    if (r.r_xbot < r.r_xtop && r.r_ybot < r.r_ytop)
        cifReportError(&r, "parent and child disagree on CIF");
    return 0;
}

static int cifCollectFunc(Tile *tile, ClientData cdata)
{
    Rect r;
    TiToRect(tile, &r);
    ((std::vector<Rect> *)cdata)->push_back(r);
    return 0;
}

// What the pieces give by themselves is taken out of the totals; where a
// piece has material that the whole lacks, the parent and child disagree.
static void cifCheckPieces()
{
    static const TileTypeBitMask space = {{1, 0, 0, 0, 0, 0}};
    CIFStyle *style = CIFCurStyle;
    std::vector<Rect> pieces;
    for (int i = 0; i < style->cs_nLayers && i < TT_MAXTYPES; i++) {
        if (cifComponentPlanes[i] == nullptr || cifTotalPlanes[i] == nullptr) continue;
        cifCurLayer = i;
        pieces.clear();
        DBSrPaintArea(nullptr, cifComponentPlanes[i], &TiPlaneRect, &CIFSolidBits, cifCollectFunc,
                      (ClientData)&pieces);
        cifPiecesArg arg = {cifTotalPlanes[i], {}};
        for (const Rect &r : pieces) {
            arg.piece = r;
            DBSrPaintArea(nullptr, arg.total, &r, &space, cifDisagreeFunc, (ClientData)&arg);
            DBPlanePaint(arg.total, &r, CIFEraseTable, nullptr);
        }
    }
}

// ---- the residue ----

// Material along a side: a left or right side walked upward from its
// lowest neighbour to hi, a bottom or top side rightward.
static bool cifMaterialAlong(Tile *first, bool upward, int hi)
{
    for (Tile *tp = first; upward ? BOTTOM(tp) < hi : LEFT(tp) < hi; tp = upward ? RT(tp) : TR(tp))
        if (TiGetType(tp) == 1) return true;
    return false;
}

// A residual tile too narrow for the layer's minimum width is widened.
static void cifMinWidth(Tile *tile, Rect *r)
{
    CIFStyle *style = CIFCurStyle;
    if (!style->cs_hasMinWidth) return;
    int m = style->cs_layers[cifCurLayer]->cl_minWidth;
    if (m == 0) return;
    int w = r->r_xtop - r->r_xbot, h = r->r_ytop - r->r_ybot;
    // The tiles to the left start at BL; those to the right are reached
    // from the bottom right one upward.
    Tile *bottomRight = TR(tile);
    while (BOTTOM(bottomRight) > BOTTOM(tile)) bottomRight = LB(bottomRight);
    Tile *topLeft = RT(tile);
    while (LEFT(topLeft) > LEFT(tile)) topLeft = BL(topLeft);
    bool sides = cifMaterialAlong(BL(tile), true, TOP(tile)) ||
                 cifMaterialAlong(bottomRight, true, TOP(tile));
    bool ends = cifMaterialAlong(LB(tile), false, RIGHT(tile)) ||
                cifMaterialAlong(topLeft, false, RIGHT(tile));
    printf("got sliver %d %d %d %d [%d,%d]\n", r->r_xtop, r->r_xbot, r->r_ytop, r->r_ybot,
           sides, ends);
    if (h < w || sides) {
        if (h >= m) return;
        r->r_ytop += (m - h) / 2;
        r->r_ybot -= (m - h) / 2;
    }
    if (w < h || ends) {
        if (w >= m) return;
        r->r_xtop += (m - w) / 2;
        r->r_xbot -= (m - w) / 2;
    }
    printf("created sliver %d %d %d %d \n", r->r_xtop, r->r_xbot, r->r_ytop, r->r_ybot);
}

// Where residual material is painted: along each axis, bands of the
// residue (lo to hi, CIF units) each painted `copies` times, `step` apart,
// from `offset` on.
struct cifBand {
    long long lo, hi;
    int copies;
    long long step, offset;
};

// Paints the part within `within` (CIF units) of each residual tile of a
// layer into out, band by band.
struct cifResidueArg {
    Plane *out;
    Rect within;
    const cifBand *xb, *yb;
    int nxb, nyb;
    DBPaintBatch *batch;
};

static int cifResidueFunc(Tile *tile, ClientData cdata)
{
    cifResidueArg *arg = (cifResidueArg *)cdata;
    Rect r;
    TiToRect(tile, &r);
    GeoClip(&r, &arg->within);
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop) return 0;
    cifMinWidth(tile, &r);
    for (int bx = 0; bx < arg->nxb; bx++) {
        const cifBand &x = arg->xb[bx];
        long long x1 = std::max<long long>(r.r_xbot, x.lo), x2 = std::min<long long>(r.r_xtop, x.hi);
        if (x1 >= x2) continue;
        for (int by = 0; by < arg->nyb; by++) {
            const cifBand &y = arg->yb[by];
            long long y1 = std::max<long long>(r.r_ybot, y.lo), y2 = std::min<long long>(r.r_ytop, y.hi);
            if (y1 >= y2) continue;
            for (int i = 0; i < y.copies; i++) {
                long long dy = y.offset + i * y.step;
                for (int j = 0; j < x.copies; j++) {
                    long long dx = x.offset + j * x.step;
                    Rect c = {{cifScaleCoord((int)std::clamp(x1 + dx, -0x7fffffffLL, 0x7fffffffLL), 1),
                               cifScaleCoord((int)std::clamp(y1 + dy, -0x7fffffffLL, 0x7fffffffLL), 1)},
                              {cifScaleCoord((int)std::clamp(x2 + dx, -0x7fffffffLL, 0x7fffffffLL), 1),
                               cifScaleCoord((int)std::clamp(y2 + dy, -0x7fffffffLL, 0x7fffffffLL), 1)}};
                    arg->batch->add(arg->out, c, CIFPaintTable);
                    cifStatTileOps.recent++;
                    cifStatHierRects.recent++;
                }
            }
        }
    }
    return 0;
}

static const cifBand cifWholeBand = {-(1LL << 40), 1LL << 40, 1, 0, 0};

static void cifPaintResidue(Plane *out[MAXCIFLAYERS], const Rect *within, const cifBand *xb,
                            int nxb, const cifBand *yb, int nyb)
{
    CIFStyle *style = CIFCurStyle;
    for (int i = 0; i < style->cs_nLayers && i < TT_MAXTYPES; i++) {
        if (!TTMaskHasType(&style->cs_hierLayers, i) || cifTotalPlanes[i] == nullptr) continue;
        if (out[i] == nullptr) out[i] = DBPlaneCreate((ClientData)TT_SPACE);
        cifCurLayer = i;
        DBPaintBatch batch;
        cifResidueArg arg = {out[i], *within, xb, yb, nxb, nyb, &batch};
        DBSrPaintArea(nullptr, cifTotalPlanes[i], within, &CIFSolidBits, cifResidueFunc,
                      (ClientData)&arg);
    }
}

// ---- subcells ----

struct cifSubcellArg {
    const Rect *area;           // the interaction area, in the parent
    int halo;
};

// One element of a subcell over the interaction area: its CIF alone into
// the components.
static int cifSubcellElementFunc(HierContext *scx, ClientData cdata)
{
    cifSubcellArg *arg = (cifSubcellArg *)cdata;
    CIFStyle *style = CIFCurStyle;
    DBDefClearAll(CIFComponentDef);
    HierContext grown = *scx;
    grown.scx_area = cifGrow(scx->scx_area, arg->halo);
    cifFlatten(&grown, &style->cs_hierTypes, CIFComponentUse);
    CIFGenLayers(CIFComponentDef, arg->area, cifComponentPlanes, &style->cs_hierLayers, false,
                 false);
    return SigInterruptPending ? 1 : 0;
}

void CIFGenSubcells(CellDef *def, const Rect *area, Plane *out[MAXCIFLAYERS])
{
    CIFStyle *style = CIFCurStyle;
    if (style == nullptr || TTMaskIsZero(&style->cs_hierLayers)) return;
    UndoDisable();
    cifMakeCell();
    long long before = cifStatTileOps.recent;
    int halo = style->cs_halo;
    int step = style->cs_stepsize > 0 ? style->cs_stepsize : std::max(20 * halo, 50);
    Rect a = *area;
    GeoClip(&a, &def->cd_bbox);
    for (int y = a.r_ybot; y < a.r_ytop && !SigInterruptPending; y += step) {
        for (int x = a.r_xbot; x < a.r_xtop && !SigInterruptPending; x += step) {
            Rect square = {{x, y}, {std::min(x + step, a.r_xtop), std::min(y + step, a.r_ytop)}};
            Rect grownSquare = cifGrow(square, halo), inter;
            if (!DRCInteractionArea(def, &grownSquare, halo, &inter)) continue;

            Rect reach = cifGrow(inter, halo);
            cifFlattenCell(def, &reach, &style->cs_hierTypes, CIFTotalUse);
            cifErrorDef = def;
            CIFGenLayers(CIFTotalDef, &inter, cifTotalPlanes, &style->cs_hierLayers, true, false);

            cifErrorDef = nullptr;
            cifSubcellArg arg = {&inter, halo};
            HierContext scx = cifRootContext(def, &inter);
            DBSrUsesInArea(&scx, cifSubcellElementFunc, (ClientData)&arg);
            CIFGenLayers(def, &inter, cifComponentPlanes, &style->cs_hierLayers, false, false);

            cifErrorDef = def;
            cifCheckPieces();
            cifPaintResidue(out, &TiPlaneRect, &cifWholeBand, 1, &cifWholeBand, 1);
            cifClearScratchCells();
        }
    }
    cifStatHierTileOps.recent += cifStatTileOps.recent - before;
    UndoEnable();
}

// ---- arrays ----
//
// The residue of an array is periodic away from its edges: a point's
// residue depends only on the elements within the halo, so every point
// more than that from the first and the last columns (rows) sees the same
// elements as the points one pitch over.  So only a small corner of the
// array is generated: as many columns as a point can see on each side of
// one middle column.  Its residue before the middle column is the array's
// own there, the middle column's is repeated over every inner column of the
// array, and what lies beyond it is the residue of the array's last
// columns, moved there.  Rows the same.

struct cifArrayArg {
    CellDef *parent;
    Plane **out;
    const Rect *region;         // the square being generated
    int halo;
    Rect pick;                  // elements whose lower-left corner lies here take part
};

// One element near a square: flattened into the total, and alone into the
// components.
static int cifArrayElementFunc(CellUse *use, Transform *trans, int x, int y, ClientData cdata)
{
    cifArrayArg *arg = (cifArrayArg *)cdata;
    CIFStyle *style = CIFCurStyle;
    Rect placed;
    GeoTransRect(trans, &use->cu_def->cd_bbox, &placed);
    const Rect &p = arg->pick;
    if (placed.r_xbot < p.r_xbot || placed.r_xbot > p.r_xtop || placed.r_ybot < p.r_ybot ||
        placed.r_ybot > p.r_ytop)
        return 0;
    Transform inverse;
    GeoInvertTrans(trans, &inverse);
    HierContext scx;
    scx.scx_use = use;
    scx.scx_x = x;
    scx.scx_y = y;
    scx.scx_trans = *trans;
    Rect reach = cifGrow(*arg->region, arg->halo);
    GeoTransRect(&inverse, &reach, &scx.scx_area);
    cifFlatten(&scx, &style->cs_hierTypes, CIFTotalUse);
    DBDefClearAll(CIFComponentDef);
    cifFlatten(&scx, &style->cs_hierTypes, CIFComponentUse);
    cifErrorDef = nullptr;
    CIFGenLayers(CIFComponentDef, arg->region, cifComponentPlanes, &style->cs_hierLayers, false,
                 false);
    return SigInterruptPending ? 1 : 0;
}

// One axis: n elements `step` apart from `start`, each `size` long.  The
// columns generated, and the bands (CIF units, s to the layout unit) that
// paint the residue: all of it once when the array is too short to repeat
// anything.
static int cifArrayAxis(long long start, int n, int step, int size, int h, int s, cifBand bands[3],
                        int *nbands)
{
    long long m = ((long long)size + 2 * h + step - 1) / step;
    if (n <= 2 * m + 1) {
        bands[0] = cifWholeBand;
        *nbands = 1;
        return n;
    }
    long long mid = (start + m * step) * s, next = mid + (long long)step * s;
    bands[0] = {-(1LL << 40), mid, 1, 0, 0};
    bands[1] = {mid, next, (int)(n - 2 * m), (long long)step * s, 0};
    bands[2] = {next, 1LL << 40, 1, 0, (long long)(n - 2 * m - 1) * step * s};
    *nbands = 3;
    return (int)(2 * m + 1);
}

static int cifHierArrayFunc(HierContext *scx, ClientData cdata)
{
    cifArrayArg *arg = (cifArrayArg *)cdata;
    CellUse *use = scx->scx_use;
    if (!DBUseIsArray(use)) return 0;
    CIFStyle *style = CIFCurStyle;
    const ArrayInfo &ar = use->cu_array;
    const Transform &t = use->cu_transform;
    int h = style->cs_halo, s = style->cs_scaleFactor;
    CellDef *parent = arg->parent;

    // The element steps in the parent; an axis of one element (or of
    // elements all in one place) has none.
    int xs = ar.ar_xlo == ar.ar_xhi || ar.ar_xsep == 0 ? 100000 : ar.ar_xsep;
    int ys = ar.ar_ylo == ar.ar_yhi || ar.ar_ysep == 0 ? 100000 : ar.ar_ysep;
    int sx = std::abs(t.t_a * xs + t.t_b * ys);
    int sy = std::abs(t.t_d * xs + t.t_e * ys);
    Rect child;
    GeoTransRect(&t, &use->cu_def->cd_bbox, &child);
    int W = child.r_xtop - child.r_xbot, H = child.r_ytop - child.r_ybot;
    const Rect &B = use->cu_bbox;
    int nx = (B.r_xtop - B.r_xbot - W) / sx + 1;
    int ny = (B.r_ytop - B.r_ybot - H) / sy + 1;

    if (2 * sx - W < h || 2 * sy - H < h) {
        TxError("CIF warning for array %s (instances of %s):\n", use->cu_id ? use->cu_id : "",
                use->cu_def->cd_name);
        TxError("    cells are so small and close together that two\n");
        TxError("    non-adjacent cells could have interacting CIF!\n");
    }
    // Elements farther apart than their size and the halo do not interact.
    if (sy >= H + h && sx >= W + h) return 2;

    cifBand xb[3], yb[3];
    int nxb, nyb;
    int subx = cifArrayAxis(B.r_xbot, nx, sx, W, h, s, xb, &nxb);
    int suby = cifArrayAxis(B.r_ybot, ny, sy, H, h, s, yb, &nyb);
    arg->pick = {{B.r_xbot, B.r_ybot},
                 {B.r_xbot + (subx - 1) * sx, B.r_ybot + (suby - 1) * sy}};
    Rect sub = {{B.r_xbot, B.r_ybot}, {arg->pick.r_xtop + W, arg->pick.r_ytop + H}};

    int step = style->cs_stepsize > 0 ? style->cs_stepsize : std::max(20 * h, 50);
    Rect a = cifGrow(sub, h);
    for (int y = a.r_ybot; y < a.r_ytop && !SigInterruptPending; y += step) {
        for (int x = a.r_xbot; x < a.r_xtop && !SigInterruptPending; x += step) {
            Rect square = {{x, y}, {std::min(x + step, a.r_xtop), std::min(y + step, a.r_ytop)}};
            arg->region = &square;
            Rect reach = cifGrow(square, h);
            DBArrayElementsInArea(use, &reach, cifArrayElementFunc, cdata);
            cifErrorDef = parent;
            CIFGenLayers(CIFTotalDef, &square, cifTotalPlanes, &style->cs_hierLayers, false,
                         false);
            cifCheckPieces();
            Rect within;
            cifScaleRect(&square, s, &within);
            cifPaintResidue(arg->out, &within, xb, nxb, yb, nyb);
            cifClearScratchCells();
        }
    }
    return 2;
}

void CIFGenArrays(CellDef *def, const Rect *area, Plane *out[MAXCIFLAYERS])
{
    CIFStyle *style = CIFCurStyle;
    if (style == nullptr || TTMaskIsZero(&style->cs_hierLayers)) return;
    if (out == nullptr) {
        for (int i = 0; i < style->cs_nLayers; i++) {
            if (CIFPlanes[i] == nullptr)
                CIFPlanes[i] = DBPlaneCreate((ClientData)TT_SPACE);
            else
                DBPlaneReset(CIFPlanes[i]);
        }
        out = CIFPlanes;
    }
    UndoDisable();
    cifMakeCell();
    long long before = cifStatTileOps.recent;
    cifArrayArg arg = {def, out, nullptr, style->cs_halo, {}};
    HierContext scx = cifRootContext(def, area);
    DBSrUsesInArea(&scx, cifHierArrayFunc, (ClientData)&arg);
    cifStatHierTileOps.recent += cifStatTileOps.recent - before;
    UndoEnable();
}
