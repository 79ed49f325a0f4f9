// The "*plow" command's inspecting sub-commands, the debugging client and
// the edge display, run in-process on small cells.

#include <fstream>
#include <sstream>

#include "debug/debug.h"
#include "graphics/graphics.h"
#include "plow/test/plowTestSupport.h"
#include "textio/textio.h"

using namespace plowtest;

namespace {

// The command hands its box to a plain function without client data, so the boxes are collected
// here; SetUp empties the list for each test.
std::vector<Rect> boxes;

void SetBox(const Rect *r)
{
    boxes.push_back(*r);
}

struct Output {
    std::string out, err;
};

// Each test starts from poly at (0,0 10,10) and diff at (16,0 18,10) with a space 6 wide between
// them. The expected coordinates below follow from these, so changing the paint changes nearly all
// of them.
class PlowCmd : public PlowFixture {
protected:
    void SetUp() override
    {
        // Comes first because Paint finds its layers in the technology that this loads.
        PlowFixture::SetUp();
        boxes.clear();
        def = NewDef("cell");
        Paint(def, R(0, 0, 10, 10), "poly");
        Paint(def, R(16, 0, 18, 10), "diff");
    }
    void TearDown() override
    {
        // The flags are global, so they are switched off here too, in case a test ends before its
        // own "clrdebug".
        char *flags[] = {(char *)"addedge", (char *)"nextedge", (char *)"width"};
        DebugSet(plowDebugID, 3, flags, 0);
        PlowFixture::TearDown();
    }
    // The command's words after "*plow", on def with the box.
    Output Run(const std::string &words, const Rect &box)
    {
        // The command's own name takes argv[0], so empty words give an argc of 1. Words are split
        // at blanks without regard to quotes, so an argument cannot contain a blank.
        std::vector<std::string> w = {"*plow"};
        std::istringstream in(words);
        for (std::string s; in >> s;)
            w.push_back(s);
        std::vector<char *> argv;
        for (std::string &s : w)
            argv.push_back(s.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        plowTestCommand(def, &box, (int)argv.size(), argv.data(), SetBox);
        // Buffered text has to be flushed while the capture is still on, or it would be missing
        // here and could turn up in a later capture.
        TxFlush();
        Output o;
        o.out = testing::internal::GetCapturedStdout();
        o.err = testing::internal::GetCapturedStderr();
        return o;
    }
    CellDef *def = nullptr;
};

}  // namespace

TEST_F(PlowCmd, HelpAndBadWords)
{
    std::string help =
        "Usage: *plow cmd [args]\n"
        "Valid plowing command are:\n"
        "clrdebug        flags\n"
        "help            \n"
        "jogreduce       \n"
        "lwidth          layers\n"
        "lshadow         layers\n"
        "mergedown       \n"
        "mergeup         \n"
        "move            \n"
        "outline         direction layers\n"
        "plow            direction [layers]\n"
        "print           \n"
        "random          \n"
        "setdebug        flags\n"
        "shadow          layers\n"
        "showdebug       \n"
        "split           \n"
        "techshow        [file]\n"
        "trail           [value]\n"
        "whenbot         [xbot ybot]\n"
        "whentop         [xtop ytop]\n"
        "width           layers\n";
    Rect box = R(0, 0, 1, 1);
    EXPECT_EQ(Run("help", box).out, help);
    // A unique beginning is enough for a command. The "s" below is refused because setdebug,
    // shadow, showdebug and split all start with it.
    EXPECT_EQ(Run("he", box).out, help);

    struct Case {
        const char *words, *err;
    } cases[] = {
        {"", "Usage: *plow cmd [args]\n"},
        {"frob", "Bad plowing command 'frob'.\nTry '*plow help' for a list of commands.\n"},
        {"s", "Bad plowing command 's'.\nTry '*plow help' for a list of commands.\n"},
        {"outline north", "Usage: *plow outline direction layers\n"},
        {"outline east poly", "Only legal starting directions are north or south\n"},
        {"shadow", "Usage: *plow shadow layers\n"},
        {"lshadow", "Usage: *plow lshadow layers\n"},
        {"width", "Usage: *plow width layers\n"},
        {"lwidth", "Usage: *plow lwidth layers\n"},
        {"plow", "Usage: *plow plow direction [layers]\n"},
        {"whentop 3", "Usage: *plow whentop xtop ytop\n"},
        {"whenbot 1 2 3", "Usage: *plow whenbot xbot ybot\n"},
        {"trail 1 2", "Usage: *plow trail [value]\n"},
        // The box's bottom is the poly tile's bottom.
        {"split", "Can't split at top or bottom of tile\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        Output o = Run(c.words, box);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
    }
    // A bad layer list is the layer parser's to report.
    EXPECT_EQ(Run("shadow nosuch", box).err, "Unrecognized layer: nosuch\n");
    // None of the commands above may have moved the box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PlowCmd, ShadowsShowTheirEdges)
{
    DisplayRecorder rec;
    Run("shadow space", R(5, 2, 30, 8));
    ASSERT_EQ(rec.feedback.size(), 1u);
    EXPECT_EQ(rec.feedback[0].text, "Edge between space and diff");
    // The space ends where diff begins, at x 16. At scale 10 that is 160, drawn one unit to either
    // side as 159 to 161, and the box's y range 2 to 8 becomes 20 to 80.
    EXPECT_EQ(Str(rec.feedback[0].area), Str(R(159, 20, 161, 80)));
    EXPECT_EQ(rec.feedback[0].def, def);
    EXPECT_EQ(rec.feedback[0].scale, 10);
    EXPECT_EQ(rec.feedback[0].style, GR_STYLE_SOLID);

    rec.feedback.clear();
    // Looking left from x 17, the side at x 16 has listed layers on both sides and is passed over.
    // The edge shown is the poly's right side at x 10, hence 99 to 101.
    Run("lshadow space,diff", R(0, 0, 17, 10));
    ASSERT_EQ(rec.feedback.size(), 1u);
    EXPECT_EQ(rec.feedback[0].text, "Edge between poly and space");
    EXPECT_EQ(Str(rec.feedback[0].area), Str(R(99, 0, 101, 100)));
}

TEST_F(PlowCmd, WidthMovesTheBoxToTheMeasure)
{
    Output o = Run("width poly", R(0, 0, 3, 10));
    EXPECT_EQ(o.out, "Box: X: 0 .. 3  Y: 0 .. 10\n");
    o = Run("lwidth space", R(16, 2, 17, 8));
    EXPECT_EQ(o.out, "Box: X: 16 .. 17  Y: 2 .. 8\n");
    // The printed line gives the box as it was passed in; the measured one arrives only through
    // SetBox. Width runs right from x 0 to the poly's end at 10, and lwidth runs left from x 16
    // across the space to 10.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Str(boxes[0]), Str(R(0, 0, 10, 10)));
    EXPECT_EQ(Str(boxes[1]), Str(R(10, 2, 16, 8)));
}

TEST_F(PlowCmd, OutlineShowsEachSegmentAndStopsAtItsStart)
{
    DisplayRecorder rec;
    // One more answer than the four sides need, so that a walk ending by itself can be told from
    // one that ran out of input.
    rec.answers = {"", "", "", "", ""};
    // The box's lower left corner, (10, 0), is the poly's lower right corner, where the walk north
    // begins.
    Run("outline north poly", R(10, 0, 12, 2));
    std::vector<std::string> texts;
    for (const Feedback &f : rec.feedback)
        texts.push_back(f.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "north/north/west segment in=poly out=space",
                         "north/west/south segment in=poly out=space",
                         "west/south/east segment in=poly out=space",
                         "south/east/north segment in=poly out=space"}));
    EXPECT_EQ(rec.prompts.front(), "north/north/west segment in=poly out=space --more--");
    // The poly's right side at x 10 over y 0 to 10, and then its top at y 10 over x 0 to 10, both
    // at scale 10.
    EXPECT_EQ(Str(rec.feedback[0].area), Str(R(99, 0, 101, 100)));
    EXPECT_EQ(Str(rec.feedback[1].area), Str(R(0, 99, 100, 101)));
    EXPECT_EQ(rec.answers.size(), 1u);   // it stopped where it started

    // "n" stops the walk; so does the end of the input.
    rec.feedback.clear();
    // The first run uses up this answer, so the second finds the queue empty and gets null.
    rec.answers = {"n"};
    Run("outline north poly", R(10, 0, 12, 2));
    EXPECT_EQ(rec.feedback.size(), 1u);
    rec.feedback.clear();
    Run("outline north poly", R(10, 0, 12, 2));
    EXPECT_EQ(rec.feedback.size(), 1u);
}

TEST_F(PlowCmd, TechshowWritesTheListing)
{
    // An earlier test may have left other rules in the tables; this makes the listing that of the
    // fixture.
    ReadFixtureDRC();
    std::string path = testing::TempDir() + "plow_techshow.txt";
    Output o = Run("techshow " + path, R(0, 0, 1, 1));
    EXPECT_EQ(o.err, "");
    std::ifstream in(path);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), TechShowText());
    EXPECT_EQ(Run("techshow", R(0, 0, 1, 1)).out, TechShowText());

    o = Run("techshow /nonexistent/dir/listing", R(0, 0, 1, 1));
    EXPECT_EQ(o.err, "/nonexistent/dir/listing: No such file or directory\n");
}

