/*
 * Captures what the database sends to its redisplay and check hooks, and answers its selection and
 * cell-reading hooks, so that tests can inspect the traffic. SetUp installs the callbacks, which
 * append to shared records in call order until ResetRecords empties them. Tests steer the answers
 * through selection and failingLoads.
 */
#include "database/test/cellTestSupport.h"

#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"

// ---- stand-ins for the modules above the database ----

namespace celltest {
std::vector<AreaChange> areaChanges;
std::vector<LabelChange> labelChanges;
std::vector<QueuedCheck> queuedChecks;
// Counts AllChanged calls; AreaChanged adds to areaChanges instead.
int windAreaChangedCalls = 0;
int loadCalls = 0;
std::set<CellDef *> failingLoads;
}  // namespace celltest

using namespace celltest;

namespace celltest {
CellDef *selection = nullptr;
}

static void AreaChanged(CellDef *def, Rect *area, int windowMask, TileTypeBitMask *types,
                        ClientData)
{
    areaChanges.push_back({def, *area, windowMask, types != nullptr});
}

static void LabelChanged(CellDef *def, char *text, Rect *rect, int position, int, ClientData)
{
    labelChanges.push_back({def, text, *rect, position});
}

static void AllChanged(ClientData)
{
    windAreaChangedCalls++;
}

static void QueueCheck(CellDef *def, int, Rect *area, ClientData)
{
    // A null area becomes a zero box with false beside it, distinguishing it from a real empty box
    // at the origin.
    queuedChecks.push_back({def, area != nullptr ? *area : R(0, 0, 0, 0), area != nullptr});
}

static CellDef *Selection(ClientData)
{
    return selection;
}

static bool ReadCell(CellDef *def, const char *, bool, ClientData)
{
    loadCalls++;
    // A failing load is still counted, but the cell is not marked available.
    if (failingLoads.count(def))
        return false;
    DBCellSetAvail(def);
    return true;
}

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
    // Disables nest: two left outstanding take two enables.
    while (UndoDisableCount > 0)
        UndoEnable();
    UndoFlush();
    // With no cell open, the next recorded paint or label change starts with an open event.
    dbUndoLastCell = nullptr;
    selection = nullptr;
    static const DBRedisplayProcs redisplay = {AreaChanged, LabelChanged, AllChanged};
    DBSetRedisplayProcs(&redisplay, nullptr);
    DBSetCheckProc(QueueCheck, nullptr);
    DBSetSelectionProc(Selection, nullptr);
    DBSetCellReader(ReadCell, nullptr);
    ResetRecords();
}

void CellTest::TearDown()
{
    TestResetInterrupts();
    DBSetCellReader(nullptr, nullptr);
}

}  // namespace celltest
