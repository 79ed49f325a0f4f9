// The cost of the hierarchical operations of the cell database on three
// generated hierarchies:
//   array  a leaf cell placed once as a 1024 x 1024 array;
//   flat   a leaf cell placed 10^4 times (a 100 x 100 grid), beside one
//          placement of another cell;
//   deep   20 levels, each cell holding the next one and a little paint.
// Reported per operation: placing, editing a placed cell (its box change
// re-places its instances and propagates up), area searches of uses, tiles
// and labels, enumeration, the walk to the roots and the ancestor test.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "database/database.h"
#include "tech/tech.h"
#include "undo/undo.h"

namespace {

// Set by Setup once the technology is loaded, so each hierarchy builder calls Setup before it
// paints.
TileType tMetal1, tPoly;

// Runs its body once however many builders call it, so the benchmarks work in any order or
// selection. The technology comes before the cell table and the tile type lookups, which depend on
// it.
void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    TechInit();
    DBTechAddClients(nullptr);
    std::string path = std::string(ZAMIX_SOURCE_DIR) + "/src/database/test/fixtures/cells";
    if (!TechLoad(path.c_str()))
        abort();
    DBCellTableInit();
    DBUndoInit();
    UndoDisable();  // no history piles up over the iterations
    tMetal1 = DBTypeFind("metal1");
    tPoly = DBTypeFind("poly");
}

CellDef *NewCell(const std::string &name)
{
    CellDef *def = DBCellCreateDef(name.c_str(), nullptr);
    DBCellSetAvail(def);
    return def;
}

void PaintBox(CellDef *def, Rect r, TileType t)
{
    DBPaintRect(def, &r, t);
    DBRecomputeCellBbox(def);
}

// Places child in parent, moved by (x, y) without rotation. The use starts with no id and
// DBLinkUseId supplies one, such as the deep1_0 that BM_DeepLabelByName spells out. The parent's
// box is not recomputed here, so a caller that needs it does that after its last placement.
CellUse *PlaceAt(CellDef *child, CellDef *parent, int x, int y)
{
    CellUse *use = DBCellCreateUse(child, nullptr);
    Transform t = GeoIdentityTransform;
    t.t_c = x;
    t.t_f = y;
    DBSetTrans(use, &t);
    DBLinkUseId(use, parent);
    DBPlaceCell(use, parent);
    return use;
}

// Wraps a cell in a use with no parent, since the searches start from a use and not from a
// definition. All the mask bits are set so that a search with any mask finds it expanded.
CellUse *RootOf(CellDef *def)
{
    CellUse *use = DBCellCreateUse(def, nullptr);
    use->cu_expandMask = ~0;
    return use;
}

// With the identity transform, the area and the results are both in the root cell's own
// coordinates.
HierContext Context(CellUse *use, Rect area)
{
    HierContext scx;
    scx.scx_use = use;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = area;
    scx.scx_trans = GeoIdentityTransform;
    return scx;
}

// ---- the hierarchies ----

// The cell of 10^6 rectangles of the cell-file benchmark: four layers of
// 500 x 500 squares of side 4 at a pitch of 8 (diffusion and poly side by
// side on one plane, the metals on their own).
CellDef *MillionCell()
{
    // Built at the first call and kept for the rest of the run, outside any timed loop.
    static CellDef *def = [] {
        Setup();
        CellDef *d = NewCell("million");
        TileType types[4] = {DBTypeFind("ndiff"), tPoly, tMetal1, DBTypeFind("metal2")};
        const int offsets[4] = {0, 4, 0, 2};
        for (int k = 0; k < 4; k++)
            for (int j = 0; j < 500; j++)
                for (int i = 0; i < 500; i++) {
                    // For i = 2, j = 3, diffusion covers (16, 24) to (20, 28) and poly (20, 24) to
                    // (24, 28): they share an edge and do not overlap.
                    Rect r = {{8 * i + offsets[k], 8 * j}, {8 * i + offsets[k] + 4, 8 * j + 4}};
                    DBPaintRect(d, &r, types[k]);
                }
        DBRecomputeCellBbox(d);
        return d;
    }();
    return def;
}

