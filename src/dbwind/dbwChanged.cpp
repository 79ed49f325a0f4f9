// dbwind: announcing changes.  A change to an area or a label of a cell is
// walked up through every use of the cell (every array element) to the
// root uses that layout windows show, and marked for redisplay there.

#include "dbwind/dbwInt.h"

#include "graphics/graphics.h"
#include "signals/signals.h"
#include "utils/utils.h"
#include "windows/windows.h"

// Elements of an array, as a count that cannot overflow.
static long long dbwElementCount(const CellUse *use)
{
    const ArrayInfo &ar = use->cu_array;
    // Indices may run either way and both ends count: 0 to 3 and 3 to 0 each give 4.
    long long nx = (long long) (ar.ar_xhi > ar.ar_xlo ? ar.ar_xhi - ar.ar_xlo : ar.ar_xlo - ar.ar_xhi) + 1;
    long long ny = (long long) (ar.ar_yhi > ar.ar_ylo ? ar.ar_yhi - ar.ar_ylo : ar.ar_ylo - ar.ar_yhi) + 1;
    return nx * ny;
}

// Calls fn(element rectangle in the parent, cd) for every element of an
// array, y outer and x inner, each from the lower to the higher index.
template <class F> static void dbwForEachElement(CellUse *use, const Rect *r, F fn)
{
    const ArrayInfo &ar = use->cu_array;
    int ylo = ar.ar_ylo < ar.ar_yhi ? ar.ar_ylo : ar.ar_yhi;
    int yhi = ar.ar_ylo < ar.ar_yhi ? ar.ar_yhi : ar.ar_ylo;
    int xlo = ar.ar_xlo < ar.ar_xhi ? ar.ar_xlo : ar.ar_xhi;
    int xhi = ar.ar_xlo < ar.ar_xhi ? ar.ar_xhi : ar.ar_xlo;
    for (int y = ylo; y <= yhi; y++)
        for (int x = xlo; x <= xhi; x++) {
            Rect e, t;
            // The array offset is applied in the cell's own coordinates and the use's transform
            // after it, so the spacing turns along with a rotated use.
            DBArrayElementArea(r, use, x, y, &e);
            GeoTransRect(&use->cu_transform, &e, &t);
            fn(&t);
        }
}

// The rectangle spanning the first and the last element, in the parent.
static void dbwSpanElements(CellUse *use, const Rect *r, Rect *out)
{
    const ArrayInfo &ar = use->cu_array;
    Rect first, last, both;
    DBArrayElementArea(r, use, ar.ar_xlo, ar.ar_ylo, &first);
    DBArrayElementArea(r, use, ar.ar_xhi, ar.ar_yhi, &last);
    both = first;
    // Elements are evenly spaced, so the two opposite ones bound all the others, whichever way the
    // indices run.
    GeoIncludeAll(&last, &both);
    GeoTransRect(&use->cu_transform, &both, out);
}

// ---- areas ----

struct dbwAreaArgs {
    Rect area;                  // in the root
    // The bits left after every use on the way up; a window must share one of them.
    int mask;
    // NULL stands for any type and also makes room for label text.
    TileTypeBitMask *types;
};

static int dbwAreaWindowFunc(WindowRec *w, ClientData cd)
{
    dbwAreaArgs *args = (dbwAreaArgs *) cd;
    LayoutWinData *data = dbwData(w);
    if (data == nullptr || !(data->windowMask & args->mask)) return 0;
    // A change to layers this window hides cannot alter its picture.
    if (args->types != nullptr && !TTMaskIntersect(args->types, &data->visibleTypes)) return 0;
    // The watched plane shows tile outlines and neighbours, which can change well outside the
    // painted area, so the whole window is redrawn.
    if (data->watchPlane >= 0) {
        WindAreaChanged(w, &w->w_screenArea);
        return 0;
    }
    Rect screen;
    WindSurfaceToScreen(w, &args->area, &screen);
    GeoClip(&screen, &w->w_screenArea);
    // Label text may reach outside the area.
    if (args->types == nullptr) {
        // The margin holds how far drawn text reached from its reference point, with low sides at
        // or below 0. A left edge at 100 and a margin of -12 give 88.
        screen.r_xbot += data->labelMargin.r_xbot;
        screen.r_ybot += data->labelMargin.r_ybot;
        screen.r_xtop += data->labelMargin.r_xtop;
        screen.r_ytop += data->labelMargin.r_ytop;
    }
    WindAreaChanged(w, &screen);
    return 0;
}

