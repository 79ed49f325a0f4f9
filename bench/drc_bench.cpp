// The design-rule checker on a generated flat design: 10^6 random wires on
// the diffusion and the three metal layers of the default technology, with
// its width and spacing rules for those layers.  The whole cell is checked
// once by the edge checker (the area grown by the halo, violations clipped
// to the cell).
//
// Usage: drc_bench DIR
// Writes into DIR: zamix.json (the times and counts), flat.gds (the same
// wires as GDS-II, layers 1 to 4, one database unit per lambda), and
// errors.bin (one record per violation: int32 layer, xbot, ybot, xtop,
// ytop) for drc_compare.py, which runs KLayout's DRC on flat.gds beside it.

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
#include "main/main.h"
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
};

void WriteGds(const std::string &path, const std::vector<Box> &boxes)
{
    Gds g{fopen(path.c_str(), "wb")};
    if (g.f == nullptr)
        abort();
    g.int2s(0x0002, {600});
    g.int2s(0x0102, {2026, 1, 1, 0, 0, 0, 2026, 1, 1, 0, 0, 0});
    g.str(0x0206, "drcbench");
    unsigned char units[16];
    Gds::real8(1e-3, units);
    Gds::real8(1e-9, units + 8);
    g.rec(0x0305, units, 16);
    g.int2s(0x0502, {2026, 1, 1, 0, 0, 0, 2026, 1, 1, 0, 0, 0});
    g.str(0x0606, "flat");
    for (const Box &b : boxes)
        g.box(kLayers[b.layer].gdsLayer, b.r);
    g.rec(0x0700, nullptr, 0);
    g.rec(0x0400, nullptr, 0);
    fclose(g.f);
}

// ---- the check ----

struct Found {
    int planeToLayer[MAXPLANES];
    std::vector<int32_t> records;
    long count = 0;
};

void Record(CellDef *, Rect *area, DRCRule *rule, ClientData cdata)
{
    Found *f = (Found *)cdata;
    f->count++;
    int layer = rule->plane >= 0 && rule->plane < MAXPLANES ? f->planeToLayer[rule->plane] : 0;
    f->records.insert(f->records.end(),
                      {layer, area->r_xbot, area->r_ybot, area->r_xtop, area->r_ytop});
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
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

    // The width and spacing rules of the four layers.
    DRCTechInit();
    for (const Layer &l : kLayers) {
        std::string w = std::to_string(l.width), s = std::to_string(l.spacing);
        std::string why1 = std::string(l.type) + " width", why2 = std::string(l.type) + " spacing";
        std::vector<std::string> width = {"width", l.type, w, why1};
        std::vector<std::string> spacing = {"spacing", l.type, l.type, s, "touching_ok", why2};
        for (auto *words : {&width, &spacing}) {
            std::vector<char *> argv2;
            for (std::string &x : *words)
                argv2.push_back(x.data());
            if (!DRCTechLine("drc", (int)argv2.size(), argv2.data()))
                return 1;
        }
    }
    DRCTechFinal();

    std::vector<Box> boxes = Wires();
    WriteGds(dir + "/flat.gds", boxes);

    CellDef *def = DBCellCreateDef("drcflat", nullptr);
    DBCellSetAvail(def);
    // Painted row by row, as a layout is read: random order would time the
    // point searches of the paint engine rather than the checker.
    std::vector<Box> sorted = boxes;
    std::sort(sorted.begin(), sorted.end(), [](const Box &a, const Box &b) {
        return a.r.r_ybot != b.r.r_ybot ? a.r.r_ybot < b.r.r_ybot : a.r.r_xbot < b.r.r_xbot;
    });
    auto t0 = std::chrono::steady_clock::now();
    TileType types[4];
    for (int k = 0; k < 4; k++)
        types[k] = DBTypeFind(kLayers[k].type);
    for (const Box &b : sorted)
        DBPaintRect(def, &b.r, types[b.layer]);
    DBRecomputeCellBbox(def);
    auto t1 = std::chrono::steady_clock::now();

    Found found;
    for (int p = 0; p < MAXPLANES; p++)
        found.planeToLayer[p] = 0;
    for (int k = 0; k < 4; k++)
        found.planeToLayer[DBTypePlaneTbl[types[k]]] = kLayers[k].gdsLayer;
    // Violations may lie in the space around the cell's material: the
    // cell's box grown by the halo is checked, its edges and the halo beyond.
    auto grow = [](Rect r, int d) {
        r.r_xbot -= d;
        r.r_ybot -= d;
        r.r_xtop += d;
        r.r_ytop += d;
        return r;
    };
    Rect clip = grow(def->cd_bbox, DRCTechHalo), area = grow(clip, DRCTechHalo);
    auto t2 = std::chrono::steady_clock::now();
    DRCCheckPaintArea(def, &area, &clip, Record, (ClientData)&found);
    auto t3 = std::chrono::steady_clock::now();

    FILE *e = fopen((dir + "/errors.bin").c_str(), "wb");
    if (e == nullptr)
        return 1;
    fwrite(found.records.data(), sizeof(int32_t), found.records.size(), e);
    fclose(e);

    FILE *f = fopen((dir + "/zamix.json").c_str(), "w");
    if (f == nullptr)
        return 1;
    fprintf(f,
            "{\"rects\": %d, \"paint_ms\": %.1f, \"check_ms\": %.1f, \"violations\": %ld, "
            "\"halo\": %d, \"layers\": [",
            kRects, Ms(t0, t1), Ms(t2, t3), found.count, DRCTechHalo);
    for (int k = 0; k < 4; k++)
        fprintf(f, "%s{\"gds\": %d, \"width\": %d, \"spacing\": %d}", k ? ", " : "",
                kLayers[k].gdsLayer, kLayers[k].width, kLayers[k].spacing);
    fprintf(f, "]}\n");
    fclose(f);
    return 0;
}
