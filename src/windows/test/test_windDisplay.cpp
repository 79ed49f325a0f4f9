// Damage and redisplay: update planes, obscured areas, frames, captions,
// scroll bars, icons and the screen background.

#include <gtest/gtest.h>

#include "windTestSupport.h"
#include "windows/windInt.h"

// Adds up rectangle areas, counting an overlap twice, so a right total also shows that the pieces
// do not overlap. The flag picks the convention: screen rectangles include both corners, tile
// rectangles exclude the upper and right edges. For (0, 0)-(200, 200) the sum is 201 * 201 = 40401
// when inclusive and 200 * 200 = 40000 otherwise.
static long wtAreaOf(const std::vector<Rect> &rs, bool inclusive)
{
    long sum = 0;
    int k = inclusive ? 1 : 0;
    for (const Rect &r : rs) sum += (long) (r.r_xtop - r.r_xbot + k) * (r.r_ytop - r.r_ybot + k);
    return sum;
}

// Starts each test with a single window whose opening damage is already drawn and whose draw and
// redisplay logs are empty, so whatever a test finds in the logs comes from its own calls.
class WindDisplay : public testing::Test {
  protected:
    WindowRec *a = nullptr;
    void SetUp() override
    {
        wtReset();
        a = wtOpen(wtLayout, 0, 0, 200, 200);
        // The coordinates expected below rest on this height: the caption takes rows 188 to 200,
        // which is 13 rows with both ends counted. An assertion stops the test here rather than
        // letting every later position fail.
        ASSERT_EQ(windCaptionHeight, 13);   // text 10 high, plus 3
        WindUpdate();
        wtDraws.clear();
        wtRedisplays.clear();
    }
};

TEST_F(WindDisplay, CaptionDamageRedrawsOnlyTheCaption)
{
    WindCaption(a, "hello");
    EXPECT_STREQ(a->w_caption, "hello");
    WindUpdate();
    // The caption belongs to the frame, so changing it must not call the client.
    EXPECT_TRUE(wtRedisplays.empty());
    std::vector<WtDraw> frame = wtDrawsOf("fill", GR_STYLE_BORDER);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].r, wtRect(0, 188, 200, 200));
    std::vector<WtDraw> text = wtDrawsOf("text", GR_STYLE_CAPTION);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "hello");
    // Centred on (100, 194): 30 pixels wide, 10 high with a descent of 2, so
    // the baseline starts at (85, 190).
    EXPECT_EQ(text[0].r.r_xbot, 85);
    EXPECT_EQ(text[0].r.r_ybot, 190);
}

TEST_F(WindDisplay, DamageJustOutsideTheInsideRedrawsTheFrame)
{
    // The inside is (11, 11)-(196, 187): the row above it is the caption's
    // bottom row, the column right of it the right border's first column.
    struct {
        Rect damage;
        int style;
    } cases[] = {
        {wtRect(50, 188, 60, 188), GR_STYLE_BORDER},
        {wtRect(197, 50, 197, 60), GR_STYLE_BORDER},
        {wtRect(9, 50, 10, 60), GR_STYLE_BORDER},
    };
    // The logs are cleared for each case, since a border fill left from the previous one would
    // satisfy the check.
    for (auto &c : cases) {
        wtDraws.clear();
        wtRedisplays.clear();
        WindAreaChanged(a, &c.damage);
        WindUpdate();
        EXPECT_FALSE(wtDrawsOf("fill", c.style).empty()) << c.damage;
        EXPECT_TRUE(wtRedisplays.empty()) << c.damage;
    }
}

