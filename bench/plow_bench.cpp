// Plowing a flat cell of routing: metal1, metal2 and poly wires, each layer
// at its minimum spacing in the default technology all over the cell, N
// rectangles in a band 2000 high whose width grows with N.  A plow 1000
// long is moved 100 into the cell's left side: the material it meets is
// pushed, and that pushes what lies right of it, so that everything in the
// plow's band moves, keeping widths and spacings; the material beside the
// band stays.  Prints the time of the plow (with its copy back and undo
// records) for N = 10^4 and 10^5, the rectangles in the band, and how the
// time grows against the material moved.  The times are of the process's
// processor time, the best of three plows of fresh cells, so that other
// work on the machine does not count.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "plow/plow.h"
#include "tech/tech.h"
#include "undo/undo.h"

namespace {

const int kHeight = 2000;
const int kBandBot = 500, kBandTop = 1500;

struct Wire {
    TileType type;
    Rect r;
};

// Rows of each layer over the whole width, filled row by row up the band
// and then the next band of columns: metal1 pieces 3 by 40 on a pitch of 6
// across and 43 up, metal2 pieces 40 by 3 on a pitch of 44 across and 7 up,
// poly pieces 10 by 2 on a pitch of 12 across and 4 up.
std::vector<Wire> Routing(int n)
{
    TileType m1 = DBTypeFind("metal1"), m2 = DBTypeFind("metal2"), poly = DBTypeFind("poly");
    struct Pattern {
        TileType type;
        int w, h, pitchX, pitchY;
    } patterns[] = {{m1, 3, 40, 6, 43}, {m2, 40, 3, 44, 7}, {poly, 10, 2, 12, 4}};
    // Rectangles per 264 units of width (the pitches' common multiple).
    int perSlice = 0;
    for (const Pattern &p : patterns)
        perSlice += (264 / p.pitchX) * (kHeight / p.pitchY);
    int width = (n + perSlice - 1) / perSlice * 264;
    std::vector<Wire> wires;
    wires.reserve(n);
    for (int x0 = 0; x0 < width && (int)wires.size() < n; x0 += 264)
        for (const Pattern &p : patterns)
            for (int x = x0; x + p.w <= x0 + 264; x += p.pitchX)
                for (int y = 0; y + p.h <= kHeight; y += p.pitchY)
                    if ((int)wires.size() < n)
                        wires.push_back({p.type, {{x, y}, {x + p.w, y + p.h}}});
    return wires;
}

struct Run {
    double seconds;
    int inBand;
    int width;
};

double CpuSeconds()
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

Run PlowOnce(int n, int trial)
{
    std::string name = "plowbench" + std::to_string(n) + "_" + std::to_string(trial);
    CellDef *def = DBCellCreateDef(name.c_str(), nullptr);
    DBCellSetAvail(def);
    std::vector<Wire> wires = Routing(n);
    UndoDisable();
    int inBand = 0;
    for (Wire &w : wires) {
        DBPaintRect(def, &w.r, w.type);
        if (w.r.r_ybot < kBandTop && w.r.r_ytop > kBandBot)
            inBand++;
    }
    UndoEnable();
    DBRecomputeCellBbox(def);

    Rect area = {{def->cd_bbox.r_xbot - 10, kBandBot}, {def->cd_bbox.r_xbot + 90, kBandTop}};
    TileTypeBitMask all = DBAllTypeBits;
    double t0 = CpuSeconds();
    Plow(def, &area, all, GEO_EAST);
    double t1 = CpuSeconds();
    UndoCloseGroup();
    UndoFlush();
    Run run = {t1 - t0, inBand, def->cd_bbox.r_xtop - def->cd_bbox.r_xbot};
    DBCellDeleteDef(def);
    return run;
}

Run BestOfThree(int n)
{
    Run best = PlowOnce(n, 0);
    for (int trial = 1; trial < 3; trial++) {
        Run r = PlowOnce(n, trial);
        if (r.seconds < best.seconds)
            best = r;
    }
    return best;
}

}  // namespace

int main()
{
    TechInit();
    DBTechAddClients([] {
        TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr,
                      false);
    });
    for (const char *section : {"cifoutput", "cifinput", "mzrouter"})
        TechAddClient(section, nullptr, nullptr, nullptr, 0, nullptr, false);
    TechAddClient("drc", DRCTechInit, DRCTechLine, DRCTechFinal,
                  DBTechSectionPlanes | DBTechSectionTypes, nullptr, false);
    TechAddClient("drc", PlowDRCInit, PlowDRCLine, PlowDRCFinal, 0, nullptr, false);
    for (const char *section : {"extract", "wiring", "router"})
        TechAddClient(section, nullptr, nullptr, nullptr, 0, nullptr, false);
    TechAddClient("plowing", plowTechInit, PlowTechLine, PlowTechFinal,
                  DBTechSectionTypes | DBTechSectionContact, nullptr, false);
    TechAddClient("plot", nullptr, nullptr, nullptr, 0, nullptr, false);
    std::string tech = std::string(ZAMIX_SOURCE_DIR) + "/sys/scmos";
    if (!TechLoad(tech.c_str()))
        return 1;
    DBCellTableInit();
    UndoInit();
    DBUndoInit();
    DRCInit();
    PlowInit();

    Run small = BestOfThree(10000);
    Run large = BestOfThree(100000);
    for (const Run *r : {&small, &large})
        printf("plow: %d rectangles in the band of a cell %d wide: %.3f s (best of 3)\n", r->inBand,
               r->width, r->seconds);
    double timeRatio = large.seconds / small.seconds;
    double workRatio = (double)large.inBand / small.inBand;
    printf("plow: %.2f times the time for %.2f times the material moved (%.2f per unit)\n",
           timeRatio, workRatio, timeRatio / workRatio);
    return 0;
}
