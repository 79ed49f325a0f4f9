// The system's own display styles, colour map and glyph files: they read
// without a message and hold what the rest of the editor relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "grRecorder.h"

namespace {

const std::string sysDir = std::string(ZAMIX_SOURCE_DIR) + "/sys";

std::string errorsOf(std::function<void()> f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

GrGlyphs *readGlyphs(const char *name)
{
    GrGlyphs *g = nullptr;
    EXPECT_EQ(errorsOf([&] { EXPECT_TRUE(GrReadGlyphs(name, sysDir.c_str(), nullptr, &g)); }), "");
    return g;
}

class SysFiles : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        grUseRecorder();
        GrStyleType = GetParam();
        EXPECT_EQ(errorsOf([] { EXPECT_EQ(GrLoadStyles("mos", sysDir.c_str(), nullptr), 0); }), "");
    }
};

TEST_P(SysFiles, StylesAreComplete)
{
    // Every layer style has its twin for paint outside the edit cell.
    for (int s = 1; s < GR_LAYER_STYLES; s++) {
        const GrDisplayStyle &in = GrDisplayStyles[s], &out = GrDisplayStyles[s + GR_OUTSIDE_EDIT];
        EXPECT_EQ(in.mask, out.mask) << s;
        EXPECT_EQ(in.color, out.color) << s;
        EXPECT_EQ(in.fill, out.fill) << s;
        EXPECT_EQ(in.stipple, out.stipple) << s;
    }
    for (int s = 1; s <= 23; s++) EXPECT_NE(GrDisplayStyles[s].mask, 0) << s;
    for (int s : {129, 131, 135, 138, 141, 145, 148, 160, 161, 162, 165, 166, 168,
                  169, 170, 171, 172, 173, 175, 176, 177, 178, 179, 180, 181})
        EXPECT_NE(GrDisplayStyles[s].mask, 0) << s;
    // An X display of at most 8 planes lends the styles at most 7; the
    // file of a type uses the planes its name says. Those of true colour
    // and OpenGL write every plane.
    std::string type = GetParam();
    if (type != "24bit" && type != "OpenGL") {
        int planes = type == "bw" ? 1 : std::min(std::stoi(type), 7);
        EXPECT_EQ(grNumBitPlanes, planes);
    }
    // Every stipple a style uses is defined.
    for (const GrDisplayStyle &ds : GrDisplayStyles) {
        EXPECT_GE(ds.fill, 0);
        if (ds.fill == GR_FILL_STIPPLE) {
            EXPECT_TRUE(GrStippleDefined[ds.stipple]);
        }
    }
    // Style 0 has colour 0: it makes the clear pixels of cursors.
    EXPECT_EQ(GrDisplayStyles[0].color, 0);
}

