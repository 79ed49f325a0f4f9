// A rectangle of a cell shown in the layout windows whose root use is a use
// of that cell, through the recording display of the window tests.

#include <gtest/gtest.h>

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "windows/test/windTestSupport.h"

namespace {

int flushes = 0;
void countFlush()
{
    flushes++;
}

class ShowRectTest : public testing::Test {
  protected:
    // Only the definition pointer matters to the windows.
    CellDef shown{}, other{};
    CellUse rootA{}, rootA2{}, rootB{};
    WindClientRec *savedClient = nullptr;
    void (*savedFlush)() = nullptr;

    void SetUp() override
    {
        wtReset();
        rootA.cu_def = &shown;
        rootA2.cu_def = &shown;
        rootB.cu_def = &other;
        // The test's "layout" client stands for the layout window client.
        savedClient = DBWclientID;
        DBWclientID = wtLayout;
        savedFlush = GrFlushProc;
        GrFlushProc = countFlush;
        flushes = 0;
    }
    void TearDown() override
    {
        DBWclientID = savedClient;
        GrFlushProc = savedFlush;
        wtReset();
    }

    // A window of client at the frame, showing (0, 0)-(100, 100) of root.
    WindowRec *Show(WindClientRec *client, CellUse *root, int xbot, int ybot, int xtop,
                    int ytop)
    {
        WindowRec *w = wtOpen(client, xbot, ybot, xtop, ytop);
        EXPECT_NE(w, nullptr);
        if (w == nullptr) return nullptr;
        Rect view = wtRect(0, 0, 100, 100);
        if (root != nullptr) {
            EXPECT_TRUE(WindLoad(w, client, (ClientData) root, &view));
        } else {
            WindMove(w, &view);
        }
        return w;
    }

    // The style's fills that lie inside the window's drawing area.
    static std::vector<Rect> FillsIn(WindowRec *w, int style)
    {
        std::vector<Rect> out;
        const Rect &a = w->w_screenArea;
        for (const WtDraw &d : wtDrawsOf("fill", style))
            if (d.r.r_xbot >= a.r_xbot && d.r.r_xtop <= a.r_xtop && d.r.r_ybot >= a.r_ybot &&
                d.r.r_ytop <= a.r_ytop)
                out.push_back(d.r);
        return out;
    }
};

TEST_F(ShowRectTest, DrawnOnlyInWindowsShowingTheCell)
{
    // Four windows side by side, none covering another.
    WindowRec *a = Show(wtLayout, &rootA, 0, 0, 250, 240);
    WindowRec *a2 = Show(wtLayout, &rootA2, 260, 0, 511, 240);
    WindowRec *b = Show(wtLayout, &rootB, 0, 244, 250, 483);
    WindowRec *foreign = Show(wtOther, &rootA, 260, 244, 511, 483);
    ASSERT_TRUE(a && a2 && b && foreign);
    WindUpdate();
    wtDraws.clear();
    flushes = 0;

    Rect r = wtRect(10, 10, 40, 30);
    ShowRect(&shown, &r, GR_STYLE_MEDIUM);

    for (WindowRec *w : {a, a2}) {
        Rect want;
        WindSurfaceToScreen(w, &r, &want);
        std::vector<Rect> fills = FillsIn(w, GR_STYLE_MEDIUM);
        ASSERT_EQ(fills.size(), 1u) << w->w_id;
        EXPECT_EQ(fills[0], want);
    }
    EXPECT_TRUE(FillsIn(b, GR_STYLE_MEDIUM).empty());
    EXPECT_TRUE(FillsIn(foreign, GR_STYLE_MEDIUM).empty());
    EXPECT_EQ(wtDrawsOf("fill", -1).size(), 2u);
    EXPECT_EQ(flushes, 2);
    EXPECT_FALSE(GrHaveLock());

    // The other cell is drawn in its own window only.
    wtDraws.clear();
    ShowRect(&other, &r, GR_STYLE_PALE);
    EXPECT_EQ(FillsIn(b, GR_STYLE_PALE).size(), 1u);
    EXPECT_EQ(wtDrawsOf("fill", -1).size(), 1u);
}

TEST_F(ShowRectTest, ViewAndDrawingAreaLimitTheBox)
{
    WindowRec *w = Show(wtLayout, &rootA, 0, 0, 250, 240);
    // A layout window with no cell loaded yet has nothing to show.
    WindowRec *empty = Show(wtLayout, nullptr, 260, 0, 511, 240);
    ASSERT_TRUE(w && empty);
    WindUpdate();
    wtDraws.clear();
    flushes = 0;

    // Far outside the view: no window is even visited.
    Rect away = wtRect(5000, 5000, 5010, 5010);
    ShowRect(&shown, &away, GR_STYLE_SOLID);
    EXPECT_TRUE(wtDraws.empty());
    EXPECT_EQ(flushes, 0);

    // Reaching past the view: clipped to the drawing area, the frame and
    // scroll bars stay untouched.
    Rect big = wtRect(-500, 50, 500, 60);
    Rect want;
    WindSurfaceToScreen(w, &big, &want);
    GeoClip(&want, &w->w_screenArea);
    ShowRect(&shown, &big, GR_STYLE_SOLID);
    std::vector<WtDraw> fills = wtDrawsOf("fill", GR_STYLE_SOLID);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].r, want);
    EXPECT_EQ(fills[0].r.r_xbot, w->w_screenArea.r_xbot);
    EXPECT_EQ(fills[0].r.r_xtop, w->w_screenArea.r_xtop);
}

}  // namespace
