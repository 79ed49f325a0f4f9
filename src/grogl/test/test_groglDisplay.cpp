// The OpenGL driver on an X server of the test's own with Mesa's GLX (the
// tests skip where the server has none): the colours of opaque and blended
// styles on the screen, stipples, dashed lines, the grid, text, glyphs,
// windows of different sizes, cursors, colour-map changes and the display
// type with its relay. Pixels are read back from the X windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/test/grDriverTest.h"
#include "graphics/test/grXvfb.h"
#include "grogl/groglInt.h"
#include "textio/test/txDoubles.h"

namespace {

const std::string sysDir = std::string(ZAMIX_SOURCE_DIR) + "/sys";

struct RGB {
    int r, g, b;
};

class GroglDisplay : public ::testing::Test {
  protected:
    std::string home;

    void SetUp() override
    {
        if (system("command -v Xvfb >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        std::string display = grXvfbDisplay(24);
        ASSERT_FALSE(display.empty()) << "Xvfb could not be started";
        setenv("DISPLAY", display.c_str(), 1);
        Display *d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        int errorBase, eventBase;
        bool glx = glXQueryExtension(d, &errorBase, &eventBase);
        XCloseDisplay(d);
        if (!glx)
            GTEST_SKIP() << "the X server has no GLX (Mesa: libgl1-mesa-dri, libglx-mesa0)";

        GrReset();
        txdInit();
        txdReset();
        grtWindowCalls.clear();
        GrSetWindowProcs(&grtRecordingProcs, nullptr);
        char tmpl[] = "/tmp/grogl-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home = tmpl;
        setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override
    {
        GrOGLClose();
        GrSetWindowProcs(nullptr, nullptr);
        GrReset();
        if (!home.empty())
            (void)system(("rm -rf " + home).c_str());
    }

    // Opens the display as start-up does: the driver, then the styles and
    // the colour map.
    bool open(const std::string &styles = sysDir)
    {
        groglFillDriverTable();
        if (!GrOGLInit())
            return false;
        GrScreenRect = {{0, 0},
                        {DisplayWidth(grXdpy, grXscreen), DisplayHeight(grXdpy, grXscreen)}};
        if (GrLoadStyles("mos", styles.c_str(), nullptr) != 0)
            return false;
        return GrReadCMap("mos", nullptr, "std", styles.c_str(), nullptr);
    }

    // The colour of OpenGL pixel (x, y) of the window, counted from its
    // lower-left corner.
    RGB shown(WindowRec *w, int x, int y)
    {
        int height = w->w_frameArea.r_ytop - w->w_frameArea.r_ybot;
        XImage *image = XGetImage(grXdpy, (Window)w->w_driverData, x, height - 1 - y, 1, 1,
                                  AllPlanes, ZPixmap);
        unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        auto part = [&](unsigned long mask) {
            int shift = __builtin_ctzl(mask);
            return (int)((p & mask) >> shift);
        };
        return {part(groglVisual.red_mask), part(groglVisual.green_mask),
                part(groglVisual.blue_mask)};
    }
    static RGB colour(int index)
    {
        int r, g, b;
        GrGetColor(index, &r, &g, &b);
        return {r, g, b};
    }
    static RGB styleColour(int style)
    {
        return colour(GrDisplayStyles[style].color);
    }
    void expectNear(RGB got, RGB want, int slack, const std::string &where)
    {
        EXPECT_NEAR(got.r, want.r, slack) << where;
        EXPECT_NEAR(got.g, want.g, slack) << where;
        EXPECT_NEAR(got.b, want.b, slack) << where;
    }
    bool isBackground(WindowRec *w, int x, int y)
    {
        RGB c = shown(w, x, y), bg = styleColour(GR_STYLE_CLEAR);
        return c.r == bg.r && c.g == bg.g && c.b == bg.b;
    }
    void fill(WindowRec *w, int style, Rect r)
    {
        GrOGLLock(w, true);
        GrDrawStyledBox(&r, style);
        GrOGLUnlock(w);
        GrOGLFlush();
    }
    void clear(GrtWindow &t)
    {
        fill(&t.w, GR_STYLE_CLEAR, t.w.w_allArea);
    }
};

TEST_F(GroglDisplay, OpaqueStylesKeepTheirColourAndOthersBlend)
{
    ASSERT_TRUE(open());
    EXPECT_STREQ(GrStyleType, "OpenGL");
    EXPECT_STREQ(GrCMapType, "OpenGL");
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrOGLCreateWindow(&t.w));
    clear(t);
    expectNear(shown(&t.w, 200, 300), styleColour(GR_STYLE_CLEAR), 0, "background");

    // ndiff, then poly over part of it: each shows its own colour over the
    // background, and where they overlap poly is blended over ndiff.
    fill(&t.w, 1, {{10, 10}, {60, 60}});
    fill(&t.w, 3, {{40, 40}, {90, 90}});
    RGB ndiff = styleColour(1), poly = styleColour(3);
    expectNear(shown(&t.w, 20, 20), ndiff, 1, "ndiff");
    expectNear(shown(&t.w, 80, 80), poly, 1, "poly");
    GroglColor p = groglStyleColor(GrDisplayStyles[3].mask, poly.r, poly.g, poly.b);
    auto over = [](float c, int below) {
        c = c < 0 ? 0 : c > 1 ? 1 : c;
        return (int)(127.5f * c + 0.5f * (float)below);
    };
    expectNear(shown(&t.w, 50, 50), {over(p.red, ndiff.r), over(p.green, ndiff.g), over(p.blue, ndiff.b)},
               2, "poly over ndiff");
    // The box's style is opaque: its colour whatever lies beneath.
    fill(&t.w, GR_STYLE_SOLID, {{45, 45}, {55, 55}});
    expectNear(shown(&t.w, 50, 50), styleColour(GR_STYLE_SOLID), 0, "opaque");
    // A rectangle covers its lower-left corner up to, not including, the
    // upper-right one.
    expectNear(shown(&t.w, 54, 54), styleColour(GR_STYLE_SOLID), 0, "inside");
    EXPECT_NE(shown(&t.w, 55, 50).g, styleColour(GR_STYLE_SOLID).g);
    EXPECT_NE(shown(&t.w, 50, 55).g, styleColour(GR_STYLE_SOLID).g);
}

TEST_F(GroglDisplay, StipplesAreTheirRowsRepeated)
{
    ASSERT_TRUE(open());
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrOGLCreateWindow(&t.w));
    clear(t);
    // Stipple 1: one pixel a row, moving one column a row.
    GrDisplayStyles[200] = {0177, 040, 0, GR_FILL_STIPPLE, 1};
    fill(&t.w, 200, {{0, 0}, {64, 64}});
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) {
            bool set = (GrStipples[1][y % 8] >> (7 - x % 8)) & 1;
            EXPECT_EQ(!isBackground(&t.w, x, y), set) << x << " " << y;
        }

