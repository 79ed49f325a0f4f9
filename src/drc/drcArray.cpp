// The interactions between the elements of an array are the same all over
// it: a few bands next to the array's lower-left corner and along its right
// and top sides are flattened and checked instead of the whole array.

#include <algorithm>

#include "database/database.h"
#include "drc/drc.h"
#include "drc/drcInt.h"
#include "signals/signals.h"

static char drcArrayExactWhy[] = "This layer can't abut or partially overlap between array elements";
DRCRule drcArrayExactRule = {0, {}, {}, nullptr, drcArrayExactWhy, 0, 0, 0};

// The state of one DRCArrayCheckArea call.
static DRCViolationProc drcArrayProc;
static ClientData drcArrayCdata;
static int drcArrayCount;

struct drcBand {
    Rect area;          // in the parent: E, or Y for the copies
};

// The context of one element over the band (in the parent).
static HierContext drcElementContext(CellUse *use, Transform *trans, int x, int y,
                                     const drcBand *band)
{
    Transform inv;
    GeoInvertTrans(trans, &inv);
    HierContext scx;
    scx.scx_use = use;
    scx.scx_x = x;
    scx.scx_y = y;
    GeoTransRect(&inv, &band->area, &scx.scx_area);
    scx.scx_trans = *trans;
    return scx;
}

// One element's subtree within the band, flattened through its transform.
static int drcArrayCopyFunc(CellUse *use, Transform *trans, int x, int y, ClientData cdata)
{
    HierContext scx = drcElementContext(use, trans, x, y, (drcBand *)cdata);
    DBCellCopyAllPaint(&scx, &DBAllButSpaceAndDRCBits, 0, drcYankUse);
    return 0;
}

static int drcArrayExactFunc(CellUse *use, Transform *trans, int x, int y, ClientData cdata)
{
    drcBand *band = (drcBand *)cdata;
    HierContext scx = drcElementContext(use, trans, x, y, band);
    drcArrayCount += drcExactOverlapCheck(&scx, &band->area, &drcArrayExactRule, drcArrayProc,
                                          drcArrayCdata);
    return 0;
}

static void drcArrayBand(CellUse *use, Rect band)
{
    if (drcEmpty(band))
        return;
    int h = DRCTechHalo;
    drcBand grown = {drcGrow(band, h)};
    DBDefClearAll(drcYankDef);
    DBArrayElementsInArea(use, &grown.area, drcArrayCopyFunc, (ClientData)&grown);
    drcArrayCount += DRCCheckPaintArea(drcYankDef, &grown.area, &band, drcArrayProc, drcArrayCdata);
    drcBand exact = {band};
    DBArrayElementsInArea(use, &band, drcArrayExactFunc, (ClientData)&exact);
}

static int drcArrayUseFunc(HierContext *scx, ClientData cdata)
{
    CellUse *use = scx->scx_use;
    const Rect *area = (const Rect *)cdata;
    if (!DBUseIsArray(use))
        return 2;
    int h = DRCTechHalo;
    const Rect &cellBox = use->cu_def->cd_bbox;
    const ArrayInfo &ar = use->cu_array;
    int xs = ar.ar_xlo != ar.ar_xhi ? ar.ar_xsep : h + (cellBox.r_xtop - cellBox.r_xbot);
    int ys = ar.ar_ylo != ar.ar_yhi ? ar.ar_ysep : h + (cellBox.r_ytop - cellBox.r_ybot);
    // The spacings and the cell's size in the parent's orientation.
    Rect sep = {{0, 0}, {xs, ys}}, sepT, boxT;
    Transform turn = use->cu_transform;
    turn.t_c = turn.t_f = 0;
    GeoTransRect(&turn, &sep, &sepT);
    GeoTransRect(&turn, &cellBox, &boxT);
    int sx = sepT.r_xtop - sepT.r_xbot, sy = sepT.r_ytop - sepT.r_ybot;
    int w = boxT.r_xtop - boxT.r_xbot, e = boxT.r_ytop - boxT.r_ybot;
    const Rect &b = use->cu_bbox;
    int X0 = b.r_xbot, Y0 = b.r_ybot, X1 = b.r_xtop, Y1 = b.r_ytop;

    if (sy < e + h) {
        Rect first = {{X0, Y0 + sy - h}, {X0 + w + h, Y0 + e + h}};
        GeoClip(&first, area);
        drcArrayBand(use, first);
        Rect right = {{X1 - h, first.r_ybot}, {X1, first.r_ytop}};
        GeoClip(&right, area);
        drcArrayBand(use, right);
    }
    if (sx < w + h) {
        Rect first = {{X0 + sx - h, Y0}, {X0 + w + h, Y0 + sy - h}};
        GeoClip(&first, area);
        drcArrayBand(use, first);
        Rect top = {{first.r_xbot, Y1 - h}, {first.r_xtop, Y1}};
        GeoClip(&top, area);
        drcArrayBand(use, top);
    }
    return 2;
}

int DRCArrayCheckArea(CellDef *def, Rect *area, DRCViolationProc proc, ClientData cdata)
{
    if (drcYankDef == nullptr)
        return 0;
    drcRootUse->cu_def = def;
    drcArrayProc = proc;
    drcArrayCdata = cdata;
    drcArrayCount = 0;
    long long tiles = drcStatTiles.recent;
    DBPaintTablePtr oldTable = DBCopySetPaintTable(DRCPaintTable);
    DBPaintProc oldProc = DBCopySetPaintProc(DBPlanePaintPlain);
    HierContext scx = drcRootContext(drcRootUse, *area);
    DBSrUsesInArea(&scx, drcArrayUseFunc, (ClientData)area);
    DBCopySetPaintProc(oldProc);
    DBCopySetPaintTable(oldTable);
    drcStatArrayTiles.recent += drcStatTiles.recent - tiles;
    return drcArrayCount;
}
