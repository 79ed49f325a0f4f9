#include "database/test/cellTestSupport.h"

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

}  // namespace celltest
