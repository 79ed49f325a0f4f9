// What the tests of the routers share: lines fed to the router's
// technology section, the sections registered as the tests and the test
// drivers read them, the default technology's section itself, the
// internal errors reported, kept instead of shown, and the paint of a
// layer in a cell.
#pragma once

#include <string>
#include <vector>

#include "database/database.h"
#include "mzrouter/mzrouter.h"
#include "router/router.h"
#include "tech/tech.h"
#include "utils/utils.h"

namespace rtrtest {

inline void Line(std::vector<std::string> words)
{
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    RtrTechLine("router", (int) argv.size(), argv.data());
}

// The technology's sections as the router's tests and benchmarks read
// them: the router's own, every other passed over.
inline void RegisterTechSections()
{
    TechInit();
    DBTechAddClients(nullptr);
    for (const char *s : {"styles", "cifoutput", "cifinput", "mzrouter", "drc", "extract", "wiring"})
        TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, true);
    TechAddClient("router", RtrTechInit, RtrTechLine, RtrTechFinal, DBTechSectionTypes, nullptr,
                  false);
    for (const char *s : {"plowing", "plot"})
        TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, true);
}

// The technology's sections as a route reads them: the maze router's
// styles, their widths and spacings raised by the design rules, for the
// stems it routes, and the router's own; every other passed over.
inline void RegisterRouteSections()
{
    static int mzSection = 0;
    for (const char *s : {"cifoutput", "cifinput"})
        TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
    TechAddClient("mzrouter", MZTechInit, MZTechLine, MZTechFinal,
                  DBTechSectionPlanes | DBTechSectionTypes, &mzSection, false);
    TechAddClient("drc", nullptr, MZTechDRCLine, nullptr, mzSection, nullptr, false);
    for (const char *s : {"extract", "wiring"})
        TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
    TechAddClient("router", RtrTechInit, RtrTechLine, RtrTechFinal, DBTechSectionTypes, nullptr,
                  false);
    for (const char *s : {"plowing", "plot"})
        TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
}

// The default technology's router section, on another grid when asked.
inline void DefaultSection(int grid = 7)
{
    RtrTechInit();
    Line({"layer1", "metal1", "3", "metal1,ndc,pdc,nsc,psc,pc,m2c", "3"});
    Line({"layer2", "poly", "2", "poly,pc,nfet,pfet", "2", "ndiff,pdiff,nsd,psd,ndc,pdc,nsc,psc", "1"});
    Line({"contacts", "pc", "4", "0", "0"});
    Line({"gridspacing", std::to_string(grid)});
    RtrTechFinal();
}

// The internal errors since the last KeepBotches, in the order reported.
inline std::vector<std::string> &Botches()
{
    static std::vector<std::string> botches;
    return botches;
}

inline void KeepBotches()
{
    Botches().clear();
    NiceAbortSetProc([](ClientData) { Botches().push_back(NiceAbortMessage); }, nullptr);
}

// The tiles of the layer's type in the cell, on its home plane.
inline std::vector<Rect> Paint(CellDef *def, const char *layer)
{
    std::vector<Rect> out;
    TileType t = DBTypeFind(layer);
    TileTypeBitMask m;
    TTMaskSetOnlyType(&m, t);
    DBSrPaintArea(nullptr, def->cd_planes[DBTypePlaneTbl[t]], &TiPlaneRect, &m,
                  [](Tile *tile, ClientData cd) {
                      Rect r;
                      TiToRect(tile, &r);
                      ((std::vector<Rect> *) cd)->push_back(r);
                      return 0;
                  },
                  (ClientData) &out);
    return out;
}

}  // namespace rtrtest
