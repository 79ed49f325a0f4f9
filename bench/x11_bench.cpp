// Full redisplay of a 1000 x 1000 array of a 10-rectangle cell in a
// 1000 x 800 window on an Xvfb server of its own, through the X11 driver,
// next to the same redisplay through the null driver (the drawing cost
// above the search): the whole array zoomed to fit, and its lower-left
// corner of 100 x 100 elements (a hundredth of it). Reported per
// redisplay: the time and the number of X requests.
//
// The redisplay is the layout redisplay's own loop: the window's damage
// cleared in the clearing style, then for every layer style a hierarchical
// search of the tiles under the damage, each tile taken to the screen and
// drawn as a box in the style; the window package's update runs it, with
// the frame and scroll bars. The layout window client itself is not used.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "database/database.h"
#include "graphics/graphics.h"
#include "graphics/test/grX11Probe.h"
#include "graphics/test/grXvfb.h"
#include "main/main.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "windows/windows.h"

namespace {

constexpr int kElements = 1000;
constexpr int kPitch = 20;

struct LayerStyle {
    const char *type;
    int style;
};
// The styles the technology's styles section would give these layers.
const LayerStyle kStyles[] = {{"ndiff", 1},  {"poly", 3}, {"nfet", 6}, {"metal1", 4},
                              {"metal2", 5}, {"ndc", 12}, {"pc", 12},  {"via", 14}};

struct StylePass {
    int style;
    TileTypeBitMask types;
};
std::vector<StylePass> passes;

CellUse *rootUse = nullptr;
WindowRec *window = nullptr;
WindClientRec *client = nullptr;
bool onX = false;
Rect xScreen;
void (*xClose)() = nullptr;

struct PaintArgs {
    WindowRec *w;
    bool styleSent;
    int style;
};

int paintTile(Tile *tile, TreeContext *cx)
{
    PaintArgs *a = (PaintArgs *)cx->tc_filter->tf_arg;
    if (!a->styleSent) {
        GrSetStuff(a->style);
        a->styleSent = true;
    }
    Rect r, root, screen;
    TiToRect(tile, &r);
    GeoTransRect(&cx->tc_scx->scx_trans, &r, &root);
    WindSurfaceToScreen(a->w, &root, &screen);
    GrClipBox(&screen);
    return 0;
}

void benchRedisplay(WindowRec *w, Rect *area, Rect *)
{
    GrLockProc(w, true);
    Rect s;
    WindSurfaceToScreen(w, area, &s);
    GrClipTo(&s);
    GrDrawStyledBox(&s, GR_STYLE_CLEAR);
    HierContext scx;
    scx.scx_use = rootUse;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = {{area->r_xbot - 1, area->r_ybot - 1}, {area->r_xtop + 1, area->r_ytop + 1}};
    scx.scx_trans = GeoIdentityTransform;
    for (StylePass &p : passes) {
        PaintArgs a = {w, false, p.style};
        DBTreeSrTiles(&scx, &p.types, 1, paintTile, &a);
    }
    GrUnlockProc(w);
}

void benchCommand(WindowRec *, TxCommand *) {}
const char *const benchCommands[] = {nullptr};

void buildArray()
{
    TechInit();
    DBTechAddClients(nullptr);
    std::string tech = std::string(ZAMIX_SOURCE_DIR) + "/src/database/test/fixtures/cells";
    if (!TechLoad(tech.c_str()))
        abort();
    DBCellTableInit();
    DBUndoInit();
    UndoDisable();

    CellDef *leaf = DBCellCreateDef("leaf", nullptr);
    DBCellSetAvail(leaf);
    // Ten rectangles that touch nothing of their own layer.
    struct {
        const char *type;
        Rect r;
    } boxes[] = {
        {"ndiff", {{0, 0}, {6, 3}}},     {"poly", {{8, 0}, {9, 12}}},
        {"nfet", {{0, 5}, {4, 7}}},      {"metal1", {{0, 9}, {6, 11}}},
        {"metal1", {{11, 0}, {18, 2}}},  {"metal1", {{11, 14}, {18, 17}}},
        {"metal2", {{11, 5}, {13, 11}}}, {"ndc", {{0, 14}, {3, 17}}},
        {"pc", {{5, 14}, {8, 17}}},      {"via", {{15, 5}, {18, 8}}},
    };
    for (auto &b : boxes) DBPaintRect(leaf, &b.r, DBTypeFind(b.type));
    DBRecomputeCellBbox(leaf);

    CellDef *top = DBCellCreateDef("top", nullptr);
    DBCellSetAvail(top);
    CellUse *arr = DBCellCreateUse(leaf, "arr");
    DBMakeArray(arr, &GeoIdentityTransform, 0, 0, kElements - 1, kElements - 1, kPitch, kPitch);
    DBLinkUseId(arr, top);
    DBPlaceCell(arr, top);
    arr->cu_expandMask = ~0;
    DBRecomputeCellBbox(top);
    rootUse = DBCellCreateUse(top, nullptr);
    rootUse->cu_expandMask = ~0;

    std::map<int, TileTypeBitMask> byStyle;
    for (const LayerStyle &ls : kStyles) TTMaskSetType(&byStyle[ls.style], DBTypeFind(ls.type));
    for (auto &kv : byStyle) passes.push_back({kv.first, kv.second});
}

bool openDisplay()
{
    std::string display = grXvfbDisplay(24, 1280, 1024);
    if (display.empty())
        return false;
    setenv("DISPLAY", display.c_str(), 1);
    // The relay is found in the build's CAD tree.
    setenv("CAD_HOME", ZAMIX_CAD_DIR, 1);
    char type[] = "XWIND", port[] = "/dev/null";
    if (!GrSetDisplay(type, port, port))
        return false;
    xScreen = GrScreenRect;
    xClose = GrCloseProc;
    std::string sys = std::string(ZAMIX_SOURCE_DIR) + "/sys";
    StrDup(&MainSystemPath, sys.c_str());
    if (GrLoadStyles("mos", sys.c_str(), nullptr) != 0)
        return false;
    if (!GrReadCMap("mos", nullptr, "std", sys.c_str(), nullptr))
        return false;
    onX = true;

    WindInit();
    WindNewWindowsHaveScrollBars = true;
    client = WindAddClient("benchlayout", nullptr, nullptr, benchRedisplay, benchCommand, nullptr,
                           nullptr, nullptr, benchCommands, nullptr);
    int sh = GrScreenRect.r_ytop;
    Rect frame = {{0, sh - 800}, {1000, sh}};
    window = WindCreate(client, &frame, false, 0, nullptr);
    if (window == nullptr)
        return false;
    window->w_surface = rootUse;
    window->w_bbox = &rootUse->cu_def->cd_bbox;
    WindUpdate();
    return true;
}

// The X11 driver first, then the null driver; no way back.
void useDriver(bool x11)
{
    if (x11 == onX || x11)
        return;
    char type[] = "NULL", port[] = "/dev/null";
    TxPrintOff();
    GrSetDisplay(type, port, port);
    TxPrintOn();
    // The same screen for both, so that both clip alike.
    GrScreenRect = xScreen;
    onX = false;
}

void fitView()
{
    WindView(window);
}

void cornerView()
{
    Rect corner = {{0, 0}, {kElements / 10 * kPitch - 1, kElements / 10 * kPitch - 1}};
    WindMove(window, &corner);
}

struct Totals {
    double seconds = 0;
    double fastest = 0;
    long runs = 0;
};
std::map<std::string, Totals> totals;

void redisplay(benchmark::State &state, bool x11, void (*view)(), const char *name)
{
    if (window == nullptr) {
        state.SkipWithError("no X server");
        return;
    }
    if (x11 && !onX) {
        state.SkipWithError("the X11 driver comes first");
        return;
    }
    useDriver(x11);
    view();
    WindUpdate();
    grx11ProbeSync();
    grNumRects = 0;
    unsigned long requests = 0;
    for (auto _ : state) {
        unsigned long before = grx11ProbeNextRequest();
        auto start = std::chrono::steady_clock::now();
        WindAreaChanged(window, nullptr);
        WindUpdate();
        // The server's drawing counts too.
        if (onX)
            grx11ProbeSync();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        if (onX)
            requests = grx11ProbeNextRequest() - before - 1;  // less the sync
        Totals &t = totals[name];
        t.seconds += took.count();
        if (t.runs == 0 || took.count() < t.fastest)
            t.fastest = took.count();
        t.runs++;
    }
    state.counters["xrequests"] = (double)requests;
    state.counters["rects"] = (double)grNumRects / (double)state.iterations();
    grNumRects = 0;
}

void BM_X11Fit(benchmark::State &s)
{
    redisplay(s, true, fitView, "x11 fit");
}
void BM_X11Corner(benchmark::State &s)
{
    redisplay(s, true, cornerView, "x11 corner");
}
void BM_NullFit(benchmark::State &s)
{
    redisplay(s, false, fitView, "null fit");
}
void BM_NullCorner(benchmark::State &s)
{
    redisplay(s, false, cornerView, "null corner");
}

BENCHMARK(BM_X11Fit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_X11Corner)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_NullFit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_NullCorner)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char **argv)
{
    TxCommandsInit();
    buildArray();
    if (!openDisplay())
        fprintf(stderr, "x11_bench: no X server (Xvfb) could be opened\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The fastest run of each, as the least disturbed by other work on the
    // machine, and the mean.
    for (const char *view : {"fit", "corner"}) {
        Totals x = totals[std::string("x11 ") + view], n = totals[std::string("null ") + view];
        if (x.runs == 0 || n.runs == 0)
            continue;
        double xm = x.seconds / (double)x.runs, nm = n.seconds / (double)n.runs;
        printf("redisplay %-6s  fastest: X11 %7.1f ms, null %7.1f ms, X11/null %.2f, drawing above "
               "the search %6.1f ms;  mean: X11 %7.1f ms, null %7.1f ms\n",
               view, x.fastest * 1e3, n.fastest * 1e3, x.fastest / n.fastest,
               (x.fastest - n.fastest) * 1e3, xm * 1e3, nm * 1e3);
    }
    // The X display and its relay, still open under the null driver.
    if (xClose != nullptr)
        (*xClose)();
    return 0;
}
