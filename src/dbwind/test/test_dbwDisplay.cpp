// Layout redisplay through the recording driver: which styles are drawn
// where for a small hierarchy with an array, labels, the grid and the
// edit cell's origin.

#include <algorithm>

#include "dbwind/test/dbwTestSupport.h"

namespace {

class DbwDisplay : public testing::Test {
  protected:
    WindowRec *w = nullptr;
    CellDef *leaf = nullptr, *top = nullptr;
    CellUse *array = nullptr, *single = nullptr;

    // top: metal1 and an ndiffusion contact of its own, a 2 by 1 array of
    // leaf (poly and a label "lab") and one more leaf.
    void SetUp() override
    {
        w = dwReset();
        leaf = dwCell("leaf");
        dwPaint(leaf, "poly", 0, 0, 4, 4);
        Rect lr = dwRect(1, 1, 1, 1);
        DBPutLabel(leaf, &lr, GEO_NORTH, "lab", DBTypeFind("poly"));
        top = dwCell("top");
        dwPaint(top, "metal1", 0, 0, 20, 4);
        dwPaint(top, "ndc", 30, 0, 34, 4);
        array = dwPlace(leaf, top, 0, 10, 2, 1, 10, 0);
        single = dwPlace(leaf, top, 30, 10);
        dwShow(w, top, dwRect(-10, -10, 60, 60));
        ASSERT_EQ(EditCellUse->cu_def, top);
    }
    void TearDown() override
    {
        dwData(w)->flags = DBW_SEELABELS;
    }

    // The fills of one style, as screen rectangles.
    std::vector<Rect> Fills(int style)
    {
        std::vector<Rect> out;
        for (const DwDraw &d : dwDrawsOf("fill", style)) out.push_back(d.r);
        return out;
    }
    std::vector<std::string> Texts(int style)
    {
        std::vector<std::string> out;
        for (const DwDraw &d : dwDrawsOf("text", style)) out.push_back(d.text);
        return out;
    }
};

TEST_F(DbwDisplay, StylesInOrderEditCellNormalOthersPale)
{
    dwRedrawAll();
    // Clearing, then the layer styles in increasing order: ndc is in 1, 4
    // and 12, metal1 in 4; the leaf's poly (style 3) is outside the edit
    // cell and so drawn in 3 + 64; then labels.  Expanded subcells have no
    // outline.
    std::vector<int> runs = dwFillStyleRuns();
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [](int s) { return s >= 160 && s != 169 && s != 171; }),
               runs.end());
    EXPECT_EQ(runs, (std::vector<int>{169, 1, 67, 4, 12, 171}));

    // Each tile where the screen shows it, whole.
    EXPECT_EQ(Fills(1), (std::vector<Rect>{dwScreen(w, dwRect(30, 0, 34, 4))}));
    std::vector<Rect> poly = Fills(67);
    std::vector<Rect> wantPoly = {dwScreen(w, dwRect(0, 10, 4, 14)),
                                  dwScreen(w, dwRect(10, 10, 14, 14)),
                                  dwScreen(w, dwRect(30, 10, 34, 14))};
    std::sort(poly.begin(), poly.end(), [](const Rect &a, const Rect &b) { return a.r_xbot < b.r_xbot; });
    EXPECT_EQ(poly, wantPoly);
    std::vector<Rect> m1 = Fills(4);
    EXPECT_NE(std::find(m1.begin(), m1.end(), dwScreen(w, dwRect(0, 0, 20, 4))), m1.end());
    EXPECT_NE(std::find(m1.begin(), m1.end(), dwScreen(w, dwRect(30, 0, 34, 4))), m1.end());

    // The label in each element, with its text.
    EXPECT_EQ(Texts(171), (std::vector<std::string>{"lab", "lab", "lab"}));
    EXPECT_TRUE(Fills(172).empty());
    // No grid, so no grid and no origin mark.
    EXPECT_TRUE(dwDrawsOf("grid").empty());
    EXPECT_TRUE(Fills(175).empty());
}

TEST_F(DbwDisplay, SecondInstanceOfTheEditCellIsPale)
{
    // The edit cell is the single leaf: the array's elements are the same
    // definition under other transforms.
    CellUse *savedUse = EditCellUse;
    CellDef *savedRoot = EditRootDef;
    EditCellUse = single;
    EditRootDef = top;
    EditToRootTransform = single->cu_transform;
    GeoInvertTrans(&EditToRootTransform, &RootToEditTransform);
    dwRedrawAll();
    EXPECT_EQ(Fills(3), (std::vector<Rect>{dwScreen(w, dwRect(30, 10, 34, 14))}));
    EXPECT_EQ(Fills(67).size(), 2u);
    EXPECT_EQ(Fills(68).size(), 2u);   // top's metal1 and ndc, now outside the edit cell
    EditCellUse = savedUse;
    EditRootDef = savedRoot;
    EditToRootTransform = RootToEditTransform = GeoIdentityTransform;

    // All-same draws every cell in the normal styles.
    dwData(w)->flags |= DBW_ALLSAME;
    dwRedrawAll();
    EXPECT_EQ(Fills(3).size(), 3u);
    EXPECT_TRUE(Fills(67).empty());
}

