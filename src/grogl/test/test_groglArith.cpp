// What the OpenGL driver decides without a display: the colours of opaque
// and blended styles (and what a blended layer of the system's styles shows
// over the layout's background), line and polygon stipples, font slots,
// whether a grid is drawn, the cursor colour, the batches, the settings it
// skips, and the display types of the OpenGL build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "graphics/test/grDriverTest.h"
#include "grogl/groglInt.h"
#include "textio/test/txDoubles.h"

namespace {

const std::string sysDir = std::string(ZAMIX_SOURCE_DIR) + "/sys";

// What OpenGL makes of a blended colour over a pixel: the source clamped
// to 0..1, at its alpha, over the rest.
float blendOver(float source, float alpha, float below)
{
    float s = source < 0 ? 0 : source > 1 ? 1 : source;
    return alpha * s + (1 - alpha) * below;
}

TEST(GroglColor, OpaqueAndBlendedStyles)
{
    struct {
        int mask, red, green, blue;
        bool blend;
        float r, g, b;
    } cases[] = {
        // The opaque mask, and every bit but the highlights' one, draw the
        // colour map's own colour.
        {127, 255, 0, 51, false, 1.0f, 0.0f, 0.2f},
        {-65, 102, 204, 255, false, 0.4f, 0.8f, 1.0f},
        // Any other mask blends 2c - 0.8 (out-of-range values are clamped
        // by OpenGL, not here).
        {2, 204, 102, 0, true, 0.8f, 0.0f, -0.8f},
        {0377, 255, 255, 255, true, 1.2f, 1.2f, 1.2f},
        {0, 51, 153, 102, true, -0.4f, 0.4f, 0.0f},
    };
    for (auto &c : cases) {
        GroglColor got = groglStyleColor(c.mask, c.red, c.green, c.blue);
        EXPECT_EQ(got.blend, c.blend) << c.mask;
        EXPECT_NEAR(got.red, c.r, 1e-5) << c.mask;
        EXPECT_NEAR(got.green, c.g, 1e-5) << c.mask;
        EXPECT_NEAR(got.blue, c.b, 1e-5) << c.mask;
        EXPECT_FLOAT_EQ(got.alpha, 0.5f);
    }
}

TEST(GroglColor, BlendedLayersShowTheirColourOverTheBackground)
{
    GrReset();
    GrStyleType = "OpenGL";
    ASSERT_EQ(GrLoadStyles("mos", sysDir.c_str(), nullptr), 0);
    ASSERT_TRUE(GrReadCMap("mos", "OpenGL", "std", sysDir.c_str(), nullptr));
    int br, bg, bb;
    GrGetColor(GrDisplayStyles[GR_STYLE_CLEAR].color, &br, &bg, &bb);
    int blended = 0;
    for (int s = 1; s < GR_LAYER_STYLES; s++) {
        const GrDisplayStyle &ds = GrDisplayStyles[s];
        if (ds.mask == 0 || ds.mask == GROGL_OPAQUE)
            continue;
        blended++;
        int r, g, b;
        GrGetColor(ds.color, &r, &g, &b);
        GroglColor c = groglStyleColor(ds.mask, r, g, b);
        ASSERT_TRUE(c.blend);
        // No component is lost to clamping: the layer shows its own colour.
        EXPECT_NEAR(255 * blendOver(c.red, c.alpha, br / 255.0f), r, 0.6) << s;
        EXPECT_NEAR(255 * blendOver(c.green, c.alpha, bg / 255.0f), g, 0.6) << s;
        EXPECT_NEAR(255 * blendOver(c.blue, c.alpha, bb / 255.0f), b, 0.6) << s;
    }
    // The layers that overlap in every cell: diffusions, poly, metals.
    EXPECT_EQ(blended, 7);
    // The highlights are drawn into the layout's planes: erasing one draws
    // the layout again.
    EXPECT_NE(GrDisplayStyles[GR_STYLE_ERASE_HIGHLIGHTS].mask
                  & GrDisplayStyles[GR_STYLE_LAYOUT_PLANES].mask,
              0);
    // A light background: the cursors are black.
    int r0, g0, b0;
    GrGetColor(GrDisplayStyles[0].color, &r0, &g0, &b0);
    EXPECT_FALSE(groglCursorIsWhite(r0, g0, b0));
    GrReset();
}

TEST(GroglPatterns, LineStipples)
{
    struct {
        int outline, want;
    } cases[] = {
        {0, 0}, {0377, 0}, {017, 0x0f0f}, {0340, 0xe0e0}, {0x10f, 0x0f0f}, {0x1ff, 0}, {0x100, 0},
    };
    for (auto &c : cases) EXPECT_EQ(groglLinePattern(c.outline), c.want) << c.outline;
}

TEST(GroglPatterns, PolygonStippleRepeatsTheEightRows)
{
    int rows[8] = {0201, 0102, 0044, 0030, 0x1ff, 0, 0125, 0252};
    unsigned char p[128];
    groglStipplePattern(rows, p);
    for (int r = 0; r < 32; r++)
        for (int b = 0; b < 4; b++) EXPECT_EQ(p[4 * r + b], rows[r % 8] & 0377) << r << " " << b;
}

TEST(GroglFonts, SlotsOfTheTextSizes)
{
    int want[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, -1}, {-1, -1}};
    for (auto &c : want) EXPECT_EQ(groglFontSlot(c[0]), c[1]) << c[0];
}