    // Solid and stippled boxes of one colour drawn in one lock: each
    // keeps its own fill.
    clear(t);
    GrOGLLock(&t.w, true);
    Rect solid = {{100, 100}, {120, 120}}, dotted = {{130, 100}, {150, 120}};
    GrDrawStyledBox(&solid, GR_STYLE_SOLID);
    GrDrawStyledBox(&dotted, GR_STYLE_PALE);
    GrOGLUnlock(&t.w);
    GrOGLFlush();
    int solidInked = 0, dottedInked = 0;
    for (int x = 0; x < 20; x++)
        for (int y = 0; y < 20; y++) {
            solidInked += !isBackground(&t.w, 100 + x, 100 + y);
            dottedInked += !isBackground(&t.w, 130 + x, 100 + y);
        }
    EXPECT_EQ(solidInked, 400);
    EXPECT_GT(dottedInked, 0);
    EXPECT_LT(dottedInked, 200);

    // A stipple no line defined: said once, drawn solid.
    GrDisplayStyles[202] = {0177, 040, 0, GR_FILL_STIPPLE, 30};
    std::string err = grtErrorsOf([&] {
        fill(&t.w, 202, {{200, 10}, {210, 20}});
        fill(&t.w, 1, {{300, 300}, {301, 301}});
        fill(&t.w, 202, {{200, 30}, {210, 40}});
    });
    EXPECT_EQ(err, "Stipple 30 is not defined; drawing solid instead.\n");
    expectNear(shown(&t.w, 205, 15), colour(040), 0, "undefined stipple");
    expectNear(shown(&t.w, 206, 36), colour(040), 0, "undefined stipple");
}

TEST_F(GroglDisplay, DashedAndSolidLines)
{
    ASSERT_TRUE(open());
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrOGLCreateWindow(&t.w));
    clear(t);
    // A horizontal line on a pixel boundary lands in one of the two rows.
    auto inked = [&](int x, int y) { return !isBackground(&t.w, x, y) || !isBackground(&t.w, x, y - 1); };
    GrDisplayStyles[201] = {0177, 040, 0340, GR_FILL_OUTLINE, 0};
    GrDisplayStyles[203] = {0177, 040, 0377, GR_FILL_OUTLINE, 0};
    GrOGLLock(&t.w, true);
    GrSetStuff(201);
    GrClipLine(100, 200, 180, 200);
    GrSetStuff(203);
    GrClipLine(100, 300, 180, 300);
    GrOGLUnlock(&t.w);
    GrOGLFlush();
    // 0xE0 repeats every 8 pixels, 3 of them drawn.
    int on = 0;
    for (int x = 110; x < 150; x++) {
        on += inked(x, 200);
        EXPECT_EQ(inked(x, 200), inked(x + 8, 200)) << x;
    }
    EXPECT_EQ(on, 15);
    for (int x = 110; x < 170; x++) EXPECT_TRUE(inked(x, 300)) << x;
}

