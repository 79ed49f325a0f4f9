// The colour-map window on the null display with a recording driver: its
// creation, drawing, bars, pumps, picks, commands and undo.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "cmwind/cmwInt.h"
#include "graphics/graphics.h"
#include "main/main.h"
#include "undo/undo.h"
#include "utils/test/scratchDir.h"
#include "windows/test/windTestSupport.h"

// ---- colour spaces ----

struct Rgb {
    double r, g, b;
};

TEST(CmwColorSpaces, HsvAndHlsOfPrimariesAndGreys)
{
    // Hue is a fraction of a full turn: magenta lies at 300 of 360 degrees, 5/6. For {0.5, 0.25,
    // 0} the spread is 0.5, so the hue is (0.25 - 0) / 0.5 / 6 = 1/12. Greys have no hue: the
    // function returns 0, and hue and saturation come out as 0.
    struct {
        Rgb rgb;
        double h, s, v;
        int defined;
    } cases[] = {
        {{1, 0, 0}, 0, 1, 1, 1},        {{0, 1, 0}, 1.0 / 3, 1, 1, 1},
        {{0, 0, 1}, 2.0 / 3, 1, 1, 1},  {{1, 0, 1}, 5.0 / 6, 1, 1, 1},
        {{0.5, 0.25, 0}, 1.0 / 12, 1, 0.5, 1}, {{0.5, 0.5, 0.5}, 0, 0, 0.5, 0},
        {{0, 0, 0}, 0, 0, 0, 0},
    };
    for (auto &c : cases) {
        double h, s, v, r, g, b;
        EXPECT_EQ(cmwRGBtoHSV(c.rgb.r, c.rgb.g, c.rgb.b, &h, &s, &v), c.defined);
        EXPECT_NEAR(h, c.h, 1e-9);
        EXPECT_NEAR(s, c.s, 1e-9);
        EXPECT_NEAR(v, c.v, 1e-9);
        // Converting the results back must give the starting colour, which also covers the greys,
        // where the hue carries no information.
        cmwHSVtoRGB(h, s, v, &r, &g, &b);
        EXPECT_NEAR(r, c.rgb.r, 1e-9);
        EXPECT_NEAR(g, c.rgb.g, 1e-9);
        EXPECT_NEAR(b, c.rgb.b, 1e-9);
        // HLS is checked here by its round trip alone; its actual values are checked once, for
        // red, after the loop.
        double hl, sl, l;
        cmwRGBtoHLS(c.rgb.r, c.rgb.g, c.rgb.b, &hl, &sl, &l);
        cmwHLStoRGB(hl, sl, l, &r, &g, &b);
        EXPECT_NEAR(r, c.rgb.r, 1e-9);
        EXPECT_NEAR(g, c.rgb.g, 1e-9);
        EXPECT_NEAR(b, c.rgb.b, 1e-9);
    }
    double h, s, l;
    EXPECT_EQ(cmwRGBtoHLS(1, 0, 0, &h, &s, &l), 1);
    EXPECT_NEAR(s, 1, 1e-9);
    EXPECT_NEAR(l, 0.5, 1e-9);

    // A hue of 1 is sector 0 again; a negative hue leaves the outputs alone.
    double r = -1, g = -1, b = -1;
    cmwHSVtoRGB(1, 1, 1, &r, &g, &b);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    // No colour component can be -1, so finding it afterwards proves that the output was not
    // written.
    r = g = b = -1;
    cmwHSVtoRGB(-0.5, 1, 1, &r, &g, &b);
    EXPECT_EQ(r, -1);
}

TEST(CmwColorSpaces, ClipToGamutScalesDownAndRemovesNegatives)
{
    // The largest component, 2, is brought down to 1 and the others are scaled by the same half,
    // which keeps their proportions.
    double r = 2, g = 1, b = 0.5;
    cmwClipToGamut(&r, &g, &b);
    EXPECT_NEAR(r, 1, 1e-9);
    EXPECT_NEAR(g, 0.5, 1e-9);
    EXPECT_NEAR(b, 0.25, 1e-9);
    // Raising blue from -0.1 to 0 adds 0.1, so red and green together must give up 0.1 for the sum
    // to stay at 0.5 + 0.5 - 0.1 = 0.9.
    r = 0.5, g = 0.5, b = -0.1;
    cmwClipToGamut(&r, &g, &b);
    EXPECT_EQ(b, 0);
    EXPECT_NEAR(r + g + b, 0.9, 1e-9);  // the sum is kept
    EXPECT_GE(r, 0);
    EXPECT_GE(g, 0);
}

