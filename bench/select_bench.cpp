// The selection on the null display, with undo recording on as in the
// editor: (a) a flat cell of N rectangles on two layers, selected whole,
// then copied, moved and deleted; (b) a cell of N instances of a small
// cell, selected whole and moved.  Each step is timed for N = 10^4 and
// 10^5; the ratio of the two times shows whether its cost grows linearly
// with the material selected (about 10; a little more where the larger
// layout no longer fits the caches) or worse.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchLayout.h"

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "select/select.h"
#include "undo/undo.h"
#include "windows/windows.h"

namespace {

WindowRec *theWindow = nullptr;

void Setup()
{
    theWindow = BenchLayoutStart("NULL");
    if (theWindow == nullptr) exit(1);
    SelectInit();
}

CellDef *NewCell(const std::string &name)
{
    CellDef *def = DBCellCreateDef(name.c_str(), nullptr);
    DBCellSetAvail(def);
    return def;
}

// N rectangles 4 by 4 on a grid of pitch 6, alternately metal1 and poly.
CellDef *FlatCell(int n)
{
    UndoDisable();
    CellDef *def = NewCell("flat" + std::to_string(n));
    TileType m1 = DBTypeFind("metal1"), poly = DBTypeFind("poly");
    int side = 1;
    while (side * side < n) side++;
    for (int i = 0; i < n; i++) {
        int x = (i % side) * 6, y = (i / side) * 6;
        Rect r = {{x, y}, {x + 4, y + 4}};
        DBPaintRect(def, &r, (i & 1) ? poly : m1);
    }
    DBRecomputeCellBbox(def);
    UndoEnable();
    return def;
}

// N instances of a three-rectangle cell on a grid.
CellDef *InstanceCell(int n)
{
    UndoDisable();
    static CellDef *leaf = nullptr;
    if (leaf == nullptr) {
        leaf = NewCell("leaf");
        Rect a = {{0, 0}, {4, 2}}, b = {{0, 2}, {2, 6}}, c = {{1, 1}, {3, 5}};
        DBPaintRect(leaf, &a, DBTypeFind("metal1"));
        DBPaintRect(leaf, &b, DBTypeFind("poly"));
        DBPaintRect(leaf, &c, DBTypeFind("metal2"));
        DBRecomputeCellBbox(leaf);
    }
    CellDef *def = NewCell("uses" + std::to_string(n));
    int side = 1;
    while (side * side < n) side++;
    for (int i = 0; i < n; i++) {
        CellUse *use = DBCellCreateUse(leaf, nullptr);
        Transform t = GeoIdentityTransform;
        t.t_c = (i % side) * 8;
        t.t_f = (i / side) * 8;
        DBSetTrans(use, &t);
        DBLinkUseId(use, def);
        DBPlaceCell(use, def);
    }
    DBRecomputeCellBbox(def);
    UndoEnable();
    return def;
}

template <typename F> double Time(F f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Everything under the cell's box in the window's root, of the mask.
void SelectAll(CellDef *def, const TileTypeBitMask *mask)
{
    HierContext scx;
    scx.scx_use = (CellUse *) theWindow->w_surface;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = def->cd_bbox;
    scx.scx_trans = GeoIdentityTransform;
    SelectArea(&scx, mask, ((LayoutWinData *) theWindow->w_clientData)->windowMask);
}

Transform Shift(int dx, int dy)
{
    Transform t = GeoIdentityTransform;
    t.t_c = dx;
    t.t_f = dy;
    return t;
}

// The end of a command: the undo group closes and the window is redrawn.
void EndCommand()
{
    UndoCloseGroup();
    WindUpdate();
}

struct Times {
    double select, copy, move, del;
};

Times Flat(int n)
{
    CellDef *def = FlatCell(n);
    DBWLoadCellInWindow(theWindow, def->cd_name);
    WindUpdate();
    TileTypeBitMask mask = DBAllButSpaceAndDRCBits;
    TTMaskClearType(&mask, L_CELL);
    Times t;
    t.select = Time([&] { SelectAll(def, &mask); EndCommand(); });
    int width = def->cd_bbox.r_xtop - def->cd_bbox.r_xbot + 10;
    Transform right = Shift(width, 0), up = Shift(0, 10);
    t.copy = Time([&] { SelectCopy(&right); EndCommand(); });
    t.move = Time([&] { SelectTransform(&up); EndCommand(); });
    t.del = Time([&] { SelectDelete("deleted"); EndCommand(); });
    UndoFlush();
    return t;
}

Times Instances(int n)
{
    CellDef *def = InstanceCell(n);
    DBWLoadCellInWindow(theWindow, def->cd_name);
    WindUpdate();
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, L_CELL);
    Times t = {0, 0, 0, 0};
    t.select = Time([&] { SelectAll(def, &mask); EndCommand(); });
    Transform up = Shift(0, 3);
    t.move = Time([&] { SelectTransform(&up); EndCommand(); });
    UndoFlush();
    return t;
}

void Report(const char *what, double small, double large)
{
    printf("  %-24s %9.1f ms %9.1f ms   x%-5.1f %6.2f %6.2f\n", what, small * 1000,
           large * 1000, large / small, small * 1e6 / 1e4, large * 1e6 / 1e5);
}

} // namespace

int main()
{
    Setup();
    printf("selection, 10^4 and 10^5 items: time, ratio (10 is linear), us per item\n");
    Times f4 = Flat(10000), f5 = Flat(100000);
    Report("flat: select all", f4.select, f5.select);
    Report("flat: copy", f4.copy, f5.copy);
    Report("flat: move", f4.move, f5.move);
    Report("flat: delete", f4.del, f5.del);
    Times i4 = Instances(10000), i5 = Instances(100000);
    Report("instances: select all", i4.select, i5.select);
    Report("instances: move", i4.move, i5.move);
    return 0;
}