TEST_F(WindDisplay, InsideDamageGoesToTheClient)
{
    Rect r = wtRect(50, 50, 60, 60);
    WindAreaChanged(a, &r);
    WindUpdate();
    ASSERT_EQ(wtRedisplays.size(), 1u);
    EXPECT_EQ(wtRedisplays[0].w, a);
    // The clip is the damage itself, neither widened to the whole inside nor cut down.
    EXPECT_EQ(wtRedisplays[0].clip, r);
    Rect surf;
    WindScreenToSurface(a, &r, &surf);
    EXPECT_EQ(wtRedisplays[0].surface, surf);
    EXPECT_TRUE(wtDrawsOf("fill", GR_STYLE_BORDER).empty());

    // Everything marked is gone after the update.
    EXPECT_TRUE(wtDamage(windSharedUpdatePlane, wtRect(-10, -10, 600, 600)).empty());
    wtRedisplays.clear();
    WindUpdate();
    EXPECT_TRUE(wtRedisplays.empty());
}

TEST_F(WindDisplay, WholeScreenPaintsTheBackgroundAroundWindows)
{
    // Cleared first so that the check below proves that WindAreaChanged sets it. A null window
    // with a null area stands for the whole screen.
    a->w_flags &= ~WIND_ICONCHANGED;
    WindAreaChanged(nullptr, nullptr);
    EXPECT_TRUE(a->w_flags & WIND_ICONCHANGED);
    WindUpdate();
    std::vector<Rect> back;
    for (const WtDraw &d : wtDrawsOf("fill", GR_STYLE_BACKGROUND)) {
        back.push_back(d.r);
        EXPECT_FALSE(windTouching(&d.r, &a->w_frameArea)) << d.r;
    }
    // The screen is 512 by 484 and the frame covers 201 by 201 pixels, leaving 207407. With the
    // check above that no piece touches the frame, the exact sum rules out both gaps and overlaps.
    EXPECT_EQ(wtAreaOf(back, true), 512L * 484 - 201L * 201);
    EXPECT_FALSE(wtRedisplays.empty());
}

TEST_F(WindDisplay, CoveredPartsGetNoDamage)
{
    // A newly opened window goes on top, so B hides A's upper-right corner and A gets the
    // one-entry obscuring list.
    WindowRec *b = wtOpen(wtOther, 100, 100, 300, 300);
    ASSERT_NE(a->w_obscuredBy, nullptr);
    EXPECT_EQ(a->w_obscuredBy->r_r, b->w_frameArea);
    EXPECT_EQ(a->w_obscuredBy->r_next, nullptr);
    EXPECT_EQ(b->w_obscuredBy, nullptr);
    WindUpdate();
    wtRedisplays.clear();

    WindAreaChanged(a, nullptr);
    // The damage has to be read before WindUpdate, which erases it.
    std::vector<Rect> d = wtDamage(windSharedUpdatePlane, wtRect(-10, -10, 600, 600));
    Rect covered = wtRect(100, 100, 301, 301);   // tile coordinates
    // The comparisons are strict, so a damage tile may share an edge with the covered area but may
    // not overlap it.
    for (const Rect &r : d)
        EXPECT_FALSE(r.r_xbot < covered.r_xtop && covered.r_xbot < r.r_xtop &&
                     r.r_ybot < covered.r_ytop && covered.r_ybot < r.r_ytop)
            << r;
    // A and B share columns and rows 100 to 200, 101 of each, so 40401 - 10201 = 30200 remain.
    // Tile rectangles need no extra 1 per side.
    EXPECT_EQ(wtAreaOf(d, false), 201L * 201 - 101L * 101);
    WindUpdate();
    for (const WtRedisplay &r : wtRedisplays) {
        EXPECT_EQ(r.w, a) << r.clip;
        EXPECT_FALSE(windTouching(&r.clip, &b->w_frameArea)) << r.clip;
    }
}