// A 1000 x 1000 array of a cell of one rectangle.
CellUse *MillionArray()
{
    static CellUse *root = [] {
        Setup();
        CellDef *leaf = NewCell("oneRect"), *top = NewCell("oneRectArray");
        PaintBox(leaf, Rect{{0, 0}, {4, 4}}, tMetal1);
        CellUse *arr = DBCellCreateUse(leaf, "arr");
        // Indices 0 to 999 each way make 10^6 elements. At a pitch of 8, squares of side 4 stay
        // apart, so no paint merges between elements.
        DBMakeArray(arr, &GeoIdentityTransform, 0, 0, 999, 999, 8, 8);
        DBLinkUseId(arr, top);
        DBPlaceCell(arr, top);
        arr->cu_expandMask = ~0;
        DBRecomputeCellBbox(top);
        return RootOf(top);
    }();
    return root;
}

// top holds the single arrayed use arr of leaf; root is the unparented use of top from which the
// searches start.
struct ArrayHier {
    CellDef *leaf, *top;
    CellUse *arr, *root;
};

// The leaf is 6 wide and 8 high, inside the pitch of 10, so neighbouring elements do not touch.
// The hierarchy is shared between benchmarks, and one that edits the leaf has to leave it as it
// was, or later counts would change.
ArrayHier &Array()
{
    static ArrayHier h = [] {
        Setup();
        ArrayHier a;
        a.leaf = NewCell("arrayLeaf");
        a.top = NewCell("arrayTop");
        PaintBox(a.leaf, Rect{{0, 0}, {6, 6}}, tMetal1);
        PaintBox(a.leaf, Rect{{2, 0}, {4, 8}}, tPoly);
        Rect lab = {{3, 3}, {3, 3}};
        DBPutLabel(a.leaf, &lab, GEO_NORTH, "in", tMetal1);
        a.arr = DBCellCreateUse(a.leaf, "arr");
        DBMakeArray(a.arr, &GeoIdentityTransform, 0, 0, 1023, 1023, 10, 10);
        DBLinkUseId(a.arr, a.top);
        DBPlaceCell(a.arr, a.top);
        a.arr->cu_expandMask = ~0;
        DBRecomputeCellBbox(a.top);
        a.root = RootOf(a.top);
        return a;
    }();
    return h;
}

// other is placed once beside the many uses of leaf, so an edit of either shows what the number of
// placements costs.
struct FlatHier {
    CellDef *leaf, *other, *top;
    CellUse *root;
};

FlatHier &Flat()
{
    static FlatHier h = [] {
        Setup();
        FlatHier f;
        f.leaf = NewCell("flatLeaf");
        f.other = NewCell("flatOther");
        f.top = NewCell("flatTop");
        PaintBox(f.leaf, Rect{{0, 0}, {6, 6}}, tMetal1);
        PaintBox(f.other, Rect{{0, 0}, {6, 6}}, tMetal1);
        for (int i = 0; i < 10000; i++)
            PlaceAt(f.leaf, f.top, 10 * (i % 100), 10 * (i / 100))->cu_expandMask = ~0;
        // Well clear of the grid, so growing this cell's box does not reach any of the 10^4 uses.
        PlaceAt(f.other, f.top, -100, -100)->cu_expandMask = ~0;
        DBRecomputeCellBbox(f.top);
        f.root = RootOf(f.top);
        return f;
    }();
    return h;
}

// levels[i] holds one use of levels[i + 1], a single chain with 19 links.
struct DeepHier {
    std::vector<CellDef *> levels;  // [0] the top, [19] the leaf
    CellUse *root;
};

DeepHier &Deep()
{
    static DeepHier h = [] {
        Setup();
        DeepHier d;
        for (int i = 0; i < 20; i++)
            d.levels.push_back(NewCell("deep" + std::to_string(i)));
        // Goes from the leaf upwards so that a child's box is final before its parent takes it in.
        // Each link shifts by (3, 2), which puts the leaf at (57, 38) in the top cell and makes
        // the top's box 61 by 42.
        for (int i = 19; i >= 0; i--) {
            PaintBox(d.levels[i], Rect{{0, 0}, {4, 4}}, tMetal1);
            Rect lab = {{1, 1}, {1, 1}};
            DBPutLabel(d.levels[i], &lab, GEO_NORTH, "n", tMetal1);
            if (i < 19) {
                CellUse *u = PlaceAt(d.levels[i + 1], d.levels[i], 3, 2);
                u->cu_expandMask = ~0;
                DBRecomputeCellBbox(d.levels[i]);
            }
        }
        d.root = RootOf(d.levels[0]);
        return d;
    }();
    return h;
}

// Tile searches hand over the caller's argument inside the filter of the context, not as a
// parameter of its own as the other callbacks have it. Returning 0 lets the search go on; any
// other value would cut the count short.
int CountTile(Tile *, TreeContext *cxp)
{
    ++*(long *)cxp->tc_filter->tf_arg;
    return 0;
}

