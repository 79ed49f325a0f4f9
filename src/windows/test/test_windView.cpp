// Window placement and the fixed-point view arithmetic, against values
// worked out by hand.

#include <gtest/gtest.h>

#include "windTestSupport.h"
#include "windows/windInt.h"

class WindViews : public testing::Test {
  protected:
    WindowRec *w = nullptr;
    void SetUp() override
    {
        wtReset();
        // With scroll bars (7) and a caption of 13: inside (11, 11)-(410, 410),
        // 400 by 400 pixels.
        w = wtOpen(wtLayout, 0, 0, 414, 423);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->w_screenArea, wtRect(11, 11, 410, 410));
    }
};

TEST_F(WindViews, MoveFitsTheTighterDirection)
{
    // 100 x 50 units into 400 x 400 pixels: 4 pixels a unit, set by x.
    Rect r = wtRect(0, 0, 99, 49);
    WindMove(w, &r);
    EXPECT_EQ(w->w_scale, 4 * 4096);
    // hx = (399 * 2048) / 16384 + 1 = 50 around the middles 49 and 24.
    EXPECT_EQ(w->w_surfaceArea, wtRect(-1, -26, 100, 75));
    // (410 + 11) * 2048 - 50 * 16384
    EXPECT_EQ(w->w_origin.p_x, 43008);
    EXPECT_EQ(w->w_origin.p_y, 43008);

    // The middle of R lands in the middle of the inside.
    Point mid = {49, 24}, scr;
    WindSurfaceToScreenPoint(w, &mid, &scr);
    EXPECT_EQ(scr.p_x, 210);
    EXPECT_EQ(scr.p_y, 210);
}

TEST_F(WindViews, PointToSurfaceTable)
{
    struct Case {
        int scale, origin, surfLow, pixel;
        int point, boxLow, boxHigh;
    } cases[] = {
        {2048, 0, 0, 10, 20, 20, 23},           // half a pixel a unit
        {4096, 0, 0, 10, 10, 10, 12},
        {16384, 0, 0, 10, 3, 2, 3},              // 4 pixels a unit: 2.5 units
        {4096, 5 * 4096, 100, 3, 98, 98, 100},   // left of the origin
        {2048, 0, 0, -1, -2, -2, 1},
        {16384, 0, 0, -1, 0, -1, 0},             // -0.25 rounds to 0, box -1
        {16384, 0, 0, -2, -1, -1, 0},            // -0.5: halves away from zero
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " pixel " + std::to_string(c.pixel));
        WindowRec t{};
        t.w_scale = c.scale;
        t.w_origin = {c.origin, c.origin};
        t.w_surfaceArea = wtRect(c.surfLow, c.surfLow, c.surfLow + 1000, c.surfLow + 1000);
        Point p = {c.pixel, c.pixel}, sp;
        Rect box;
        WindPointToSurface(&t, &p, &sp, &box);
        EXPECT_EQ(sp.p_x, c.point);
        EXPECT_EQ(sp.p_y, c.point);
        EXPECT_EQ(box, wtRect(c.boxLow, c.boxLow, c.boxHigh, c.boxHigh));
    }
}

TEST_F(WindViews, SurfaceToScreenLeavesTheAreaByOnePixel)
{
    WindowRec t{};
    t.w_scale = 4096;
    t.w_origin = {10 * 4096, 10 * 4096};
    t.w_surfaceArea = wtRect(0, 0, 100, 100);
    t.w_screenArea = wtRect(10, 10, 109, 109);
    Rect in = wtRect(-5, 50, 150, 100), out;
    WindSurfaceToScreen(&t, &in, &out);
    EXPECT_EQ(out, wtRect(9, 60, 110, 110));

    Point p = {150, -5}, sp;
    WindSurfaceToScreenPoint(&t, &p, &sp);
    EXPECT_EQ(sp.p_x, 110);   // limited to the surface area's top
    EXPECT_EQ(sp.p_y, 10);    // distance never below 0

    // Screen to surface and back keeps a pixel's box.
    Rect pix = wtRect(20, 20, 20, 20), surf;
    WindScreenToSurface(&t, &pix, &surf);
    EXPECT_EQ(surf, wtRect(10, 10, 12, 12));
}

TEST_F(WindViews, ViewGrowsTheBoundingBoxByATenth)
{
    WindowRec *twin = wtOpen(wtLayout, 0, 0, 414, 423);
    Rect expected = wtRect(-10, -10, 110, 110);
    WindMove(twin, &expected);
    WindView(w);   // bounding box (0, 0, 99, 99)
    EXPECT_EQ(w->w_surfaceArea, twin->w_surfaceArea);
    EXPECT_EQ(w->w_scale, twin->w_scale);
    EXPECT_EQ(w->w_origin.p_x, twin->w_origin.p_x);

    w->w_bbox = nullptr;
    WtOutput o = wtCapture([&] { WindView(w); });
    EXPECT_EQ(o.err, "Can't do 'view' because w_bbox is NULL.\n"
                     "Report this to a zamix implementer.\n");
    w->w_bbox = &wtBBox;
}