TEST_F(GroglDisplay, TheGridIsDrawnWhereItsCellsAreWideEnough)
{
    ASSERT_TRUE(open());
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrOGLCreateWindow(&t.w));
    clear(t);
    GrOGLLock(&t.w, true);
    groglSetWMandC(0177, 040);
    Rect clip = {{0, 0}, {99, 99}};
    Rect narrow = {{0, 0}, {3 * 4096, 3 * 4096}};
    EXPECT_FALSE(GrOGLDrawGrid(&narrow, 0377, &clip));
    Rect cell = {{0, 0}, {10 * 4096, 10 * 4096}};
    EXPECT_TRUE(GrOGLDrawGrid(&cell, 0377, &clip));
    GrOGLUnlock(&t.w);
    GrOGLFlush();
    auto column = [&](int x, int y) { return !isBackground(&t.w, x, y) || !isBackground(&t.w, x - 1, y); };
    EXPECT_TRUE(column(20, 55));
    EXPECT_FALSE(column(25, 55));
    EXPECT_FALSE(column(24, 55));
    // Nothing beyond the clip.
    EXPECT_FALSE(column(20, 150));
    EXPECT_FALSE(column(120, 55));
}

TEST_F(GroglDisplay, TextIsDrawnWholeOrNotAtAll)
{
    ASSERT_TRUE(open());
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrOGLCreateWindow(&t.w));
    for (const GroglFontLists &f : groglFontLists) EXPECT_NE(f.base, 0u);
    clear(t);
    GrDisplayStyles[201] = {0177, 060, 0, GR_FILL_SOLID, 0};
    auto inked = [&](Rect area) {
        int n = 0;
        for (int x = area.r_xbot; x <= area.r_xtop; x++)
            for (int y = area.r_ybot; y <= area.r_ytop; y++) n += !isBackground(&t.w, x, y);
        return n;
    };
    Rect screen = {{0, 0}, {399, 499}};
    Rect drawn, box;
    GrOGLLock(&t.w, true);
    Point p = {50, 100};
    ASSERT_TRUE(GrPutText("WWWW", 201, &p, GEO_NORTHEAST, GR_TEXT_MEDIUM, false, &screen, &drawn));
    grx11SetCharSize(GR_TEXT_MEDIUM);
    GrX11TextSize("WWWW", GR_TEXT_MEDIUM, &box);
    // Under a window above, nothing.
    Point q = {50, 300};
    LinkedRect cover = {{{0, 250}, {399, 350}}, nullptr};
    GrOGLPutText("WWWW", &q, &screen, &cover);
    // Covered up to its top but not at its sides: the box left has no
    // height, and all of the text is drawn.
    Point r = {50, 400};
    LinkedRect low = {{{52, 390}, {60, 400 + box.r_ytop}}, nullptr};
    GrOGLPutText("WWWW", &r, &screen, &low);
    GrOGLUnlock(&t.w);
    GrOGLFlush();
    EXPECT_GT(inked(drawn), 20);
    EXPECT_EQ(inked({{drawn.r_xtop + 2, drawn.r_ybot}, {drawn.r_xtop + 12, drawn.r_ytop}}), 0);
    EXPECT_EQ(inked({{40, 280}, {120, 320}}), 0);
    EXPECT_EQ(inked({{50 + box.r_xbot, 400 + box.r_ybot}, {50 + box.r_xtop, 400 + box.r_ytop}}),
              inked(drawn));

    // A size no font has: said by the measuring, nothing drawn.
    clear(t);
    GrOGLLock(&t.w, true);
    std::string err = grtErrorsOf([&] {
        grx11SetCharSize(9);
        GrOGLPutText("WWWW", &p, &screen, nullptr);
    });
    GrOGLUnlock(&t.w);
    GrOGLFlush();
    EXPECT_EQ(err, "grx11SetCharSize: Unknown character size 9\n"
                   "GrX11TextSize: Unknown character size 9\n");
    EXPECT_EQ(inked({{40, 90}, {150, 130}}), 0);
}

