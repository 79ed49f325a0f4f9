// Feedback areas: where they are kept (rounded, clipped, through the uses
// to a shown root), how they are drawn, and how clearing erases them; the
// highlight client table.

#include "dbwind/test/dbwTestSupport.h"
#include "textio/textio.h"

namespace {

class DbwFeedback : public testing::Test {
  protected:
    WindowRec *w = nullptr;
    CellDef *root = nullptr;

    void SetUp() override
    {
        w = dwReset();
        root = dwCell("root");
        dwShow(w, root, dwRect(-10, -10, 90, 90));
    }
    Rect Rounded(int n)
    {
        Rect r;
        EXPECT_NE(DBWFeedbackNth(n, &r, nullptr, nullptr), nullptr);
        return r;
    }
};

TEST_F(DbwFeedback, RoundedOutwardToWholeUnits)
{
    struct {
        Rect area;
        int scale;
        Rect want;
    } cases[] = {
        {dwRect(5, 5, 15, 25), 10, dwRect(0, 0, 2, 3)},
        {dwRect(-5, -5, 5, 5), 10, dwRect(-1, -1, 1, 1)},
        {dwRect(-4, -4, -1, -1), 3, dwRect(-2, -2, 0, 0)},
        {dwRect(3, 6, 9, 12), 3, dwRect(1, 2, 3, 4)},
        {dwRect(1, 2, 3, 4), 1, dwRect(1, 2, 3, 4)},
        // At the edge of the coordinate space: 10 units inside the planes.
        {dwRect(-0x4000000, 0, 0x4000000, 5), 1,
         dwRect(TiPlaneRect.r_xbot + 10, 0, TiPlaneRect.r_xtop - 10, 5)},
    };
    int n = 0;
    for (auto &c : cases) {
        DBWFeedbackAdd(&c.area, "why", root, c.scale, GR_STYLE_SOLID);
        ASSERT_EQ(DBWFeedbackCount, n + 1);
        EXPECT_EQ(Rounded(n), c.want) << c.area << " / " << c.scale;
        n++;
    }
    CellDef *fbRoot;
    int style;
    EXPECT_STREQ(DBWFeedbackNth(0, nullptr, &fbRoot, &style), "why");
    EXPECT_EQ(fbRoot, root);
    EXPECT_EQ(style, GR_STYLE_SOLID);
    EXPECT_EQ(DBWFeedbackNth(DBWFeedbackCount, nullptr, nullptr, nullptr), nullptr);
    DBWFeedbackClear();
    EXPECT_EQ(DBWFeedbackCount, 0);
}

TEST_F(DbwFeedback, KeptInTheShownRoot)
{
    // A child placed at (100, 0): the area is moved there, times the scale.
    CellDef *child = dwCell("child");
    dwPlace(child, root, 100, 0);
    Rect a = dwRect(10, 10, 20, 20);
    DBWFeedbackAdd(&a, "in child", child, 10, GR_STYLE_SOLID);
    ASSERT_EQ(DBWFeedbackCount, 1);
    CellDef *fbRoot;
    Rect r;
    DBWFeedbackNth(0, &r, &fbRoot, nullptr);
    EXPECT_EQ(fbRoot, root);
    EXPECT_EQ(r, dwRect(101, 1, 102, 2));
    // A cell no window shows: nothing is kept.
    CellDef *lone = dwCell("lone");
    DBWFeedbackAdd(&a, "nowhere", lone, 1, GR_STYLE_SOLID);
    EXPECT_EQ(DBWFeedbackCount, 1);
}

TEST_F(DbwFeedback, SmallMediumAndPaleAreasAreDrawnSolid)
{
    // About 5 pixels a unit: 2 units are small, 10 units are not.
    Rect small = dwRect(0, 0, 2, 2), big = dwRect(20, 20, 30, 30), pale = dwRect(40, 40, 42, 42);
    DBWFeedbackAdd(&small, "small", root, 1, GR_STYLE_MEDIUM);
    DBWFeedbackAdd(&big, "big", root, 1, GR_STYLE_MEDIUM);
    DBWFeedbackAdd(&pale, "pale", root, 1, GR_STYLE_PALE);
    dwUpdate();
    EXPECT_EQ(dwDrawsOf("fill", GR_STYLE_MEDIUM).size(), 1u);
    EXPECT_TRUE(dwDrawsOf("fill", GR_STYLE_PALE).empty());
    std::vector<DwDraw> solid = dwDrawsOf("fill", GR_STYLE_SOLID);
    Rect s = dwScreen(w, small), p = dwScreen(w, pale);
    int found = 0;
    for (const DwDraw &d : solid)
        if (d.r == s || d.r == p) found++;
    EXPECT_EQ(found, 2);
}

TEST_F(DbwFeedback, ClearingErasesEachRunOfOneRoot)
{
    // Two windows with two roots; entries of the first root on either side
    // of one of the second are erased as two runs, not one spanning area.
    CellDef *second = dwCell("second");
    Rect frame = dwRect(300, 0, 500, 200);
    WindowRec *w2 = WindCreate(DBWclientID, &frame, false, 0, nullptr);
    ASSERT_NE(w2, nullptr);
    dwShow(w2, second, dwRect(-10, -10, 90, 90));
    Rect a1 = dwRect(0, 0, 2, 2), b = dwRect(5, 5, 6, 6), a2 = dwRect(70, 70, 72, 72);
    DBWFeedbackAdd(&a1, "a1", root, 1, GR_STYLE_SOLID);
    DBWFeedbackAdd(&b, "b", second, 1, GR_STYLE_SOLID);
    DBWFeedbackAdd(&a2, "a2", root, 1, GR_STYLE_SOLID);
    dwUpdate();
    DBWFeedbackClear();
    dwUpdate();
    Rect middle = dwScreen(w, dwRect(36, 36, 36, 36));
    int erasedHere = 0;
    for (const DwDraw &d : dwDrawsOf("fill", GR_STYLE_ERASE_HIGHLIGHTS)) {
        EXPECT_FALSE(d.r.r_xbot <= middle.r_xbot && d.r.r_xtop >= middle.r_xbot &&
                     d.r.r_ybot <= middle.r_ybot && d.r.r_ytop >= middle.r_ybot)
            << d.r;
        erasedHere++;
    }
    EXPECT_GE(erasedHere, 3);
}

TEST_F(DbwFeedback, HighlightClientTableHoldsTen)
{
    static int calls = 0;
    DBWHLClientProc counter = [](WindowRec *, Plane *) { calls++; };
    DBWHLAddClient(counter);
    Rect a = dwRect(0, 0, 5, 5);
    DBWHLRedraw(root, &a, false);
    dwUpdate();
    EXPECT_EQ(calls, 1);
    DBWHLRemoveClient(counter);
    DBWHLRedraw(root, &a, false);
    dwUpdate();
    EXPECT_EQ(calls, 1);

    // Box, feedback and this one: the eleventh client is refused.
    DBWHLClientProc fillers[] = {
        [](WindowRec *, Plane *) {}, [](WindowRec *, Plane *) {}, [](WindowRec *, Plane *) {},
        [](WindowRec *, Plane *) {}, [](WindowRec *, Plane *) {}, [](WindowRec *, Plane *) {},
        [](WindowRec *, Plane *) {}, [](WindowRec *, Plane *) {}, [](WindowRec *, Plane *) {},
    };
    testing::internal::CaptureStderr();
    for (DBWHLClientProc p : fillers) DBWHLAddClient(p);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Zamix error:  ran out of space in highlight client table.\n"
                   "Tell your system maintainer to enlarge the table.\n");
    // All but the refused one go again.
    for (int i = 0; i < 8; i++) DBWHLRemoveClient(fillers[i]);
}

}  // namespace