TEST(GroglGrid, DrawnOnlyWhenItsCellsAreWideAndFewEnough)
{
    Rect small = {{0, 0}, {511, 483}};
    Rect large = {{0, 0}, {1280, 1024}};
    struct {
        const Rect *screen;
        int sx, sy;
        bool want;
    } cases[] = {
        {&small, 16384, 16384, true},   // exactly 4 pixels
        {&small, 16383, 20000, false},  // under 4 pixels
        {&small, 20000, 16383, false},
        // 160 lines across the screen are too many, 159 are not.
        {&large, 8 * 4096, 40960, false},
        {&large, 32975, 40960, true},
        {&large, 40960, 1024 * 4096 / 160, false},
        {&small, 0, 16384, false},
        {&small, -16384, 16384, false},
    };
    for (auto &c : cases) {
        Rect cell = {{-7, 5}, {-7 + c.sx, 5 + c.sy}};
        EXPECT_EQ(groglGridWanted(&cell, c.screen), c.want) << c.sx << " " << c.sy;
    }
}

TEST(GroglCursor, WhiteOnADarkStyleZero)
{
    EXPECT_TRUE(groglCursorIsWhite(0, 0, 0));
    EXPECT_TRUE(groglCursorIsWhite(128, 128, 128));
    EXPECT_FALSE(groglCursorIsWhite(129, 128, 128));
    EXPECT_FALSE(groglCursorIsWhite(255, 255, 255));
}

// ---- state without a display: nothing is drawn, but the batches and the
// settings behave as with one ----

class GroglState : public ::testing::Test {
  protected:
    void SetUp() override
    {
        GrReset();
        txdInit();
        txdReset();
        groglDrawBatches();
        groglLastMask = groglLastColor = groglLastLine = groglLastStipple = -1;
    }
    void TearDown() override
    {
        groglDrawBatches();
        GrReset();
    }
};

TEST_F(GroglState, BatchesHoldTenThousandAndDrawWhenFull)
{
    for (int i = 0; i < GROGL_BATCH; i++) GrOGLDrawLine(0, i, 10, i);
    EXPECT_EQ(groglLineCount(), GROGL_BATCH);
    GrOGLDrawLine(0, 1, 10, 1);
    EXPECT_EQ(groglLineCount(), 1);
    Rect r = {{1, 1}, {5, 5}};
    for (int i = 0; i <= GROGL_BATCH; i++) GrOGLFillRect(&r);
    EXPECT_EQ(groglRectCount(), 1);
    // Unlocking and flushing draw them.
    GrOGLFlush();
    EXPECT_EQ(groglLineCount(), 0);
    EXPECT_EQ(groglRectCount(), 0);
    GrOGLFillRect(&r);
    GrOGLDrawLine(0, 0, 1, 1);
    grSimpleLock(GR_LOCK_SCREEN, false);
    GrOGLUnlock(GR_LOCK_SCREEN);
    EXPECT_EQ(groglRectCount() + groglLineCount(), 0);
}