TEST_F(PlowCmd, PrintShowsTrailingAndLeading)
{
    Point p = {10, 0};
    // A tile owns its left and bottom sides, so (10, 0) falls in the space to the right of the
    // poly. The trailing coordinate set there is what the poly's tile reports as its leading one,
    // 14, while its own stays 0.
    plowSetTrailing(TiSrPoint(nullptr, def->cd_planes[ACTIVE], &p), 14);
    Output o = Run("print", R(2, 3, 4, 4));
    Point corner = {2, 3};
    Tile *tp = TiSrPoint(nullptr, def->cd_planes[ACTIVE], &corner);
    char expect[200];
    snprintf(expect, sizeof expect,
             "Tile 0x%x  LEFT=0 RIGHT=10 BOTTOM=0 TOP=10\n    TRAILING=0 LEADING=14 TYPE=poly\n",
             (unsigned)(uintptr_t)tp);
    EXPECT_EQ(o.out, expect);
}

// The debugging flags, and the display of an edge that "addedge" and
// "nextedge" switch on in the queue.
TEST_F(PlowCmd, DebugFlagsShowQueuedEdges)
{
    Rect box = R(0, 0, 1, 1);
    EXPECT_EQ(Run("showdebug", box).out,
              "FALSE addedge\nFALSE jogs\nFALSE moveedge\nFALSE nextedge\nFALSE time\n"
              "FALSE width\nFALSE yankall\n");
    Run("setdebug addedge nextedge", box);
    EXPECT_EQ(Run("showdebug", box).out,
              "TRUE  addedge\nFALSE jogs\nFALSE moveedge\nTRUE  nextedge\nFALSE time\n"
              "FALSE width\nFALSE yankall\n");

    DisplayRecorder rec;
    // Two edges are shown but three answers are needed, so one of the displays asks twice.
    rec.answers = {"d", "", ""};
    // The feedback is attached to this cell, as the check on def below shows. TearDown puts the
    // saved yank cell back.
    plowYankDef = def;
    PlowRuleProc rule = {};
    rule.prc_name = "umbra width";
    plowCurrentRule = &rule;
    Rect bins = R(0, 0, 100, 100);
    // The queue needs its bins before an edge is added, and plowQueueDone ends it after the last
    // one is taken out.
    plowQueueInit(&bins, 50);
    PlowEdge e = {};
    e.e_x = 3;
    e.e_newx = 7;
    e.e_ybot = 2;
    e.e_ytop = 5;
    e.e_pNum = ACTIVE;
    e.e_ltype = Type("poly");
    e.e_rtype = TT_SPACE;
    testing::internal::CaptureStdout();
    plowQueueAdd(&e);
    PlowEdge out;
    EXPECT_TRUE(plowQueueLeftmost(&out));
    TxFlush();
    std::string text = testing::internal::GetCapturedStdout();
    plowQueueDone();
    // The rule is a local variable, so the global pointer must not outlive the test.
    plowCurrentRule = nullptr;

    EXPECT_EQ(text, "Rule being applied: \"umbra width\"\n"
                    "add edge (poly :: space) YL=2 YH=5 X=3 XNEW=7"
                    "next edge (poly :: space) YL=2 YH=5 X=3 XNEW=7");
    // Four areas for the edge as it is added and four as it is taken out.
    ASSERT_EQ(rec.feedback.size(), 8u);
    std::vector<std::string> areas;
    for (int i = 0; i < 4; i++)
        areas.push_back(Str(rec.feedback[i].area) + " " + std::to_string(rec.feedback[i].style));
    // The edge goes from x 3 to 7 over y 2 to 5. At scale 10, its old place is 29 to 31 in style
    // 160; the new place at 69 to 71, the top at 49 to 51 and the bottom at 19 to 21 are in style
    // 161.
    EXPECT_EQ(areas, (std::vector<std::string>{"(29,20 31,50) 160", "(69,20 71,50) 161",
                                               "(30,49 70,51) 161", "(30,19 70,21) 161"}));
    EXPECT_EQ(rec.feedback[0].def, def);
    EXPECT_EQ(rec.feedback[0].scale, 10);
    EXPECT_EQ(rec.prompts, (std::vector<std::string>{" -- more -- ", " -- more -- ",
                                                     " -- more -- "}));
    EXPECT_EQ(rec.clears, 2);

    Run("clrdebug addedge nextedge", box);
    // Only the first line is compared: "FALSE addedge" and its newline make 14 characters.
    EXPECT_EQ(Run("showdebug", box).out.substr(0, 14), "FALSE addedge\n");
}