// Climbs one level per call, carrying the area into each parent's coordinates, until it meets root
// uses.
static void dbwAreaWalk(CellDef *def, const Rect *area, int mask, TileTypeBitMask *types)
{
    for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse) {
        // Only windows in which this use is expanded show its contents, so the mask narrows at
        // each level and the climb ends once it is empty.
        int m = mask & use->cu_expandMask;
        if (m == 0) continue;
        // A use without a parent is what a window has as its surface, so the search picks windows
        // by it.
        if (use->cu_parent == nullptr) {
            dbwAreaArgs args = {*area, m, types};
            WindSearch(DBWclientID, (ClientData) use, &args.area, dbwAreaWindowFunc,
                       (ClientData) &args);
            continue;
        }
        if (!DBUseIsArray(use)) {
            Rect t;
            GeoTransRect(&use->cu_transform, area, &t);
            dbwAreaWalk(use->cu_parent, &t, m, types);
            continue;
        }
        const Rect &box = def->cd_bbox;
        long long aw = (long long) area->r_xtop - area->r_xbot;
        long long ah = (long long) area->r_ytop - area->r_ybot;
        // The cell must be at least twice the area in both directions. For a 100 by 40 cell, a 50
        // by 20 area qualifies, while 60 by 5 does not since 100 < 120.
        bool small = (long long) box.r_xtop - box.r_xbot >= 2 * aw &&
                     (long long) box.r_ytop - box.r_ybot >= 2 * ah;
        // Element by element only while that costs fewer redraws than the
        // rectangle spanning them.
        if (small && dbwElementCount(use) <= DBW_MAX_ELEMENT_AREAS) {
            dbwForEachElement(use, area,
                              [&](const Rect *t) { dbwAreaWalk(use->cu_parent, t, m, types); });
        } else {
            Rect t;
            dbwSpanElements(use, area, &t);
            dbwAreaWalk(use->cu_parent, &t, m, types);
        }
    }
}

void DBWAreaChanged(CellDef *def, Rect *area, int windowMask, TileTypeBitMask *types)
{
    if (def == nullptr || area == nullptr) return;
    if (area->r_xbot == area->r_xtop || area->r_ybot == area->r_ytop) return;
    // Interrupts stay off while the use lists and windows are walked; any return added in between
    // must turn them on again.
    SigDisableInterrupts();
    dbwAreaWalk(def, area, windowMask, types);
    SigEnableInterrupts();
}

// ---- labels ----

struct dbwLabelArgs {
    const char *text;
    Rect rect;                  // in the root
    // Already turned into the root's orientation by the uses passed on the way up.
    int position;
    int mask;
};

static int dbwLabelWindowFunc(WindowRec *w, ClientData cd)
{
    dbwLabelArgs *args = (dbwLabelArgs *) cd;
    LayoutWinData *data = dbwData(w);
    if (data == nullptr || !(data->windowMask & args->mask)) return 0;
    Rect screen, ext;
    WindSurfaceToScreen(w, &args->rect, &screen);
    // At a negative size DBWDrawLabel puts out no text, so only the label's mark needs room.
    if (data->labelSize >= 0)
        GrLabelSize(args->text, args->position, data->labelSize, &ext);
    else
        ext = Rect{{-3, -3}, {3, 3}};
    Rect mark = {{-3, -3}, {3, 3}};
    GeoIncludeAll(&mark, &ext);
    // The extent is relative to the reference point, which may be anywhere on the rectangle, so
    // each side grows by its own reach: 100 to 110 with -3 to 40 becomes 97 to 150.
    screen.r_xbot += ext.r_xbot;
    screen.r_ybot += ext.r_ybot;
    screen.r_xtop += ext.r_xtop;
    screen.r_ytop += ext.r_ytop;
    WindAreaChanged(w, &screen);
    return 0;
}

static void dbwLabelWalk(CellDef *def, const char *text, const Rect *rect, int position,
                         int mask)
{
    for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse) {
        int m = mask & use->cu_expandMask;
        if (m == 0) continue;
        if (use->cu_parent == nullptr) {
            dbwLabelArgs args = {text, *rect, position, m};
            // No area is given, because text can reach into a window that the label's rectangle
            // lies outside of.
            WindSearch(DBWclientID, (ClientData) use, nullptr, dbwLabelWindowFunc,
                       (ClientData) &args);
            continue;
        }
        // All elements share the use's orientation, so one turned position serves the whole array.
        int pos = GeoTransPos(&use->cu_transform, position);
        if (dbwElementCount(use) <= DBW_MAX_ELEMENT_AREAS) {
            dbwForEachElement(use, rect, [&](const Rect *t) {
                dbwLabelWalk(use->cu_parent, text, t, pos, m);
            });
        } else {
            Rect t;
            dbwSpanElements(use, rect, &t);
            dbwLabelWalk(use->cu_parent, text, &t, pos, m);
        }
    }
}

void DBWLabelChanged(CellDef *def, char *text, Rect *rect, int position, int windowMask)
{
    // Unlike DBWAreaChanged, this accepts a rectangle without width or height, as a label may sit
    // on a point or a line.
    if (def == nullptr || rect == nullptr) return;
    SigDisableInterrupts();
    dbwLabelWalk(def, text != nullptr ? text : "", rect, position, windowMask);
    SigEnableInterrupts();
}
