// Channel files read, written and read back; the density report; the
// flag display's answers to flag names.

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "gcr/test/gcrTest.h"

namespace {

// Exercises the channel reader, the dump routines and the flag display by comparing whole texts,
// character for character. Each test starts in a fresh temporary directory and goes back to the
// old one afterwards, since the dumps land in the current directory and are found there by a
// prefix of their names. Channels are built from text by gcrChannel, handed to one routine, and
// given back with GCRFreeChannel before the test ends. The flag test also routes its channel
// lookup through a file-level pointer, which has to be set before the lookup can succeed.
class Files : public GcrTest {
  protected:
    void SetUp() override
    {
        GcrTest::SetUp();
        // mkdtemp writes the unique name into its argument, so this has to be a writable array.
        char tmpl[] = "/tmp/gcrfilesXXXXXX";
        dir = mkdtemp(tmpl);
        old = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        // The directory is left before it is removed, and old is freed only after this last use.
        EXPECT_EQ(chdir(old), 0);
        free(old);
        std::string rm = "rm -rf " + dir;
        EXPECT_EQ(system(rm.c_str()), 0);
        GcrTest::TearDown();
    }
    // Joins every file the shell matches with the prefix, so the result is one file's text just
    // when a single file matches.
    static std::string Only(const char *prefix)
    {
        std::string cmd = std::string("cat ") + prefix + "*";
        FILE *p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[256];
        while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
        pclose(p);
        return out;
    }
    std::string dir;
    char *old = nullptr;
};

TEST_F(Files, ASmallFileByHand)
{
    // Width 2, length 1: net 1 on the left of track 1 and at the bottom of
    // the column, net 2 at its top and on the right of track 1; the cell
    // of track 2 blocked for metal.
    GCRChannel *ch = gcrChannel("*\n2 1\n1 0\n1 . m 2\n2 0\n");
    EXPECT_EQ(ch->gcr_width, 2);
    EXPECT_EQ(ch->gcr_length, 1);
    EXPECT_EQ(gcrNetOf(ch->gcr_leftPins[1]), 1);
    EXPECT_EQ(gcrNetOf(ch->gcr_leftPins[2]), 0);
    EXPECT_EQ(gcrNetOf(ch->gcr_bottomPins[1]), 1);
    EXPECT_EQ(gcrNetOf(ch->gcr_topPins[1]), 2);
    // Top pins lie one row above the last track: width 2 gives y = 3.
    EXPECT_EQ(ch->gcr_topPins[1].gcr_y, 3);
    EXPECT_EQ(ch->gcr_result[1][1], 0);
    EXPECT_EQ(ch->gcr_result[1][2], GCRBLKM);
    EXPECT_EQ(gcrNetOf(ch->gcr_rightPins[1]), 2);
    EXPECT_EQ(ch->gcr_rightPins[1].gcr_x, 2);
    // The area reaches to the pin positions on the far sides: (1 + 1) * 4 = 8 across and (2 + 1) *
    // 4 = 12 up.
    EXPECT_EQ(ch->gcr_area.r_xtop, 2 * 4);
    EXPECT_EQ(ch->gcr_area.r_ytop, 3 * 4);
    GCRFreeChannel(ch);
}

TEST_F(Files, DumpsReadBack)
{
    GCRChannel *ch = gcrChannel("* 3 2\n4 0 9\n0 x . p 9\n4 . M . 0\n0 9 0\n");
    GCRDumpChannel(ch);
    std::string dump = Only("chan.");
    // The capital M is written back in lower case, while the net numbers stay as they were read.
    EXPECT_EQ(dump, "* 3 2\n4 0 9 \n0 x . p 9\n4 . m . 0\n0 9 0 \n");
    GCRChannel *back = gcrChannel(dump);
    EXPECT_EQ(back->gcr_result[1][1], GCRBLKB);
    EXPECT_EQ(back->gcr_result[1][3], GCRBLKP);
    gcrDumpChannelFile(ch);
    // This format numbers the nets afresh: 4 prints as 1 and 9 as 2.
    EXPECT_EQ(Only("channel."), "*   3   2\n   1   0   2\n   0  X  .  P   2\n   1  .  M  .   0\n"
                                "   0   2   0\n");
    GCRFreeChannel(ch);
    GCRFreeChannel(back);
}

TEST_F(Files, DensityReport)
{
    GCRChannel *ch = gcrChannel("* 2 2\n0 0\n0 . . 0\n0 . . 0\n0 0\n");
    // The densities are set by hand, so the report is tested without routing. Column 1 has DIFF 3
    // - 1 = 2, equal to CHAN, and no stars; column 2 has 1 against 0 and gets them.
    ch->gcr_densityByColumn[1] = 3;
    ch->gcr_initialDensityByColumn[1] = 1;
    ch->gcr_density[1] = 2;
    ch->gcr_densityByColumn[2] = 1;
    ch->gcr_density[2] = 0;
    ch->gcr_densityByTrack[1] = 4;
    ch->gcr_maxColumnDensity = 3;
    gcrDumpDensity(ch, 2);
    std::ifstream f("dens.0.0.12.12");
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), "Chan width: 2\nChan length: 2\nChan area: ll=(0,0) ur=(12,12)\n"
                       "Max column density (global):  3\nMax column density (channel): 2\n"
                       "Column density by column:\nCOL  GLOB  INIT  DIFF  CHAN\n"
                       "  1     3     1     2    2\n  2     1     0     1    0 *****\n"
                       "------\nRow density by column (global only):\nROW  GLOB  INIT  DIFF\n"
                       "  1     4     0     4\n  2     0     0     0\n");
    GCRFreeChannel(ch);
}

GCRChannel *flagChannel = nullptr;

int FlagChannelAt(const Point *, GCRChannel **ch)
{
    // A nonzero return stands for no channel at the point, and *ch is then left untouched.
    if (flagChannel == nullptr) return 1;
    *ch = flagChannel;
    return 0;
}

TEST_F(Files, FlagNames)
{
    static const GCRRouterProcs procs = {nullptr, nullptr, FlagChannelAt};
    GCRSetRouterProcs(&procs);
    Point p = {0, 0};
    testing::internal::CaptureStderr();
    GCRShowFlags(&p, "x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Sorry.  You must route before looking at flags!\n");
    flagChannel = gcrChannel("* 1 1\n0\n0 . 0\n0\n");
    testing::internal::CaptureStderr();
    GCRShowFlags(&p, "b");
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.rfind("b:  ambiguous.  Legal values are:\n\tblkb\t3     Both layers are blocked\n", 0), 0u)
        << out;
    // One line end belongs to the heading, which leaves 17 for the list.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 18);
    testing::internal::CaptureStderr();
    GCRShowFlags(&p, "nothing");
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("nothing:  not found.", 0), 0u);
    GCRFreeChannel(flagChannel);
    flagChannel = nullptr;
}

} // namespace