TEST_F(WindDisplay, RaisingAndLoweringRestack)
{
    WindowRec *b = wtOpen(wtOther, 100, 100, 300, 300);
    WindUpdate();
    wtRedisplays.clear();

    WindOver(a);
    EXPECT_EQ(windTopWindow, a);
    EXPECT_EQ(windBottomWindow, b);
    ASSERT_NE(b->w_obscuredBy, nullptr);
    EXPECT_EQ(b->w_obscuredBy->r_r, a->w_frameArea);
    EXPECT_EQ(a->w_obscuredBy, nullptr);
    // The part of A that B covered is redrawn, in A.
    WindUpdate();
    ASSERT_FALSE(wtRedisplays.empty());
    for (const WtRedisplay &r : wtRedisplays) {
        EXPECT_EQ(r.w, a);
        // B's lower-left corner is at (100, 100), so a clip starting below or left of it would
        // redraw parts of A that were visible all along.
        EXPECT_GE(r.clip.r_xbot, 100);
        EXPECT_GE(r.clip.r_ybot, 100);
    }

    wtRedisplays.clear();
    WindUnder(a);
    EXPECT_EQ(windTopWindow, b);
    EXPECT_EQ(windBottomWindow, a);
    WindUpdate();
    // Lowering A uncovers part of B and nothing of A, so B alone is redrawn.
    for (const WtRedisplay &r : wtRedisplays) EXPECT_EQ(r.w, b);
}

TEST_F(WindDisplay, ElevatorsAndArrows)
{
    Rect leftBar, botBar, up, down, right, left, zoom;
    windBarLocations(a, &leftBar, &botBar, &up, &down, &right, &left, &zoom);
    // Two pixels separate a bar from its arrows: the down arrow ends at 17, the bar runs from 20
    // to 178 and the up arrow starts at 181.
    EXPECT_EQ(leftBar, wtRect(2, 20, 8, 178));
    EXPECT_EQ(botBar, wtRect(20, 2, 187, 8));
    EXPECT_EQ(up, wtRect(2, 181, 8, 187));
    EXPECT_EQ(down, wtRect(2, 11, 8, 17));
    EXPECT_EQ(right, wtRect(190, 2, 196, 8));
    EXPECT_EQ(left, wtRect(11, 2, 17, 8));
    EXPECT_EQ(zoom, wtRect(2, 2, 8, 8));

    // The whole bounding box in view: each elevator fills its bar less 2
    // pixels at each end.
    Rect box = wtBBox;
    WindMove(a, &box);
    WindUpdate();
    wtDraws.clear();
    WindAreaChanged(a, nullptr);
    WindUpdate();
    std::vector<WtDraw> el = wtDrawsOf("fill", GR_STYLE_ELEVATOR);
    ASSERT_EQ(el.size(), 2u);
    EXPECT_EQ(el[0].r, wtRect(4, 22, 6, 176));
    EXPECT_EQ(el[1].r, wtRect(22, 4, 185, 6));
    std::vector<WtDraw> glyphs = wtDrawsOf("glyph", -1);
    ASSERT_EQ(glyphs.size(), 5u);
    // The glyphs come in the order up, down, left, right, zoom, whereas windBarLocations returns
    // right before left.
    EXPECT_EQ(glyphs[0].r.r_ll.p_y, up.r_ybot);
    EXPECT_EQ(glyphs[1].r.r_ll.p_y, down.r_ybot);
    EXPECT_EQ(glyphs[2].r.r_ll.p_x, left.r_xbot);
    EXPECT_EQ(glyphs[3].r.r_ll.p_x, right.r_xbot);
    EXPECT_EQ(glyphs[4].r.r_ll.p_x, zoom.r_xbot);

    // A tiny part in view: still 4 pixels long.
    Rect huge = wtRect(0, 0, 99999, 99999);
    // The window holds a pointer to this local, so it must point back to wtBBox before the test
    // returns.
    a->w_bbox = &huge;
    box = wtRect(40, 40, 41, 41);
    WindMove(a, &box);
    wtDraws.clear();
    WindUpdate();
    el = wtDrawsOf("fill", GR_STYLE_ELEVATOR);
    ASSERT_EQ(el.size(), 2u);
    // Both ends are included, so a difference of 3 means 4 pixels. In proportion, 2 units out of
    // 100000 on a 159-pixel bar would come to far less than one pixel.
    EXPECT_EQ(el[0].r.r_ytop - el[0].r.r_ybot, 3);
    EXPECT_EQ(el[1].r.r_xtop - el[1].r.r_xbot, 3);
    a->w_bbox = &wtBBox;
}