TEST_F(GroglState, RepeatedSettingsKeepTheBatches)
{
    Rect r = {{1, 1}, {5, 5}};
    auto batched = [&](const std::function<void()> &set) {
        GrOGLFillRect(&r);
        set();
        bool kept = groglRectCount() == 1;
        groglDrawBatches();
        return kept;
    };
    EXPECT_FALSE(batched([] { groglSetWMandC(127, 5); }));
    EXPECT_TRUE(batched([] { groglSetWMandC(127, 5); }));
    EXPECT_FALSE(batched([] { groglSetWMandC(2, 5); }));
    EXPECT_FALSE(batched([] { groglSetWMandC(2, 6); }));
    EXPECT_FALSE(batched([] { groglSetLineStyle(017); }));
    // Only the low 8 bits of a pattern count.
    EXPECT_TRUE(batched([] { groglSetLineStyle(0x10f); }));
    EXPECT_FALSE(batched([] { groglSetStipple(3); }));
    EXPECT_TRUE(batched([] { groglSetStipple(3); }));
    // Another stipple for the rectangles batched with this one.
    EXPECT_FALSE(batched([] { groglSetStipple(0); }));
    // A new colour map: the same colour index is looked up again.
    EXPECT_TRUE(batched([] { groglSetWMandC(2, 6); }));
    groglLastMask = groglLastColor = -1;
    EXPECT_FALSE(batched([] { groglSetWMandC(2, 6); }));
}

TEST_F(GroglState, AStippleNeverDefinedIsSolidAndSaidOnce)
{
    EXPECT_EQ(grtErrorsOf([] {
                  groglSetStipple(31);
                  groglSetStipple(0);
                  groglSetStipple(31);
              }),
              "Stipple 31 is not defined; drawing solid instead.\n");
    int rows[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    groglDefineStipple(31, rows);
    groglSetStipple(0);
    EXPECT_EQ(grtErrorsOf([] { groglSetStipple(31); }), "");
    // Out of range: solid, and nothing to say.
    EXPECT_EQ(grtErrorsOf([] {
                  groglSetStipple(33);
                  groglSetStipple(-1);
              }),
              "");
}

// ---- the display types ----

TEST(GroglDisplayTypes, TheBuildsTableAndItsGuess)
{
    GrOGLUseDisplayTypes();
    char sun[] = "sun";
    std::string err = grtErrorsOf([&] { EXPECT_FALSE(GrSetDisplay(sun, sun, sun)); });
    EXPECT_EQ(err, "Unknown display type:  SUN\n"
                   "These display types are available in this version of Zamix:\n"
                   "        OPEN_GL\n        OGL\n        OPENGL\n        NULL\n"
                   "Use '-d NULL' if you don't need graphics.\n");
    // The X11 build's types are not this build's.
    char xwind[] = "XWIND";
    grtErrorsOf([&] { EXPECT_FALSE(GrSetDisplay(xwind, xwind, xwind)); });

    // With a display the first type is guessed, the null one without.
    char *graphics, *mouse, *display, *monitor;
    const char *saved = getenv("DISPLAY");
    std::string keep = saved != nullptr ? saved : "";
    setenv("DISPLAY", ":99", 1);
    GrGuessDisplayType(&graphics, &mouse, &display, &monitor);
    EXPECT_STREQ(display, "OPEN_GL");
    unsetenv("DISPLAY");
    GrGuessDisplayType(&graphics, &mouse, &display, &monitor);
    EXPECT_STREQ(display, "NULL");

    // Back to the X11 build's types.
    GrSetDisplayTypes(nullptr, 0);
    setenv("DISPLAY", ":99", 1);
    GrGuessDisplayType(&graphics, &mouse, &display, &monitor);
    EXPECT_STREQ(display, "XWIND");
    if (saved != nullptr)
        setenv("DISPLAY", keep.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace
