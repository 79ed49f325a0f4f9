// Plots on the default technology without the editor around them: the pixel
// plot (which no command reaches) against a model of its swaths, and the
// plot parameters across a second reading of the technology.

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "main/main.h"
#include "plot/plot.h"
#include "router/router.h"
#include "tech/tech.h"
#include "undo/undo.h"
#include "utils/utils.h"

#include "../plotInt.h"

namespace {

// Reads the technology with its console output captured. The result is held in a variable, so the
// capture has ended before a caller's assertion can fail.
bool LoadTechnology()
{
    testing::internal::CaptureStdout();
    bool ok = TechLoad("scmos");
    testing::internal::GetCapturedStdout();
    return ok;
}

// Builds once, for the whole program, the state the plots need. The order counts: the section
// clients are registered before the technology is loaded, and the display styles and colour map
// are read after it.
class PlotEnvironment : public testing::Environment {
  public:
    void SetUp() override
    {
        StrDup(&MainSystemPath, ZAMIX_SOURCE_DIR "/sys");
        TechSetSystemPath(&MainSystemPath);
        // Writable arrays, since the display call takes plain char pointers.
        char type[] = "NULL", port[] = "/dev/null";
        testing::internal::CaptureStdout();
        ASSERT_TRUE(GrSetDisplay(type, port, port));
        testing::internal::GetCapturedStdout();
        TechInit();
        DBTechAddClients([] {
            TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes,
                          nullptr, false);
        });
        // Registered without handlers, so these names are known as sections while their lines have
        // no effect here.
        for (const char *s : {"cifoutput", "cifinput", "mzrouter", "drc", "extract", "wiring"})
            TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
        TechAddClient("router", RtrTechInit, RtrTechLine, RtrTechFinal, DBTechSectionTypes,
                      nullptr, false);
        TechAddClient("plowing", nullptr, nullptr, nullptr, 0, nullptr, false);
        TechAddClient("plot", PlotTechInit, PlotTechLine, PlotTechFinal, DBTechSectionTypes,
                      nullptr, false);
        ASSERT_TRUE(LoadTechnology());
        DBCellTableInit();
        DBUndoInit();
        UndoInit();
        UndoDisable();
        ASSERT_EQ(GrLoadStyles(DBWStyleType, ".", MainSystemPath), 0);
        ASSERT_TRUE(GrReadCMap(DBWStyleType, nullptr, "std", ".", MainSystemPath));
    }
};
// Registered while statics are initialised, before the tests run; googletest takes ownership of
// the object, and nothing reads the variable.
[[maybe_unused]] testing::Environment *const plotEnv =
    testing::AddGlobalTestEnvironment(new PlotEnvironment);

// Changes string and numeric parameters and then loads the technology again. The strings must be
// back at their defaults, while the numbers must keep what was set.
TEST(PlotParameters, ReadingTheTechnologyAgain)
{
    PlotSetParam("ps_labelfont", "/Courier");
    PlotSetParam("directory", "/elsewhere");
    PlotSetParam("spoolcommand", "lpr %s %s");
    PlotSetParam("printer", "big");
    PlotSetParam("labelfont", "font.x");
    PlotSetParam("ps_width", "500");
    PlotSetParam("swathheight", "32");
    std::string spool = PlotVersCommand;
    ASSERT_TRUE(LoadTechnology());
    EXPECT_STREQ(PlotPSLabelFont, "/Helvetica");
    EXPECT_STREQ(PlotPSNameFont, "/HelveticaBold");
    EXPECT_STREQ(PlotTempDirectory, "/var/tmp");
    EXPECT_STREQ(PlotVersPrinter, "versatec");
    EXPECT_STREQ(PlotVersLabelFont, "vfont.R.8");
    EXPECT_NE(std::string(PlotVersCommand), "lpr %s %s");
    // Only the tail is compared, because the path in front of it depends on how ~cad expands on
    // the machine.
    EXPECT_NE(std::string(PlotVersCommand).find("zamixspool -P%s"), std::string::npos);
    EXPECT_EQ(PlotPSWidth, 500);
    EXPECT_EQ(PlotVersSwathHeight, 32);
    // The numbers outlive a reload, so they are put back by hand for the tests that follow.
    PlotSetParam("ps_width", "612");
    PlotSetParam("swathheight", "64");
}

// The pixel files in a directory.
std::vector<std::string> PixFiles(const std::string &dir)
{
    std::vector<std::string> out;
    DIR *d = opendir(dir.c_str());
    // rfind with position 0 can match only at the start, so this is a prefix test. A directory
    // that cannot be opened gives an empty list.
    for (dirent *e; d != nullptr && (e = readdir(d)) != nullptr;)
        if (std::string(e->d_name).rfind("zamixPlot-", 0) == 0) out.push_back(dir + "/" + e->d_name);
    if (d != nullptr) closedir(d);
    return out;
}

