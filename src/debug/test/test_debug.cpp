// Debugging clients and flags, and the histogram package.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "debug/debugInt.h"

namespace {

// Checks the registering and setting of debugging flags and the counting and reporting of
// histograms, largely by comparing printed text. The client table and histogram list are global
// and outlive each test, so the flag tests share one client and clear what they set, while the
// histogram tests use keys of their own or empty the list first. The reset is tried in a child
// process, since it would take the shared client away from the others.
std::string captureErr(const std::function<void()> &f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

std::string captureOut(const std::function<void()> &f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// A client with three flags, made on first use (the table is global).
struct Flags {
    int client;
    int paint, paths, trace;
};

// The lambda runs on the first call only. Registering again would take another of the 50 table
// slots, since DebugNewClient does not look for an existing name.
Flags &flags()
{
    static Flags f = [] {
        Flags x;
        // Room for exactly the three flags added below, so that one more is refused.
        x.client = DebugNewClient("router", 3);
        x.paint = DebugAddFlag(x.client, "paint");
        x.paths = DebugAddFlag(x.client, "paths");
        x.trace = DebugAddFlag(x.client, "trace");
        return x;
    }();
    return f;
}

TEST(DebugFlags, SetByNamePrefixAndAnyCase)
{
    Flags &f = flags();
    EXPECT_EQ(f.paint, 0);
    EXPECT_EQ(f.paths, 1);
    EXPECT_EQ(f.trace, 2);
    EXPECT_FALSE(DebugIsSet(f.client, f.paint));

    // The prefix "tr" is enough for trace, as neither other flag starts with it.
    char w1[] = "PAINT", w2[] = "tr";
    char *words[] = {w1, w2};
    EXPECT_EQ(captureErr([&] { DebugSet(f.client, 2, words, true); }), "");
    EXPECT_TRUE(DebugIsSet(f.client, f.paint));
    EXPECT_FALSE(DebugIsSet(f.client, f.paths));
    EXPECT_TRUE(DebugIsSet(f.client, f.trace));
    EXPECT_EQ(captureOut([&] { DebugShow(f.client); }),
              "TRUE  paint\nFALSE paths\nTRUE  trace\n");

    // The first word alone, then the second, to leave every flag of the shared client FALSE.
    DebugSet(f.client, 1, words, false);
    EXPECT_FALSE(DebugIsSet(f.client, f.paint));
    DebugSet(f.client, 1, words + 1, false);
}

TEST(DebugFlags, AmbiguousOrUnknownNamesAreListed)
{
    Flags &f = flags();
    // "pa" begins both paint and paths, so it picks neither.
    char w1[] = "pa", w2[] = "trace", w3[] = "bogus";
    char *words[] = {w1, w2, w3};
    std::string err = captureErr([&] { DebugSet(f.client, 3, words, true); });
    EXPECT_EQ(err,
              "Unrecognized flag 'pa' for client 'router' (ignored)\n"
              "Unrecognized flag 'bogus' for client 'router' (ignored)\n"
              "Valid flags are:  paint paths trace \n");
    EXPECT_FALSE(DebugIsSet(f.client, f.paint));
    EXPECT_FALSE(DebugIsSet(f.client, f.paths));
    EXPECT_TRUE(DebugIsSet(f.client, f.trace));   // the good word still counts
    DebugSet(f.client, 1, words + 1, false);
}

TEST(DebugFlags, FlagBeyondTheMaximumIsNeverSet)
{
    Flags &f = flags();
    int extra = -1;
    // The index returned is 3, the spare entry; the name is not stored, so the DebugSet below
    // cannot find it.
    std::string err = captureErr([&] { extra = DebugAddFlag(f.client, "extra"); });
    EXPECT_EQ(err, "Too many flags for client router (maximum was set to 3)\n");
    EXPECT_EQ(extra, 3);
    EXPECT_FALSE(DebugIsSet(f.client, extra));
    char w[] = "extra";
    char *words[] = {w};
    captureErr([&] { DebugSet(f.client, 1, words, true); });
    EXPECT_FALSE(DebugIsSet(f.client, extra));
}

TEST(DebugFlags, BadClientIds)
{
    flags();
    char w[] = "paint";
    char *words[] = {w};
    int r = -1;
    EXPECT_EQ(captureErr([&] { r = DebugAddFlag(-1, "x"); }),
              "DebugAddFlag: bad client id -1 (flag x)\n");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(captureErr([&] { DebugShow(debugNumClients); }),
              "DebugShow: bad client id " + std::to_string(debugNumClients) + "\n");
    EXPECT_EQ(captureErr([&] { DebugSet(MAXDEBUGCLIENTS, 1, words, true); }),
              "DebugSet: bad client id 50\n");
}

// Runs last: it fills the client table.
TEST(DebugFlagsZ, FiftyClientsThenTheLastIsReturned)
{
    flags();
    int start = debugNumClients;
    for (int i = start; i < MAXDEBUGCLIENTS; i++)
        EXPECT_EQ(DebugNewClient("filler", 1), i);
    int id = -1;
    std::string err = captureErr([&] { id = DebugNewClient("late", 2); });
    EXPECT_EQ(err, "No room for debugging client 'late'.\nMaximum number of clients is 50\n");
    EXPECT_EQ(id, 49);
    EXPECT_STREQ(debugClients[49].dc_name, "filler");
}

// ---- histograms ----

TEST(Histograms, ValuesLandInTheirBins)
{
    HistCreate(INT2CD(1), false, 0, 20, 10);
    // Slots: -1 goes to 0, both 0 and 19 to 1, 199 to 10, and 200 to 11, past the last bin. The
    // sum, 417, counts the two outside values too.
    for (int v : {-1, 0, 19, 199, 200})
        HistAddValue(INT2CD(1), false, v);
    Histogram *h = histFind(INT2CD(1), false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->hi_data[0], 1);
    EXPECT_EQ(h->hi_data[1], 2);
    EXPECT_EQ(h->hi_data[10], 1);
    EXPECT_EQ(h->hi_data[11], 1);
    EXPECT_EQ(h->hi_cum, 417);
    EXPECT_EQ(h->hi_min, -1);
    EXPECT_EQ(h->hi_max, 200);
}

TEST(Histograms, MadeOnFirstValue)
{
    char key[] = "made";
    // No HistCreate first, so the default shape is used and 25 lands in slot 1 + 25 / 20 = 2.
    HistAddValue(key, true, 25);
    key[0] = 'X';   // the histogram keeps its own copy of the name
    Histogram *h = histFind((ClientData) "made", true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->hi_lo, 0);
    EXPECT_EQ(h->hi_step, 20);
    EXPECT_EQ(h->hi_bins, 10);
    EXPECT_EQ(h->hi_data[2], 1);
    EXPECT_EQ(histFind((ClientData) "made", false), nullptr);
}

TEST(Histograms, BadShapesAreReportedAndKeptUsable)
{
    testing::internal::CaptureStdout();
    std::string err = captureErr([] {
        // Step and bins are both raised to 1. The next call has a good shape but repeats the key,
        // which gives the second report.
        HistCreate(INT2CD(40), false, 0, 0, 0);
        HistCreate(INT2CD(40), false, 0, 5, 2);
    });
    testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("HistCreate botched"), std::string::npos);
    EXPECT_NE(err.find("HistCreate botched", err.find("HistCreate botched") + 1),
              std::string::npos);
    HistAddValue(INT2CD(40), false, 3);   // the newer one of key 40
    EXPECT_EQ(histList->hi_data[1], 1);
    EXPECT_EQ(histList->hi_next->hi_bins, 1);
    EXPECT_EQ(histList->hi_next->hi_step, 1);
}

// Histograms live for the run; the test empties the list itself.
void clearHistograms()
{
    // DebugReset would do this too, but would also drop the client that flags() remembers.
    while (histList != nullptr) {
        Histogram *h = histList;
        histList = h->hi_next;
        if (h->hi_ptrKeys)
            freeZamix(h->hi_title);
        freeZamix(h->hi_data);
        freeZamix(h);
    }
}

std::string writeAll()
{
    char path[] = "/tmp/histtestXXXXXX";
    int fd = mkstemp(path);
    close(fd);
    HistWriteAll(path);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    unlink(path);
    return ss.str();
}

TEST(Histograms, WriteAllReport)
{
    // The whole report is compared, so histograms left by other tests must go.
    clearHistograms();
    HistCreate(INT2CD(7), false, 0, 20, 10);
    HistCreate((ClientData) "h", true, 0, 10, 3);
    // The sum is 33 over 4 items, 8.25 on average. All four are counted by bin 10..19, so the
    // report stops there. "h" comes first because it was made last.
    for (int v : {-2, 5, 15, 15})
        HistAddValue((ClientData) "h", true, v);
    EXPECT_EQ(writeAll(),
              "Histogram h; Low=0; Bins=3\n"
              "            4 total items, 33 total values,       8.25 average.\n"
              "<     0:           1 (25.00%);  smallest value was -2\n"
              "    0..  9:           1 (25.00%) (50.00%)\n"
              "   10.. 19:           2 (50.00%) (100.00%)\n"
              "No more data.\n"
              "; largest value was 15\n"
              "\n\n\n"
              "Histogram 7; Low=0; Bins=10\n"
              "   No items.\n");

    // 40 lies above 29, the top of the three bins, and the empty bin 20..29 is now printed because
    // one item is still to come. Its running share is 4 / 5 = 80%.
    HistAddValue((ClientData) "h", true, 40);
    std::string all = writeAll();
    EXPECT_NE(all.find("   20.. 29:           0 ( 0.00%) (80.00%)\n"
                       ">    29:           1 (20.00%)\n"
                       "; largest value was 40\n"),
              std::string::npos)
        << all;
}

// In a child, so that the other tests keep their clients.
TEST(DebugDeathTest, ResetForgetsClientsAndHistograms)
{
    // The child's exit code carries the result, and "^$" demands an empty stderr, so a duplicate
    // report from the second HistCreate would fail the test. GoogleTest runs suites named
    // *DeathTest first, before the client table is filled.
    EXPECT_EXIT(
        {
            int id = DebugNewClient("one", 2);
            DebugAddFlag(id, "flag");
            HistCreate((ClientData) "h", true, 0, 10, 2);
            DebugReset();
            // The first client again, and a histogram of the same name
            // without the report of a second one.
            bool fresh = DebugNewClient("two", 1) == 0;
            HistCreate((ClientData) "h", true, 0, 10, 2);
            _exit(fresh ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
}

TEST(Histograms, UnwritableFile)
{
    EXPECT_EQ(captureErr([] { HistWriteAll("/nonexistent/dir/hist"); }),
              "Can't open histogram file /nonexistent/dir/hist\n");
}

}  // namespace