TEST_F(WindViews, ZoomAroundTheMiddle)
{
    Rect r = wtRect(0, 0, 99, 99);
    WindMove(w, &r);
    EXPECT_EQ(w->w_surfaceArea, wtRect(-1, -1, 100, 100));
    // cx = 49: (49 - 50 * 2, 49 + 51 * 2) = (-51, 151), then fitted again:
    // scale 1638400 / 203 = 8070, hx = 817152 / 8070 + 1 = 102.
    WindZoom(w, 2.0f);
    EXPECT_EQ(w->w_scale, 8070);
    EXPECT_EQ(w->w_surfaceArea, wtRect(-52, -52, 153, 153));
    // Back: (50 - 51, 50 + 51.5) = (-1, 101); scale 1638400 / 103 = 15906, hx 52.
    WindZoom(w, 0.5f);
    EXPECT_EQ(w->w_surfaceArea, wtRect(-2, -2, 103, 103));

    // Zooming far out stays inside the coordinate range.
    for (int i = 0; i < 20; i++) WindZoom(w, 19.9f);
    EXPECT_GE(w->w_scale, 1);
    EXPECT_GT(w->w_surfaceArea.r_xtop, w->w_surfaceArea.r_xbot);
}

TEST_F(WindViews, ScrollMovesThePictureByPixels)
{
    Rect r = wtRect(0, 0, 99, 99);
    WindMove(w, &r);
    Point p = {50, 100}, before, after;
    WindSurfaceToScreenPoint(w, &p, &before);

    // t = -199 * 4096, u = t / 16384 = -49, remainder -12288 into the origin.
    Point off = {0, -199};
    WindScroll(w, nullptr, &off);
    EXPECT_EQ(w->w_surfaceArea.r_ybot, 48);
    EXPECT_EQ(w->w_surfaceArea.r_ytop, 149);
    EXPECT_EQ(w->w_origin.p_y, 43008 - 12288);
    WindSurfaceToScreenPoint(w, &p, &after);
    EXPECT_EQ(after.p_x, before.p_x);
    EXPECT_EQ(before.p_y - after.p_y, 199);

    // A surface offset shows other surface under the same pixels.
    Rect s0 = w->w_surfaceArea;
    Point so = {30, 0};
    WindScroll(w, &so, nullptr);
    EXPECT_EQ(w->w_surfaceArea.r_xbot, s0.r_xbot + 30);
    EXPECT_EQ(w->w_surfaceArea.r_xtop, s0.r_xtop + 30);
}

TEST_F(WindViews, AreasFollowTheFrame)
{
    EXPECT_EQ(w->w_allArea, w->w_frameArea);
    Rect in, out;
    WindOutToIn(w, &w->w_frameArea, &in);
    EXPECT_EQ(in, w->w_screenArea);
    WindInToOut(w, &in, &out);
    EXPECT_EQ(out, w->w_frameArea);

    // Without scroll bars the border is 4 pixels all round.
    w->w_flags &= ~WIND_SCROLLBARS;
    WindSetWindowAreas(w);
    EXPECT_EQ(w->w_screenArea, wtRect(4, 4, 410, 410));

    // Separate windows draw in their own coordinates.
    WindPackageType = WIND_SEPARATE_WINDOWS;
    Rect f = wtRect(100, 50, 300, 250);
    w->w_frameArea = f;
    WindSetWindowAreas(w);
    EXPECT_EQ(w->w_allArea, wtRect(0, 0, 200, 200));
    Point p = {5, 6}, q;
    windScreenToFrame(w, &p, &q);
    EXPECT_EQ(q.p_x, 105);
    EXPECT_EQ(q.p_y, 56);
    WindPackageType = WIND_SHARED_SCREEN;
}

TEST_F(WindViews, ReframeKeepsTheMappingAndTheMinimumSize)
{
    Rect r = wtRect(0, 0, 99, 99);
    WindMove(w, &r);
    Point p = {15, 15}, before, after;
    WindSurfaceToScreenPoint(w, &p, &before);

    Rect tiny = wtRect(60, 60, 50, 50);   // corners in any order
    WindReframe(w, &tiny, false, false);
    // 37 + 3 * 7 wide, 33 + 3 * 7 + 13 high.
    EXPECT_EQ(w->w_frameArea, wtRect(50, 50, 108, 117));
    WindSurfaceToScreenPoint(w, &p, &after);
    EXPECT_EQ(after.p_x, before.p_x);   // without move the picture stays

    // With move the contents go along with the frame.
    Rect moved = wtRect(150, 50, 208, 117);
    WindReframe(w, &moved, false, true);
    Point after2;
    WindSurfaceToScreenPoint(w, &p, &after2);
    EXPECT_EQ(after2.p_x, after.p_x + 100);

    // The inside flag takes the rectangle as the inside area.
    Rect inside = wtRect(20, 20, 300, 300);
    WindReframe(w, &inside, true, false);
    EXPECT_EQ(w->w_screenArea, inside);
}

TEST_F(WindViews, CentreOnThePoint)
{
    Rect r = wtRect(0, 0, 99, 99);
    WindMove(w, &r);
    Point pix = {60, 300}, target;
    WindPointToSurface(w, &pix, &target, nullptr);
    wtSend("center", 60, 300);
    Point mid = {210, 210}, now;
    WindPointToSurface(w, &mid, &now, nullptr);
    EXPECT_NEAR(now.p_x, target.p_x, 1);
    EXPECT_NEAR(now.p_y, target.p_y, 1);
}
