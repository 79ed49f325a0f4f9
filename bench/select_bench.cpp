// The selection on the null display, with undo recording on as in the
// editor: (a) a flat cell of N rectangles on two layers, selected whole,
// then copied, moved, stretched and deleted; (b) a cell of N instances of a
// small cell, selected whole and moved.  Each step is timed for N = 10^4
// and 10^5 (the best of three runs, each on a layout made anew); the ratio
// of the two times shows whether its cost grows linearly with the material
// selected (about 10; a little more where the larger layout no longer fits
// the caches) or worse.  Beside each, its ratio to painting the same
// rectangles (for instances, their boxes) into an empty cell through the
// paint batch, with undo recording on, in the same run: the least any edit
// of that material could cost.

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

int cellSerial = 0;

struct Piece {
    Rect r;
    TileType type;
};

// N rectangles 4 by 4 on a grid of pitch 6, alternately metal1 and poly.
std::vector<Piece> FlatPieces(int n)
{
    std::vector<Piece> pieces;
    TileType m1 = DBTypeFind("metal1"), poly = DBTypeFind("poly");
    int side = 1;
    while (side * side < n) side++;
    for (int i = 0; i < n; i++) {
        int x = (i % side) * 6, y = (i / side) * 6;
        pieces.push_back({{{x, y}, {x + 4, y + 4}}, (i & 1) ? poly : m1});
    }
    return pieces;
}

CellDef *FlatCell(int n)
{
    UndoDisable();
    CellDef *def = NewCell("flat" + std::to_string(n) + "_" + std::to_string(cellSerial++));
    for (const Piece &p : FlatPieces(n)) DBPaintRect(def, &p.r, p.type);
    DBRecomputeCellBbox(def);
    UndoEnable();
    return def;
}

// The pieces painted into an empty cell through the paint batch, as the
// edits above record them for undo.
double BatchPaint(const std::vector<Piece> &pieces)
{
    CellDef *def = NewCell("batch" + std::to_string(cellSerial++));
    auto start = std::chrono::steady_clock::now();
    {
        DBPaintBatch batch;
        for (const Piece &p : pieces) batch.addPaint(def, p.r, p.type);
    }
    UndoCloseGroup();
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    UndoFlush();
    return t;
}

const int kLeafPitch = 8;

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
    CellDef *def = NewCell("uses" + std::to_string(n) + "_" + std::to_string(cellSerial++));
    int side = 1;
    while (side * side < n) side++;
    for (int i = 0; i < n; i++) {
        CellUse *use = DBCellCreateUse(leaf, nullptr);
        Transform t = GeoIdentityTransform;
        t.t_c = (i % side) * kLeafPitch;
        t.t_f = (i / side) * kLeafPitch;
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

// The times of one size, each the best of the runs.
struct Times {
    double select = 1e30, copy = 1e30, move = 1e30, stretch = 1e30, del = 1e30;
    double paint = 1e30;   // the batch paint of the same rectangles
};

void Best(double &best, double t)
{
    if (t < best) best = t;
}

void Flat(int n, Times &t)
{
    Best(t.paint, BatchPaint(FlatPieces(n)));
    CellDef *def = FlatCell(n);
    DBWLoadCellInWindow(theWindow, def->cd_name);
    WindUpdate();
    TileTypeBitMask mask = DBAllButSpaceAndDRCBits;
    TTMaskClearType(&mask, L_CELL);
    Best(t.select, Time([&] { SelectAll(def, &mask); EndCommand(); }));
    int width = def->cd_bbox.r_xtop - def->cd_bbox.r_xbot + 10;
    Transform right = Shift(width, 0), up = Shift(0, 10);
    Best(t.copy, Time([&] { SelectCopy(&right); EndCommand(); }));
    Best(t.move, Time([&] { SelectTransform(&up); EndCommand(); }));
    Best(t.stretch, Time([&] { SelectStretch(0, 10); EndCommand(); }));
    Best(t.del, Time([&] { SelectDelete("deleted"); EndCommand(); }));
    UndoFlush();
}

void Instances(int n, Times &t)
{
    // The instances' boxes, painted.
    std::vector<Piece> boxes;
    TileType m1 = DBTypeFind("metal1");
    int side = 1;
    while (side * side < n) side++;
    for (int i = 0; i < n; i++) {
        int x = (i % side) * kLeafPitch, y = (i / side) * kLeafPitch;
        boxes.push_back({{{x, y}, {x + 4, y + 6}}, m1});
    }
    Best(t.paint, BatchPaint(boxes));
    CellDef *def = InstanceCell(n);
    DBWLoadCellInWindow(theWindow, def->cd_name);
    WindUpdate();
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, L_CELL);
    Best(t.select, Time([&] { SelectAll(def, &mask); EndCommand(); }));
    Transform up = Shift(0, 3);
    Best(t.move, Time([&] { SelectTransform(&up); EndCommand(); }));
    UndoFlush();
}

constexpr int kRuns = 3;

void Report(const char *what, double small, double large, double paintSmall, double paintLarge)
{
    printf("  %-22s %8.1f ms %8.1f ms   x%-5.1f %6.2f %6.2f   %5.2f %5.2f\n", what,
           small * 1000, large * 1000, large / small, small * 1e6 / 1e4, large * 1e6 / 1e5,
           small / paintSmall, large / paintLarge);
}

} // namespace

int main()
{
    Setup();
    Times f4, f5, i4, i5;
    for (int run = 0; run < kRuns; run++) {
        Flat(10000, f4);
        Flat(100000, f5);
        Instances(10000, i4);
        Instances(100000, i5);
    }
    printf("selection, 10^4 and 10^5 items, best of %d: time, ratio (10 is linear), us per "
           "item, ratio to the batch paint of the same rectangles\n", kRuns);
    printf("  %-22s %8.1f ms %8.1f ms   x%-5.1f\n", "flat: batch paint", f4.paint * 1000,
           f5.paint * 1000, f5.paint / f4.paint);
    Report("flat: select all", f4.select, f5.select, f4.paint, f5.paint);
    Report("flat: copy", f4.copy, f5.copy, f4.paint, f5.paint);
    Report("flat: move", f4.move, f5.move, f4.paint, f5.paint);
    Report("flat: stretch", f4.stretch, f5.stretch, f4.paint, f5.paint);
    Report("flat: delete", f4.del, f5.del, f4.paint, f5.paint);
    printf("  %-22s %8.1f ms %8.1f ms   x%-5.1f\n", "instance boxes: paint", i4.paint * 1000,
           i5.paint * 1000, i5.paint / i4.paint);
    Report("instances: select all", i4.select, i5.select, i4.paint, i5.paint);
    Report("instances: move", i4.move, i5.move, i4.paint, i5.paint);
    return 0;
}
