// The raster plots' bit rasters and raster fonts: fills and clears against
// a dot-by-dot model, lines, the font files in either byte order, text.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "main/main.h"
#include "utils/utils.h"

#include "../plotInt.h"

namespace {

// Dot x, y of a raster, read from its bytes as the plot file has them.
bool Dot(Raster *r, int x, int y)
{
    // The first line in memory is the top one, and the leftmost dot is the highest bit of its
    // byte: dot 31 is the lowest bit of byte 3. Reading bytes keeps the check free of the
    // machine's word order. The dot must lie inside the raster.
    const uint8_t *line = (const uint8_t *) r->ras_bits + (size_t) (r->ras_height - 1 - y) * r->ras_bytesPerLine;
    return (line[x / 8] >> (7 - x % 8)) & 1;
}

// A 16-row stipple of 16-dot rows as the technology gives them.
void Stipple(const uint16_t rows[16], uint32_t out[16])
{
    // Doubles and swaps each row just as the technology reader does.
    for (int i = 0; i < 16; i++) out[i] = plotSwapStipple(((uint32_t) rows[i] << 16) | rows[i]);
}

// Runs 60 random fills and clears on the raster and on an array of dots, then compares each dot.
// The height and width are not multiples of 16 and 32, so partial patterns and partial words are
// covered.
TEST(PlotRaster, FillAndClearMatchTheDots)
{
    Raster *r = PlotNewRaster(40, 100);
    uint16_t rows[16];
    // The rows differ from their neighbours, so a wrong vertical offset shows up: row 1 is 0x4210
    // | 0x0101 = 0x4311.
    for (int i = 0; i < 16; i++) rows[i] = (uint16_t) (0x8421 >> (i % 4) | 0x0101 * (i & 1));
    uint32_t stipple[16];
    Stipple(rows, stipple);
    // A fixed seed makes a failure repeatable.
    std::mt19937 rng(7);
    std::vector<std::vector<int>> model(100, std::vector<int>(40, 0));
    PlotClearRaster(r, nullptr);
    for (int k = 0; k < 60; k++) {
        int x1 = rng() % 100, x2 = rng() % 100, y1 = rng() % 40, y2 = rng() % 40;
        Rect a = {{std::min(x1, x2), std::min(y1, y2)}, {std::max(x1, x2), std::max(y1, y2)}};
        bool clear = k % 3 == 2;
        if (clear)
            PlotClearRaster(r, &a);
        else
            PlotFillRaster(r, &a, stipple);
        for (int x = a.r_xbot; x <= a.r_xtop; x++)
            for (int y = a.r_ybot; y <= a.r_ytop; y++) {
                // Rows run downwards while y runs upwards: y = 0 uses row 0, y = 1 row 15 and y =
                // 15 row 1. Across, bit 15 is the leftmost dot.
                bool bit = (rows[(16 - y % 16) % 16] >> (15 - x % 16)) & 1;
                // A fill only adds dots and leaves the others alone; a clear resets the whole
                // rectangle.
                model[x][y] = clear ? 0 : (model[x][y] | bit);
            }
    }
    for (int x = 0; x < 100; x++)
        for (int y = 0; y < 40; y++) ASSERT_EQ(Dot(r, x, y), model[x][y] == 1) << x << "," << y;
    PlotFreeRaster(r);
}

// Dot 31 is the last of the first 32-bit word, where a mask that is one off would set nothing, or
// spill into the next word.
TEST(PlotRaster, OneDotAtTheEndOfAWord)
{
    Raster *r = PlotNewRaster(4, 64);
    PlotClearRaster(r, nullptr);
    uint32_t solid[16];
    for (uint32_t &w : solid) w = ~0u;
    Rect a = {{31, 0}, {31, 3}};
    PlotFillRaster(r, &a, solid);
    for (int y = 0; y < 4; y++) {
        uint32_t *line = r->ras_bits + y * r->ras_intsPerLine;
        EXPECT_EQ(__builtin_popcount(line[0]), 1);
        EXPECT_EQ(line[1], 0u);
        EXPECT_TRUE(Dot(r, 31, y));
    }
    PlotFreeRaster(r);
}

// Collects the dots of a line through the stepping callback. The lambda captures nothing, so it
// can serve as a function pointer, and the set arrives through cd.
std::set<std::pair<int, int>> LineDots(Point a, Point b)
{
    std::set<std::pair<int, int>> dots;
    plotLineSteps(a, b, [](int x, int y, void *cd) {
        ((std::set<std::pair<int, int>> *) cd)->insert({x, y});
    }, &dots);
    return dots;
}

// The cases cover steep, flat, falling, upright and level lines. Each is walked from both ends and
// must give the same dots, so the rounding may not depend on the direction.
TEST(PlotRaster, LinesTheSameBothWays)
{
    struct Case {
        Point a, b;
    } cases[] = {{{5, 9}, {0, 0}}, {{0, 0}, {9, 5}}, {{-3, 4}, {6, -2}}, {{2, 2}, {2, 8}}, {{7, 1}, {0, 1}}};
    for (const Case &c : cases) {
        auto there = LineDots(c.a, c.b), back = LineDots(c.b, c.a);
        EXPECT_EQ(there, back);
        // Both ends, and one dot a step along the longer axis.
        EXPECT_TRUE(there.count({c.a.p_x, c.a.p_y}));
        EXPECT_TRUE(there.count({c.b.p_x, c.b.p_y}));
        int steps = std::max(std::abs(c.a.p_x - c.b.p_x), std::abs(c.a.p_y - c.b.p_y));
        // A line from (5,9) to (0,0) takes 9 steps and so has 10 dots. The set drops repeats, so a
        // dot visited twice in place of another would make it too small.
        EXPECT_EQ((int) there.size(), steps + 1);
    }
    // The raster's own line sets exactly those dots, and none outside it.
    Raster *r = PlotNewRaster(12, 12);
    PlotClearRaster(r, nullptr);
    // The far end lies left of the raster at x = -4, so 4 of the 10 dots must be dropped and not
    // wrap into another line.
    PlotRasterLine(r, Point{5, 9}, Point{-4, 0});
    auto dots = LineDots(Point{5, 9}, Point{-4, 0});
    for (int x = 0; x < 12; x++)
        for (int y = 0; y < 12; y++) EXPECT_EQ(Dot(r, x, y), dots.count({x, y}) == 1);
    PlotFreeRaster(r);
}

// ---- fonts ----

std::string FontPath(const char *name)
{
    return std::string(ZAMIX_SOURCE_DIR) + "/sys/" + name;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A directory of this process's own: the tests run in several processes
// at once.
std::string OwnDir()
{
    // Kept for the life of the process, so later calls return the directory made by the first.
    static std::string dir;
    if (dir.empty()) {
        std::string templ = testing::TempDir() + "/plotXXXXXX";
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back('\0');
        dir = mkdtemp(name.data());
    }
    return dir;
}

std::string TempFile(const std::string &name, const std::string &bytes)
{
    std::string path = OwnDir() + "/" + name;
    // The stream is a temporary, destroyed at the end of the statement, so the bytes are written
    // out before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void Swap16(std::string &s, size_t at)
{
    std::swap(s[at], s[at + 1]);
}

// Points the system path at the source tree, so fonts can be loaded by their bare names.
struct PlotFont : ::testing::Test {
    void SetUp() override { StrDup(&MainSystemPath, ZAMIX_SOURCE_DIR "/sys"); }
};

// Swaps the 16-bit fields of a real font file and expects the same font from both copies.
TEST_F(PlotFont, EitherByteOrderGivesTheSameGlyphs)
{
    std::string bytes = ReadFile(FontPath("vfont.R.8"));
    // 2570 bytes are the 10-byte header and 256 glyph records of 10 bytes each; the glyph bits
    // follow.
    ASSERT_GT(bytes.size(), 2570u);
    for (size_t at = 0; at < 10; at += 2) Swap16(bytes, at);
    for (int c = 0; c < 256; c++) {
        size_t d = 10 + 10 * c;
        // Only the fields at offsets 0, 2 and 8 are two bytes wide. The four bytes between them
        // are single values that have no byte order and must stay as they are.
        Swap16(bytes, d);
        Swap16(bytes, d + 2);
        Swap16(bytes, d + 8);
    }
    std::string path = TempFile("swapped.font", bytes);
    RasterFont *native = PlotLoadFont("vfont.R.8"), *other = PlotLoadFont(path.c_str());
    ASSERT_NE(native, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->fo_size, native->fo_size);
    EXPECT_EQ(memcmp(other->fo_bits, native->fo_bits, native->fo_size), 0);
    for (int c = 0; c < 256; c++) {
        const RasterFontChar &a = native->fo_chars[c], &b = other->fo_chars[c];
        EXPECT_EQ(std::make_tuple(a.addr, a.nbytes, a.up, a.down, a.left, a.right, a.width),
                  std::make_tuple(b.addr, b.nbytes, b.up, b.down, b.left, b.right, b.width))
            << c;
    }
    EXPECT_EQ(native->fo_bbox.r_ytop, other->fo_bbox.r_ytop);
    // Two fonts with no glyphs would also compare equal, so one glyph must really have bits.
    EXPECT_GT(native->fo_chars['A'].nbytes, 0);
}

TEST_F(PlotFont, ReadOnceAndBadFilesRefused)
{
    std::string good = ReadFile(FontPath("vfont.B.12"));
    std::string path = TempFile("once.font", good);
    RasterFont *first = PlotLoadFont(path.c_str());
    ASSERT_NE(first, nullptr);
    // With the file gone, getting the same pointer back shows that the second call did not read it
    // again.
    unlink(path.c_str());
    EXPECT_EQ(PlotLoadFont(path.c_str()), first);

    std::string badMagic = good;
    badMagic[0] = 1;
    // Leaves the header and glyph records whole but only 10 bytes of the glyph bits.
    std::string truncated = good.substr(0, 2570 + 10);
    // A glyph whose bits would lie past the end of the font's bits.
    std::string outside = good;
    // Sets the address field of 'A' to 0xffff, which reads the same in either byte order.
    outside[10 + 10 * 'A'] = (char) 0xff;
    outside[10 + 10 * 'A' + 1] = (char) 0xff;
    struct Case {
        const char *name;
        std::string bytes, message;
    } cases[] = {
        {"magic.font", badMagic, "Bad zamix number in font file \"%s\".\n"},
        {"short.font", truncated, "Error in reading font file \"%s\".\n"},
        {"outside.font", outside, "Error in reading font file \"%s\".\n"},
        {"missing.font", "", "Couldn't read font file \"%s\".\n"},
    };
    for (const Case &c : cases) {
        // The case without bytes uses a path in a directory that does not exist, so opening it
        // must fail.
        std::string p = c.bytes.empty() ? OwnDir() + "/nothing/here" : TempFile(c.name, c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_EQ(PlotLoadFont(p.c_str()), nullptr);
        char want[512];
        // The expected message doubles as a format string for the path.
        snprintf(want, sizeof want, c.message.c_str(), p.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), want) << c.name;
    }
}

TEST_F(PlotFont, SpacesAdvanceByTheWidthOfT)
{
    RasterFont *f = PlotLoadFont("vfont.R.8");
    ASSERT_NE(f, nullptr);
    Rect spaces, ts;
    // Two spaces and a tab against three t's: a tab must advance just as far as a space.
    PlotTextSize(f, "  \t", &spaces);
    PlotTextSize(f, "ttt", &ts);
    EXPECT_EQ(spaces.r_xtop, ts.r_xtop);
    EXPECT_EQ(spaces.r_ytop, ts.r_ytop);

    // "  x" draws x where "ttx" draws it; nothing where the t's were.
    Raster *a = PlotNewRaster(20, 64), *b = PlotNewRaster(20, 64);
    PlotClearRaster(a, nullptr);
    PlotClearRaster(b, nullptr);
    Rect clip = {{0, 0}, {63, 19}};
    Point origin = {3, 6};
    PlotRasterText(a, &clip, f, "  x", &origin);
    PlotRasterText(b, &clip, f, "x", &origin);
    // The two blanks ahead of the x should move it right by two widths of t.
    int shift = 2 * f->fo_chars['t'].width;
    int differ = 0, set = 0;
    for (int x = 0; x + shift < 64; x++)
        for (int y = 0; y < 20; y++) {
            differ += Dot(a, x + shift, y) != Dot(b, x, y);
            set += Dot(b, x, y);
        }
    EXPECT_EQ(differ, 0);
    // Two empty rasters would agree as well, so some dots must have been set.
    EXPECT_GT(set, 0);

    // Clipped in x to whole bytes: nothing at or right of a byte that
    // starts past the clip.
    Raster *c = PlotNewRaster(20, 64);
    PlotClearRaster(c, nullptr);
    // The clip ends at dot 15, the last of its byte, so the dots from 16 on must stay empty
    // however long the text is.
    Rect narrow = {{0, 0}, {15, 19}};
    Point at = {0, 6};
    PlotRasterText(c, &narrow, f, "MMMMMMMM", &at);
    for (int x = 16; x < 64; x++)
        for (int y = 0; y < 20; y++) EXPECT_FALSE(Dot(c, x, y)) << x;
    PlotFreeRaster(a);
    PlotFreeRaster(b);
    PlotFreeRaster(c);
}

// Asks for the header in two passes, yet expects one block of 1024 bytes and one message, so the
// block must not be repeated for each pass.
TEST(PlotRaster, ColorControlBlock)
{
    FILE *f = tmpfile();
    testing::internal::CaptureStdout();
    EXPECT_EQ(PlotColorVersHeader(1, f, 640, 6848), 0);
    EXPECT_EQ(PlotColorVersHeader(0, f, 640, 6848), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrote 1024 bytes of control.\n");
    rewind(f);
    // Larger than the block, so that surplus bytes would be counted too.
    unsigned char block[1100];
    size_t n = fread(block, 1, sizeof block, f);
    fclose(f);
    ASSERT_EQ(n, 1024u);
    // After four fixed bytes come the lines and the width as 32-bit numbers, low byte first: 640
    // is 80 02 00 00 and 6848 is C0 1A 00 00 in hex.
    const unsigned char head[12] = {0xFB, 0x4D, 0xCF, 0xA5, 640 & 0xff, 640 >> 8, 0, 0,
                                    6848 & 0xff, 6848 >> 8, 0, 0};
    EXPECT_EQ(memcmp(block, head, 12), 0);
    for (size_t i = 12; i < 1024; i++) ASSERT_EQ(block[i], 0);
}

}  // namespace
