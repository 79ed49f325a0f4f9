// The design-rule checker with the default technology's rules, on three
// generated designs of its diffusion and three metal layers:
//   flat    10^6 random wires, checked by the edge checker over the whole
//           cell, and again by marking the cell and catching up (the
//           background checker's squares);
//   array   a 512 x 512 array of a small bit cell whose neighbours abut;
//   cells   10^4 abutting instances of four standard cells in rows, with
//           routing in the parent;
// the last two marked whole and caught up.
//
// Usage: drc_bench DIR
// Writes into DIR: zamix.json (the times and counts), flat.gds, array.gds
// and cells.gds (the same designs as GDS-II, layers 1 to 4, one database
// unit per lambda), for drc_compare.py, which runs KLayout's DRC on the
// same files beside it; and for its check of the flat design's error tiles
// against a raster model of the rules, paint.bin (one record per wire:
// int32 layer index 0 to 3, xbot, ybot, xtop, ytop) and errtiles.bin (one
// record per error tile that drc check and catchup left: int32 xbot, ybot,
// xtop, ytop).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"

namespace {

const int kRects = 1000000;
const int kSide = 15000;

struct Layer {
    const char *type;
    int width, spacing;
    int gdsLayer;
};
// The technology's width and spacing of each (KLayout's deck checks these).
const Layer kLayers[4] = {
    {"ndiff", 3, 3, 1}, {"metal1", 3, 3, 2}, {"metal2", 3, 4, 3}, {"metal3", 6, 4, 4}};

uint64_t Next(uint64_t &s)
{
    uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

struct Box {
    int layer;
    Rect r;
};

// Wires of about the minimum width (one in twenty a unit narrower), 10 to
// 60 long, either way, anywhere in the square.
std::vector<Box> Wires()
{
    std::vector<Box> boxes;
    boxes.reserve(kRects);
    uint64_t s = 26;
    for (int i = 0; i < kRects; i++) {
        int k = i % 4;
        int w = kLayers[k].width + (int)(Next(s) % 3) - (Next(s) % 20 == 0 ? 1 : 0);
        int len = 10 + (int)(Next(s) % 51);
        bool across = Next(s) & 1;
        int dx = across ? len : w, dy = across ? w : len;
        int x = (int)(Next(s) % (kSide - dx)), y = (int)(Next(s) % (kSide - dy));
        boxes.push_back({k, {{x, y}, {x + dx, y + dy}}});
    }
    return boxes;
}

// ---- GDS-II ----

struct Gds {
    FILE *f;
    void rec(int type, const void *data, int n)
    {
        unsigned char h[4] = {(unsigned char)((n + 4) >> 8), (unsigned char)(n + 4),
                              (unsigned char)(type >> 8), (unsigned char)type};
        fwrite(h, 1, 4, f);
        if (n > 0)
            fwrite(data, 1, n, f);
    }
    void int2s(int type, std::initializer_list<int> v)
    {
        std::vector<unsigned char> b;
        for (int x : v) {
            b.push_back((unsigned char)(x >> 8));
            b.push_back((unsigned char)x);
        }
        rec(type, b.data(), (int)b.size());
    }
    void str(int type, const char *s)
    {
        std::string t = s;
        if (t.size() % 2)
            t += '\0';
        rec(type, t.data(), (int)t.size());
    }
    // An 8-byte real: sign, excess-64 exponent of 16, 56-bit mantissa.
    static void real8(double v, unsigned char *out)
    {
        memset(out, 0, 8);
        if (v == 0)
            return;
        int e = 0;
        while (v >= 1) {
            v /= 16;
            e++;
        }
        while (v < 1.0 / 16) {
            v *= 16;
            e--;
        }
        uint64_t m = (uint64_t)std::llround(v * std::ldexp(1.0, 56));
        out[0] = (unsigned char)(64 + e);
        for (int i = 7; i >= 1; i--) {
            out[i] = (unsigned char)m;
            m >>= 8;
        }
    }
    void box(int layer, const Rect &r)
    {
        rec(0x0800, nullptr, 0);
        int2s(0x0D02, {layer});
        int2s(0x0E02, {0});
        int pts[10] = {r.r_xbot, r.r_ybot, r.r_xtop, r.r_ybot, r.r_xtop,
                       r.r_ytop, r.r_xbot, r.r_ytop, r.r_xbot, r.r_ybot};
        unsigned char b[40];
        for (int i = 0; i < 10; i++) {
            uint32_t u = (uint32_t)pts[i];
            b[4 * i] = (unsigned char)(u >> 24);
            b[4 * i + 1] = (unsigned char)(u >> 16);
            b[4 * i + 2] = (unsigned char)(u >> 8);
            b[4 * i + 3] = (unsigned char)u;
        }
        rec(0x1003, b, 40);
        rec(0x1100, nullptr, 0);
    }

    void xy(std::initializer_list<int> v)
    {
        std::vector<unsigned char> b;
        for (int x : v)
            for (int k = 3; k >= 0; k--)
                b.push_back((unsigned char)((uint32_t)x >> (8 * k)));
        rec(0x1003, b.data(), (int)b.size());
    }
    void begin(const char *lib)
    {
        int2s(0x0002, {600});
        int2s(0x0102, {2026, 1, 1, 0, 0, 0, 2026, 1, 1, 0, 0, 0});
        str(0x0206, lib);
        unsigned char units[16];
        real8(1e-3, units);
        real8(1e-9, units + 8);
        rec(0x0305, units, 16);
    }
    void beginCell(const char *name)
    {
        int2s(0x0502, {2026, 1, 1, 0, 0, 0, 2026, 1, 1, 0, 0, 0});
        str(0x0606, name);
    }
    void endCell() { rec(0x0700, nullptr, 0); }
    // An instance, mirrored in y (about the x axis) when asked.
    void sref(const char *name, int x, int y, bool mirror)
    {
        rec(0x0A00, nullptr, 0);
        str(0x1206, name);
        if (mirror)
            int2s(0x1A01, {0x8000});
        xy({x, y});
        rec(0x1100, nullptr, 0);
    }
    void aref(const char *name, int cols, int rows, int xsep, int ysep)
    {
        rec(0x0B00, nullptr, 0);
        str(0x1206, name);
        int2s(0x1302, {cols, rows});
        xy({0, 0, cols * xsep, 0, 0, rows * ysep});
        rec(0x1100, nullptr, 0);
    }
    void end()
    {
        rec(0x0400, nullptr, 0);
        fclose(f);
    }
};

Gds OpenGds(const std::string &path)
{
    Gds g{fopen(path.c_str(), "wb")};
    if (g.f == nullptr)
        abort();
    g.begin("drcbench");
    return g;
}

void WriteGds(const std::string &path, const std::vector<Box> &boxes)
{
    Gds g = OpenGds(path);
    g.beginCell("flat");
    for (const Box &b : boxes)
        g.box(kLayers[b.layer].gdsLayer, b.r);
    g.endCell();
    g.end();
}

// ---- the hierarchical designs ----

// A bit cell of 24 x 24: a metal1 word line and a metal2 bit line running
// through it (they join those of its neighbours), diffusion, and metal1
// next to both sides, 1 apart from the neighbour's: a spacing violation at
// every boundary between columns.
const int kBit = 24, kArray = 512;
const Box kBitCell[] = {{1, {{0, 2}, {24, 5}}},   {2, {{10, 0}, {13, 24}}},
                        {0, {{4, 8}, {9, 16}}},   {1, {{15, 10}, {20, 14}}},
                        {1, {{0, 18}, {2, 22}}},  {1, {{21, 18}, {23, 22}}},
                        {3, {{2, 8}, {8, 14}}}};

// Four standard cells 60 high, 32 to 56 wide: power rails along the top and
// bottom (joined across neighbours and rows), diffusion, metal1 and metal2
// inside, metal1 reaching the left side.
const int kCellHeight = 60, kRows = 100, kPerRow = 100;
struct StdCell {
    const char *name;
    int width;
    std::vector<Box> boxes;
};
std::vector<StdCell> StdCells()
{
    std::vector<StdCell> cells;
    const int widths[4] = {32, 40, 48, 56};
    for (int k = 0; k < 4; k++) {
        int w = widths[k];
        StdCell c{nullptr, w, {}};
        static const char *names[4] = {"sc0", "sc1", "sc2", "sc3"};
        c.name = names[k];
        c.boxes.push_back({1, {{0, 0}, {w, 4}}});
        c.boxes.push_back({1, {{0, 56}, {w, 60}}});
        for (int x = 6; x + 8 <= w - 4; x += 12) {
            c.boxes.push_back({0, {{x, 10}, {x + 6, 22}}});
            c.boxes.push_back({0, {{x, 34}, {x + 6, 48}}});
            c.boxes.push_back({1, {{x + 1, 24}, {x + 5, 32}}});
            c.boxes.push_back({2, {{x + 2, 8}, {x + 5, 50}}});
        }
        c.boxes.push_back({1, {{0, 26}, {3, 30}}});
        cells.push_back(c);
    }
    return cells;
}

struct Placement {
    int cell;
    int x, y;
    bool mirror;
};
std::vector<Placement> Placements(const std::vector<StdCell> &cells)
{
    std::vector<Placement> p;
    uint64_t s = 7;
    for (int r = 0; r < kRows; r++) {
        int x = 0;
        for (int i = 0; i < kPerRow; i++) {
            int k = (int)(Next(s) % 4);
            // Odd rows mirrored, sharing the rail with the row below.
            bool mirror = r & 1;
            p.push_back({k, x, mirror ? (r + 1) * kCellHeight : r * kCellHeight, mirror});
            x += cells[k].width;
        }
    }
    return p;
}

// Routing in the parent: metal2 every 50 across the rows, metal3 every 120
// along them.
std::vector<Box> Routing(int width, int height)
{
    std::vector<Box> r;
    for (int x = 20; x + 3 < width; x += 50)
        r.push_back({2, {{x, 0}, {x + 3, height}}});
    for (int y = 27; y + 6 < height; y += 120)
        r.push_back({3, {{0, y}, {width, y + 6}}});
    return r;
}

CellDef *NewCell(const char *name)
{
    CellDef *def = DBCellCreateDef(name, nullptr);
    if (def == nullptr)
        abort();
    DBCellSetAvail(def);
    return def;
}

TileType gTypes[4];

void PaintBoxes(CellDef *def, const std::vector<Box> &boxes)
{
    for (const Box &b : boxes)
        DBPaintRect(def, &b.r, gTypes[b.layer]);
    DBRecomputeCellBbox(def);
}

CellUse *PlaceUse(CellDef *child, CellDef *parent, const Transform &t)
{
    CellUse *use = DBCellCreateUse(child, nullptr);
    DBSetTrans(use, &t);
    if (!DBLinkUseId(use, parent))
        abort();
    DBPlaceCell(use, parent);
    return use;
}

// ---- the checks ----

void Record(CellDef *, Rect *, DRCRule *, ClientData cdata)
{
    (*(long *)cdata)++;
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

Rect Grow(Rect r, int d)
{
    r.r_xbot -= d;
    r.r_ybot -= d;
    r.r_xtop += d;
    r.r_ytop += d;
    return r;
}

int CountTiles(CellDef *def, int plane)
{
    int n = 0;
    DBSrPaintArea(
        nullptr, def->cd_planes[plane], &TiPlaneRect, &DBAllButSpaceBits,
        [](Tile *, ClientData cd) -> int {
            (*(int *)cd)++;
            return 0;
        },
        (ClientData)&n);
    return n;
}

int CollectErrorTile(Tile *tile, ClientData cd)
{
    std::vector<int32_t> &tiles = *(std::vector<int32_t> *)cd;
    if (TiGetType(tile) == TT_ERROR_P)
        tiles.insert(tiles.end(), {LEFT(tile), BOTTOM(tile), RIGHT(tile), TOP(tile)});
    return 0;
}

// "drc check" over the whole cell and "drc catchup": the time, and the
// error tiles the cells then hold.
struct Catchup {
    double ms;
    long errorTiles;
};
Catchup CheckAndCatchUp(CellDef *top, std::initializer_list<CellDef *> cells)
{
    CellUse *root = DBCellCreateUse(top, nullptr);
    root->cu_expandMask = ~0;
    Rect box = top->cd_bbox;
    auto t0 = std::chrono::steady_clock::now();
    DRCMarkTree(root, &box);
    DRCFinishPending();
    auto t1 = std::chrono::steady_clock::now();
    long tiles = 0;
    for (CellDef *d : cells)
        tiles += CountTiles(d, PL_DRC_ERROR);
    return {Ms(t0, t1), tiles};
}

}  // namespace

int main(int argc, char **argv)
{
    std::string dir = argc > 1 ? argv[1] : ".";
    // The default technology, its sections registered as at start-up (those
    // of the modules not needed here without procedures).
    TechInit();
    DBTechAddClients([] {
        TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr,
                      false);
    });
    for (const char *section : {"cifoutput", "cifinput", "mzrouter"})
        TechAddClient(section, nullptr, nullptr, nullptr, 0, nullptr, false);
    TechAddClient("drc", DRCTechInit, DRCTechLine, DRCTechFinal,
                  DBTechSectionPlanes | DBTechSectionTypes, nullptr, false);
    for (const char *section : {"extract", "wiring", "router", "plowing", "plot"})
        TechAddClient(section, nullptr, nullptr, nullptr, 0, nullptr, false);
    std::string tech = std::string(ZAMIX_SOURCE_DIR) + "/sys/scmos";
    if (!TechLoad(tech.c_str()))
        return 1;
    DBCellTableInit();
    DBUndoInit();
    UndoDisable();
    DRCInit();

    // The technology's own rules, and the step size its halo gives.
    DRCStepSize = 16 * DRCTechHalo;
    for (int k = 0; k < 4; k++)
        gTypes[k] = DBTypeFind(kLayers[k].type);

    // ---- flat ----
    std::vector<Box> boxes = Wires();
    WriteGds(dir + "/flat.gds", boxes);
    // Painted row by row, as a layout is read: random order would time the
    // point searches of the paint engine rather than the checker.
    std::vector<Box> sorted = boxes;
    std::sort(sorted.begin(), sorted.end(), [](const Box &a, const Box &b) {
        return a.r.r_ybot != b.r.r_ybot ? a.r.r_ybot < b.r.r_ybot : a.r.r_xbot < b.r.r_xbot;
    });
    CellDef *flat = NewCell("drcflat");
    auto t0 = std::chrono::steady_clock::now();
    PaintBoxes(flat, sorted);
    auto t1 = std::chrono::steady_clock::now();

    long violations = 0;
    // Violations may lie in the space around the cell's material: the
    // cell's box grown by the halo is checked, its edges and the halo beyond.
    Rect clip = Grow(flat->cd_bbox, DRCTechHalo), area = Grow(clip, DRCTechHalo);
    auto t2 = std::chrono::steady_clock::now();
    DRCCheckPaintArea(flat, &area, &clip, Record, (ClientData)&violations);
    auto t3 = std::chrono::steady_clock::now();
    Catchup flatCatchup = CheckAndCatchUp(flat, {flat});

    // The wires and the error tiles the checker left, for the comparison
    // with the raster model of the rules.
    std::vector<int32_t> wires, tiles;
    for (const Box &b : boxes)
        wires.insert(wires.end(), {b.layer, b.r.r_xbot, b.r.r_ybot, b.r.r_xtop, b.r.r_ytop});
    DBSrPaintArea(nullptr, flat->cd_planes[PL_DRC_ERROR], &TiPlaneRect, &DBAllButSpaceBits,
                  CollectErrorTile, (ClientData)&tiles);
    for (auto [name, data] :
         {std::pair{"/paint.bin", &wires}, std::pair{"/errtiles.bin", &tiles}}) {
        FILE *e = fopen((dir + name).c_str(), "wb");
        if (e == nullptr)
            return 1;
        fwrite(data->data(), sizeof(int32_t), data->size(), e);
        fclose(e);
    }

    // ---- array ----
    CellDef *bit = NewCell("bit"), *array = NewCell("bitarray");
    PaintBoxes(bit, std::vector<Box>(std::begin(kBitCell), std::end(kBitCell)));
    CellUse *arr = DBCellCreateUse(bit, nullptr);
    DBMakeArray(arr, &GeoIdentityTransform, 0, 0, kArray - 1, kArray - 1, kBit, kBit);
    DBLinkUseId(arr, array);
    DBPlaceCell(arr, array);
    DBRecomputeCellBbox(array);
    Catchup arrayCatchup = CheckAndCatchUp(array, {array, bit});
    {
        Gds g = OpenGds(dir + "/array.gds");
        g.beginCell("bit");
        for (const Box &b : kBitCell)
            g.box(kLayers[b.layer].gdsLayer, b.r);
        g.endCell();
        g.beginCell("bitarray");
        g.aref("bit", kArray, kArray, kBit, kBit);
        g.endCell();
        g.end();
    }

    // ---- standard cells ----
    std::vector<StdCell> cells = StdCells();
    std::vector<Placement> placed = Placements(cells);
    CellDef *rows = NewCell("rows");
    std::vector<CellDef *> cellDefs;
    for (const StdCell &c : cells) {
        CellDef *d = NewCell(c.name);
        PaintBoxes(d, c.boxes);
        cellDefs.push_back(d);
    }
    int rowsWidth = 0;
    for (const Placement &p : placed) {
        Transform t;
        GeoTranslateTrans(p.mirror ? &GeoUpsideDownTransform : &GeoIdentityTransform, p.x, p.y, &t);
        PlaceUse(cellDefs[p.cell], rows, t);
        rowsWidth = std::max(rowsWidth, p.x + cells[p.cell].width);
    }
    std::vector<Box> routing = Routing(rowsWidth, kRows * kCellHeight);
    PaintBoxes(rows, routing);
    Catchup cellsCatchup =
        CheckAndCatchUp(rows, {rows, cellDefs[0], cellDefs[1], cellDefs[2], cellDefs[3]});
    {
        Gds g = OpenGds(dir + "/cells.gds");
        for (const StdCell &c : cells) {
            g.beginCell(c.name);
            for (const Box &b : c.boxes)
                g.box(kLayers[b.layer].gdsLayer, b.r);
            g.endCell();
        }
        g.beginCell("rows");
        for (const Placement &p : placed)
            g.sref(cells[p.cell].name, p.x, p.y, p.mirror);
        for (const Box &b : routing)
            g.box(kLayers[b.layer].gdsLayer, b.r);
        g.endCell();
        g.end();
    }

    FILE *f = fopen((dir + "/zamix.json").c_str(), "w");
    if (f == nullptr)
        return 1;
    fprintf(f,
            "{\"rects\": %d, \"paint_ms\": %.1f, \"check_ms\": %.1f, \"violations\": %ld, "
            "\"halo\": %d, \"step\": %d, "
            "\"flat_catchup_ms\": %.1f, \"flat_error_tiles\": %ld, "
            "\"array_elements\": %d, \"array_catchup_ms\": %.1f, \"array_error_tiles\": %ld, "
            "\"cells_instances\": %zu, \"cells_catchup_ms\": %.1f, \"cells_error_tiles\": %ld, "
            "\"layers\": [",
            kRects, Ms(t0, t1), Ms(t2, t3), violations, DRCTechHalo, DRCStepSize, flatCatchup.ms,
            flatCatchup.errorTiles, kArray * kArray, arrayCatchup.ms, arrayCatchup.errorTiles,
            placed.size(), cellsCatchup.ms, cellsCatchup.errorTiles);
    for (int k = 0; k < 4; k++)
        fprintf(f, "%s{\"gds\": %d, \"width\": %d, \"spacing\": %d}", k ? ", " : "",
                kLayers[k].gdsLayer, kLayers[k].width, kLayers[k].spacing);
    fprintf(f, "]}\n");
    fclose(f);
    return 0;
}
