// Interaction areas: every place in a cell where the paint of one subcell
// use comes within twice the halo of the paint of another use or of the
// cell itself, marked into a scratch plane (for the debug command's display
// and the interaction statistics).

#include <vector>

#include "extract/extInt.h"
#include "undo/undo.h"

namespace {
// These four are set up by ExtInteractionArea and read by the callbacks below, so one run has to
// finish before another begins.
int extInterHalo;
int extInterBloat;
Plane *extInterTargetPlane;
// The use that extInterUseHit leaves out. Null leaves out none, as needed when the cell's own
// paint is compared with its uses.
CellUse *extInterCurUse;

// The mask of every type from 6 up: all but space and the check types.
TileTypeBitMask extNonCheckBits()
{
    TileTypeBitMask m = DBAllTypeBits;
    for (TileType t = 0; t < TT_MAGNET; t++) TTMaskClearType(&m, t);
    return m;
}

int extTreeSrCells(HierContext *scx, DBContextFunc fn, ClientData cd)
{
    if (!DBCellLoad(scx->scx_use->cu_def, nullptr, true))
        return 0;
    return DBSrUsesInArea(scx, fn, cd);
}

struct PaintFilter {
    TileSrFunc fn;
    ClientData cd;
    HierContext *scx;
};

int extTreeSrPaintArea(HierContext *scx, TileSrFunc fn, ClientData cd);

int extTreeSrPaintFunc(HierContext *scx, ClientData cd)
{
    PaintFilter *f = (PaintFilter *)cd;
    // A nonzero result becomes 1, because 2 in these searches means going on to the next use
    // rather than stopping.
    return extTreeSrPaintArea(scx, f->fn, f->cd) ? 1 : 0;
}

// The tile procedure gets a PaintFilter whose scx is the tile's context.
int extTreeSrPaintArea(HierContext *scx, TileSrFunc fn, ClientData cd)
{
    CellDef *def = scx->scx_use->cu_def;
    if (!DBCellLoad(def, nullptr, true))
        return 0;
    TileTypeBitMask mask = extNonCheckBits();
    PaintFilter f = {fn, cd, scx};
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (DBSrPaintArea(nullptr, def->cd_planes[p], &scx->scx_area, &mask,
                          [](Tile *t, ClientData c) -> int {
                              PaintFilter *f = (PaintFilter *)c;
                              return (*f->fn)(t, (ClientData)f);
                          },
                          (ClientData)&f))
            return 1;
    // extTreeSrPaintFunc takes only fn and cd from this filter; the call it makes builds a new
    // one, so a tile procedure sees the context of the cell its tile is in.
    return extTreeSrCells(scx, extTreeSrPaintFunc, (ClientData)&f);
}

Rect extGrow(const Rect &r, int by)
{
    return Rect{{r.r_xbot - by, r.r_ybot - by}, {r.r_xtop + by, r.r_ytop + by}};
}

// Marks where two tiles, each grown by the halo, overlap; scx_area is the first one, already
// grown. With halo 8, bloat 1 and no displacement, a first tile at x 0..10 gives the area -8..18;
// t2 at 14..20 grows to 6..28, is clipped to 6..18 and painted as 5..19.
int extInterPaintInto(Tile *t2, ClientData cd)
{
    PaintFilter *f = (PaintFilter *)cd;
    Rect s = extGrow(extTileRect(t2), extInterHalo);
    GeoClip(&s, &f->scx->scx_area);
    if (s.r_xbot >= s.r_xtop || s.r_ybot >= s.r_ytop)
        return 0;
    Rect r;
    GeoTransRect(&f->scx->scx_trans, &s, &r);
    r = extGrow(r, extInterBloat);
    DBPlanePaint(extInterTargetPlane, &r, DBStdWriteTbl(3), nullptr);
    return 0;
}

int extInterUseHit(HierContext *scx, ClientData)
{
    if (scx->scx_use == extInterCurUse)
        return 2;
    extTreeSrPaintArea(scx, extInterPaintInto, nullptr);
    return 0;
}

// trans leads from the cell of t1 to the parent; null means t1 is the parent's own paint.
void extInterPaintTile(Tile *t1, const Transform *trans)
{
    Rect r = extGrow(extTileRect(t1), extInterHalo), rr;
    if (trans != nullptr)
        GeoTransRect(trans, &r, &rr);
    else
        rr = r;
    HierContext scx;
    scx.scx_use = extParentUse;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = rr;
    scx.scx_trans = GeoIdentityTransform;
    extTreeSrCells(&scx, extInterUseHit, nullptr);
}

int extInterSubtreeTile(Tile *t1, TreeContext *cx)
{
    extInterPaintTile(t1, &cx->tc_scx->scx_trans);
    return 0;
}

struct OtherArg {
    CellUse *u;
};

// V only narrows which part of U is examined: extInterPaintTile then compares each tile of U found
// there with the uses near it other than U, not with V alone.
int extInterOtherUse(HierContext *scx, ClientData cd)
{
    CellUse *V = scx->scx_use, *U = ((OtherArg *)cd)->u;
    if (V == extInterCurUse)
        return 2;
    Rect R = extGrow(V->cu_bbox, extInterHalo), ub = extGrow(U->cu_bbox, extInterHalo);
    GeoClip(&R, &ub);
    if (R.r_xbot >= R.r_xtop || R.r_ybot >= R.r_ytop)
        return 2;
    DBArrayElementsInArea(
        U, &R,
        [](CellUse *use, Transform *trans, int x, int y, ClientData c) -> int {
            Rect *R = (Rect *)c;
            HierContext e;
            e.scx_use = use;
            e.scx_x = x;
            e.scx_y = y;
            // R is in parent coordinates and has to be brought into those of each array element
            // before its tiles can be searched.
            Transform inv;
            GeoInvertTrans(trans, &inv);
            GeoTransRect(&inv, R, &e.scx_area);
            e.scx_trans = *trans;
            TileTypeBitMask mask = extNonCheckBits();
            DBTreeSrTiles(&e, &mask, 0, extInterSubtreeTile, nullptr);
            return 0;
        },
        (ClientData)&R);
    return 2;
}

int extInterUseFunc(HierContext *scx, ClientData)
{
    CellUse *U = scx->scx_use;
    CellUse *prev = extInterCurUse;
    extInterCurUse = U;
    // The first use needs no turn: a pair that includes it is covered when the other use is
    // current, and a lone use has no pair.
    if (prev == nullptr)
        return 2;
    HierContext top;
    top.scx_use = extParentUse;
    top.scx_x = top.scx_y = 0;
    top.scx_area = extGrow(U->cu_bbox, extInterHalo);
    top.scx_trans = GeoIdentityTransform;
    OtherArg a = {U};
    extTreeSrCells(&top, extInterOtherUse, (ClientData)&a);
    return 2;
}

int extInterUsePaint(HierContext *scx, ClientData)
{
    CellUse *U = scx->scx_use;
    CellDef *def = extParentUse->cu_def;
    Rect area = extGrow(U->cu_bbox, extInterHalo);
    TileTypeBitMask mask = extNonCheckBits();
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        // Collecting the tiles first lets the search of this plane end before extInterPaintTile
        // starts searches of its own.
        std::vector<Tile *> tiles;
        DBSrPaintArea(
            nullptr, def->cd_planes[p], &area, &mask,
            [](Tile *t, ClientData c) -> int {
                ((std::vector<Tile *> *)c)->push_back(t);
                return 0;
            },
            (ClientData)&tiles);
        for (Tile *t : tiles) extInterPaintTile(t, nullptr);
    }
    return 2;
}
} // namespace

// Compares the uses with each other, then with the cell's own paint. Marks are added to plane
// without clearing it, and extParentUse still refers to def afterwards. The bounding boxes must be
// up to date, since they bound the searches.
void ExtInteractionArea(CellDef *def, int halo, int bloat, Plane *plane)
{
    // Keeps the scratch marks out of the undo log.
    UndoDisable();
    extInterHalo = halo;
    extInterBloat = bloat;
    extInterTargetPlane = plane;
    extParentUse->cu_def = def;
    HierContext top;
    top.scx_use = extParentUse;
    top.scx_x = top.scx_y = 0;
    top.scx_area = def->cd_bbox;
    top.scx_trans = GeoIdentityTransform;
    extInterCurUse = nullptr;
    extTreeSrCells(&top, extInterUseFunc, nullptr);
    // Non-null here means the first pass met at least one use. It must be null again for the
    // second pass, or extInterUseHit would skip the last use met.
    if (extInterCurUse != nullptr) {
        extInterCurUse = nullptr;
        extTreeSrCells(&top, extInterUsePaint, nullptr);
    }
    UndoEnable();
}