TEST_F(GroglDisplay, GlyphsKeepToTheClipAndOffCoveredParts)
{
    ASSERT_TRUE(open());
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrOGLCreateWindow(&t.w));
    clear(t);
    // A 2 x 2 glyph: bottom row 1 2, top row 2 1.
    int pixels[4] = {1, 3, 3, 1};
    GrGlyph g = {{0, 0}, 2, 2, nullptr, nullptr, pixels};
    Point at = {30, 40};
    GrOGLLock(&t.w, true);
    GrOGLDrawGlyph(&g, &at);
    GrOGLUnlock(&t.w);
    GrOGLFlush();
    expectNear(shown(&t.w, 30, 40), styleColour(1), 0, "glyph");
    expectNear(shown(&t.w, 31, 40), styleColour(3), 0, "glyph");
    expectNear(shown(&t.w, 30, 41), styleColour(3), 0, "glyph");
    expectNear(shown(&t.w, 31, 41), styleColour(1), 0, "glyph");

    // Half outside the clip, partly under a window above.
    clear(t);
    int wide[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    GrGlyph row = {{0, 0}, 12, 1, nullptr, nullptr, wide};
    LinkedRect cover = {{{33, 0}, {35, 100}}, nullptr};
    t.w.w_obscuredBy = &cover;
    Point at2 = {30, 60};
    GrOGLLock(&t.w, true);
    Rect clip = {{0, 0}, {39, 499}};
    GrClipTo(&clip);
    GrOGLDrawGlyph(&row, &at2);
    // The style set before the glyph is set again after it.
    groglSetWMandC(GrDisplayStyles[GR_STYLE_SOLID].mask, GrDisplayStyles[GR_STYLE_SOLID].color);
    Rect after = {{100, 100}, {110, 110}};
    GrOGLDrawGlyph(&row, &at2);
    groglSetWMandC(GrDisplayStyles[GR_STYLE_SOLID].mask, GrDisplayStyles[GR_STYLE_SOLID].color);
    GrOGLFillRect(&after);
    GrOGLUnlock(&t.w);
    t.w.w_obscuredBy = nullptr;
    GrOGLFlush();
    for (int x = 28; x <= 43; x++) {
        bool drawn = (x >= 30 && x <= 32) || (x >= 36 && x <= 39);
        EXPECT_EQ(!isBackground(&t.w, x, 60), drawn) << x;
    }
    expectNear(shown(&t.w, 105, 105), styleColour(GR_STYLE_SOLID), 0, "after the glyph");
}

