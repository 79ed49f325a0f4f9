// select: the selection highlight.  Every boundary between different
// types of the selection cell is outlined once, its labels are drawn, and
// its instances are outlined with their names.

#include <algorithm>

#include "select/selInt.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "windows/windows.h"

namespace {

// Draws the selection highlight in layout windows. SelSetDisplay records the use that holds the
// selection and the root it belongs to, and its first call registers selRedisplay as a highlight
// client. selRedisplay then gets a window and a plane whose non-space tiles mark what needs
// drawing. It makes three passes over the selection cell, for paint, labels and instances, and
// each pass tests its items against that plane through selTouches. The selection is kept in root
// coordinates, so plane and selection compare without a transform.
CellUse *selDisplayUse = nullptr;
CellDef *selDisplayRoot = nullptr;
bool selHighlightAdded = false;

int selTouchFunc(Tile *, ClientData)
{
    return 1;
}

// Space tiles can reach the planes' infinity, so the rectangle is clipped first; one wholly
// outside comes out inverted and touches nothing. selTouchFunc returns 1 to end the search at the
// first marked tile.
bool selTouches(Plane *redrawAreas, const Rect &r)
{
    Rect a = r;
    GeoClip(&a, &TiPlaneRect);
    if (a.r_xbot > a.r_xtop || a.r_ybot > a.r_ytop) return false;
    return DBSrPaintArea(nullptr, redrawAreas, &a, &DBAllButSpaceBits, selTouchFunc, nullptr) != 0;
}

struct selDrawArgs {
    WindowRec *w;
    Plane *redrawAreas;
};

void selLine(WindowRec *w, int x1, int y1, int x2, int y2)
{
    Point a = {x1, y1}, b = {x2, y2}, sa, sb;
    WindSurfaceToScreenPoint(w, &a, &sa);
    WindSurfaceToScreenPoint(w, &b, &sb);
    GrClipLine(sa.p_x, sa.p_y, sb.p_x, sb.p_y);
}

// The bottom and left edges of a tile where the neighbour's type differs.
int selOutlineFunc(Tile *tile, ClientData cd)
{
    // Each boundary belongs to the tile above it or on its right. Space tiles must therefore be
    // searched too: they draw the top and right edges of the paint next to them.
    selDrawArgs *args = (selDrawArgs *) cd;
    Rect r;
    TiToRect(tile, &r);
    if (!selTouches(args->redrawAreas, r)) return 0;
    TileType type = TiGetType(tile);
    if (BOTTOM(tile) > TI_MINFINITY) {
        // Walks right along the neighbours under the bottom edge. A tile spanning x 0 to 10 above
        // one of another type spanning -5 to 4 gets a line from 0 to 4.
        for (Tile *below = LB(tile); LEFT(below) < RIGHT(tile); below = TR(below)) {
            if (TiGetBody(below) == TI_BOUNDARY_BODY || TiGetType(below) == type) continue;
            selLine(args->w, std::max(LEFT(below), LEFT(tile)), BOTTOM(tile),
                    std::min(RIGHT(below), RIGHT(tile)), BOTTOM(tile));
        }
    }
    if (LEFT(tile) > TI_MINFINITY) {
        for (Tile *left = BL(tile); BOTTOM(left) < TOP(tile); left = RT(left)) {
            if (TiGetBody(left) == TI_BOUNDARY_BODY || TiGetType(left) == type) continue;
            selLine(args->w, LEFT(tile), std::max(BOTTOM(left), BOTTOM(tile)), LEFT(tile),
                    std::min(TOP(left), TOP(tile)));
        }
    }
    return 0;
}

struct selCellArgs {
    WindowRec *w;
    Plane *redrawAreas;
    int textW, textH;
};

int selCellFunc(HierContext *scx, ClientData cd)
{
    selCellArgs *args = (selCellArgs *) cd;
    CellDef *def = scx->scx_use->cu_def;
    Rect root, screen;
    GeoTransRect(&scx->scx_trans, &def->cd_bbox, &root);
    if (!selTouches(args->redrawAreas, root)) return 0;
    WindSurfaceToScreen(args->w, &root, &screen);
    GrClipBox(&screen);
    // An instance smaller on screen than "BBB" in small text keeps its outline but gets no names.
    if (screen.r_xtop - screen.r_xbot < args->textW ||
        screen.r_ytop - screen.r_ybot < args->textH)
        return 0;

    GrSetStuff(GR_STYLE_SOLID);
    DBWDrawCellNames(args->w, scx, &screen);
    // The next instance's box is drawn without setting a style, so the outline style must be put
    // back here.
    GrSetStuff(GR_STYLE_OUTLINE);
    return 0;
}

void selRedisplay(WindowRec *w, Plane *redrawAreas)
{
    CellUse *root = (CellUse *) w->w_surface;
    if (selDisplayUse == nullptr || root == nullptr || root->cu_def != selDisplayRoot) return;
    Rect b;
    if (!DBBoundPlane(redrawAreas, &b)) return;
    CellDef *def = selDisplayUse->cu_def;
    const Rect &box = def->cd_bbox;
    if (b.r_xbot >= box.r_xtop || b.r_xtop <= box.r_xbot || b.r_ybot >= box.r_ytop ||
        b.r_ytop <= box.r_ybot)
        return;

    GrSetStuff(GR_STYLE_OUTLINE);
    selDrawArgs args = {w, redrawAreas};
    for (int p = PL_M_HINT; p < DBNumPlanes; p++)
        if (def->cd_planes[p] != nullptr)
            DBSrPaintArea(nullptr, def->cd_planes[p], &b, &DBAllTypeBits, selOutlineFunc,
                          (ClientData) &args);

    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    int size = data->labelSize == -1 ? 0 : data->labelSize;
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next) {
        if (SigInterruptPending) break;
        Rect r = lab->lab_rect;
        // A point or line label gets one unit of extent for the touch test only: x 5 to 5 becomes
        // 5 to 6. Drawing uses the label's own rectangle.
        if (r.r_xtop <= r.r_xbot) r.r_xtop = r.r_xbot + 1;
        if (r.r_ytop <= r.r_ybot) r.r_ytop = r.r_ybot + 1;
        if (!selTouches(redrawAreas, r)) continue;
        Rect screen;
        WindSurfaceToScreen(w, &lab->lab_rect, &screen);
        DBWDrawLabel(lab->lab_text, &screen, lab->lab_just, GR_STYLE_OUTLINE, size,
                     &data->labelMargin);
    }

    GrClipTo(&w->w_screenArea);
    Rect bbb;
    GrLabelSize("BBB", GEO_CENTER, GR_TEXT_SMALL, &bbb);
    selCellArgs cells = {w, redrawAreas, bbb.r_xtop - bbb.r_xbot, bbb.r_ytop - bbb.r_ybot};
    HierContext scx;
    scx.scx_use = selDisplayUse;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = b;
    scx.scx_trans = GeoIdentityTransform;
    GrSetStuff(GR_STYLE_OUTLINE);
    DBSrUsesInArea(&scx, selCellFunc, (ClientData) &cells);
}

} // namespace

void SelSetDisplay(CellUse *use, CellDef *root)
{
    if (!selHighlightAdded) {
        DBWHLAddClient(selRedisplay);
        selHighlightAdded = true;
    }
    selDisplayUse = use;
    selDisplayRoot = root;
}