TEST(PlotPixels, SwathsInTheScreensColours)
{
    CellDef *def = DBCellCreateDef("pixcell", nullptr);
    DBCellSetAvail(def);
    TileType ndiff = DBTypeFind("ndiff"), m1 = DBTypeFind("metal1");
    // The two rectangles overlap from (20,10) to (40,30), which gives a region where both layers'
    // colour bits meet.
    Rect a = {{0, 0}, {40, 30}}, b = {{20, 10}, {60, 50}};
    DBPaintRect(def, &a, ndiff);
    DBPaintRect(def, &b, m1);
    DBRecomputeCellBbox(def);
    CellUse *use = DBCellCreateUse(def, "pix");
    use->cu_expandMask = -1;

    // A directory of this process's own: the tests run in several at once.
    std::string templ = testing::TempDir() + "/pixXXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    std::string dir = mkdtemp(name.data());
    StrDup(&PlotTempDirectory, dir.c_str());
    // Not a multiple of 8 on purpose: the plot must round it up to 504 and say so.
    PlotPixHeight = 500;

    HierContext scx;
    scx.scx_use = use;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = Rect{{0, 0}, {60, 50}};
    scx.scx_trans = GeoIdentityTransform;
    TileTypeBitMask layers = DBAllButSpaceBits;
    // Without labels and subcell outlines, paint alone decides the colours, which keeps the model
    // below simple.
    TTMaskClearType(&layers, L_LABEL);
    TTMaskClearType(&layers, L_CELL);
    testing::internal::CaptureStdout();
    PlotPixels(&scx, &layers, 0, 128);   // the answer is the end of input: yes
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: plot parameter \"pixheight\" is not a multiple of 8.  It\n"
                       "will be rounded from 500 to 504.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(PlotPixHeight, 504);
    EXPECT_EQ(PlotPixWidth, 128);
    std::vector<std::string> files = PixFiles(dir);
    ASSERT_EQ(files.size(), 1u) << out;
    EXPECT_NE(out.find("Plot complete.  pix file is \"" + files[0] + "\""), std::string::npos);

    // The mapping: 128 dots over the area grown by a unit each way.
    int wide = 62, shift = 4, scale;
    while ((scale = (int) (((1LL << shift) * 128) / wide)) <= 3) shift++;
    int lines = (int) ((52LL * scale) >> shift);
    // The 52 units make 107 lines, rounded up to one swath of 504.
    lines = (lines + 503) / 504 * 504;
    int xo = std::min(-1, (int) ((61 + -1) / 2 - 128 * 8 / scale));
    auto rx = [&](int x) { return (int) (((long long) (x - xo) * scale) >> shift); };
    auto ry = [&](int y) { return (int) (((long long) (y + 1) * scale) >> shift); };
    std::string bytes;
    {
        std::ifstream f(files[0], std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), {});
    }
    ASSERT_EQ(bytes.size(), (size_t) lines * 128 * 3);
    auto pixel = [&](int x, int y) {
        // The file starts with the top line, while y counts up from the bottom; each pixel takes
        // three bytes.
        size_t at = ((size_t) (lines - 1 - y) * 128 + x) * 3;
        return std::vector<int>{(uint8_t) bytes[at], (uint8_t) bytes[at + 1], (uint8_t) bytes[at + 2]};
    };
    auto colour = [](int index) {
        int r, g, b;
        GrGetColor(index, &r, &g, &b);
        return std::vector<int>{r, g, b};
    };
    // Each layer writes its style's bits: n diffusion 02, metal1 010, both 012.
    int checked = 0;
    for (int x = 0; x < 128; x++)
        for (int y = 0; y < lines; y++) {
            // A positive margin shrinks the rectangle and a negative one grows it.
            auto inside = [&](const Rect &r, int margin) {
                return x >= rx(r.r_xbot) + margin && x <= rx(r.r_xtop) - margin &&
                       y >= ry(r.r_ybot) + margin && y <= ry(r.r_ytop) - margin;
            };
            // The band from one dot outside the edge to one dot inside it, where outlines may be
            // drawn; the model leaves those dots out.
            auto near = [&](const Rect &r) { return inside(r, -1) && !inside(r, 2); };
            if (near(a) || near(b)) continue;
            // The styles' bits are combined, so the overlap has colour 02 | 010 = 012, and a dot
            // outside both has colour 0.
            int index = (inside(a, 0) ? GrDisplayStyles[1].color : 0) |
                        (inside(b, 0) ? GrDisplayStyles[4].color : 0);
            ASSERT_EQ(pixel(x, y), colour(index)) << x << "," << y;
            checked++;
        }
    // Guards against a mapping so far off that nearly every dot is skipped and the loop proves
    // nothing.
    EXPECT_GT(checked, 128 * 50);
    EXPECT_EQ(GrDisplayStyles[1].color, 02);
    EXPECT_EQ(GrDisplayStyles[4].color, 010);
}

}  // namespace