// ---- the window ----

namespace {

// What the next pixel read returns, whatever window and point are asked for; a test sets it before
// it makes a pick.
int pixelAnswer = 0;
int testReadPixel(WindowRec *, int, int)
{
    return pixelAnswer;
}

// Writes the map's bytes directly, three to an entry, so entry 5 is bytes 15 to 17. Going round
// the window's own commands keeps a starting colour out of the undo list and leaves cmwModified as
// it was.
void setColor(int i, int r, int g, int b)
{
    GrColorMap[3 * i] = (unsigned char) r;
    GrColorMap[3 * i + 1] = (unsigned char) g;
    GrColorMap[3 * i + 2] = (unsigned char) b;
}

std::string colorOf(int i)
{
    int r, g, b;
    GrGetColor(i, &r, &g, &b);
    return std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
}

// Returns the whole file as one string; a file that cannot be opened gives an empty string, which
// then fails the comparison with the expected text.
std::string readFile(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

class CmwTest : public ScratchDirTest {
protected:
    void SetUp() override
    {
        // Runs before each test, so CMWinit has to bear being called again in the same process.
        CMWinit();
        wtReset();
        CMWReset();
        // Events left by an earlier test would otherwise be undone by this one and upset the
        // counts that UndoBackward returns.
        UndoFlush();
        // The mask is also the highest entry number: 0377 is 255. Some tests lower it, so it is
        // set afresh here.
        grBitPlaneMask = 0377;
        GrReadPixelProc = testReadPixel;
        pixelAnswer = 0;
        for (int i = 0; i < GR_NUM_COLORS; i++)
            setColor(i, 0, 0, 0);
        // The monitor type is the third part of the default file name that the save test expects,
        // std.7bit.std.cmap1.
        StrDup(&MainMonitorType, "std");
        MakeScratch("cmwtest", {}, {});
    }

    void TearDown() override
    {
        wtReset();
        CMWReset();
        RemoveScratch();
    }

    // A new colour window with its argument (none when empty), or NULL when
    // none was made.  (The window tests' own "colorish" client makes the
    // name "color" ambiguous to specialopen here.)
    WindowRec *open(const std::string &arg)
    {
        // The window does not keep this frame: the first test expects it 250 by 200 at the lower
        // right of the screen.
        Rect frame = wtRect(0, 0, 300, 300);
        // WindCreate takes its arguments as char *, so the word is copied into a string whose text
        // may be written to.
        std::string word = arg;
        char *argv[1] = {word.data()};
        return WindCreate(CMWclientID, &frame, false, arg.empty() ? 0 : 1, argv);
    }

    int color(WindowRec *w) { return ((CMWclientRec *) w->w_clientData)->cmw_color; }

    // A screen point inside the window's drawing area.
    Point inside(WindowRec *w)
    {
        // Two pixels in from the lower-left corner of the drawing area, so inside the border.
        return Point{w->w_screenArea.r_xbot + 2, w->w_screenArea.r_ybot + 2};
    }

    // A typed command inside the window.
    WtOutput type(WindowRec *w, const std::string &line)
    {
        Point p = inside(w);
        return wtCapture([&] { wtSend(line, p.p_x, p.p_y); });
    }

    // Presses and releases the button exactly over the surface point: the
    // view is made one unit a pixel around it first.
    WtOutput click(WindowRec *w, int x, int y, int button)
    {
        const Rect &s = w->w_screenArea;
        int W = s.r_xtop - s.r_xbot, H = s.r_ytop - s.r_ybot;
        // The view gets as many surface units as the area has pixels. W / 2 is taken off both
        // sides and W added to one, so an odd width survives: 241 gives x - 120 to x + 121,
        // exactly 241 units.
        Rect view = wtRect(x - W / 2, y - H / 2, x - W / 2 + W, y - H / 2 + H);
        WindMove(w, &view);
        // The point is sent to the screen and back to prove that the click lands on it exactly. A
        // rounding error of a few units would matter at the edges of a bar, where a component must
        // come out as exactly 0 or 255.
        Point surface = {x, y}, screen, back;
        WindSurfaceToScreenPoint(w, &surface, &screen);
        WindPointToSurface(w, &screen, &back, nullptr);
        EXPECT_EQ(back.p_x, x);
        EXPECT_EQ(back.p_y, y);
        WtOutput out = wtCapture([&] {
            wtButton(button, TX_BUTTON_DOWN, screen.p_x, screen.p_y);
            wtButton(button, TX_BUTTON_UP, screen.p_x, screen.p_y);
        });
        // Brings the whole drawing back into view, so that later steps find the bars and the
        // colour box on the screen.
        WindMove(w, (Rect *) &cmwSurfaceArea);
        return out;
    }
};

TEST_F(CmwTest, OpenedAtTheScreensLowerRightWithTheColourInItsCaption)
{
    WindowRec *w = open("17");
    ASSERT_NE(w, nullptr);
    // The argument is read as octal: "17" is entry 15, and the caption shows it with a leading 0.
    EXPECT_EQ(color(w), 017);
    EXPECT_STREQ(w->w_caption, "COLOR = 017");
    EXPECT_EQ(w->w_frameArea, wtRect(GrScreenRect.r_xtop - 250, 0, GrScreenRect.r_xtop, 200));
    // No scroll bars and no caption bar: a plain border all round.
    EXPECT_EQ(w->w_flags & (WIND_SCROLLBARS | WIND_CAPTION), 0);
    // The border takes 4 pixels at the top as well as at the left; a caption bar would take more
    // at the top.
    EXPECT_EQ(w->w_screenArea.r_ytop, w->w_allArea.r_ytop - 4);
    EXPECT_EQ(w->w_screenArea.r_xbot, w->w_allArea.r_xbot + 4);
    // The whole fixed drawing is in view.
    const Rect &v = w->w_surfaceArea;
    EXPECT_TRUE(v.r_xbot <= 0 && v.r_ybot <= 1500 && v.r_xtop >= 24000 && v.r_ytop >= 17000);
    WindowRec *w0 = open("");
    ASSERT_NE(w0, nullptr);
    EXPECT_EQ(color(w0), 0);
}

TEST_F(CmwTest, AColourTheMapDoesNotHaveIsRefused)
{
    // The mask sets the limit: with 0177 the highest entry is 127, so octal 200, which is 128, is
    // one too many. "9" and "-1" fail earlier, since neither is made of octal digits.
    struct {
        int mask;
        const char *arg, *err;
    } cases[] = {
        {0377, "400", "This colormap only has values from 0 to 377 (octal)\n"},
        {0177, "200", "This colormap only has values from 0 to 177 (octal)\n"},
        {0377, "9", "A color is an octal number: 9\n"},
        {0377, "-1", "A color is an octal number: -1\n"},
    };
    for (auto &c : cases) {
        grBitPlaneMask = c.mask;
        WtOutput out = wtCapture([&] { EXPECT_EQ(open(c.arg), nullptr) << c.arg; });
        EXPECT_EQ(out.err, c.err);
    }
    grBitPlaneMask = 0377;
    WindowRec *w = open("3");
    ASSERT_NE(w, nullptr);
    // The same words typed as a command in an open window must give the same messages and leave it
    // on entry 3.
    for (auto &c : cases) {
        grBitPlaneMask = c.mask;
        EXPECT_EQ(type(w, std::string("color ") + c.arg).err, c.err);
        EXPECT_EQ(color(w), 3);
    }
}

TEST_F(CmwTest, DrawsBarsToTheComponentsWithNamesPumpsColourBoxAndTitle)
{
    setColor(017, 255, 0, 51);
    WindowRec *w = open("17");
    ASSERT_NE(w, nullptr);
    // Forgets what was drawn when the window was opened, so that the checks below see the full
    // redraw alone.
    wtDraws.clear();
    WindRedisplay(w);
    WindUpdate();
    // TRUE when a fill of this style covers exactly the given surface rectangle. It converts with
    // WindSurfaceToScreen as the drawing code does, so both sides are rounded alike and can be
    // compared for equality.
    auto fillOf = [&](const Rect &surface, int style) {
        Rect screen;
        WindSurfaceToScreen(w, (Rect *) &surface, &screen);
        for (const WtDraw &d : wtDrawsOf("fill", style))
            if (d.r == screen)
                return true;
        return false;
    };
    // Red full (plus the half a step of display), green empty, blue a fifth.
    EXPECT_TRUE(fillOf(wtRect(2000, 8000, 2000 + (int) (8000 * 255.5 / 255), 9000), 135));
    // A component of 0 still shows a sliver: 8000 * 0.5 / 255 is cut to 15 units.
    EXPECT_TRUE(fillOf(wtRect(2000, 5000, 2000 + (int) (8000 * 0.5 / 255), 6000), 138));
    // 8000 * 51.5 / 255 is cut to 1615 units, so the blue bar is filled up to x = 3615.
    EXPECT_TRUE(fillOf(wtRect(2000, 2000, 2000 + (int) (8000 * 51.5 / 255), 3000), 141));
    for (const cmwBar &bar : cmwBars)
        EXPECT_TRUE(fillOf(bar.cb_rect, GR_STYLE_CELL)) << bar.cb_name;
    // The colour box in the colour being edited, then its outline.
    EXPECT_TRUE(fillOf(cmwColorBox, 017));
    EXPECT_TRUE(fillOf(cmwColorBox, GR_STYLE_CELL));

    // A multiset, because "-" and "+" must each appear six times; a plain set would hide a missing
    // pump. The order of drawing does not matter.
    std::multiset<std::string> texts;
    for (const WtDraw &d : wtDrawsOf("text", GR_STYLE_CELL))
        texts.insert(d.text);
    std::multiset<std::string> expected = {"Red", "Green", "Blue", "Hue", "Saturation", "Value",
                                           "Color Being Edited"};
    for (int i = 0; i < 6; i++) {
        expected.insert("-");
        expected.insert("+");
    }
    EXPECT_EQ(texts, expected);
}

TEST_F(CmwTest, BarsAndPumpsChangeTheEntry)
{
    // Each case starts from its own colour and makes one click. Half way along a bar gives 0.5 *
    // 255 = 127.5, rounded to 128. A red pump moves by 0.0078 * 255, about 2, and stops at 0 and
    // 255. The value pump takes 0.01 from 200 / 255, giving 197.45 and, at half saturation, 98.7:
    // 197 99 99. The left edge of the saturation bar removes all colour but keeps the value, hence
    // 200 200 200.
    struct {
        Rgb start;
        int x, y, button;
        const char *result;
    } cases[] = {
        // A bar's edges give 0 and 255.
        {{100, 100, 100}, 2000, 8500, TX_LEFT_BUTTON, "0 100 100"},
        {{100, 100, 100}, 10000, 5500, TX_LEFT_BUTTON, "100 255 100"},
        {{100, 100, 100}, 6000, 2000, TX_LEFT_BUTTON, "100 100 128"},
        // Red, green and blue pumps: 2 with the left button, 10 with others.
        {{100, 100, 100}, 11000, 8500, TX_LEFT_BUTTON, "102 100 100"},
        {{100, 100, 100}, 1000, 5500, TX_RIGHT_BUTTON, "100 90 100"},
        {{100, 100, 100}, 11000, 2500, TX_MIDDLE_BUTTON, "100 100 110"},
        {{255, 0, 0}, 11000, 8500, TX_LEFT_BUTTON, "255 0 0"},
        {{1, 0, 0}, 1000, 8500, TX_LEFT_BUTTON, "0 0 0"},
        // Hue on a grey stays grey; value and saturation pumps.
        {{90, 90, 90}, 23000, 8500, TX_RIGHT_BUTTON, "90 90 90"},
        {{200, 100, 100}, 13000, 2500, TX_LEFT_BUTTON, "197 99 99"},
        {{200, 100, 100}, 14000, 5500, TX_LEFT_BUTTON, "200 200 200"},
        // Elsewhere nothing happens.
        {{100, 100, 100}, 12000, 12000, TX_LEFT_BUTTON, "100 100 100"},
    };
    WindowRec *w = open("5");
    ASSERT_NE(w, nullptr);
    for (auto &c : cases) {
        setColor(5, (int) c.start.r, (int) c.start.g, (int) c.start.b);
        // Clears the modified flag set by the case before, so that each case shows its own effect
        // on it.
        CMWReset();
        click(w, c.x, c.y, c.button);
        EXPECT_EQ(colorOf(5), c.result) << c.x << " " << c.y;
        // Only the click beside the bars leaves the map unmodified. A pump counts as a change even
        // when the colour stays the same, as with red already at 255 or a hue step on a grey.
        EXPECT_EQ(cmwModified, std::string(c.result) != "100 100 100") << c.x << " " << c.y;
    }
}

TEST_F(CmwTest, ChangesAreUndoneAndRedoneAndRedrawTheWindowsOfThatEntry)
{
    setColor(5, 100, 100, 100);
    // Two windows on the same entry and one on another: a change to entry 5 has to reach the first
    // two and pass the third by.
    WindowRec *a = open("5");
    WindowRec *b = open("5");
    WindowRec *c = open("6");
    ASSERT_TRUE(a && b && c);
    // Side by side, so that what is drawn tells the windows apart.
    Rect left = wtRect(0, 0, 250, 200), middle = wtRect(0, 250, 250, 450);
    WindReframe(b, &left, false, false);
    WindReframe(c, &middle, false, false);
    WindUpdate();
    click(a, 11000, 8500, TX_LEFT_BUTTON);
    click(a, 11000, 8500, TX_LEFT_BUTTON);
    EXPECT_EQ(colorOf(5), "104 100 100");
    // Counts the fills that lie wholly inside the window's drawing area; the records carry no
    // window, so position is the only way to tell.
    auto drawnIn = [](WindowRec *w) {
        int n = 0;
        for (const WtDraw &d : wtDraws)
            if (d.what == "fill" && d.r.r_xbot >= w->w_screenArea.r_xbot
                && d.r.r_xtop <= w->w_screenArea.r_xtop && d.r.r_ybot >= w->w_screenArea.r_ybot
                && d.r.r_ytop <= w->w_screenArea.r_ytop)
                n++;
        return n;
    };
    // Redraws still pending from the clicks are carried out first and then forgotten, so what
    // follows comes from the undo alone.
    WindUpdate();
    wtDraws.clear();
    // Each click made its own event, so one step back goes from 104 to 102 and not to 100.
    ASSERT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(colorOf(5), "102 100 100");
    WindUpdate();
    // The clicks went to the first window, so a redraw here shows that undo looks for the windows
    // by their entry.
    EXPECT_GT(drawnIn(b), 0);
    EXPECT_EQ(drawnIn(c), 0);
    UndoBackward(1);
    EXPECT_EQ(colorOf(5), "100 100 100");
    UndoForward(2);
    EXPECT_EQ(colorOf(5), "104 100 100");
    // Undo leaves the modified flag alone.
    EXPECT_TRUE(cmwModified);

    // Nothing is recorded while undo is off.
    UndoFlush();
    UndoDisable();
    click(a, 11000, 8500, TX_LEFT_BUTTON);
    UndoEnable();
    // The list was emptied before the click, so 0 means that the click added nothing; its colour,
    // 104 + 2 = 106, stays.
    EXPECT_EQ(UndoBackward(1), 0);
    EXPECT_EQ(colorOf(5), "106 100 100");
}

TEST_F(CmwTest, APickInTheColourBoxEditsOrCopiesThePixelsEntry)
{
    setColor(5, 10, 20, 30);
    setColor(9, 1, 2, 3);
    WindowRec *w = open("11");
    ASSERT_NE(w, nullptr);
    // Pressed in the colour box, released over a pixel of entry 5.
    auto pick = [&](int button, int pixel) {
        // The release at (10, 300) lies above and to the left of the window; the answer set here
        // stands for the pixel found there.
        pixelAnswer = pixel;
        Rect box;
        WindSurfaceToScreen(w, (Rect *) &cmwColorBox, &box);
        int x = (box.r_xbot + box.r_xtop) / 2, y = (box.r_ybot + box.r_ytop) / 2;
        return wtCapture([&] {
            wtButton(button, TX_BUTTON_DOWN, x, y);
            wtButton(button, TX_BUTTON_UP, 10, 300);
        });
    };
    // The left button moves the window to the pixel's entry. No colour changes, so the map stays
    // unmodified.
    EXPECT_EQ(pick(TX_LEFT_BUTTON, 5).out, "Release button over new color to edit.\n");
    EXPECT_EQ(color(w), 5);
    EXPECT_STREQ(w->w_caption, "COLOR = 05");
    EXPECT_FALSE(cmwModified);

    type(w, "color 11");
    EXPECT_EQ(color(w), 9);
    // The other buttons keep the window on its entry, 9, and copy the pixel's colour into it; that
    // is a change to the map and one undo event.
    EXPECT_EQ(pick(TX_MIDDLE_BUTTON, 5).out, "Release button over color to copy.\n");
    EXPECT_EQ(colorOf(9), "10 20 30");
    EXPECT_TRUE(cmwModified);
    UndoBackward(1);
    EXPECT_EQ(colorOf(9), "1 2 3");

    // An unreadable pixel is entry 0; one the map does not have is refused.
    setColor(0, 7, 7, 7);
    EXPECT_EQ(pick(TX_RIGHT_BUTTON, -1).err, "Couldn't read that pixel!\n");
    EXPECT_EQ(colorOf(9), "7 7 7");
    // The highest entry is now 63, so 0100, which is 64, is the first one refused, and the window
    // stays where it was.
    grBitPlaneMask = 077;
    EXPECT_EQ(pick(TX_LEFT_BUTTON, 0100).err,
              "This colormap only has values from 0 to 77 (octal)\n");
    EXPECT_EQ(color(w), 9);
    // A release without a press in the colour box picks nothing.
    pixelAnswer = 5;
    wtCapture([&] { wtButton(TX_LEFT_BUTTON, TX_BUTTON_UP, 10, 300); });
    EXPECT_EQ(color(w), 9);
}

TEST_F(CmwTest, ColorCommandPrintsOrChoosesTheEntry)
{
    setColor(017, 1, 2, 250);
    WindowRec *w = open("17");
    ASSERT_NE(w, nullptr);
    // The entry is shown in both bases, while the components are decimal.
    EXPECT_EQ(type(w, "color").out,
              "Current color is 17 octal (15 decimal) (red = 1, green = 2, blue = 250)\n");
    type(w, "color 21");
    EXPECT_EQ(color(w), 021);
    EXPECT_STREQ(w->w_caption, "COLOR = 021");
    EXPECT_EQ(type(w, "color 1 2").err, "Usage: color [#]\n");
    EXPECT_EQ(color(w), 021);
}

TEST_F(CmwTest, SaveWritesTheMapAndLoadReadsItBack)
{
    setColor(1, 10, 20, 30);
    setColor(2, 10, 20, 30);
    WindowRec *w = open("1");
    ASSERT_NE(w, nullptr);
    click(w, 11000, 8500, TX_LEFT_BUTTON);  // entry 1 becomes 12 20 30
    // A wrong number of arguments is refused before anything is saved, so the map still counts as
    // modified.
    EXPECT_EQ(type(w, "save a b").err, "Usage: save [techStyle displayStyle monitorType]\n");
    EXPECT_TRUE(cmwModified);
    type(w, "save");
    EXPECT_FALSE(cmwModified);
    // Each line is a colour and the last entry that has it: entry 0 is black, 1 and 2 have their
    // own colours, and one line covers the black entries 3 to 255.
    EXPECT_EQ(readFile("std.7bit.std.cmap1"), "0 0 0 0\n12 20 30 1\n10 20 30 2\n0 0 0 255\n");
    type(w, "save t d m");
    EXPECT_EQ(readFile("t.d.m.cmap1"), readFile("std.7bit.std.cmap1"));

    // Loading replaces the map (unmodified: nothing is asked) and redraws.
    setColor(2, 99, 99, 99);
    WindUpdate();
    wtDraws.clear();
    EXPECT_EQ(type(w, "load t d m").out, "");
    EXPECT_EQ(colorOf(2), "10 20 30");
    WindUpdate();
    EXPECT_FALSE(wtDraws.empty());
    EXPECT_EQ(type(w, "load t").err, "Usage: load [techStyle displayStyle monitorType]\n");
}
