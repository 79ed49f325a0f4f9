// What the cell-database test programs share: rectangle and transform
// helpers, the test technology, and a fixture base that makes cells, uses
// and paint under names of the running test's own.  (Header only, so that
// every program that takes one of the support files gets it too.)
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "database/database.h"
#include "database/databaseInt.h"
#include "tech/tech.h"
#include "undo/undo.h"

namespace dbtest {

inline Rect R(int xbot, int ybot, int xtop, int ytop)
{
    return Rect{{xbot, ybot}, {xtop, ytop}};
}

inline bool SameRect(const Rect &a, const Rect &b)
{
    return a.r_xbot == b.r_xbot && a.r_ybot == b.r_ybot && a.r_xtop == b.r_xtop
           && a.r_ytop == b.r_ytop;
}

inline std::string Str(const Rect &r)
{
    std::ostringstream s;
    s << "(" << r.r_xbot << "," << r.r_ybot << " " << r.r_xtop << "," << r.r_ytop << ")";
    return s.str();
}

inline TileType Type(const char *name)
{
    TileType t = DBTypeFind(name);
    EXPECT_GE(t, 0) << name;
    return t;
}

// A transform: the standard orientation t followed by a translation.
inline Transform Orient(const Transform &t, int dx, int dy)
{
    Transform r;
    GeoTranslateTrans(&t, dx, dy, &r);
    return r;
}

inline Transform Translate(int dx, int dy)
{
    return Orient(GeoIdentityTransform, dx, dy);
}

// Reads the test technology and sets up the cell table and the database's
// undo clients, once per process.
inline void LoadTechnology()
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

class CellFixture : public ::testing::Test {
protected:
    // A name of this test's own, so that tests never meet in the cell table.
    std::string N(const char *name) const
    {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
               + "_" + name;
    }

    // A new available cell.
    CellDef *NewDef(const char *name)
    {
        CellDef *def = DBCellCreateDef(N(name).c_str(), nullptr);
        EXPECT_NE(def, nullptr) << name;
        DBCellSetAvail(def);
        return def;
    }

    // A use of child placed in parent with the transform (and identifier,
    // else the lowest free one).
    CellUse *Place(CellDef *child, CellDef *parent, const Transform &t = GeoIdentityTransform,
                   const char *id = nullptr)
    {
        CellUse *use = DBCellCreateUse(child, id);
        DBSetTrans(use, &t);
        EXPECT_TRUE(DBLinkUseId(use, parent));
        DBPlaceCell(use, parent);
        return use;
    }

    // A root use of def, expanded in every window.
    CellUse *Root(CellDef *def)
    {
        CellUse *use = DBCellCreateUse(def, nullptr);
        use->cu_expandMask = ~0;
        return use;
    }

    // Paints type over the area and brings the bounding boxes up to date.
    void Paint(CellDef *def, const Rect &area, const char *type)
    {
        DBPaintRect(def, &area, Type(type));
        DBRecomputeCellBbox(def);
    }

    HierContext Context(CellUse *use, const Rect &area) const
    {
        return DBRootContext(use, &area);
    }
};

}  // namespace dbtest
