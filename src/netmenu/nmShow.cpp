// Net highlighting: a flattened copy of the material to be shown, kept in
// the hidden cell "__SHOW__" and drawn as a highlight.
#include <string>

#include "netmenu/nmInt.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "textio/textio.h"

// Copies the material connected to a starting area into one reusable cell, then draws that cell in
// the windows whose root cell it was taken from. Both show commands take the old highlight off,
// empty the cell, copy connected material in, and let nmEndShow set nmShowRoot and request the
// redraw. nmShowRedisplay reads that state later; while nmShowRoot is null it draws nothing.
TileTypeBitMask nmLayerTypes;

// Until this runs the mask is all zero and matches no type, so nothing of the show cell would be
// drawn.
void nmSetLayerTypes()
{
    nmLayerTypes = DBAllButSpaceAndDRCBits;
}

static CellUse *nmShowUse = nullptr;
static CellDef *nmShowDef = nullptr;
static CellDef *nmShowRoot = nullptr;     // whose windows show it, or none

static bool nmGetShowCell()
{
    if (nmShowUse == nullptr) {
        DBNewYank("__SHOW__", &nmShowUse, &nmShowDef);
        if (nmShowUse == nullptr) {
            ReportBotch("nmGetShowCell");
            return false;
        }
    }
    return true;
}

void NMSetShowCell(CellUse *use, CellDef *rootDef)
{
    NMUnsetCell();
    nmShowRoot = rootDef;
    DBWHLRedraw(rootDef, &use->cu_def->cd_bbox, false);
}

void NMUnsetCell()
{
    CellDef *root = nmShowRoot;
    if (root == nullptr)
        return;
    // Cleared before the redraw is requested, so that a redisplay finds nothing to draw.
    nmShowRoot = nullptr;
    DBWHLRedraw(root, &nmShowDef->cd_bbox, true);
}

struct nmShowArgs {
    WindowRec *w;
    Plane *redrawAreas;
};

// Returning 1 ends the search at the first tile met, which turns DBSrPaintArea into a yes or no
// answer.
static int nmTouchFunc(Tile *, ClientData)
{
    return 1;
}

static int nmShowTileFunc(Tile *tile, ClientData cdata)
{
    nmShowArgs *a = (nmShowArgs *) cdata;
    Rect r, screen;
    TiToRect(tile, &r);
    // The caller searched only the bounding box of the redraw areas, which may take in gaps
    // between them; tiles lying in such a gap are skipped here.
    if (!DBSrPaintArea(nullptr, a->redrawAreas, &r, &DBAllButSpaceBits, nmTouchFunc, nullptr))
        return 0;
    WindSurfaceToScreen(a->w, &r, &screen);
    GrClipBox(&screen);
    return 0;
}

void nmShowRedisplay(WindowRec *w, Plane *redrawAreas)
{
    CellUse *root = (CellUse *) w->w_surface;
    if (nmShowRoot == nullptr || root == nullptr || root->cu_def != nmShowRoot)
        return;
    Rect b;
    if (!DBBoundPlane(redrawAreas, &b))
        return;
    // Solid where a unit is a pixel or less, pale when zoomed in.
    GrSetStuff(w->w_scale <= WIND_SCALE_ONE ? GR_STYLE_SOLID : GR_STYLE_PALE);
    nmShowArgs a = {w, redrawAreas};
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (nmShowDef->cd_planes[p] != nullptr)
            DBSrPaintArea(nullptr, nmShowDef->cd_planes[p], &b, &nmLayerTypes, nmShowTileFunc,
                          (ClientData) &a);
}

// Empties the show cell before something new is copied into it.
static void nmClearShow()
{
    DBWAreaChanged(nmShowDef, &nmShowDef->cd_bbox, -1, nullptr);
    DBDefClearAll(nmShowDef);
}

static void nmEndShow(CellDef *root)
{
    // The box comes first: both calls below take the area to redraw from it.
    DBRecomputeCellBbox(nmShowDef);
    DBWAreaChanged(nmShowDef, &nmShowDef->cd_bbox, -1, nullptr);
    NMSetShowCell(nmShowUse, root);
}

void NMShowUnderBox()
{
    NMUnsetCell();
    if (!nmGetShowCell())
        return;
    Rect box;
    int mask = 0;
    WindowRec *w = DBWGetBoxWindow(&box, &mask);
    if (w == nullptr) {
        TxError("There's no box!  Please use the box to select one\n");
        TxError("or more nets to be highlighted.\n");
        return;
    }
    nmClearShow();
    HierContext scx = nmRootContext((CellUse *) w->w_surface, nmGrow(box, 1));
    DBTreeCopyConnected(&scx, &nmLayerTypes, mask, DBConnectTbl, &TiPlaneRect, nmShowUse);
    nmEndShow(scx.scx_use->cu_def);
}

void NMShowRoutedNet(const char *term)
{
    if (term == nullptr)
        term = nmCurrentNet;
    if (term == nullptr) {
        TxError("You must select a net before you can trace it.\n");
        return;
    }
    // A copy, since term may be nmCurrentNet itself, which the selection below changes; the error
    // message still needs the name when no net is found.
    std::string name = term;
    NMUnsetCell();
    if (EditCellUse == nullptr || !nmGetShowCell())
        return;
    nmClearShow();
    NMSelectNet(name.c_str());
    if (nmCurrentNet == nullptr) {
        TxError("The net list has no net containing the terminal \"%s\"\n", name.c_str());
        return;
    }
    // Every label of every terminal is a starting point and all copies go into the same cell, so
    // parts of the net not yet wired together are shown too.
    for (char *t : nmNetTerms(nmCurrentNet)) {
        for (const nmLabelRect &l : nmTermLabels(t)) {
            HierContext scx = nmEditContext(nmGrow(l.rect, 1));
            DBTreeCopyConnected(&scx, nmLabelConnects(l.type), 0, DBConnectTbl, &TiPlaneRect,
                                nmShowUse);
        }
    }
    nmEndShow(EditCellUse->cu_def);
}

// Forgets the root without a redraw; the show cell is kept for the next use.
void nmShowReset()
{
    nmShowRoot = nullptr;
}