TEST_F(WindDisplay, ScrollBarsWithoutBoundingBoxWarn)
{
    a->w_bbox = nullptr;
    WindAreaChanged(a, nullptr);
    WtOutput o = wtCapture([] { WindUpdate(); });
    EXPECT_NE(o.err.find("Warning:  scroll bars but no w->w_bbox!\n"
                         "Report this to a zamix implementer.\n"),
              std::string::npos);
    EXPECT_TRUE(wtDrawsOf("fill", GR_STYLE_ELEVATOR).empty());
    // Without a bounding box the arrows and the zoom box are left out along with the elevators.
    EXPECT_TRUE(wtDrawsOf("glyph", -1).empty());
    a->w_bbox = &wtBBox;
}

TEST_F(WindDisplay, IconsAreDrawnInsteadOfContents)
{
    // Setting the bit by itself marks nothing for redrawing; the WindAreaChanged call after it
    // does that.
    a->w_flags |= WIND_ICONIC;
    WindAreaChanged(a, nullptr);
    WindUpdate();
    EXPECT_TRUE(wtRedisplays.empty());
    std::vector<WtDraw> bg = wtDrawsOf("fill", GR_STYLE_CLEAR);
    ASSERT_EQ(bg.size(), 1u);
    EXPECT_EQ(bg[0].r, a->w_allArea);
    std::vector<WtDraw> text = wtDrawsOf("text", GR_STYLE_BORDER);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "layout");
    EXPECT_FALSE(a->w_flags & WIND_ICONCHANGED);
    // Not redrawn again until the icon changes.
    wtDraws.clear();
    WindUpdate();
    EXPECT_TRUE(wtDraws.empty());
    WindIconChanged(a);
    WindUpdate();
    EXPECT_FALSE(wtDraws.empty());
    a->w_flags &= ~WIND_ICONIC;
}

TEST_F(WindDisplay, SeparateUpdatePlanes)
{
    WindowRec *b = wtOpen(wtOther, 250, 0, 450, 200);
    WindUpdate();
    wtRedisplays.clear();
    WindSeparateRedisplay(a);
    ASSERT_NE(a->w_updatePlane, nullptr);
    Rect r = wtRect(20, 20, 30, 30);
    WindAreaChanged(nullptr, &r);   // every window, each in its own plane
    // The area lies wholly within A, yet B's plane, the shared one, is marked too. The update then
    // redisplays A alone, because the area does not reach B, which starts at x = 250.
    EXPECT_EQ(wtDamage(a->w_updatePlane, wtRect(0, 0, 600, 600)).size(), 1u);
    EXPECT_EQ(wtDamage(windSharedUpdatePlane, wtRect(0, 0, 600, 600)).size(), 1u);   // b's
    WindUpdate();
    EXPECT_TRUE(wtDamage(a->w_updatePlane, wtRect(0, 0, 600, 600)).empty());
    ASSERT_EQ(wtRedisplays.size(), 1u);
    EXPECT_EQ(wtRedisplays[0].w, a);
    // This flag is a global rather than part of a window, so it is put back by hand.
    windSeparateRedisplay = false;
    WindDelete(b);
}

TEST_F(WindDisplay, OnlyWindow)
{
    WindowRec *w = nullptr;
    // A null window is filled in when exactly one window exists. With two the choice is ambiguous
    // and it stays null, while a window already given is kept.
    WindCheckOnlyWindow(&w);
    EXPECT_EQ(w, a);
    WindowRec *b = wtOpen(wtOther, 250, 0, 450, 200);
    w = nullptr;
    WindCheckOnlyWindow(&w);
    EXPECT_EQ(w, nullptr);
    w = b;
    WindCheckOnlyWindow(&w);
    EXPECT_EQ(w, b);
}
