// The technology of the extractor's tests (see extTestSupport.h).

#include "extract/test/extTestSupport.h"

#include <gtest/gtest.h>

#include <string>

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "extract/extract.h"
#include "tech/tech.h"
#include "undo/undo.h"

void ExtTestLoadTechnology()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    TechInit();
    DBTechAddClients([] {
        TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr,
                      true);
    });
    for (const char *section : {"cifoutput", "cifinput", "mzrouter"})
        TechAddClient(section, nullptr, nullptr, nullptr, 0, nullptr, true);
    TechAddClient("drc", DRCTechInit, DRCTechLine, DRCTechFinal,
                  DBTechSectionPlanes | DBTechSectionTypes, nullptr, false);
    TechAddClient("extract", nullptr, ExtTechLine, ExtTechFinal,
                  DBTechSectionTypes | DBTechSectionConnect, nullptr, false);
    for (const char *section : {"wiring", "router", "plowing", "plot"})
        TechAddClient(section, nullptr, nullptr, nullptr, 0, nullptr, true);
    ASSERT_TRUE(TechLoad((std::string(ZAMIX_SOURCE_DIR) + "/sys/scmos").c_str()));
    DBCellTableInit();
    DBUndoInit();
    UndoInit();
    DRCInit();
    ExtModuleInit();
}

CellDef *ExtTestCell(const char *suffix)
{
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
