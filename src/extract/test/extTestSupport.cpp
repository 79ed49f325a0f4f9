// The technology of the extractor's tests (see extTestSupport.h).

#include "extract/test/extTestSupport.h"

#include "drc/test/drcTestSupport.h"

#include <gtest/gtest.h>

#include <string>

#include "database/database.h"
#include "extract/extract.h"
#include "tech/tech.h"

// Loads the technology for the first caller, while later calls return at once on the static flag,
// and gives tests named cells to paint.
void ExtTestLoadTechnology()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    drctest::LoadTechnology("sys/scmos", [] {
        TechAddClient("extract", nullptr, ExtTechLine, ExtTechFinal,
                      DBTechSectionTypes | DBTechSectionConnect, nullptr, false);
    });
    ExtModuleInit();
}

CellDef *ExtTestCell(const char *suffix)
{
    // The test's name keeps cells of different tests apart and the suffix those within one test. A
    // test must be running, as current_test_info() is null otherwise.
    std::string name =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix;
    CellDef *def = DBCellCreateDef(name.c_str(), nullptr);
    DBCellSetAvail(def);
    return def;
}

void ExtTestPaint(CellDef *def, const char *type, const Rect &r)
{
    DBPaintRect(def, &r, DBTypeFind(type));
    DBRecomputeCellBbox(def);
}
