// Layout redisplay on the null display: a full-window redisplay of (a) a
// flat cell of 10^6 rectangles on 4 layers and (b) a 1000 x 1000 array of a
// 10-rectangle cell, zoomed to fit and zoomed to a corner of 1/100 of the
// area, each next to the limit no redisplay can beat: one search over the
// same tiles (every plane of the flat cell; every element's tiles of the
// array).  Then a label change inside the arrayed cell: the number of
// areas it damages and the time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "benchLayout.h"
#include "database/database.h"
#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "textio/textio.h"
#include "tiles/tiles.h"
#include "undo/undo.h"
#include "windows/windows.h"


namespace {

uint64_t Next(uint64_t &state)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

WindowRec *theWindow = nullptr;
int redisplays = 0;
void CountingRedisplay(WindowRec *w, Rect *area, Rect *clip)
{
    redisplays++;
    DBWRedisplay(w, area, clip);
}

void Setup()
{
    static bool done = false;
    if (done) return;
    done = true;
    theWindow = BenchLayoutStart("NULL");
    DBWclientID->w_redisplay = CountingRedisplay;
}

CellDef *NewCell(const char *name)
{
    CellDef *def = DBCellCreateDef(name, nullptr);
    DBCellSetAvail(def);
    return def;
}

const char *const kLayers[4] = {"poly", "metal1", "metal2", "metal3"};

CellDef *Flat()
{
    static CellDef *def = [] {
        Setup();
        CellDef *d = NewCell("flat");
        // Random rectangles (sides 1 to 100 in a 10^5 square), painted in
        // row order: the planes are the same in any order, and this one
        // finds each place near the last.
        std::vector<Rect> layer[4];
        uint64_t s = 1;
        for (int i = 0; i < 1000000; i++) {
            int x = (int) (Next(s) % 100000), y = (int) (Next(s) % 100000);
            int w = 1 + (int) (Next(s) % 100), h = 1 + (int) (Next(s) % 100);
            layer[i % 4].push_back(Rect{{x, y}, {x + w, y + h}});
        }
        for (int l = 0; l < 4; l++) {
            std::sort(layer[l].begin(), layer[l].end(), [](const Rect &a, const Rect &b) {
                return a.r_ybot != b.r_ybot ? a.r_ybot < b.r_ybot : a.r_xbot < b.r_xbot;
            });
            TileType t = DBTypeFind(kLayers[l]);
            for (Rect &r : layer[l]) DBPaintRect(d, &r, t);
        }
        DBRecomputeCellBbox(d);
        return d;
    }();
    return def;
}

CellDef *leafCell = nullptr;

CellDef *Arrayed()
{
    static CellDef *def = [] {
        Setup();
        return BenchArray(&leafCell);
    }();
    return def;
}

// Shows the cell, whole or its lower-left hundredth.
void Show(CellDef *def, bool corner)
{
    BenchShow(theWindow, def, corner);
}

int noTile(Tile *, ClientData) { return 0; }
int noTreeTile(Tile *, TreeContext *) { return 0; }

// The limit for a flat cell: every paint plane, searched once.
void SearchPlanes(CellDef *def)
{
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        DBSrPaintArea(nullptr, def->cd_planes[p], &TiPlaneRect, &DBAllButSpaceBits, noTile,
                      nullptr);
}

// The limit for a hierarchy: every element's tiles, searched once through
// the window's root.
void SearchTree(CellDef *def)
{
    CellUse *root = (CellUse *) theWindow->w_surface;
    HierContext scx;
    scx.scx_use = root;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = def->cd_bbox;
    scx.scx_trans = GeoIdentityTransform;
    DBTreeSrTiles(&scx, &DBAllButSpaceBits, root->cu_expandMask, noTreeTile, nullptr);
}

double Seconds(void (*f)(CellDef *), CellDef *def, int runs)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; i++) f(def);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void RedrawOnce(CellDef *)
{
    WindAreaChanged(theWindow, nullptr);
    WindUpdate();
}

// A full-window redisplay, with its ratio to the search limit.
void Redisplay(benchmark::State &state, CellDef *(*cell)(), void (*search)(CellDef *),
               bool corner)
{
    CellDef *def = cell();
    Show(def, corner);
    double limit = Seconds(search, def, 3);
    int before = grNumRects;
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        RedrawOnce(def);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["limit ms"] = limit * 1000;
    state.counters["x limit"] = total / state.iterations() / limit;
    state.counters["boxes"] = (double) (grNumRects - before) / state.iterations();
}

// A label change inside the arrayed cell: its announcement alone, and the
// redisplay it causes.
void LabelChange(benchmark::State &state)
{
    CellDef *def = Arrayed();
    Show(def, false);
    char text[] = "in";
    Rect lab = {{1, 1}, {1, 1}};
    int areas = 0;
    double redraw = 0;
    for (auto _ : state) {
        DBWLabelChanged(leafCell, text, &lab, GEO_NORTH, -1);
        state.PauseTiming();
        redisplays = 0;
        auto start = std::chrono::steady_clock::now();
        WindUpdate();
        redraw += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        areas = redisplays;
        state.ResumeTiming();
    }
    state.counters["damaged areas"] = areas;
    state.counters["redraw ms"] = redraw / state.iterations() * 1000;
}

// The limit is the search of the whole cell, also for the corner views.
BENCHMARK_CAPTURE(Redisplay, flat_fit, Flat, SearchPlanes, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Redisplay, flat_corner, Flat, SearchPlanes, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Redisplay, array_fit, Arrayed, SearchTree, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Redisplay, array_corner, Arrayed, SearchTree, true)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelChange)->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
