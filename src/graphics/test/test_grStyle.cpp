// The display-styles, colour-map and glyph file readers on small fixture
// files, each of their messages and limits, and what reaches the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "grRecorder.h"
#include "signals/signals.h"

namespace {

// Each test writes a small file into a fresh temporary directory, passes that directory to a
// reader, and compares the result, the text on standard error and the global tables with what the
// file should give. FileTest makes the directory and installs the recording driver, whose grCalls
// list shows what went to the driver; GlyphTest adds a table of two style characters. The type
// globals are part of the file names, so they must be set before a reader runs. Because the tables
// are global, tests of entries that must survive first plant known values in them.
class FileTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        // mkdtemp fills in the six X's in place, so the template must be a writable array.
        char tmpl[] = "/tmp/grtest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        grUseRecorder();
        // Some tests change these globals, one of them to null, so every test starts by setting
        // them again.
        GrStyleType = "7bit";
        GrCMapType = "7bit";
    }
    // googletest runs this even after a fatal failure in SetUp; dir is then empty and the command
    // has nothing to remove.
    void TearDown() override { (void) system(("rm -rf " + dir).c_str()); }

    // The temporary stream is closed at the end of the statement, so a reader called next sees the
    // whole text. A file of the same name is replaced, which lets the table-driven tests reuse one
    // name.
    void write(const std::string &name, const std::string &text)
    {
        std::ofstream(dir + "/" + name) << text;
    }
    std::string read(const std::string &name)
    {
        std::ifstream in(dir + "/" + name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Runs f with standard error captured and returns what it printed.
    template <class F> std::string errorsOf(F f)
    {
        // Only one capture of standard error can be open at a time, so f must not call errorsOf
        // itself.
        testing::internal::CaptureStderr();
        f();
        return testing::internal::GetCapturedStderr();
    }
};

// ---- display styles ----

TEST_F(FileTest, StylesAreStoredAndStipplesDefined)
{
    // The blank line before the header and the comment are passed over. The line of a space and a
    // tab counts as blank and ends the styles section; otherwise "stipples" would be taken for a
    // faulty style line.
    write("t.7bit.dstyle5",
          "# styles of the tests\n"
          "\n"
          "display_styles 7\n"
          "1 0377 0201 0 solid 0 a\n"
          "# a comment inside a section\n"
          "2 077 02 0252 stipple 3 b\n"
          "10 0100 0100 0377 outline 0 c\n"
          " \t\n"
          "stipples\n"
          "3 0210 0104 0042 0021 0210 0104 0042 0021\n");
    GrDisplayStyles[11] = {1, 2, 3, 4, 5};
    int result;
    std::string err = errorsOf([&] { result = GrLoadStyles("t", dir.c_str(), nullptr); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(grNumBitPlanes, 7);
    EXPECT_EQ(grBitPlaneMask, 0177);
    EXPECT_EQ(GrDisplayStyles[1].mask, 0177);  // ANDed with the planes in use
    // The colour is cut to the seven planes as well: 0201 & 0177 is 01.
    EXPECT_EQ(GrDisplayStyles[1].color, 01);
    EXPECT_EQ(GrDisplayStyles[2].fill, GR_FILL_STIPPLE);
    EXPECT_EQ(GrDisplayStyles[2].outline, 0252);
    EXPECT_EQ(GrDisplayStyles[2].stipple, 3);
    EXPECT_EQ(GrDisplayStyles[10].fill, GR_FILL_OUTLINE);
    EXPECT_EQ(GrDisplayStyles[11].mask, 1);  // not named: kept
    EXPECT_EQ(grStyleOfChar['a'], 1);
    EXPECT_EQ(grStyleOfChar['c'], 10);
    EXPECT_EQ(grStyleOfChar['z'], 0);
    EXPECT_TRUE(GrStippleDefined[3]);
    EXPECT_EQ(GrStipples[3][0], 0210);
    EXPECT_EQ(GrHighestStipple, 3);
    // One call for the one stipple defined, with its number and two of its rows in octal.
    EXPECT_EQ(grCalls, (std::vector<std::string>{"stipple 3 210 21"}));

    // The stipples go to the driver again on a reset.
    grCalls.clear();
    GrResetStyles();
    EXPECT_EQ(grCalls, (std::vector<std::string>{"stipple 3 210 21"}));
}

TEST_F(FileTest, StyleLinesInError)
{
    // The first four style lines each break one rule: Solid differs in case from solid, the next
    // has too few fields, 256 is refused as a style number, and stipple 32 is one above the limit,
    // since style 4 passes with 31. The blank line ends the section, and what stands under the
    // unknown name is skipped up to the next blank line.
    write("bad.7bit.dstyle5",
          "display_styles 7\n"
          "1 0377 01 0 Solid 0 a\n"
          "2 01 02\n"
          "256 01 01 0 solid 0 x\n"
          "3 01 01 0 solid 32 y\n"
          "4 01 01 0 cross 31 z\n"
          "\n"
          "bogus 3\n"
          "5 01 01 0 solid 0 q\n"
          "\n"
          "stipples\n"
          "32 1 2 3 4 5 6 7 8\n"
          "1 2 3\n");
    GrDisplayStyles[5] = {7, 7, 7, 7, 7};
    int result;
    std::string err = errorsOf([&] { result = GrLoadStyles("bad", dir.c_str(), nullptr); });
    // One bad line is enough for -1, but reading goes on to the end, so one call gives all seven
    // messages.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err,
              "Style line contained format error: 1 0377 01 0 Solid 0 a\n"
              "Style line contained format error: 2 01 02\n"
              "Style line contained format error: 256 01 01 0 solid 0 x\n"
              "Style line contained format error: 3 01 01 0 solid 32 y\n"
              "Bad section name \"bogus\" in .dstyle file.\n"
              "Style line contained format error: 32 1 2 3 4 5 6 7 8\n"
              "Style line contained format error: 1 2 3\n");
    EXPECT_EQ(GrDisplayStyles[1].fill, -1);   // stored as read, fill unknown
    // A reported line can still leave its values behind: this stipple number is above the accepted
    // 31, so a caller can't rely on the table after -1.
    EXPECT_EQ(GrDisplayStyles[3].stipple, 32);
    EXPECT_EQ(GrDisplayStyles[4].fill, GR_FILL_CROSS);
    EXPECT_EQ(GrDisplayStyles[5].mask, 7);    // skipped section
    EXPECT_EQ(grStyleOfChar['q'], 0);
    EXPECT_EQ(grStyleOfChar['x'], 0);
}

TEST_F(FileTest, StylePlaneCountLimits)
{
    // A count from 1 to 8 is accepted and a missing one means 8. Planes of -1 marks the cases
    // whose tables aren't checked.
    struct {
        const char *header;
        int result, planes;
        const char *err;
    } cases[] = {
        {"display_styles\n", 0, 8, ""},
        {"display_styles 1\n", 0, 1, ""},
        {"display_styles 8\n", 0, 8, ""},
        {"display_styles 0\n", -1, -1, "Bad number of bit planes in .dstyle file: 0\n"},
        {"display_styles 9\n", -1, -1, "Bad number of bit planes in .dstyle file: 9\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.header);
        // The style asks for all eight planes, so the stored mask is the planes in use: 1 for one
        // plane, 255 for eight.
        write("p.7bit.dstyle5", std::string("\n") + c.header + "1 0377 0377 0 solid 0 a\n");
        int result;
        std::string err = errorsOf([&] { result = GrLoadStyles("p", dir.c_str(), nullptr); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(err, c.err);
        if (c.planes > 0) {
            EXPECT_EQ(grNumBitPlanes, c.planes);
            EXPECT_EQ(GrDisplayStyles[1].mask, (1 << c.planes) - 1);
        }
    }
}

// A file without a display_styles section would leave every style blank:
// an empty file, another kind of file, a directory of that name.
TEST_F(FileTest, StylesFileWithoutStylesIsRefused)
{
    const std::string none = "No display_styles section in display styles file \"s.7bit.dstyle5\"\n";
    // The "bytes" text contains null bytes, so its length of 16 is given; without it the string
    // would end at the first of them.
    struct {
        const char *name;
        std::string text;
        const char *err;
    } cases[] = {
        {"empty", "", ""},
        {"comments", "# only\n\n", ""},
        {"bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), ""},
        {"stipples only", "stipples\n1 1 2 3 4 5 6 7 8\n", ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        write("s.7bit.dstyle5", c.text);
        int result;
        std::string err = errorsOf([&] { result = GrLoadStyles("s", dir.c_str(), nullptr); });
        EXPECT_EQ(result, -1);
        // Only the end of the output is compared, since some of these files may draw other
        // messages first. The min keeps the start position from wrapping below zero when the
        // output is shorter than the expected line.
        EXPECT_EQ(err.substr(err.size() - std::min(err.size(), none.size())), none) << err;
    }
    // A directory can be opened for reading but yields no lines, so it has to end in the message
    // about the section, not in one about opening.
    ASSERT_EQ(system(("rm " + dir + "/s.7bit.dstyle5 && mkdir " + dir + "/s.7bit.dstyle5").c_str()),
              0);
    int result;
    std::string err = errorsOf([&] { result = GrLoadStyles("s", dir.c_str(), nullptr); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err, none);
}

// Lines hold 199 characters: a longer comment is skipped whole, and so is a
// longer line (with a note), instead of its pieces being read as lines.
TEST_F(FileTest, LongStyleLinesAreSkippedWhole)
{
    // If the tail of a long line were read as a line of its own, the run of x's would be reported
    // as a format error and more than this one note would appear.
    write("l.7bit.dstyle5", "#" + std::string(500, '-') + "\ndisplay_styles 7\n"
                            "1 01 01 0 solid 0 a " + std::string(300, 'x') + "\n"
                            "2 01 01 0 solid 0 b\n");
    int result;
    std::string err = errorsOf([&] { result = GrLoadStyles("l", dir.c_str(), nullptr); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "Line of more than 199 characters in .dstyle file ignored.\n");
    EXPECT_EQ(grStyleOfChar['a'], 0);
    EXPECT_EQ(grStyleOfChar['b'], 2);
}

// A file without newlines (here /dev/zero) is read only until an
// interrupt: dropping the rest of its first line heeds it.
TEST_F(FileTest, EndlessLinesStopAtAnInterrupt)
{
    ASSERT_EQ(symlink("/dev/zero", (dir + "/z.7bit.dstyle5").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/z.glyphs").c_str()), 0);
    // Set before the call because the same thread does the reading: a reader that didn't look at
    // the flag while dropping the line would never return.
    SigInterruptPending = 1;
    int result;
    std::string err = errorsOf([&] { result = GrLoadStyles("z", dir.c_str(), nullptr); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err.find("Reading of display styles file \"z.7bit.dstyle5\" interrupted.\n"), 0u)
        << err;
    GrGlyphs *gl = nullptr;
    bool ok = true;
    err = errorsOf([&] { ok = GrReadGlyphs("z", dir.c_str(), nullptr, &gl); });
    // The flag is global, so it's cleared as soon as the second reader is done; later reads would
    // heed it too.
    SigInterruptPending = 0;
    EXPECT_FALSE(ok);
    EXPECT_EQ(gl, nullptr);
    EXPECT_EQ(err, "Reading of glyph file '" + dir + "/z.glyphs' interrupted.\n");
}

TEST_F(FileTest, StylesFileMissing)
{
    // The type differs from the one in SetUp to show that the name is built at the call. The
    // result -2 tells a missing file from -1, a file with errors.
    GrStyleType = "24bit";
    int result;
    std::string err = errorsOf([&] { result = GrLoadStyles("nosuch", dir.c_str(), nullptr); });
    EXPECT_EQ(result, -2);
    EXPECT_EQ(err, "Couldn't open display styles file \"nosuch.24bit.dstyle5\"\n");
}

// ---- colour maps ----

static std::string colorOf(int i)
{
    int r, g, b;
    GrGetColor(i, &r, &g, &b);
    return std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
}

TEST_F(FileTest, ColorMapReading)
{
    // A line holds red, green, blue and the last index that takes them, starting after the index
    // of the line before. A map that stops at 127 is therefore incomplete, 5 after 10 runs
    // backwards, and 256 is beyond the table.
    struct {
        const char *text;
        bool ok;
        const char *err;
    } cases[] = {
        {"0 0 0 255\n", true, ""},
        {"0 0 0 127\n", false, "Syntax error in color map file \"c.7bit.std.cmap1\"\n"},
        {"1 1 1 10\n2 2 2 5\n", false, "Colors in map are out of order or too large.\n"},
        {"1 1 1 256\n", false, "Colors in map are out of order or too large.\n"},
        {"1 1 x 255\n", false, "Syntax error in color map file \"c.7bit.std.cmap1\"\n"},
        {"", false, "Syntax error in color map file \"c.7bit.std.cmap1\"\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        write("c.7bit.std.cmap1", c.text);
        // Planted to catch a reader that stores lines as it goes: "1 1 1 10" is good by itself,
        // but its colour must not reach index 0 when the next line fails.
        GrPutColor(0, 9, 9, 9);
        GrPutColor(200, 9, 9, 9);
        grCalls.clear();
        bool ok;
        // With a null type the name is built from GrCMapType.
        std::string err = errorsOf([&] { ok = GrReadCMap("c", nullptr, "std", dir.c_str(), nullptr); });
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(err, c.err);
        // Only a complete map reaches the driver, or the table.
        EXPECT_EQ(grCalls.size(), c.ok ? 1u : 0u);
        if (!c.ok) {
            EXPECT_EQ(colorOf(0), "9 9 9");
            EXPECT_EQ(colorOf(200), "9 9 9");
        }
    }
    // The last case failed, so the good map is read again; its single line fills 0 through 255.
    write("c.7bit.std.cmap1", "0 0 0 255\n");
    GrReadCMap("c", nullptr, "std", dir.c_str(), nullptr);
    EXPECT_EQ(colorOf(0), "0 0 0");
    EXPECT_EQ(colorOf(200), "0 0 0");
    EXPECT_EQ(colorOf(255), "0 0 0");
}

TEST_F(FileTest, ColorMapRunsAndModulo)
{
    // Values are taken modulo 256, so 257 becomes 1 and -1 becomes 255. Line ends count as plain
    // white space: the second entry is spread over two lines and covers 2 to 254.
    write("m.7bit.std.cmap1", "257 -1 3 1\n  10 20\n 30  254\n");
    GrPutColor(255, 9, 9, 9);
    EXPECT_TRUE(GrReadCMap("m", "7bit", "std", dir.c_str(), nullptr));
    EXPECT_EQ(colorOf(0), "1 255 3");
    EXPECT_EQ(colorOf(1), "1 255 3");
    EXPECT_EQ(colorOf(2), "10 20 30");
    EXPECT_EQ(colorOf(254), "10 20 30");
    EXPECT_EQ(colorOf(255), "9 9 9");  // a map ending at 254 leaves 255 alone
}

TEST_F(FileTest, ColorMapMissingOrNotNeeded)
{
    bool ok;
    std::string err = errorsOf([&] { ok = GrReadCMap("nosuch", "7bit", "std", dir.c_str(), nullptr); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, "Couldn't open color map file \"nosuch.7bit.std.cmap1\"\n");

    // A display without a colour map reads nothing.
    GrCMapType = nullptr;
    // ok still holds false from the first call and no such file exists, so true without a message
    // shows that nothing was opened.
    err = errorsOf([&] { ok = GrReadCMap("nosuch", nullptr, "std", dir.c_str(), nullptr); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(err, "");
}

TEST_F(FileTest, ColorMapWriting)
{
    for (int i = 0; i < 256; i++) GrPutColor(i, 5, 6, 7);
    ASSERT_TRUE(GrSaveCMap("s", "7bit", "std", dir.c_str(), nullptr));
    EXPECT_EQ(read("s.7bit.std.cmap1"), "5 6 7 255\n");

    // This makes three runs, 0 to 9, 10 alone and 11 to 255; the writer merges equal neighbours
    // and ends each line with the run's last index.
    for (int i = 0; i < 10; i++) GrPutColor(i, 1, 2, 3);
    GrPutColor(10, 0, 0, 0);
    ASSERT_TRUE(GrSaveCMap("s", "7bit", "std", dir.c_str(), nullptr));
    EXPECT_EQ(read("s.7bit.std.cmap1"), "1 2 3 9\n0 0 0 10\n5 6 7 255\n");

    // Reading it back gives the same map.
    for (int i = 0; i < 256; i++) GrPutColor(i, 0, 0, 0);
    // Indexes 9, 10 and 11 stand at the borders of the runs, where an error of one in writing or
    // reading would show.
    ASSERT_TRUE(GrReadCMap("s", "7bit", "std", dir.c_str(), nullptr));
    EXPECT_EQ(colorOf(9), "1 2 3");
    EXPECT_EQ(colorOf(10), "0 0 0");
    EXPECT_EQ(colorOf(11), "5 6 7");

    std::string err = errorsOf([&] {
        EXPECT_FALSE(GrSaveCMap("s", "7bit", "std", (dir + "/nodir").c_str(), nullptr));
    });
    EXPECT_EQ(err, "Couldn't write color map file \"s.7bit.std.cmap1\"\n");
}

TEST_F(FileTest, ManyColorsUnderAMask)
{
    for (int i = 0; i < 256; i++) GrPutColor(i, 0, 0, 0);
    // A layout colour: every index with those low bits and no opaque bit.
    GrPutManyColors(3, 10, 20, 30, 0100);
    // 7 and 0203 both contain the bits of 3 and lack 0100, so they take the colour; 0103 has the
    // opaque bit and 2 lacks the lowest bit, so they stay black.
    EXPECT_EQ(colorOf(3), "10 20 30");
    EXPECT_EQ(colorOf(7), "10 20 30");
    EXPECT_EQ(colorOf(0203), "10 20 30");
    EXPECT_EQ(colorOf(0103), "0 0 0");
    EXPECT_EQ(colorOf(2), "0 0 0");
    // The opaque bit itself: every index with it, whatever lies below.
    GrPutManyColors(0100, 1, 1, 1, 0100);
    EXPECT_EQ(colorOf(0100), "1 1 1");
    EXPECT_EQ(colorOf(0300), "1 1 1");
    EXPECT_EQ(colorOf(0203), "10 20 30");
}

// ---- glyphs ----

class GlyphTest : public FileTest {
protected:
    // The base set-up must come first, as it makes the directory. The style characters are then
    // set by hand, so the pixel values are known without a styles file.
    void SetUp() override
    {
        FileTest::SetUp();
        for (int &s : grStyleOfChar) s = 0;
        grStyleOfChar['X'] = 5;
        grStyleOfChar['.'] = 1;
    }
    std::string full(const char *name) { return dir + "/" + name + ".glyphs"; }
    bool readGlyphs(const char *name, std::string *err, GrGlyphs **out)
    {
        bool ok;
        *err = errorsOf([&] { ok = GrReadGlyphs(name, dir.c_str(), nullptr, out); });
        return ok;
    }
};

TEST_F(GlyphTest, GlyphsReadBottomRowFirst)
{
    // The size line gives count, width and height. Every second character is a pixel, and a star
    // after one marks the glyph's origin, here column 1 of the bottom row. Blank lines and
    // comments between glyphs are skipped, and the last line needs no newline.
    write("g.glyphs",
          "# two glyphs\n"
          "\n"
          "size 2 3 2\n"
          "X . X\n"
          ". X*.\n"
          "   \n"
          "# the second\n"
          ". . .\n"
          "X X X");
    GrGlyphs *gl = nullptr;
    std::string err;
    ASSERT_TRUE(readGlyphs("g", &err, &gl));
    EXPECT_EQ(err, "");
    ASSERT_EQ(gl->gr_num, 2);
    GrGlyph *g = gl->gr_glyph[0];
    EXPECT_EQ(g->gr_xsize, 3);
    EXPECT_EQ(g->gr_ysize, 2);
    EXPECT_EQ(GR_GLYPH_PIXEL(g, 0, 1), 5);  // top row first in the file
    EXPECT_EQ(GR_GLYPH_PIXEL(g, 1, 1), 1);
    EXPECT_EQ(GR_GLYPH_PIXEL(g, 1, 0), 5);
    EXPECT_EQ(g->gr_origin.p_x, 1);
    EXPECT_EQ(g->gr_origin.p_y, 0);
    // No star in the second glyph, so its origin stays at 0.
    EXPECT_EQ(gl->gr_glyph[1]->gr_origin.p_x, 0);
    EXPECT_EQ(GR_GLYPH_PIXEL(gl->gr_glyph[1], 2, 0), 5);
    EXPECT_EQ(GR_GLYPH_PIXEL(gl->gr_glyph[1], 2, 1), 1);
    GrFreeGlyphs(gl);
}

TEST_F(GlyphTest, GlyphFileErrors)
{
    // "white" has a blank where its second pixel belongs, while "short" ends before its third.
    // Extra lines only draw a message and the glyphs are still returned. "huge" asks for 4096 *
    // 1024 * 1024 = 2^32 pixels of four bytes each.
    struct {
        const char *name, *text;
        bool ok;
        std::string err;
    } cases[] = {
        {"extra", "size 1 1 2\nX\n.\nX\n", true,
         "Extra lines at end of glyph file '" + full("extra") + "'\n"},
        {"white", "size 1 3 1\nX  X\n", false,
         "Error in glyph file '" + full("white") + "', white space is not a valid glyph character\n "
             + "Line in error is 'X  X'\n"},
        {"short", "size 1 3 1\nX X\n", false,
         "Error in glyph file '" + full("short") + "', line is too short.\n Line in error is 'X X'\n"},
        {"eof", "size 2 1 1\nX\n", false, "Unexpected end of file in file '" + full("eof") + "'\n"},
        {"empty", "# nothing\n", false, "Unexpected end of file in file '" + full("empty") + "'\n"},
        {"nosize", "X X X\nsize 1 3 1\n", false, "Format error in  file '" + full("nosize") + "'\n"},
        {"badsize", "size 1 0 4\n", false, "Format error in  file '" + full("badsize") + "'\n"},
        // Each size within its limit, but 16 GiB together: refused before
        // anything is allocated.
        {"huge", "size 4096 1024 1024\nX\n", false, "Format error in  file '" + full("huge") + "'\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(std::string(c.name) + ".glyphs", c.text);
        GrGlyphs *gl = nullptr;
        std::string err;
        EXPECT_EQ(readGlyphs(c.name, &err, &gl), c.ok);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(gl != nullptr, c.ok);
        if (gl != nullptr) GrFreeGlyphs(gl);
    }
    GrGlyphs *gl = nullptr;
    std::string err;
    EXPECT_FALSE(readGlyphs("nosuch", &err, &gl));
    EXPECT_EQ(err, "Couldn't read glyphs file \"nosuch.glyphs\"\n");
}

// Adds up the values passed, not the calls: 3 means the first glyph's data alone, while 7 would
// mean the second's as well.
static int grFreedCache = 0;
static void countFree(ClientData cd) { grFreedCache += CD2INT(cd); }

TEST_F(GlyphTest, FreeingGlyphsFreesDriverData)
{
    write("f.glyphs", "size 2 1 1\nX\n.\n");
    GrGlyphs *gl = nullptr;
    std::string err;
    ASSERT_TRUE(readGlyphs("f", &err, &gl));
    gl->gr_glyph[0]->gr_cache = INT2CD(3);
    gl->gr_glyph[0]->gr_free = countFree;
    gl->gr_glyph[1]->gr_cache = INT2CD(4);  // no free procedure: left alone
    GrFreeGlyphs(gl);
    EXPECT_EQ(grFreedCache, 3);
}

TEST_F(GlyphTest, CursorsGoToDriver)
{
    write("cur.glyphs", "size 2 1 1\nX\n.\n");
    GrCursorType = "cur";
    std::string err = errorsOf([&] { EXPECT_TRUE(GrLoadCursors(dir.c_str(), nullptr)); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(grCalls, (std::vector<std::string>{"cursors 2"}));
    ASSERT_NE(GrCursorGlyphs, nullptr);

    // A driver without this procedure still counts as success; the message is the only sign.
    GrDefineCursorProc = nullptr;
    err = errorsOf([&] { EXPECT_TRUE(GrLoadCursors(dir.c_str(), nullptr)); });
    EXPECT_EQ(err, "Display does not have a programmable cursor.\n");

    GrCursorType = "nosuch";
    err = errorsOf([&] { EXPECT_FALSE(GrLoadCursors(dir.c_str(), nullptr)); });
    EXPECT_EQ(err, "Couldn't read glyphs file \"nosuch.glyphs\"\n");
    // The earlier loads had set this pointer, so null shows that a failed load doesn't leave the
    // old cursors in use.
    EXPECT_EQ(GrCursorGlyphs, nullptr);
}

}  // namespace
