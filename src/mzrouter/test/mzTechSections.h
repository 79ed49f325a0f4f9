// The technology sections as start-up registers them for the router: its
// own section and its reading of the design rules with their procedures,
// the checker's rules, every other section read and ignored.  Shared by
// the tests and the benchmark, which has no test framework.
#pragma once

#include "database/database.h"
#include "drc/drc.h"
#include "mzrouter/mzrouter.h"
#include "tech/tech.h"

namespace mztest {

inline void RegisterTechSections()
{
    TechInit();
    DBTechAddClients([] {
        TechAddClient("styles", nullptr, nullptr, nullptr, DBTechSectionTypes, nullptr, true);
    });
    for (const char *section : {"cifoutput", "cifinput"})
        TechAddClient(section, nullptr, nullptr, nullptr, 0, nullptr, true);
    static int mzSection = 0;
    TechAddClient("mzrouter", MZTechInit, MZTechLine, MZTechFinal,
                  DBTechSectionPlanes | DBTechSectionTypes, &mzSection, false);
    TechAddClient("drc", DRCTechInit, DRCTechLine, DRCTechFinal,
                  DBTechSectionPlanes | DBTechSectionTypes, nullptr, false);
    TechAddClient("drc", nullptr, MZTechDRCLine, nullptr, mzSection, nullptr, false);
    for (const char *section : {"extract", "wiring", "router", "plowing", "plot"})
        TechAddClient(section, nullptr, nullptr, nullptr, 0, nullptr, true);
}

}  // namespace mztest
