// The reports: why an area is in error, the error tiles of each cell, the
// next error, and the checker's counters.

#include <cstring>
#include <functional>
#include <string>

#include "drc/drc.h"
#include "drc/test/drcTestSupport.h"
#include "textio/textio.h"

using namespace drctest;

namespace {

// Runs the checker's reporting calls on small painted cells and compares what they print or return
// with exact values. Printed catches standard output as a string. For counting and finding,
// error_p and error_s are painted straight into the cells, so no check has to run first.
// DRCFindError and the statistics keep state between calls, so the order of the calls matters in
// their tests.
class DrcReports : public DrcTest {
protected:
    std::string Printed(const std::function<void()> &f)
    {
        // Text still buffered from earlier calls has to go out first, or it would be taken for
        // f's; the flush after f() brings f's own text in before the capture ends.
        TxFlush();
        testing::internal::CaptureStdout();
        f();
        TxFlush();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(DrcReports, WhyPrintsEachRuleOnceAndOnlyForTheBox)
{
    ReadRules({"width ndiff 3 \"ndiff too narrow\"", "spacing ndiff ndiff 3 touching_ok "
               "\"ndiff too close\""});
    CellDef *def = NewDef("why");
    // Both strips are 2 wide where 3 is asked, yet one message is expected. They lie 18 apart, so
    // the spacing rule stays silent.
    Paint(def, R(0, 0, 2, 10), "ndiff");
    Paint(def, R(20, 0, 22, 10), "ndiff");
    CellUse *root = Root(def);
    Rect box = R(-5, -5, 30, 15);
    EXPECT_EQ(Printed([&] { DRCExplainArea(root, &box); }), "ndiff too narrow\n");
    // The violations lie right of each strip, from x = 2 and x = 22.
    Rect touching = R(-5, -5, 2, 15);
    EXPECT_EQ(Printed([&] { DRCExplainArea(root, &touching); }), "No errors found.\n");
    Rect clean = R(40, 40, 50, 50);
    EXPECT_EQ(Printed([&] { DRCExplainArea(root, &clean); }), "No errors found.\n");
}

TEST_F(DrcReports, CountNamesCellsWithErrorsOnceEach)
{
    CellDef *top = NewDef("top"), *leaf = NewDef("leaf"), *clean = NewDef("clean");
    Paint(leaf, R(0, 0, 4, 4), "ndiff");
    Paint(leaf, R(0, 0, 1, 1), "error_p");
    Paint(clean, R(0, 0, 4, 4), "ndiff");
    Place(leaf, top, GeoIdentityTransform);
    // A second use must not double the count: leaf holds one error tile and is reported once.
    Place(leaf, top, Translate(10, 0));
    Place(clean, top, Translate(20, 0));
    Paint(top, R(0, 10, 2, 12), "error_p");
    Paint(top, R(5, 10, 7, 12), "error_s");
    DBRecomputeCellBbox(top);
    CellUse *root = Root(top);
    Rect box = R(-5, -5, 30, 20);
    EXPECT_EQ(Printed([&] { DRCCountErrors(root, &box); }),
              "Cell " + N("top") + " has 2 error tiles.\n"
              "Cell " + N("leaf") + " has just one error tile.\n");
}

TEST_F(DrcReports, FindStepsThroughTheErrorsAndWrapsRound)
{
    CellDef *def = NewDef("find");
    Paint(def, R(0, 0, 4, 4), "ndiff");
    Paint(def, R(0, 20, 1, 21), "error_p");
    Paint(def, R(10, 0, 11, 1), "error_p");
    Rect r;
    // Tiles in the order of the plane search: from the top.
    ASSERT_EQ(DRCFindError(def, &r, 1), 1);
    EXPECT_TRUE(SameRect(r, R(0, 20, 1, 21))) << Str(r);
    ASSERT_EQ(DRCFindError(def, &r, 0), 2);
    EXPECT_TRUE(SameRect(r, R(10, 0, 11, 1))) << Str(r);
    // After the second and last error the step wraps to 1. Asking for error 3 of 2 gives 0 and
    // loses the place, so the step after it gives 1 again, not 2.
    EXPECT_EQ(DRCFindError(def, &r, 0), 1);
    EXPECT_EQ(DRCFindError(def, &r, 3), 0);
    EXPECT_EQ(DRCFindError(def, &r, 0), 1);
    CellDef *none = NewDef("none");
    Paint(none, R(0, 0, 4, 4), "ndiff");
    EXPECT_EQ(DRCFindError(none, &r, 0), 0);
}

TEST_F(DrcReports, StatisticsFoldTheRecentCountsIntoTheTotals)
{
    ReadRules({"width ndiff 3 \"w\""});
    // Moves counts left by earlier work into the totals, so that the recent counts in first come
    // from the check below.
    Printed(DRCPrintStatistics);
    CellDef *def = NewDef("stats");
    Paint(def, R(0, 0, 2, 10), "ndiff");
    CheckAll(def, R(-5, -5, 10, 15));
    std::string first = Printed(DRCPrintStatistics);
    std::string second = Printed(DRCPrintStatistics);
    EXPECT_EQ(first.substr(0, first.find('\n') + 1),
              "Design-rule checker statistics (recent/total):\n");
    // Recent n of total t, then 0 of the same t.
    for (const char *line : {"    Tiles processed: ", "    Edges pieces processed: ",
                             "    Constraint areas checked: ", "    Multi-tile constraints: "}) {
        size_t a = first.find(line), b = second.find(line);
        ASSERT_NE(a, std::string::npos) << line;
        ASSERT_NE(b, std::string::npos) << line;
        std::string was = first.substr(a + strlen(line), first.find('\n', a) - a - strlen(line));
        std::string now = second.substr(b + strlen(line), second.find('\n', b) - b - strlen(line));
        // A value of 12/30 splits into recent 12 and total 30; the second report must then read
        // 0/30.
        std::string recent = was.substr(0, was.find('/')), total = was.substr(was.find('/') + 1);
        EXPECT_NE(recent, "0") << line;
        EXPECT_EQ(now, "0/" + total) << line;
    }
}

}  // namespace
