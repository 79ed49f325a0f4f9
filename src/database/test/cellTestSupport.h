// What the cell-database tests share: stand-ins for the modules built on the
// database (redisplay, the checker's queue, the selection) and for the cell
// reader, registered by the fixture, which record what they are asked; and
// the fixture, which also loads the test technology and gives each test its
// own cell names.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/databaseInt.h"
#include "database/test/dbTestSupport.h"
#include "signals/test/sigTestSupport.h"

namespace celltest {

using namespace dbtest;

struct AreaChange {
    CellDef *def;
    Rect area;
    int windowMask;
    bool typed;             // a layer mask was given
};
struct LabelChange {
    CellDef *def;
    std::string text;
    Rect rect;
    int position;
};
struct QueuedCheck {
    CellDef *def;
    Rect area;
    bool hasArea;
};

extern std::vector<AreaChange> areaChanges;
extern std::vector<LabelChange> labelChanges;
extern std::vector<QueuedCheck> queuedChecks;
extern int windAreaChangedCalls;   // every window to be redrawn
// What the selection's cell is to the database (none at the start of a test).
extern CellDef *selection;
// The stand-in reader: every call is counted; cells in failingLoads cannot
// be read (and stay unavailable), the others come out empty and available.
extern int loadCalls;
extern std::set<CellDef *> failingLoads;

void ResetRecords();

class CellTest : public CellFixture {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace celltest
