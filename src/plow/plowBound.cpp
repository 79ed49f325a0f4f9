// The plowing boundary: an area of the edit cell outside which nothing may
// move, shown as a dotted highlight.  Edges wholly beyond it are dropped;
// every edge that would move outside it tells the driver by how much the
// plow must shrink.

#include <algorithm>

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "plow/plowInt.h"
#include "utils/utils.h"
#include "windows/windows.h"

struct PlowBoundary {
    CellDef *pb_def;        // the cell the boundary belongs to
    Rect pb_area;           // in pb_def's coordinates
    CellDef *pb_rootDef;    // the root cell of the windows showing it
    Rect pb_rootArea;       // where the highlight is drawn
    PlowBoundary *pb_next;
};

// Never more than one: setting a boundary clears the old one.
static PlowBoundary *plowBoundaryList = nullptr;
bool plowCheckBoundary = false;

static int plowBoundAnyTile(Tile *, ClientData)
{
    return 1;
}

static void plowBoundHighlight(WindowRec *w, Plane *redraw)
{
    if (plowBoundaryList == nullptr)
        return;
    CellUse *root = (CellUse *)w->w_surface;
    if (root == nullptr)
        return;
    GrSetStuff(GR_STYLE_DOTTED);
    Rect clip;
    WindSurfaceToScreen(w, &w->w_surfaceArea, &clip);
    for (PlowBoundary *pb = plowBoundaryList; pb != nullptr; pb = pb->pb_next) {
        if (pb->pb_rootDef != root->cu_def)
            continue;
        if (!DBSrPaintArea(nullptr, redraw, &pb->pb_rootArea, &DBAllButSpaceBits,
                           plowBoundAnyTile, nullptr))
            continue;
        Rect screen;
        WindSurfaceToScreen(w, &pb->pb_rootArea, &screen);
        GeoClip(&screen, &clip);
        if (screen.r_xbot <= screen.r_xtop && screen.r_ybot <= screen.r_ytop)
            GrClipBox(&screen);
    }
}

void PlowClearBound()
{
    plowCheckBoundary = false;
    PlowBoundary *list = plowBoundaryList;
    plowBoundaryList = nullptr;
    while (list != nullptr) {
        PlowBoundary *next = list->pb_next;
        DBWHLRedraw(list->pb_rootDef, &list->pb_rootArea, true);
        freeZamix(list);
        list = next;
    }
}

void PlowSetBound(CellDef *def, Rect *area, CellDef *rootDef, Rect *rootArea)
{
    static bool registered = false;
    PlowClearBound();
    PlowBoundary *pb = (PlowBoundary *)mallocZamix(sizeof(PlowBoundary));
    pb->pb_def = def;
    pb->pb_area = *area;
    pb->pb_rootDef = rootDef;
    pb->pb_rootArea = *rootArea;
    pb->pb_next = nullptr;
    plowBoundaryList = pb;
    plowCheckBoundary = true;
    if (!registered) {
        DBWHLAddClient(plowBoundHighlight);
        registered = true;
    }
    DBWHLRedraw(rootDef, rootArea, false);
}

bool plowCheckBound(CellDef *def, const PlowEdge *edge, int *shrink)
{
    bool drop = false;
    for (PlowBoundary *pb = plowBoundaryList; pb != nullptr; pb = pb->pb_next) {
        if (pb->pb_def != def)
            continue;
        Rect bound;
        GeoTransRect(&plowYankTrans, &pb->pb_area, &bound);
        int amount = 0;
        if (edge->e_x < bound.r_xbot) {
            amount = std::max(edge->e_newx, bound.r_xbot) - edge->e_x;
        } else if (edge->e_newx > bound.r_xtop) {
            amount = edge->e_newx - std::max(edge->e_x, bound.r_xtop);
            if (edge->e_x > bound.r_xtop)
                drop = true;
        } else if (edge->e_ytop > bound.r_ytop || edge->e_ybot < bound.r_ybot) {
            amount = edge->e_newx - edge->e_x;
        }
        *shrink = std::max(*shrink, amount);
    }
    return drop;
}