// The sub-commands that change tiles of the edit cell one step at a time.
TEST_F(PlowCmd, StepsSplitJoinMoveAndSetTiles)
{
    Plane *plane = def->cd_planes[ACTIVE];
    // Looks the tile up afresh at each call, because splitting and joining change which tile
    // covers a point.
    auto tileAt = [&](int x, int y) {
        Point p = {x, y};
        return TiSrPoint(nullptr, plane, &p);
    };
    Tile *poly = tileAt(2, 2);
    char expect[200];

    // Split the poly tile at y 4, and join it again from below.
    Output o = Run("split", R(2, 4, 3, 5));
    // The old tile keeps the part below y 4 and the new one takes the part above, so poly is still
    // the tile that "mergeup" names.
    Tile *upper = tileAt(2, 6);
    snprintf(expect, sizeof expect, "Splitting tile 0x%x at y=4 yielding 0x%x\n",
             (unsigned)(uintptr_t)poly, (unsigned)(uintptr_t)upper);
    EXPECT_EQ(o.out, expect);
    EXPECT_EQ(BOTTOM(upper), 4);
    o = Run("mergeup", R(2, 2, 3, 3));
    snprintf(expect, sizeof expect, "Merging tile 0x%x above\n", (unsigned)(uintptr_t)poly);
    EXPECT_EQ(o.out, expect);
    EXPECT_EQ(TOP(tileAt(2, 2)), 10);

    // A trailing coordinate set by hand, then an edge moved: the poly's
    // left side over the box's height goes from the box's left to its right.
    o = Run("trail 3", R(2, 2, 3, 3));
    snprintf(expect, sizeof expect, "Trailing coordinate of tile 0x%x updated from 0 to 3\n",
             (unsigned)(uintptr_t)tileAt(2, 2));
    EXPECT_EQ(o.out, expect);
    // Undoes the coordinate set by hand, so that the move below starts from 0.
    plowSetTrailing(tileAt(2, 2), 0);
    o = Run("move", R(0, 2, 5, 6));
    EXPECT_EQ(o.out, "Moving edge from 0 to 5\n");
    // Only y 2 to 6 moves, so the poly is cut in three: the middle piece trails at 5, and those
    // below and above stay at 0.
    EXPECT_EQ(plowTrailing(tileAt(2, 4)), 5);
    EXPECT_EQ(plowTrailing(tileAt(2, 1)), 0);
    EXPECT_EQ(plowTrailing(tileAt(2, 8)), 0);
    for (int y : {1, 4, 8})
        plowSetTrailing(tileAt(2, y), 0);
}

// A watch point shows the edge that matches it when the plow processes it.
TEST_F(PlowCmd, WatchPointsShowTheirEdge)
{
    Rect box = R(0, 0, 1, 1);
    // The point is the top of the edge to watch for: the poly's left side is at x 0 and ends at y
    // 10. The plow's right side is at 2, which gives XNEW=2.
    Run("whentop 0 10", box);
    DisplayRecorder rec;
    std::string out = Run("plow east", R(-3, -1, 2, 11)).out;
    EXPECT_NE(out.find("matched edge edge (space :: poly) YL=0 YH=10 X=0 XNEW=2"), std::string::npos)
        << out;
    // Without coordinates the command drops the watch point, which is global and would otherwise
    // stay on for later tests.
    Run("whentop", box);
    EXPECT_FALSE(plowWatchTop);
}