TEST_F(GroglDisplay, WindowsOfTheirOwnSizeNameAndEnd)
{
    ASSERT_TRUE(open());
    int sh = DisplayHeight(grXdpy, grXscreen);
    GrtWindow a(0, {{20, sh - 330}, {420, sh - 30}}, "adder [NOT BEING EDITED]");
    GrtWindow b(1, {{500, sh - 200}, {600, sh - 100}}, "chip EDITING adder2");
    ASSERT_TRUE(GrOGLCreateWindow(&a.w));
    ASSERT_TRUE(GrOGLCreateWindow(&b.w));
    EXPECT_EQ(grtWindowCalls, (std::vector<std::string>{"separate 0", "separate 1"}));
    Window xw = (Window)a.w.w_driverData;
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    XGetGeometry(grXdpy, xw, &root, &x, &y, &width, &height, &border, &depth);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(width, 400u);
    EXPECT_EQ(height, 300u);
    EXPECT_EQ((int)depth, groglVisual.depth);
    char *name = nullptr;
    XFetchName(grXdpy, xw, &name);
    EXPECT_STREQ(name, "adder");
    XFree(name);
    XFetchName(grXdpy, (Window)b.w.w_driverData, &name);
    EXPECT_STREQ(name, "adder2");
    XFree(name);

    // Each window is drawn in its own size and keeps its picture while the
    // other one is drawn.
    clear(a);
    clear(b);
    fill(&a.w, 1, a.w.w_allArea);
    fill(&b.w, 3, b.w.w_allArea);
    fill(&a.w, 3, {{390, 290}, {400, 300}});
    expectNear(shown(&a.w, 0, 0), styleColour(1), 1, "a");
    expectNear(shown(&a.w, 399, 0), styleColour(1), 1, "a");
    expectNear(shown(&a.w, 0, 299), styleColour(1), 1, "a");
    EXPECT_NE(shown(&a.w, 395, 295).g, shown(&a.w, 380, 280).g);
    expectNear(shown(&b.w, 0, 0), styleColour(3), 1, "b");
    expectNear(shown(&b.w, 99, 99), styleColour(3), 1, "b");

    // Moving and resizing through the X11 driver's entry.
    a.w.w_frameArea = {{100, sh - 700}, {700, sh - 100}};
    GrX11ConfigureWindow(&a.w);
    XSync(grXdpy, False);
    XGetGeometry(grXdpy, xw, &root, &x, &y, &width, &height, &border, &depth);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(width, 600u);
    // The resizing's event sets the drawing state of the new size.
    groglConfigure(&a.w, 600, 600);
    a.w.w_allArea = a.w.w_screenArea = {{0, 0}, {600, 600}};
    fill(&a.w, GR_STYLE_SOLID, a.w.w_allArea);
    expectNear(shown(&a.w, 599, 599), styleColour(GR_STYLE_SOLID), 0, "a resized");
    expectNear(shown(&a.w, 0, 0), styleColour(GR_STYLE_SOLID), 0, "a resized");

    GrOGLDeleteWindow(&a.w);
    HashEntry *h = HashLookOnly(&grXwindowTable, (const void *)xw);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->h_value, nullptr);
    EXPECT_EQ(a.w.w_driverData, nullptr);
    // The other window is drawn into still.
    fill(&b.w, GR_STYLE_SOLID, {{0, 0}, {10, 10}});
    expectNear(shown(&b.w, 5, 5), styleColour(GR_STYLE_SOLID), 0, "b after a went");
    expectNear(shown(&b.w, 50, 50), styleColour(3), 1, "b after a went");
}

TEST_F(GroglDisplay, CursorsOfSixteenBySixteenGlyphs)
{
    ASSERT_TRUE(open());
    GrGlyphs *cursors = nullptr;
    grtErrorsOf([&] { ASSERT_TRUE(GrReadGlyphs("bw", sysDir.c_str(), nullptr, &cursors)); });
    ASSERT_NE(cursors, nullptr);
    GrGlyphs many = {33, cursors->gr_glyph};
    EXPECT_EQ(grtErrorsOf([&] { GrOGLDefineCursor(&many); }), "X only has room for 32 cursors\n");
    GrX11SetCursor(0);
    EXPECT_EQ(grx11CurrentCursor(), 0u);

    // The last of three is 15 wide: two are made, and the screen is free.
    GrGlyphs three = {3, cursors->gr_glyph};
    int narrowPixels[15 * 16] = {};
    GrGlyph narrow = {{0, 0}, 15, 16, nullptr, nullptr, narrowPixels};
    GrGlyph *saved = cursors->gr_glyph[2];
    cursors->gr_glyph[2] = &narrow;
    EXPECT_EQ(grtErrorsOf([&] { GrOGLDefineCursor(&three); }),
              "Cursors for the X must be 16 X 16 pixels.\n");
    cursors->gr_glyph[2] = saved;
    EXPECT_FALSE(GrHaveLock());
    GrX11SetCursor(1);
    EXPECT_NE(grx11CurrentCursor(), 0u);
    unsigned long one = grx11CurrentCursor();
    GrX11SetCursor(2);
    EXPECT_EQ(grx11CurrentCursor(), one);
    GrFreeGlyphs(cursors);
}

TEST_F(GroglDisplay, ANewColourMapShowsAndStylesThatGoAreKept)
{
    // The styles from a directory of the test's own, which then loses them.
    std::string dir = home + "/sys";
    ASSERT_EQ(system(("mkdir -p " + dir + " && cp " + sysDir + "/mos.OpenGL.* " + dir).c_str()),
              0);
    ASSERT_TRUE(open(dir));
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrOGLCreateWindow(&t.w));
    clear(t);
    fill(&t.w, 1, {{10, 10}, {60, 60}});
    int c = GrDisplayStyles[1].color;
    GrPutColor(c, 120, 220, 130);
    // Drawn in the same colour index again: the new colour.
    fill(&t.w, 1, {{100, 10}, {150, 60}});
    expectNear(shown(&t.w, 120, 30), {120, 220, 130}, 1, "new colour");

    ASSERT_EQ(unlink((dir + "/mos.OpenGL.dstyle5").c_str()), 0);
    std::string err = grtErrorsOf([&] { GrPutColor(c, 110, 200, 120); });
    EXPECT_NE(err.find("The display styles could not be read again; those read stay.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(GrDisplayStyles[1].color, c);
    fill(&t.w, 1, {{200, 10}, {250, 60}});
    expectNear(shown(&t.w, 220, 30), {110, 200, 120}, 1, "still drawn");
}

TEST_F(GroglDisplay, TheDisplayTypeStartsTheRelayAndStopsIt)
{
    char type[] = "OGL";
    bool ok = false;
    std::string out = grtOutputOf([&] {
        grtErrorsOf([&] { ok = GrOGLSetDisplay(type, nullptr, nullptr); });
    });
    ASSERT_TRUE(ok);
    EXPECT_TRUE(GrSeparateWindows);
    EXPECT_EQ(GrScrollBarWidth, 14);
    EXPECT_STREQ(GrCursorType, "bw");
    EXPECT_STREQ(GrStyleType, "OpenGL");
    EXPECT_EQ(GrNumStipples, 32);
    EXPECT_EQ(GrScreenRect.r_xtop, DisplayWidth(grXdpy, grXscreen));
    EXPECT_EQ(GrScreenRect.r_ytop, DisplayHeight(grXdpy, grXscreen));
    EXPECT_EQ(GrReadPixelProc(nullptr, 1, 1), 0);
    EXPECT_EQ(GrDamagedProc, nullptr);
    EXPECT_EQ(grx11ConfigureHook, groglConfigure);
    // The relay's pipe and standard input are input devices.
    int relayFd = -1;
    for (int fd = 3; fd < 64; fd++)
        if (fd != ConnectionNumber(grXdpy) && txdDeviceProc(fd) != nullptr)
            relayFd = fd;
    ASSERT_GE(relayFd, 0);
    EXPECT_NE(txdDeviceProc(fileno(stdin)), nullptr);

    // A window made now is announced to the relay, which then hands back
    // what happens to it: its resizing reaches the window package.
    ASSERT_EQ(GrLoadStyles("mos", sysDir.c_str(), nullptr), 0);
    ASSERT_TRUE(GrReadCMap("mos", nullptr, "std", sysDir.c_str(), nullptr));
    GrtWindow t(5, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrOGLCreateWindow(&t.w));
    usleep(300000);
    XResizeWindow(grXdpy, (Window)t.w.w_driverData, 300, 200);
    XSync(grXdpy, False);
    int sh = GrScreenRect.r_ytop;
    std::string want = "reframe 5 0 " + std::to_string(sh - 200) + " 300 " + std::to_string(sh);
    bool seen = false;
    for (int i = 0; i < 50 && !seen; i++) {
        struct pollfd p = {relayFd, POLLIN, 0};
        if (poll(&p, 1, 200) > 0)
            txdDeviceProc(relayFd)(relayFd, nullptr);
        for (auto &c : grtWindowCalls) seen = seen || c == want;
    }
    EXPECT_TRUE(seen) << ::testing::PrintToString(grtWindowCalls);
    clear(t);
    fill(&t.w, 1, t.w.w_allArea);
    expectNear(shown(&t.w, 299, 199), styleColour(1), 1, "resized through the relay");

    GrOGLClose();
    EXPECT_EQ(grXdpy, nullptr);
    EXPECT_EQ(txdDeviceProc(relayFd), nullptr);
}

}  // namespace
