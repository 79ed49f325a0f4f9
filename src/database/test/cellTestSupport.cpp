#include "database/test/cellTestSupport.h"

#include <sstream>

#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "windows/windows.h"

// ---- stand-ins for the modules above the database ----

namespace celltest {
std::vector<AreaChange> areaChanges;
std::vector<LabelChange> labelChanges;
std::vector<QueuedCheck> queuedChecks;
int windAreaChangedCalls = 0;
int loadCalls = 0;
std::set<CellDef *> failingLoads;
}  // namespace celltest

using namespace celltest;

void DBWAreaChanged(CellDef *def, Rect *area, int windowMask, TileTypeBitMask *types)
{
    areaChanges.push_back({def, *area, windowMask, types != nullptr});
}

void DBWLabelChanged(CellDef *def, char *text, Rect *rect, int position, int)
{
    labelChanges.push_back({def, text, *rect, position});
}

void DRCQueueCheck(CellDef *def, int, Rect *area)
{
    queuedChecks.push_back({def, area != nullptr ? *area : R(0, 0, 0, 0), area != nullptr});
}

void WindAreaChanged(WindowRec *, Rect *)
{
    windAreaChangedCalls++;
}

bool DBCellLoad(CellDef *def, const char *, bool)
{
    loadCalls++;
    if (def->cd_flags & CELL_AVAILABLE)
        return true;
    if (failingLoads.count(def))
        return false;
    DBCellSetAvail(def);
    return true;
}

CellDef *SelectDef = nullptr;
char *MainSystemPath = nullptr;

// ---- helpers ----

namespace celltest {

void ResetRecords()
{
    areaChanges.clear();
    labelChanges.clear();
    queuedChecks.clear();
    windAreaChangedCalls = 0;
    loadCalls = 0;
    failingLoads.clear();
}

std::string Str(const Rect &r)
{
    std::ostringstream s;
    s << "(" << r.r_xbot << "," << r.r_ybot << " " << r.r_xtop << "," << r.r_ytop << ")";
    return s.str();
}

TileType Type(const char *name)
{
    TileType t = DBTypeFind(name);
    EXPECT_GE(t, 0) << name;
    return t;
}

Transform Translate(int dx, int dy)
{
    return Orient(GeoIdentityTransform, dx, dy);
}

Transform Orient(const Transform &t, int dx, int dy)
{
    Transform r;
    GeoTranslateTrans(&t, dx, dy, &r);
    return r;
}

static void LoadTechnology()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    TechInit();
    DBTechAddClients(nullptr);
    std::string path = std::string(ZAMIX_SOURCE_DIR) + "/src/database/test/fixtures/cells";
    ASSERT_TRUE(TechLoad(path.c_str()));
    DBCellTableInit();
    DBUndoInit();
}

void CellTest::SetUp()
{
    LoadTechnology();
    TestResetInterrupts();
    while (UndoDisableCount > 0)
        UndoEnable();
    UndoFlush();
    dbUndoLastCell = nullptr;
    SelectDef = nullptr;
    ResetRecords();
}

void CellTest::TearDown()
{
    TestResetInterrupts();
}

std::string CellTest::N(const char *name) const
{
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_"
           + name;
}

CellDef *CellTest::NewDef(const char *name)
{
    CellDef *def = DBCellCreateDef(N(name).c_str(), nullptr);
    EXPECT_NE(def, nullptr) << name;
    DBCellSetAvail(def);
    return def;
}

CellUse *CellTest::Place(CellDef *child, CellDef *parent, const Transform &t, const char *id)
{
    CellUse *use = DBCellCreateUse(child, id);
    DBSetTrans(use, &t);
    EXPECT_TRUE(DBLinkUseId(use, parent));
    DBPlaceCell(use, parent);
    return use;
}

CellUse *CellTest::Root(CellDef *def)
{
    CellUse *use = DBCellCreateUse(def, nullptr);
    use->cu_expandMask = ~0;
    return use;
}

void CellTest::Paint(CellDef *def, const Rect &area, const char *type)
{
    DBPaintRect(def, &area, Type(type));
    DBRecomputeCellBbox(def);
}

HierContext CellTest::Context(CellUse *use, const Rect &area) const
{
    HierContext scx;
    scx.scx_use = use;
    scx.scx_x = use->cu_array.ar_xlo;
    scx.scx_y = use->cu_array.ar_ylo;
    scx.scx_area = area;
    scx.scx_trans = GeoIdentityTransform;
    return scx;
}

}  // namespace celltest
