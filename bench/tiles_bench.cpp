// Painting and searching a tile plane: 10^6 rectangles (random positions in
// a 10^5 square, sides 1 to 100) painted one by one in random order (point
// location starting from the plane's start-point index), sorted by rows and
// sorted into bands, and through a paint batch (which puts them in order
// itself); then a search over the whole plane.  The batch and the random
// order also at 10^4 and 10^5 rectangles in squares of the same density, to
// show how the cost grows.
//
// With ZAMIX_BENCH_BOXES set, the 10^6 rectangles are also written there
// (int32 xbot, ybot, xtop, ytop each, little-endian, in generation order) so
// that another program can be timed on the same work.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "database/database.h"
#include "tiles/tiles.h"

namespace {

constexpr int kRects = 1000000;
constexpr int kSpan = 100000;
constexpr int kMaxSide = 100;

// splitmix64: small, and the same in any language.
uint64_t Next(uint64_t &state)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// n rectangles in a square of side kSpan * sqrt(n / kRects): the density
// of the full set at every size.
std::vector<Rect> MakeBoxes(int n)
{
    std::vector<Rect> b;
    b.reserve(n);
    const int span = (int)(kSpan * std::sqrt((double)n / kRects));
    uint64_t s = 1;
    for (int i = 0; i < n; i++) {
        int x = (int)(Next(s) % span), y = (int)(Next(s) % span);
        int w = 1 + (int)(Next(s) % kMaxSide), h = 1 + (int)(Next(s) % kMaxSide);
        b.push_back(Rect{{x, y}, {x + w, y + h}});
    }
    return b;
}

const std::vector<Rect> &Boxes()
{
    static std::vector<Rect> boxes = [] {
        std::vector<Rect> b = MakeBoxes(kRects);
        if (const char *path = getenv("ZAMIX_BENCH_BOXES")) {
            if (FILE *f = fopen(path, "wb")) {
                fwrite(b.data(), sizeof(Rect), b.size(), f);
                fclose(f);
            }
        }
        return b;
    }();
    return boxes;
}

// Row order: by bottom, then left, as rows of a layout are read or written.
const std::vector<Rect> &RowBoxes()
{
    static std::vector<Rect> sorted = [] {
        std::vector<Rect> b = Boxes();
        std::sort(b.begin(), b.end(), [](const Rect &a, const Rect &c) {
            return a.r_ybot != c.r_ybot ? a.r_ybot < c.r_ybot : a.r_xbot < c.r_xbot;
        });
        return b;
    }();
    return sorted;
}

// Band order: rows of bands 256 high (about twice the largest side), each
// band from left to right, as a layout kept in buckets or tiles arrives.
const std::vector<Rect> &BandBoxes()
{
    static std::vector<Rect> sorted = [] {
        std::vector<Rect> b = Boxes();
        std::sort(b.begin(), b.end(), [](const Rect &a, const Rect &c) {
            int ba = a.r_ybot / 256, bc = c.r_ybot / 256;
            return ba != bc ? ba < bc : a.r_xbot < c.r_xbot;
        });
        return b;
    }();
    return sorted;
}

PaintResultType paintRow[TT_MAXTYPES];

Plane *NewPlane()
{
    Tile *body = TiAlloc();
    TiSetType(body, TT_SPACE);
    body->ti_ll = TiPlaneRect.r_ll;
    return TiNewPlane(body);
}

int CountTile(Tile *, ClientData cd)
{
    ++*(long *)cd;
    return 0;
}

long CountTiles(Plane *plane)
{
    TileTypeBitMask all;
    TTMaskSetAll(&all);
    long n = 0;
    DBSrPaintArea(nullptr, plane, &TiPlaneRect, &all, CountTile, (ClientData)&n);
    return n;
}

// Bytes allocated: from the heap, and in blocks of their own (the large
// ones, such as a start-point index's grid).
size_t HeapBytes()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double PeakRssMB()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

// Paints the boxes one by one (batch false) or through a paint batch.
void PaintAll(benchmark::State &state, const std::vector<Rect> &boxes, bool batch = false)
{
    for (int t = 0; t < TT_MAXTYPES; t++) paintRow[t] = 1;
    long tiles = 0;
    double bytesPerTile = 0;
    for (auto _ : state) {
        state.PauseTiming();
        size_t before = HeapBytes();
        state.ResumeTiming();
        Plane *plane = NewPlane();
        if (batch) {
            DBPaintBatch b;
            for (const Rect &r : boxes) b.add(plane, r, paintRow);
            b.paint();
        } else {
            for (const Rect &r : boxes) DBPlanePaint(plane, &r, paintRow, nullptr);
        }
        state.PauseTiming();
        tiles = CountTiles(plane);
        // With the start-point index, if the plane made one.
        bytesPerTile = (double)(HeapBytes() - before) / tiles;
        DBPlaneFreeTiles(plane);
        TiFreePlane(plane);
        state.ResumeTiming();
    }
    state.counters["rects_per_s"] =
        benchmark::Counter((double)boxes.size(), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["tiles"] = (double)tiles;
    state.counters["tiles_per_s"] =
        benchmark::Counter((double)tiles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_tile"] = bytesPerTile;
    state.counters["peak_rss_MB"] = PeakRssMB();
}

void BM_PaintSortedRows(benchmark::State &state)
{
    PaintAll(state, RowBoxes());
}

void BM_PaintSortedBands(benchmark::State &state)
{
    PaintAll(state, BandBoxes());
}

// The argument: the number of rectangles.
const std::vector<Rect> &BoxesOf(int n)
{
    static std::vector<Rect> smaller;
    if (n == kRects)
        return Boxes();
    smaller = MakeBoxes(n);
    return smaller;
}

void BM_PaintRandom(benchmark::State &state)
{
    PaintAll(state, BoxesOf((int)state.range(0)));
}

void BM_PaintBatch(benchmark::State &state)
{
    PaintAll(state, BoxesOf((int)state.range(0)), true);
}

void BM_SearchWholePlane(benchmark::State &state)
{
    for (int t = 0; t < TT_MAXTYPES; t++) paintRow[t] = 1;
    Plane *plane = NewPlane();
    for (const Rect &r : RowBoxes()) DBPlanePaint(plane, &r, paintRow, nullptr);
    long tiles = 0;
    for (auto _ : state) tiles = CountTiles(plane);
    state.counters["tiles"] = (double)tiles;
    state.counters["tiles_per_s"] =
        benchmark::Counter((double)tiles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MB"] = PeakRssMB();
    DBPlaneFreeTiles(plane);
    TiFreePlane(plane);
}

}  // namespace

// One iteration each: the plane starts in a fresh heap, as when a layout is
// read; paint_compare.py runs each in a process of its own.
BENCHMARK(BM_PaintSortedRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PaintSortedBands)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PaintRandom)
    ->Arg(10000)->Arg(100000)->Arg(kRects)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PaintBatch)
    ->Arg(10000)->Arg(100000)->Arg(kRects)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SearchWholePlane)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