int CountUse(HierContext *, ClientData cd)
{
    ++*(long *)cd;
    return 0;
}

int CountLabel(HierContext *, Label *, TerminalPath *, ClientData cd)
{
    ++*(long *)cd;
    return 0;
}

int CountRoot(CellUse *, Transform *, ClientData cd)
{
    ++*(long *)cd;
    return 0;
}

// Grows and shrinks the cell's box again: two box changes per iteration.
void EditBox(CellDef *def, int x)
{
    // The square must reach past the right edge of the cell's box, or no box changes and nothing
    // is propagated. With x = 6, a cell 6 by 6 grows to 8 by 6.
    Rect r = {{x, 0}, {x + 2, 2}};
    DBPaintRect(def, &r, tPoly);
    DBRecomputeCellBbox(def);
    // Erasing what was painted brings the old box back, so each iteration starts from the same
    // cell. This holds only where the cell had no poly under the square.
    DBEraseRect(def, &r, tPoly);
    DBRecomputeCellBbox(def);
}

// ---- copying into another cell ----

// Copies all paint under the root into a new cell (each iteration its own).
void CopyInto(benchmark::State &state, CellUse *root, const char *name)
{
    int n = 0;
    for (auto _ : state) {
        // Making and deleting the target stay outside the measured time, which leaves the copy
        // alone.
        state.PauseTiming();
        CellDef *target = NewCell(std::string(name) + std::to_string(n++));
        CellUse *tuse = RootOf(target);
        // The area is the whole plane, so nothing under the root is clipped.
        HierContext scx = Context(root, TiPlaneRect);
        state.ResumeTiming();
        DBCellCopyAllPaint(&scx, &DBAllButSpaceBits, ~0, tuse);
        state.PauseTiming();
        // The use goes before the definition it refers to.
        DBCellDeleteUse(tuse);
        DBCellDeleteDef(target);
        state.ResumeTiming();
    }
}

void BM_CopyMillionRectCell(benchmark::State &state)
{
    CellDef *def = MillionCell();
    // Static, so that repeated runs share one root use instead of adding another to the cell each
    // time.
    static CellUse *root = RootOf(def);
    CopyInto(state, root, "millionCopy");
}
// The iteration count is fixed at three, so the library does not search for one by running this
// long copy more often.
BENCHMARK(BM_CopyMillionRectCell)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FlattenMillionArray(benchmark::State &state)
{
    CopyInto(state, MillionArray(), "arrayFlat");
}
BENCHMARK(BM_FlattenMillionArray)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- array: one use, 1024 x 1024 elements ----

void BM_ArrayUsesInSmallArea(benchmark::State &state)
{
    ArrayHier &a = Array();
    // Elements 500 and 501 meet this area in each direction, four in all: they begin at 5000 and
    // 5010, and the next at 5020 is outside.
    HierContext scx = Context(a.root, Rect{{5003, 5003}, {5017, 5017}});
    long n = 0;
    for (auto _ : state)
        DBSrUsesInArea(&scx, CountUse, (ClientData)&n);
    // n adds up over all the iterations, so it is divided to give the count for one search.
    state.counters["elements"] = (double)n / (double)state.iterations();
}
BENCHMARK(BM_ArrayUsesInSmallArea);

void BM_ArrayTilesIn100Square(benchmark::State &state)
{
    ArrayHier &a = Array();
    // Overlaps elements 500 to 509 each way, a hundred of the million or so.
    HierContext scx = Context(a.root, Rect{{5000, 5000}, {5100, 5100}});
    long n = 0;
    for (auto _ : state)
        DBTreeSrTiles(&scx, &DBAllButSpaceBits, 1, CountTile, (ClientData)&n);
    state.counters["tiles"] = (double)n / (double)state.iterations();
}
BENCHMARK(BM_ArrayTilesIn100Square);

