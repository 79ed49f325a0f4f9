// Announcing changes: the damage walk of changed areas and labels through
// uses and arrays to the windows that show them, seen as the areas each
// window then redraws (one clearing box per damaged area).

#include "dbwind/test/dbwTestSupport.h"

namespace {

class DbwChanged : public testing::Test {
  protected:
    WindowRec *w = nullptr;
    CellDef *leaf = nullptr, *top = nullptr;
    CellUse *row = nullptr;

    // top holds a row of three leaves (10 by 10, 20 apart).
    void SetUp() override
    {
        w = dwReset();
        leaf = dwCell("leaf");
        dwPaint(leaf, "poly", 0, 0, 10, 10);
        top = dwCell("top");
        row = dwPlace(leaf, top, 0, 0, 3, 1, 20, 0);
        dwShow(w, top, dwRect(-10, -40, 60, 50));
    }

    // The areas redrawn after a change, as screen rectangles.
    std::vector<Rect> Redrawn()
    {
        dwUpdate();
        std::vector<Rect> out;
        for (const DwDraw &d : dwDrawsOf("fill", GR_STYLE_CLEAR)) out.push_back(d.r);
        return out;
    }
    void Change(CellDef *def, Rect area, TileTypeBitMask *types)
    {
        DBWAreaChanged(def, &area, -1, types);
    }
    static bool Inside(const Rect &outer, const Rect &inner)
    {
        return outer.r_xbot <= inner.r_xbot && outer.r_ybot <= inner.r_ybot &&
               outer.r_xtop >= inner.r_xtop && outer.r_ytop >= inner.r_ytop;
    }
};

TEST_F(DbwChanged, SmallChangeInEveryElementLargeOnceSpanning)
{
    TileTypeBitMask poly;
    TTMaskSetOnlyType(&poly, DBTypeFind("poly"));
    // Less than half the element: each element by itself.
    Change(leaf, dwRect(1, 1, 3, 3), &poly);
    std::vector<Rect> small = Redrawn();
    ASSERT_EQ(small.size(), 3u);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(Inside(small[i], dwScreen(w, dwRect(1 + 20 * i, 1, 3 + 20 * i, 3))))
            << small[i];

    // Half the element or more: one rectangle from the first to the last.
    Change(leaf, dwRect(0, 0, 6, 6), &poly);
    std::vector<Rect> large = Redrawn();
    ASSERT_EQ(large.size(), 1u);
    EXPECT_TRUE(Inside(large[0], dwScreen(w, dwRect(0, 0, 46, 6)))) << large[0];
}

TEST_F(DbwChanged, NothingForEmptyAreasOrHiddenLayers)
{
    TileTypeBitMask poly;
    TTMaskSetOnlyType(&poly, DBTypeFind("poly"));
    Change(leaf, dwRect(2, 2, 2, 8), &poly);
    Change(leaf, dwRect(2, 2, 8, 2), nullptr);
    EXPECT_TRUE(Redrawn().empty());

    TTMaskClearType(&dwData(w)->visibleTypes, DBTypeFind("poly"));
    Change(leaf, dwRect(1, 1, 3, 3), &poly);
    EXPECT_TRUE(Redrawn().empty());
    // Anything may have changed: always redrawn.
    Change(leaf, dwRect(1, 1, 3, 3), nullptr);
    EXPECT_EQ(Redrawn().size(), 3u);
    dwData(w)->visibleTypes = DBAllTypeBits;

    // A use not expanded in the window hides what changed inside it.
    row->cu_expandMask = 0;
    Change(leaf, dwRect(1, 1, 3, 3), &poly);
    EXPECT_TRUE(Redrawn().empty());
    row->cu_expandMask = ~0;
}

TEST_F(DbwChanged, BigArraysAreAnnouncedOnce)
{
    // 20 by 20 elements: a change in every one would be 400 redraws.
    CellDef *big = dwCell("big");
    dwPlace(leaf, big, 0, 0, 20, 20, 12, 12);
    dwShow(w, big, dwRect(-10, -10, 250, 250));
    TileTypeBitMask poly;
    TTMaskSetOnlyType(&poly, DBTypeFind("poly"));
    Change(leaf, dwRect(1, 1, 2, 2), &poly);
    std::vector<Rect> areas = Redrawn();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_TRUE(Inside(areas[0], dwScreen(w, dwRect(1, 1, 230, 230)))) << areas[0];

    // The same for a label.
    char text[] = "x";
    Rect lr = dwRect(1, 1, 1, 1);
    DBWLabelChanged(leaf, text, &lr, GEO_NORTH, -1);
    EXPECT_EQ(Redrawn().size(), 1u);
}

TEST_F(DbwChanged, LabelsInEveryElementWithTheirText)
{
    char text[] = "label";
    Rect lr = dwRect(5, 5, 5, 5);
    DBWLabelChanged(leaf, text, &lr, GEO_NORTH, -1);
    std::vector<Rect> areas = Redrawn();
    ASSERT_EQ(areas.size(), 3u);
    // Around each point, far enough for the text above it.
    Rect point = dwScreen(w, dwRect(45, 5, 45, 5));
    Rect textSize;
    GrLabelSize(text, GEO_NORTH, dwData(w)->labelSize, &textSize);
    Rect want = dwRect(point.r_xbot + textSize.r_xbot, point.r_ybot - 3,
                       point.r_xtop + textSize.r_xtop, point.r_ytop + textSize.r_ytop);
    bool found = false;
    for (const Rect &a : areas) found = found || Inside(a, want);
    EXPECT_TRUE(found);
}

}  // namespace
