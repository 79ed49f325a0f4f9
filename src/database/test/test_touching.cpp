// The layer types under a point, on a small hierarchy: a top cell with
// diffusion, poly and metal1, a child turned a quarter holding metal2 and a
// grandchild of via, and a row of three unexpanded elements.

#include <string>

#include "database/test/cellTestSupport.h"

using namespace celltest;

namespace {

class TouchingTest : public CellTest {
  protected:
    CellDef *top, *child, *grand, *leaf;
    CellUse *childUse, *grandUse, *row, *root;

    void SetUp() override
    {
        CellTest::SetUp();
        top = NewDef("top");
        child = NewDef("child");
        grand = NewDef("grand");
        leaf = NewDef("leaf");

        // ndiff and poly share the edge x = 10; metal1 has a corner at (5, 5).
        Paint(top, R(0, 0, 10, 10), "ndiff");
        Paint(top, R(10, 0, 20, 10), "poly");
        Paint(top, R(0, 0, 5, 5), "metal1");

        Paint(grand, R(0, 0, 4, 4), "via");
        grandUse = Place(grand, child, Translate(20, 0), "g");
        Paint(child, R(0, 0, 10, 20), "metal2");
        DBRecomputeCellBbox(child);
        // A quarter turn: child (x, y) lands at (y + 100, -x + 50).
        childUse = Place(child, top, Orient(Geo90Transform, 100, 50), "c");

        // Elements 0..2 at x = 200, 220, 240, each 10 wide: gaps between.
        Paint(leaf, R(0, 0, 10, 10), "metal1");
        row = DBCellCreateUse(leaf, "row");
        DBMakeArray(row, &GeoIdentityTransform, 0, 0, 2, 0, 20, 0);
        Transform at = Translate(200, 0);
        DBSetTrans(row, &at);
        DBLinkUseId(row, top);
        DBPlaceCell(row, top);
        DBRecomputeCellBbox(top);

        // Window 1 sees everything; window 2 enters the child but not the
        // grandchild; no window enters the row.
        childUse->cu_expandMask = 1 | 2;
        grandUse->cu_expandMask = 1;
        row->cu_expandMask = 0;
        root = Root(top);
    }

    std::string Touching(int x, int y, int mask)
    {
        Point p = {x, y};
        TileTypeBitMask m = TouchingTypes(root, mask, &p);
        std::string names;
        for (TileType t = 0; t < TT_MAXTYPES; t++) {
            if (!TTMaskHasType(&m, t)) continue;
            if (!names.empty()) names += ",";
            names += t == L_CELL ? "<cell>" : DBTypeLongNameTbl[t];
        }
        return names;
    }
};

TEST_F(TouchingTest, PaintOfTheRootCell)
{
    struct Case {
        int x, y;
        const char *want;
    } cases[] = {
        {10, 5, "ndiff,poly"},          // on the shared edge
        {10, 10, "ndiff,poly"},         // on the shared top corner
        {5, 5, "ndiff,metal1"},         // a corner of metal1 inside ndiff
        {3, 3, "ndiff,metal1"},
        {7, 7, "ndiff"},
        {20, 10, "poly"},               // the outer corner
        {21, 5, ""},                    // one unit off the edge
        {-50, -50, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Touching(c.x, c.y, 1), c.want) << c.x << "," << c.y;
}

TEST_F(TouchingTest, PaintOfChildrenInRootCoordinates)
{
    // The child's metal2 covers (100, 40)-(120, 50) in the root; the
    // grandchild's via, at child (20..24, 0..4), covers (100, 26)-(104, 30).
    EXPECT_EQ(Touching(110, 45, 1), "metal2");
    EXPECT_EQ(Touching(120, 40, 1), "metal2");   // corner
    EXPECT_EQ(Touching(121, 45, 1), "");
    // A contact is found on each of its planes: its own type and its image.
    EXPECT_EQ(Touching(102, 28, 1), "via,via/metal1");
    EXPECT_EQ(Touching(104, 26, 1), "via,via/metal1");   // corner
}

TEST_F(TouchingTest, WindowMaskLimitsDescent)
{
    // Window 2 enters the child, so its metal2 is there, but the grandchild
    // is only a box.
    EXPECT_EQ(Touching(110, 45, 2), "metal2");
    EXPECT_EQ(Touching(102, 28, 2), "<cell>");
    // Window 4 enters nothing below the root: the child is a box.
    EXPECT_EQ(Touching(110, 45, 4), "<cell>");
    EXPECT_EQ(Touching(10, 5, 4), "ndiff,poly");
    // A root use not expanded in the window shows nothing at all.
    root->cu_expandMask = 1;
    EXPECT_EQ(Touching(10, 5, 2), "");
}

TEST_F(TouchingTest, UnexpandedArrayElementsAreSeparateBoxes)
{
    EXPECT_EQ(Touching(205, 5, 1), "<cell>");
    EXPECT_EQ(Touching(230, 10, 1), "<cell>");   // corner of the middle element
    // Between two elements: inside the array's box, in no element.
    EXPECT_EQ(Touching(215, 5, 1), "");
    // Expanded, the elements show their metal1.
    row->cu_expandMask = 1;
    EXPECT_EQ(Touching(250, 5, 1), "metal1");
    EXPECT_EQ(Touching(215, 5, 1), "");
}

}  // namespace