void BM_ArrayTilesEverywhere(benchmark::State &state)
{
    ArrayHier &a = Array();
    HierContext scx = Context(a.root, a.top->cd_bbox);
    long n = 0;
    for (auto _ : state)
        DBTreeSrTiles(&scx, &DBAllButSpaceBits, 1, CountTile, (ClientData)&n);
    state.counters["tiles"] = (double)n / (double)state.iterations();
    // kIsRate divides the total by the elapsed time, so this one takes the undivided n.
    state.counters["tiles/s"] = benchmark::Counter((double)n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArrayTilesEverywhere)->Unit(benchmark::kMillisecond);

void BM_ArrayLabelsWithPathsEverywhere(benchmark::State &state)
{
    ArrayHier &a = Array();
    HierContext scx = Context(a.root, a.top->cd_bbox);
    char buf[256] = "";
    // The path starts out empty, and the third pointer marks the last byte of the buffer, not one
    // past it.
    TerminalPath tp = {buf, buf, buf + sizeof buf - 1};
    long n = 0;
    for (auto _ : state)
        DBTreeSrLabels(&scx, &DBAllTypeBits, 1, &tp, CountLabel, (ClientData)&n);
    state.counters["labels"] = (double)n / (double)state.iterations();
}
BENCHMARK(BM_ArrayLabelsWithPathsEverywhere)->Unit(benchmark::kMillisecond);

void BM_ArrayEditLeaf(benchmark::State &state)
{
    ArrayHier &a = Array();
    for (auto _ : state)
        EditBox(a.leaf, 20);
}
BENCHMARK(BM_ArrayEditLeaf);

void BM_ArrayWalkToRoots(benchmark::State &state)
{
    // Starts at the leaf and goes up through the one arrayed use, the opposite direction to the
    // searches above.
    ArrayHier &a = Array();
    long n = 0;
    for (auto _ : state)
        DBSrUsesRecursive(a.leaf, &GeoIdentityTransform, CountRoot, (ClientData)&n);
    state.counters["roots"] = (double)n / (double)state.iterations();
}
BENCHMARK(BM_ArrayWalkToRoots)->Unit(benchmark::kMillisecond);

// ---- flat: 10^4 placements ----

void BM_FlatPlace10k(benchmark::State &state)
{
    // Needed here because this benchmark has a leaf of its own and none of the shared builders,
    // which would call it, is used.
    Setup();
    static CellDef *leaf = [] {
        CellDef *def = NewCell("placeLeaf");
        PaintBox(def, Rect{{0, 0}, {6, 6}}, tMetal1);
        return def;
    }();
    // Static because the library may call this function several times while it settles the
    // iteration count. The emptied top cells are not deleted, so a name must not come up twice.
    static int round = 0;
    for (auto _ : state) {
        CellDef *top = NewCell("placeTop" + std::to_string(round++));
        for (int i = 0; i < 10000; i++)
            PlaceAt(leaf, top, 10 * (i % 100), 10 * (i / 100));
        state.PauseTiming();
        DBDefClearAll(top);     // frees the uses with the subcell plane
        state.ResumeTiming();
    }
    // The rate is placements per second and kInvert turns it into seconds per placement: 10 ms for
    // an iteration gives 1 microsecond.
    state.counters["per placement"] =
        benchmark::Counter(10000.0 * (double)state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlatPlace10k)->Unit(benchmark::kMillisecond);

void BM_FlatEditUnrelatedCell(benchmark::State &state)
{
    // To be read against BM_FlatEditCellPlaced10k: the parent is the same, but the edited cell has
    // one use in place of 10^4.
    FlatHier &f = Flat();
    for (auto _ : state)
        EditBox(f.other, 10);
}
BENCHMARK(BM_FlatEditUnrelatedCell);

void BM_FlatEditCellPlaced10k(benchmark::State &state)
{
    FlatHier &f = Flat();
    // The box widens from 6 to 8, still within the pitch of 10, so the uses do not come to
    // overlap.
    for (auto _ : state)
        EditBox(f.leaf, 6);
    // The factor 2 is there because EditBox changes the box twice, and each change concerns all
    // 10^4 uses.
    state.counters["per re-placement"] =
        benchmark::Counter(2.0 * 10000.0 * (double)state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlatEditCellPlaced10k)->Unit(benchmark::kMillisecond);

void BM_FlatUsesInSmallArea(benchmark::State &state)
{
    FlatHier &f = Flat();
    // Meets the uses at 500 and 510 in each direction, so four of them. The area has the same size
    // as in BM_ArrayUsesInSmallArea, which lets separate uses be compared with array elements.
    HierContext scx = Context(f.root, Rect{{503, 503}, {517, 517}});
    long n = 0;
    for (auto _ : state)
        DBSrUsesInArea(&scx, CountUse, (ClientData)&n);
    state.counters["uses"] = (double)n / (double)state.iterations();
}
BENCHMARK(BM_FlatUsesInSmallArea);

void BM_FlatEnumUses(benchmark::State &state)
{
    FlatHier &f = Flat();
    long n = 0;
    // Lists the uses of the top cell itself, without an area or a root use. The callback counts
    // and then yields 0 through the comma operator, so the listing runs to its end.
    for (auto _ : state)
        DBEnumUses(
            f.top, [](CellUse *, ClientData cd) -> int { return ++*(long *)cd, 0; },
            (ClientData)&n);
    state.counters["uses"] = (double)n / (double)state.iterations();
}
BENCHMARK(BM_FlatEnumUses)->Unit(benchmark::kMicrosecond);

void BM_FlatTilesEverywhere(benchmark::State &state)
{
    FlatHier &f = Flat();
    // The box runs from -100 to 996 each way, as it takes in the lone use of the other cell.
    HierContext scx = Context(f.root, f.top->cd_bbox);
    long n = 0;
    for (auto _ : state)
        DBTreeSrTiles(&scx, &DBAllButSpaceBits, 1, CountTile, (ClientData)&n);
    state.counters["tiles"] = (double)n / (double)state.iterations();
}
BENCHMARK(BM_FlatTilesEverywhere)->Unit(benchmark::kMicrosecond);

void BM_FlatLinkOneMoreId(benchmark::State &state)
{
    FlatHier &f = Flat();
    // This use is linked for its id only and never placed, so the subcell plane of the shared
    // hierarchy is unchanged.
    CellUse *use = DBCellCreateUse(f.leaf, nullptr);
    for (auto _ : state) {
        DBLinkUseId(use, f.top);
        DBUnlinkUseId(use, f.top);
        // The id is still set after unlinking. It is freed and cleared so that the next
        // DBLinkUseId has to make a new one among the 10^4 present, which is the work being timed.
        freeZamix(use->cu_id);
        use->cu_id = nullptr;
    }
    DBCellDeleteUse(use);
}
BENCHMARK(BM_FlatLinkOneMoreId);

// ---- deep: 20 levels ----

void BM_DeepEditLeaf(benchmark::State &state)
{
    DeepHier &d = Deep();
    // The leaf widens from 4 to 6. Its right edge sets that of each cell above it, so the change
    // travels through all 19 parents and the top's box goes from 61 to 63 wide, then back.
    for (auto _ : state)
        EditBox(d.levels[19], 4);
}
BENCHMARK(BM_DeepEditLeaf);

void BM_DeepTilesEverywhere(benchmark::State &state)
{
    DeepHier &d = Deep();
    HierContext scx = Context(d.root, d.levels[0]->cd_bbox);
    long n = 0;
    for (auto _ : state)
        DBTreeSrTiles(&scx, &DBAllButSpaceBits, 1, CountTile, (ClientData)&n);
    state.counters["tiles"] = (double)n / (double)state.iterations();
}
BENCHMARK(BM_DeepTilesEverywhere);

void BM_DeepLabelByName(benchmark::State &state)
{
    DeepHier &d = Deep();
    std::string name;
    // Builds deep1_0/deep2_0/ and so on down to deep19_0/n. It begins at 1 because the root use
    // already stands for deep0. Each level has a label n, so the full path is what singles out the
    // leaf's.
    for (int i = 1; i < 20; i++)
        name += "deep" + std::to_string(i) + "_0/";
    name += "n";
    long n = 0;
    for (auto _ : state)
        DBSrLabelByName(
            d.root, name.c_str(),
            [](Rect *, const char *, Label *, ClientData cd) -> int { return ++*(long *)cd, 0; },
            (ClientData)&n);
    state.counters["found"] = (double)n / (double)state.iterations();
}
BENCHMARK(BM_DeepLabelByName);

void BM_DeepIsAncestor(benchmark::State &state)
{
    DeepHier &d = Deep();
    // The two ends of the chain are the longest case, with 19 links between them. DoNotOptimize
    // keeps the otherwise unused answer from being optimised away.
    for (auto _ : state)
        benchmark::DoNotOptimize(DBDefIsAncestor(d.levels[0], d.levels[19]));
}
BENCHMARK(BM_DeepIsAncestor);

void BM_DeepWalkToRoots(benchmark::State &state)
{
    // With one use per level there is a single way up, so this measures depth, where
    // BM_ArrayWalkToRoots measures the size of an array.
    DeepHier &d = Deep();
    long n = 0;
    for (auto _ : state)
        DBSrUsesRecursive(d.levels[19], &GeoIdentityTransform, CountRoot, (ClientData)&n);
}
BENCHMARK(BM_DeepWalkToRoots);

}  // namespace

// Supplies main, which runs the benchmarks registered above. Hierarchies are built when first
// asked for, so a filtered run builds only those it needs.
BENCHMARK_MAIN();
