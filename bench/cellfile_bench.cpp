// The cost of reading and writing layout cell files, on two generated
// layouts: a flat cell of 10^6 rectangles on four layers, and a cell holding
// a 1024 x 1024 array of a small leaf.  Each is written (DBCellSave, the
// safe save through a temporary file) and read back into a new cell
// (DBCellLoad) five times (the machine may be busy with other work: the best
// run shows the cost); the flat cell's rectangles are also read from a
// file that lists them in random order (as another program may write them).
// Beside the array's write (a file of a few lines), the floor of any safe
// save of so small a file: a temporary file written, flushed to the disk
// (fsync) and renamed over the old one, as DBCellSave does so that a crash
// never leaves half a cell.  And many small cells saved one after another
// (300 and 3000), to show that each costs the same.  The best times are
// written as JSON to the file named by the first argument.
// cellfile_compare.py runs this beside KLayout doing the same with GDS-II.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "database/database.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"

namespace {

const int kGrid = 500;          // 500 x 500 rectangles on each of four layers
const int kArray = 1024;
const int kRuns = 5;          // runs of each, the best counted

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

CellDef *NewCell(const std::string &name)
{
    CellDef *def = DBCellCreateDef(name.c_str(), nullptr);
    if (def == nullptr)
        abort();
    DBCellSetAvail(def);
    return def;
}

void Stamp(CellDef *def)
{
    def->cd_timestamp = 1000;
    def->cd_flags &= ~CELL_NEEDS_STAMP;
}

long FileSize(const std::string &name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

// Reads name.zmx into a new cell kRuns times; the best time.
double MeasureRead(const char *name)
{
    double best = 1e30;
    for (int run = 0; run < kRuns; run++) {
        CellDef *back = DBCellCreateDef((std::string(name) + "_read" + std::to_string(run)).c_str(),
                                        nullptr);
        auto t0 = std::chrono::steady_clock::now();
        if (!DBCellLoad(back, name, false))
            abort();
        best = std::min(best, Ms(t0, std::chrono::steady_clock::now()));
        DBCellDeleteDef(back);
    }
    return best;
}

// Writes def as name.zmx and reads it back into a new cell, kRuns times.
void Measure(CellDef *def, const char *name, double *writeMs, double *readMs)
{
    *writeMs = *readMs = 1e30;
    for (int run = 0; run < kRuns; run++) {
        auto t0 = std::chrono::steady_clock::now();
        if (!DBCellSave(def, name))
            abort();
        auto t1 = std::chrono::steady_clock::now();
        CellDef *back = DBCellCreateDef((std::string(name) + "_read" + std::to_string(run)).c_str(),
                                        nullptr);
        auto t2 = std::chrono::steady_clock::now();
        if (!DBCellLoad(back, name, false))
            abort();
        auto t3 = std::chrono::steady_clock::now();
        *writeMs = std::min(*writeMs, Ms(t0, t1));
        *readMs = std::min(*readMs, Ms(t2, t3));
        DBCellDeleteDef(back);
    }
}

// A file of bytes bytes written as a safe save writes it, kRuns times; the
// best time.
double MeasureSafeWrite(const char *name, long bytes)
{
    std::string data((size_t)std::max(bytes, 1L), 'x');
    std::string temp = std::string(name) + ".tmp";
    double best = 1e30;
    for (int run = 0; run < kRuns; run++) {
        auto t0 = std::chrono::steady_clock::now();
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, data.data(), data.size()) != (ssize_t)data.size()
            || fsync(fd) != 0 || close(fd) != 0 || rename(temp.c_str(), name) != 0)
            abort();
        best = std::min(best, Ms(t0, std::chrono::steady_clock::now()));
    }
    return best;
}