TEST_F(DbwDisplay, GridAndOriginMark)
{
    LayoutWinData *data = dwData(w);
    data->flags |= DBW_GRID;
    data->gridRect = dwRect(3, 0, 13, 5);
    dwRedrawAll();
    std::vector<DwDraw> grid = dwDrawsOf("grid", 173);
    ASSERT_FALSE(grid.empty());
    // One grid cell in 1/4096 pixel, from the line at or left of the view.
    long long x0 = w->w_origin.p_x - (long long) ((w->w_surfaceArea.r_xbot - 3) % 10) * w->w_scale;
    long long y0 = w->w_origin.p_y - (long long) ((w->w_surfaceArea.r_ybot - 0) % 5) * w->w_scale;
    EXPECT_EQ(grid[0].r, dwRect((int) x0, (int) y0, (int) (x0 + 10LL * w->w_scale),
                                (int) (y0 + 5LL * w->w_scale)));
    // The origin mark: the origin on the screen, 2 pixels around it.
    Rect origin = dwScreen(w, dwRect(0, 0, 0, 0));
    EXPECT_EQ(Fills(175), (std::vector<Rect>{dwRect(origin.r_xbot - 2, origin.r_ybot - 2,
                                                    origin.r_xbot + 2, origin.r_ybot + 2)}));

    // Zoomed out until two units are 3 pixels or less: no mark.
    Rect far = dwRect(-2000, -2000, 2000, 2000);
    WindMove(w, &far);
    dwRedrawAll();
    EXPECT_FALSE(dwDrawsOf("grid", 173).empty());
    EXPECT_TRUE(Fills(175).empty());
}

TEST_F(DbwDisplay, LabelTextSizeFollowsTheView)
{
    // About 6 pixels a unit: half the wire width is about 6 pixels, which no
    // text height is below; 3 times that exceeds the smallest, so size 0.
    dwRedrawAll();
    EXPECT_EQ(dwData(w)->labelSize, 0);
    EXPECT_EQ(Texts(171).size(), 3u);
    // The text seen widens the margin around labels.
    const Rect &m = dwData(w)->labelMargin;
    EXPECT_LE(m.r_ybot, -3);
    EXPECT_GE(m.r_ytop, 6);

    // Zoomed far out: labels are drawn as marks without text.
    Rect far = dwRect(-20000, -20000, 20000, 20000);
    WindMove(w, &far);
    dwRedrawAll();
    EXPECT_EQ(dwData(w)->labelSize, -1);
    EXPECT_TRUE(Texts(171).empty());
    EXPECT_FALSE(Fills(171).empty());

    // Labels hidden: neither.
    dwData(w)->flags &= ~DBW_SEELABELS;
    dwRedrawAll();
    EXPECT_TRUE(Fills(171).empty());
}

TEST_F(DbwDisplay, HiddenLayersAndUnexpandedCells)
{
    LayoutWinData *data = dwData(w);
    TTMaskClearType(&data->visibleTypes, DBTypeFind("poly"));
    dwRedrawAll();
    EXPECT_TRUE(Fills(67).empty());
    EXPECT_FALSE(Fills(4).empty());
    data->visibleTypes = DBAllTypeBits;

    // Unexpanded uses show as their outlines with the cell name and the use
    // identifier (with subscripts for an array element).
    single->cu_expandMask = 0;
    array->cu_expandMask = 0;
    dwRedrawAll();
    EXPECT_TRUE(Fills(67).empty());
    EXPECT_TRUE(Texts(171).empty());
    std::vector<Rect> outlines = Fills(172);
    std::sort(outlines.begin(), outlines.end(),
              [](const Rect &a, const Rect &b) { return a.r_xbot < b.r_xbot; });
    EXPECT_EQ(outlines, (std::vector<Rect>{dwScreen(w, dwRect(0, 10, 4, 14)),
                                           dwScreen(w, dwRect(10, 10, 14, 14)),
                                           dwScreen(w, dwRect(30, 10, 34, 14))}));
    std::vector<std::string> names = Texts(172);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string(leaf->cd_name)), 3);
    for (std::string id : {std::string(array->cu_id) + "[0]", std::string(array->cu_id) + "[1]",
                           std::string(single->cu_id)})
        EXPECT_NE(std::find(names.begin(), names.end(), id), names.end()) << id;
    single->cu_expandMask = ~0;
    array->cu_expandMask = ~0;
}

TEST_F(DbwDisplay, WatchedPlaneOutlinesEveryTile)
{
    LayoutWinData *data = dwData(w);
    data->watchPlane = DBTypePlaneTbl[DBTypeFind("metal1")];
    data->watchDef = top;
    data->watchTrans = GeoIdentityTransform;
    data->flags |= DBW_WATCHTYPES;
    dwRedrawAll();
    std::vector<std::string> names = Texts(176);
    EXPECT_NE(std::find(names.begin(), names.end(), DBTypeShortName(DBTypeFind("metal1"))),
              names.end());
    EXPECT_FALSE(Fills(176).empty());
    data->watchPlane = -1;
    data->watchDef = nullptr;
}

}  // namespace