TEST_P(SysFiles, TechnologyStylesExist)
{
    // Every style the technology's styles section names is in the file its
    // styletype chooses, inside and outside the edit cell.
    FILE *f = fopen((sysDir + "/scmos.tech27").c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[256], word[64];
    bool inStyles = false;
    int named = 0, style;
    while (fgets(line, sizeof line, f) != nullptr) {
        if (sscanf(line, "%63s", word) != 1 || word[0] == '#') continue;
        if (!inStyles) {
            inStyles = strcmp(word, "styles") == 0;
        } else if (strcmp(word, "end") == 0) {
            break;
        } else if (strcmp(word, "styletype") == 0) {
            EXPECT_EQ(sscanf(line, "%*s %63s", word), 1);
            EXPECT_STREQ(word, "mos");
        } else {
            ASSERT_EQ(sscanf(line, "%*s %d", &style), 1) << line;
            ASSERT_TRUE(style > 0 && style < GR_LAYER_STYLES) << line;
            EXPECT_NE(GrDisplayStyles[style].mask, 0) << line;
            EXPECT_NE(GrDisplayStyles[style + GR_OUTSIDE_EDIT].mask, 0) << line;
            named++;
        }
    }
    fclose(f);
    EXPECT_GT(named, 20);
}

TEST_P(SysFiles, HighlightPlanes)
{
    // Separate highlight planes where the display lends seven planes; shared
    // ones elsewhere.
    bool separate = (GrDisplayStyles[GR_STYLE_ERASE_HIGHLIGHTS].mask
                     & GrDisplayStyles[GR_STYLE_LAYOUT_PLANES].mask) == 0;
    std::string type = GetParam();
    EXPECT_EQ(separate, type == "7bit" || type == "8bit");
}

TEST_P(SysFiles, GlyphsUseTheirStyles)
{
    GrGlyphs *cursors = readGlyphs("bw");
    ASSERT_NE(cursors, nullptr);
    EXPECT_EQ(cursors->gr_num, 22);
    for (int i = 0; i < cursors->gr_num; i++) {
        GrGlyph *g = cursors->gr_glyph[i];
        EXPECT_EQ(g->gr_xsize, 16);
        EXPECT_EQ(g->gr_ysize, 16);
        int set = 0;
        for (int p = 0; p < 256; p++) {
            int s = g->gr_pixels[p];
            EXPECT_TRUE(s == 0 || s == GR_STYLE_SOLID) << i;
            if (GrDisplayStyles[s].color != 0) set++;
        }
        EXPECT_GT(set, 10) << i;
    }
    // The box corner cursors have their hot spot in their corner.
    EXPECT_EQ(cursors->gr_glyph[2]->gr_origin.p_x, 0);
    EXPECT_EQ(cursors->gr_glyph[2]->gr_origin.p_y, 0);
    EXPECT_EQ(cursors->gr_glyph[9]->gr_origin.p_x, 15);
    EXPECT_EQ(cursors->gr_glyph[9]->gr_origin.p_y, 15);
    GrFreeGlyphs(cursors);

    for (int n : {7, 14}) {
        std::string name = "windows" + std::to_string(n);
        GrGlyphs *border = readGlyphs(name.c_str());
        ASSERT_NE(border, nullptr);
        EXPECT_EQ(border->gr_num, 5);
        for (int i = 0; i < border->gr_num; i++) {
            GrGlyph *g = border->gr_glyph[i];
            EXPECT_EQ(g->gr_xsize, n);
            EXPECT_EQ(g->gr_ysize, n);
            for (int p = 0; p < n * n; p++)
                EXPECT_TRUE(g->gr_pixels[p] == GR_STYLE_BORDER || g->gr_pixels[p] == GR_STYLE_CAPTION);
        }
        GrFreeGlyphs(border);
    }
}

// Every type the display types choose: black and white, the plane counts
// of the X display, true colour, and the OpenGL display.
INSTANTIATE_TEST_SUITE_P(Types, SysFiles,
                         ::testing::Values("bw", "4bit", "6bit", "7bit", "8bit", "24bit",
                                           "OpenGL"));

// The colour maps of every type that has one (black and white has none).
class SysColorMap : public ::testing::TestWithParam<const char *> {};

TEST_P(SysColorMap, ReadsAndTellsLayersApart)
{
    grUseRecorder();
    const char *type = GetParam();
    EXPECT_EQ(
        errorsOf([=] { EXPECT_TRUE(GrReadCMap("mos", type, "std", sysDir.c_str(), nullptr)); }),
        "");
    GrStyleType = type;
    GrLoadStyles("mos", sysDir.c_str(), nullptr);
    // The colours of the layer styles differ from one another and from the
    // background.
    for (int a = 1; a <= 11; a++) {
        int ra, ga, ba;
        GrGetColor(GrDisplayStyles[a].color, &ra, &ga, &ba);
        EXPECT_GT(ra + ga + ba, 120) << a;
        for (int b = a + 1; b <= 11; b++) {
            int rb, gb, bb;
            GrGetColor(GrDisplayStyles[b].color, &rb, &gb, &bb);
            EXPECT_GT(abs(ra - rb) + abs(ga - gb) + abs(ba - bb), 60) << a << " " << b;
        }
    }
    // The highlights stand out from the background.
    int rh, gh, bh, rk, gk, bk;
    GrGetColor(GrDisplayStyles[GR_STYLE_SOLID].color, &rh, &gh, &bh);
    GrGetColor(GrDisplayStyles[GR_STYLE_CLEAR].color, &rk, &gk, &bk);
    EXPECT_GT(abs(rh - rk) + abs(gh - gk) + abs(bh - bk), 300);
}

INSTANTIATE_TEST_SUITE_P(Types, SysColorMap,
                         ::testing::Values("4bit", "6bit", "7bit", "8bit", "24bit", "OpenGL"));

}  // namespace