// n cells of one rectangle each saved one after another; milliseconds a
// cell (the best of kRuns rounds).
double MeasureManyCells(int n, TileType type)
{
    std::vector<CellDef *> cells;
    for (int i = 0; i < n; i++) {
        CellDef *def = NewCell("many" + std::to_string(n) + "_" + std::to_string(i));
        Rect r = {{0, 0}, {4 + i % 7, 4}};
        DBPaintRect(def, &r, type);
        DBRecomputeCellBbox(def);
        Stamp(def);
        cells.push_back(def);
    }
    double best = 1e30;
    for (int run = 0; run < kRuns; run++) {
        auto t0 = std::chrono::steady_clock::now();
        for (CellDef *def : cells)
            if (!DBCellSave(def, def->cd_name))
                abort();
        best = std::min(best, Ms(t0, std::chrono::steady_clock::now()) / n);
    }
    for (CellDef *def : cells) {
        unlink((std::string(def->cd_name) + ".zmx").c_str());
        DBCellDeleteDef(def);
    }
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    const char *out = argc > 1 ? argv[1] : "cellfile_bench.json";
    TechInit();
    DBTechAddClients(nullptr);
    std::string tech = std::string(ZAMIX_SOURCE_DIR) + "/src/database/test/fixtures/cells";
    if (!TechLoad(tech.c_str()))
        return 1;
    DBCellTableInit();
    DBUndoInit();
    UndoDisable();
    TxPrintOff();
    static char *cellPath = StrDup(nullptr, ".");
    DBSetCellPaths(&cellPath, nullptr);

    // Flat: rectangles of 4 x 4 at a pitch of 8; diffusion and poly side by
    // side on one plane, the metals on their own.
    TileType types[4] = {DBTypeFind("ndiff"), DBTypeFind("poly"), DBTypeFind("metal1"),
                         DBTypeFind("metal2")};
    int offsets[4] = {0, 4, 0, 2};
    CellDef *flat = NewCell("flat");
    for (int k = 0; k < 4; k++)
        for (int j = 0; j < kGrid; j++)
            for (int i = 0; i < kGrid; i++) {
                Rect r = {{8 * i + offsets[k], 8 * j}, {8 * i + offsets[k] + 4, 8 * j + 4}};
                DBPaintRect(flat, &r, types[k]);
            }
    DBRecomputeCellBbox(flat);
    Stamp(flat);

    // Hierarchy: a leaf with one rectangle of each layer, arrayed.
    CellDef *leaf = NewCell("arrleaf");
    for (int k = 0; k < 4; k++) {
        Rect r = {{offsets[k], 2 * k}, {offsets[k] + 4, 2 * k + 2}};
        DBPaintRect(leaf, &r, types[k]);
    }
    DBRecomputeCellBbox(leaf);
    Stamp(leaf);
    if (!DBCellSave(leaf, "arrleaf"))
        return 1;
    CellDef *top = NewCell("arrtop");
    CellUse *arr = DBCellCreateUse(leaf, "arr");
    DBMakeArray(arr, &GeoIdentityTransform, 0, 0, kArray - 1, kArray - 1, 10, 10);
    DBLinkUseId(arr, top);
    DBPlaceCell(arr, top);
    DBRecomputeCellBbox(top);
    Stamp(top);

    double flatW, flatR, arrW, arrR;
    Measure(flat, "flat", &flatW, &flatR);
    Measure(top, "arrtop", &arrW, &arrR);

    // The flat cell's rectangles, each layer's in random order.
    {
        FILE *f = fopen("shuffled.zmx", "w");
        if (f == nullptr)
            return 1;
        fprintf(f, "zamix\ntech cells\ntimestamp 1000\n");
        std::vector<Rect> rects;
        uint64_t state = 1;
        for (int k = 0; k < 4; k++) {
            rects.clear();
            for (int j = 0; j < kGrid; j++)
                for (int i = 0; i < kGrid; i++)
                    rects.push_back(
                        {{8 * i + offsets[k], 8 * j}, {8 * i + offsets[k] + 4, 8 * j + 4}});
            for (size_t i = rects.size() - 1; i > 0; i--) {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                std::swap(rects[i], rects[(state >> 33) % (i + 1)]);
            }
            fprintf(f, "<< %s >>\n", DBTypeLongNameTbl[types[k]]);
            for (const Rect &r : rects)
                fprintf(f, "rect %d %d %d %d\n", r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
        }
        fprintf(f, "<< end >>\n");
        fclose(f);
    }
    double shuffledR = MeasureRead("shuffled");
    double safeFloor = MeasureSafeWrite("floor.zmx", FileSize("arrtop.zmx"));
    double many300 = MeasureManyCells(300, types[2]), many3000 = MeasureManyCells(3000, types[2]);

    FILE *f = fopen(out, "w");
    if (f == nullptr)
        return 1;
    fprintf(f,
            "{\"flat_rects\": %d, \"flat_write_ms\": %.1f, \"flat_read_ms\": %.1f, "
            "\"flat_bytes\": %ld, \"array_elements\": %d, \"array_write_ms\": %.3f, "
            "\"array_read_ms\": %.3f, \"array_bytes\": %ld, \"shuffled_read_ms\": %.1f, "
            "\"safe_floor_ms\": %.3f, \"cells300_ms\": %.3f, \"cells3000_ms\": %.3f}\n",
            4 * kGrid * kGrid, flatW, flatR, FileSize("flat.zmx"), kArray * kArray, arrW, arrR,
            FileSize("arrtop.zmx") + FileSize("arrleaf.zmx"), shuffledR, safeFloor, many300,
            many3000);
    fclose(f);
    return 0;
}
