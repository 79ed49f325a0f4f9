// What the cell-database tests share: stand-ins for the modules built on the
// database (redisplay, the checker's queue, the cell reader, the selection),
// which record what they are asked, and a fixture that loads the test
// technology and gives each test its own cell names.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/databaseInt.h"
#include "tiles/test/sigDoubles.h"

namespace celltest {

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
extern int windAreaChangedCalls;
// The stand-in reader: every call is counted; cells in failingLoads cannot
// be read (and stay unavailable), the others come out empty and available.
extern int loadCalls;
extern std::set<CellDef *> failingLoads;

void ResetRecords();

inline Rect R(int xbot, int ybot, int xtop, int ytop)
{
    return Rect{{xbot, ybot}, {xtop, ytop}};
}
inline bool SameRect(const Rect &a, const Rect &b)
{
    return a.r_xbot == b.r_xbot && a.r_ybot == b.r_ybot && a.r_xtop == b.r_xtop
           && a.r_ytop == b.r_ytop;
}
std::string Str(const Rect &r);

TileType Type(const char *name);
Transform Translate(int dx, int dy);
// A transform: the standard orientation t followed by a translation.
Transform Orient(const Transform &t, int dx, int dy);

class CellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A name of this test's own, so that tests never meet in the cell table.
    std::string N(const char *name) const;
    // A new available cell.
    CellDef *NewDef(const char *name);
    // A use of child placed in parent with the transform (and identifier,
    // else the lowest free one).
    CellUse *Place(CellDef *child, CellDef *parent, const Transform &t = GeoIdentityTransform,
                   const char *id = nullptr);
    // A root use of def, expanded in every window.
    CellUse *Root(CellDef *def);
    // Paints type over the area and brings the bounding boxes up to date.
    void Paint(CellDef *def, const Rect &area, const char *type);
    HierContext Context(CellUse *use, const Rect &area) const;
};

}  // namespace celltest
