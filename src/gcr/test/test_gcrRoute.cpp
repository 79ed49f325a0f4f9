// The greedy router on small channels: its start-up (river channels, the
// density message, the end distance), the errors it reports, and the
// phases of a column on hand-made column states: feasible connections,
// jogs, collapse, range reduction, runs and vacating.

#include "gcr/test/gcrTest.h"

#include "signals/signals.h"

namespace {

class Route : public GcrTest {
  protected:
    void TearDown() override
    {
        for (GCRChannel *ch : made) GCRFreeChannel(ch);
        SigInterruptPending = 0;
        GcrTest::TearDown();
    }
    GCRChannel *Make(const std::string &text)
    {
        GCRChannel *ch = gcrChannel(text);
        made.push_back(ch);
        return ch;
    }
    // A channel whose nets are built and first column set up, ready for
    // the phases of column 1.
    GCRChannel *Started(const std::string &text)
    {
        GCRChannel *ch = Make(text);
        gcrBuildNets(ch);
        gcrSetEndDist(ch);
        gcrDensity(ch);
        gcrInitCollapse(ch->gcr_width + 2);
        gcrSetFlags(ch);
        gcrInitCol(ch, ch->gcr_leftPins);
        gcrExtend(ch, 0);
        return ch;
    }
    std::vector<GCRChannel *> made;
};

GCRNet *NetOf(GCRChannel *ch, intptr_t id)
{
    for (GCRNet *n = ch->gcr_nets; n != nullptr; n = n->gcr_next)
        if ((intptr_t) n->gcr_id == id) return n;
    return nullptr;
}

TEST_F(Route, AChannelWithoutNetsIsLeftAlone)
{
    GCRChannel *ch = Make("* 2 2\n0 0\n0 m . 0\n0 . x 0\n0 0\n");
    EXPECT_EQ(GCRRouteChannel(ch), 0);
    EXPECT_EQ(ch->gcr_result[1][1], GCRBLKM);
    EXPECT_EQ(ch->gcr_result[2][2], GCRBLKB);
    EXPECT_TRUE(gcrReported.empty());
}

TEST_F(Route, RiverChannelsRunStraightOrFallBack)
{
    GCRChannel *ch = Make("* 2 3\n4 0\n0 . . 0\n0 . . 0\n0 . . 0\n4 0\n");
    ch->gcr_type = GCR_HRIVER;
    EXPECT_EQ(GCRRouteChannel(ch), 0);
    for (int c = 0; c <= 3; c++) EXPECT_EQ(ch->gcr_result[c][1], GCRR) << c;
    EXPECT_EQ(ch->gcr_result[1][2], 0);

    // A top pin in use: the greedy route instead.
    GCRChannel *other = Make("* 2 3\n4 0\n0 . . 4\n0 . . 0\n0 . . 0\n4 0\n");
    other->gcr_type = GCR_HRIVER;
    testing::internal::CaptureStdout();
    EXPECT_EQ(GCRRouteChannel(other), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failing because top or bottom pins are used\n");
    EXPECT_TRUE(other->gcr_result[1][2] & GCRU);
}

TEST_F(Route, DensityBeyondTheTracksIsReportedNotCounted)
{
    // A on the left and right of the one track, B on both top pins.
    GCRChannel *ch = Make("* 1 2\n1\n0 . 2\n0 . 2\n1\n");
    int errors = GCRRouteChannel(ch);
    EXPECT_EQ(ch->gcr_density[1], 2);
    EXPECT_EQ(ch->gcr_density[2], 2);
    ASSERT_FALSE(gcrReported.empty());
    EXPECT_EQ(gcrReported[0].msg, "Density (2) > channel size (1)");
    EXPECT_EQ(gcrReported[0].col, 1);   // width and length in exchanged places
    EXPECT_EQ(gcrReported[0].row, 2);
    EXPECT_EQ(errors, (int) gcrReported.size() - 1);
}

TEST_F(Route, ErrorsAtObstaclesAndEnds)
{
    // Net 1 enters on track 1 and must reach column 3's bottom, but the
    // track is blocked for both layers from column 2 on.
    GCRChannel *ch = Make("* 1 3\n1\n0 . 0\n0 x 0\n1 . 0\n0\n");
    EXPECT_GT(GCRRouteChannel(ch), 0);
    ASSERT_FALSE(gcrReported.empty());
    EXPECT_EQ(gcrReported[0].msg, "Can't extend track through obstacle");
    EXPECT_EQ(gcrReported[0].col, 1);
    EXPECT_EQ(gcrReported[0].net, 1);
    EXPECT_FALSE(ch->gcr_result[1][1] & GCRR);

    // A net whose left pin is its only pin ends in column 0.
    GCRChannel *alone = Make("* 2 2\n5 0\n0 . . 0\n0 . . 0\n0 0\n");
    EXPECT_EQ(GCRRouteChannel(alone), 0);
    EXPECT_FALSE(alone->gcr_result[0][1] & GCRR);
    EXPECT_FALSE(alone->gcr_result[1][1] & GCRR);

    // Pins give back their outside nets after the route.
    EXPECT_EQ(gcrNetOf(alone->gcr_leftPins[1]), 5);
}

TEST_F(Route, EndDistanceFromTheRightEdgePins)
{
    GCRChannel *none = Started("* 2 2\n1 0\n1 . . 0\n0 . . 0\n0 0\n");
    EXPECT_EQ(gcrEndDistance, 1);
    (void) none;
    // Eight right pins of two nets.
    std::string text = "* 8 3\n1 0 0 0 0 0 0 0\n";
    for (int c = 0; c < 3; c++) text += "0 . . . . . . . . 0\n";
    text += "1 1 1 1 2 2 2 2\n";
    GCRChannel *ch = Make(text);
    ch->gcr_leftPins[2].gcr_net = (GCRNet *) 2;
    gcrBuildNets(ch);
    gcrSetEndDist(ch);
    EXPECT_EQ(gcrEndDistance, 3);   // 2 / 2 + 8 / 4
}

// An error report that runs into internal errors, three of them.
void BotchingReport(GCRChannel *, int, int, const char *, GCRNet *)
{
    for (int i = 0; i < 3; i++) ReportBotch("report");
}

TEST_F(Route, AnInternalErrorAbandonsTheRouteWithOneReport)
{
    static const GCRRouterProcs procs = {BotchingReport, nullptr, nullptr};
    GCRSetRouterProcs(&procs);
    // More nets than tracks: the density is reported at the start.
    GCRChannel *ch = Make("* 1 3\n1\n0 m 2\n0 . 2\n0 . 0\n1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(GCRRouteChannel(ch), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Channel routing abandoned after an internal error: the channel is left "
                       "unrouted.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(gcrBotches.size(), 1u);
    // Nothing of it is kept: the grid holds the obstacle alone.
    for (int c = 0; c <= 4; c++)
        for (int t = 0; t <= 2; t++)
            EXPECT_EQ(ch->gcr_result[c][t], c == 1 && t == 1 ? GCRBLKM : 0) << c << "," << t;
    EXPECT_EQ(gcrNetOf(ch->gcr_leftPins[1]), 1);
    // The reporter is the caller's again.
    testing::internal::CaptureStderr();
    ReportBotch("after");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(gcrBotches.size(), 2u);
}

TEST_F(Route, InterruptStopsTheColumnsWithoutEndErrors)
{
    GCRChannel *ch = Make("* 2 3\n1 2\n0 . . 0\n0 . . 0\n0 . . 0\n2 1\n");
    SigInterruptPending = 1;
    EXPECT_EQ(GCRRouteChannel(ch), 0);
    EXPECT_TRUE(gcrReported.empty());
}

// ---- the phases of one column ----

TEST_F(Route, FeasibleConnectionsOfTopAndBottomPins)
{
    // Top pin of net 1 on a free column: track width, a wire from the top.
    GCRChannel *ch = Started("* 3 2\n0 0 0\n0 . . . 1\n0 . . . 1\n0 0 0\n");
    gcrFeasible(ch, 1);
    EXPECT_EQ(ch->gcr_column[3].gcr_h, NetOf(ch, 1));
    EXPECT_EQ(ch->gcr_column[3].gcr_v, NetOf(ch, 1));

    // Top and bottom pin of one net on an empty column: two pieces.
    ch = Started("* 3 2\n0 0 0\n2 . . . 2\n2 . . . 0\n0 0 0\n");
    gcrFeasible(ch, 1);
    GCRNet *n = NetOf(ch, 2);
    EXPECT_EQ(ch->gcr_column[3].gcr_h, n);
    EXPECT_EQ(ch->gcr_column[1].gcr_h, n);

    // All tracks held by other nets, no track blocked for the wire and the
    // net has no further pin: straight from edge to edge.
    ch = Started("* 2 2\n7 8\n3 . . 3\n0 . . 0\n7 8\n");
    gcrFeasible(ch, 1);
    n = NetOf(ch, 3);
    EXPECT_EQ(ch->gcr_column[1].gcr_v, n);
    EXPECT_EQ(ch->gcr_column[2].gcr_v, n);
    EXPECT_EQ(ch->gcr_column[1].gcr_h, NetOf(ch, 7));
    EXPECT_TRUE(gcrReported.empty());
}

TEST_F(Route, OverlappingRunsOfTwoNetsConnectOne)
{
    // Width 6, top pin of A and bottom pin of B: A already holds track 2
    // and B track 5, the other tracks hold other nets, so A's first usable
    // track from the top is 2 and B's from the bottom is 5.
    GCRChannel *ch = Started("* 6 2\n0 0 0 0 0 0\n2 . . . . . . 1\n0 . . . . . . 0\n0 0 0 0 0 0\n");
    GCRColEl *col = ch->gcr_column;
    GCRNet block;
    for (int t = 1; t <= 6; t++) col[t].gcr_h = &block;
    col[2].gcr_h = NetOf(ch, 1);
    col[5].gcr_h = NetOf(ch, 2);
    gcrFeasible(ch, 1);
    EXPECT_EQ(col[2].gcr_h, NetOf(ch, 1));
    ASSERT_EQ(gcrReported.size(), 1u);
    EXPECT_EQ(gcrReported[0].msg, "Can't make bottom connection");
    EXPECT_EQ(gcrReported[0].col, 1);
    EXPECT_EQ(gcrReported[0].row, 1);
    EXPECT_EQ(gcrReported[0].net, 2);
    EXPECT_EQ(gcrRouterErrors, 1);
}

// A column array of width W with net pieces on the given tracks.
struct Column {
    std::vector<GCRColEl> el;
    explicit Column(int W) : el(W + 2)
    {
        for (GCRColEl &e : el) e = {nullptr, nullptr, -1, -1, 0, 0, 0, nullptr};
    }
    void Put(GCRNet *n, std::vector<int> tracks)
    {
        for (size_t i = 0; i < tracks.size(); i++) {
            GCRColEl &e = el[tracks[i]];
            e.gcr_h = n;
            e.gcr_lo = i > 0 ? tracks[i - 1] : -1;
            e.gcr_hi = i + 1 < tracks.size() ? tracks[i + 1] : -1;
        }
    }
    GCRColEl *data() { return el.data(); }
};

TEST_F(Route, JogsKeepWantedPiecesAndGiveUpOthers)
{
    GCRNet a{}, b{};
    Column col(6);
    col.Put(&a, {1, 3, 5});
    col.el[3].gcr_wanted = &a;
    gcrMoveTrack(col.data(), &a, 1, 5);
    // The wanted piece on 3 is kept and joined on both sides.
    EXPECT_EQ(col.el[3].gcr_h, &a);
    EXPECT_TRUE(col.el[3].gcr_lOk);
    EXPECT_EQ(col.el[1].gcr_h, nullptr);
    for (int t = 1; t <= 5; t++) EXPECT_EQ(col.el[t].gcr_v, &a) << t;

    Column other(6);
    other.Put(&b, {1, 4});
    other.Put(&a, {3});
    other.el[2].gcr_flags = GCRCC;
    gcrMoveTrack(other.data(), &b, 1, 4);
    EXPECT_EQ(other.el[4].gcr_h, &b);
    // Crossing a cell that needs a column contact blocks that track.
    EXPECT_EQ(other.el[2].gcr_flags & (GCRX | GCRBLKB), GCRX | GCRBLKB);
    EXPECT_TRUE(gcrBlocked(other.data(), 2, &a, 0));
}

TEST_F(Route, CollapseJoinsTheClearPiecesOfASplitNet)
{
    GCRChannel *ch = GCRNewChannel(4, 6);
    made.push_back(ch);
    GCRNet a{};
    a.gcr_firstPin = &ch->gcr_topPins[3];
    Column col(6);
    col.Put(&a, {2, 5});
    memcpy(ch->gcr_column, col.data(), sizeof(GCRColEl) * 8);
    gcrInitCollapse(8);
    gcrCollapse(&ch->gcr_column, 6, 1, 6, 0);
    gcrPickBest(ch);
    EXPECT_EQ(ch->gcr_column[5].gcr_h, &a);
    EXPECT_EQ(ch->gcr_column[2].gcr_h, nullptr);   // not wanted: freed
    EXPECT_EQ(ch->gcr_column[5].gcr_lo, -1);
    EXPECT_EQ(ch->gcr_column[3].gcr_v, &a);
    EXPECT_TRUE(gcrBotches.empty());
}

TEST_F(Route, EqualPatternsPreferSplitsAwayFromTheEdges)
{
    GCRNet a{};
    gcrInitCollapse(10);
    Column nearEdge(8), inside(8);
    nearEdge.Put(&a, {1, 7});
    inside.Put(&a, {3, 5});
    GCRColEl *p1 = gcrCopyCol(nearEdge.data(), 8), *p2 = gcrCopyCol(inside.data(), 8);
    gcrEvalPat(&p1, 1, 8);
    gcrEvalPat(&p2, 1, 8);
    EXPECT_EQ(p1, nullptr);
    EXPECT_EQ(p2, nullptr);
    GCRChannel *ch = GCRNewChannel(2, 8);
    made.push_back(ch);
    freeZamix(ch->gcr_column);
    ch->gcr_column = nullptr;
    gcrPickBest(ch);
    ASSERT_NE(ch->gcr_column, nullptr);
    EXPECT_EQ(ch->gcr_column[3].gcr_h, &a);
}

TEST_F(Route, RangeReductionMovesTheLowestPieceUp)
{
    GCRNet a{}, b{};
    Column col(8);
    col.Put(&a, {2, 8});
    col.Put(&b, {4});
    // The top piece is where the net wants to be: it stays.
    col.el[8].gcr_wanted = &a;
    gcrReduceRange(col.data(), 8);
    // From 2 to the farthest free track before the next piece.
    EXPECT_EQ(col.el[7].gcr_h, &a);
    EXPECT_EQ(col.el[2].gcr_h, nullptr);
    EXPECT_EQ(col.el[7].gcr_hi, 8);
    EXPECT_EQ(col.el[8].gcr_lo, 7);
    EXPECT_EQ(col.el[4].gcr_h, &b);

    // Both ends move in, neither beyond the other: one chain still.
    Column both(8);
    both.Put(&a, {2, 8});
    both.Put(&b, {4});
    gcrReduceRange(both.data(), 8);
    EXPECT_EQ(both.el[7].gcr_h, &a);
    EXPECT_EQ(both.el[6].gcr_h, &a);
    EXPECT_EQ(both.el[6].gcr_hi, 7);
    EXPECT_EQ(both.el[7].gcr_lo, 6);
    for (int t : {1, 2, 3, 5, 8}) EXPECT_EQ(both.el[t].gcr_h, nullptr) << t;
}

TEST_F(Route, RisingNetsRunToTheirNextPins)
{
    // Net 1 enters on track 3 and its next pin is a top pin two columns on.
    GCRChannel *ch = Started("* 5 3\n0 0 1 0 0\n0 . . . . . 0\n0 . . . . . 0\n0 . . . . . 1\n0 0 0 0 0\n");
    GCRNet *n = NetOf(ch, 1);
    EXPECT_EQ(gcrNextPinDist(n, 3), 5 + 1 - 3);
    int count = 0;
    GCRNet **list = gcrClassify(ch, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], n);
    EXPECT_EQ(n->gcr_dist, 3);
    gcrMakeRuns(ch, 1, list, count, true);
    EXPECT_EQ(ch->gcr_column[5].gcr_h, n);

    // A following pin within reach on the other side keeps the net steady.
    ch = Started("* 5 3\n0 0 1 0 0\n0 . . . . . 0\n0 . . . . . 1\n1 . . . . . 0\n0 0 0 0 0\n");
    EXPECT_EQ(gcrNextPinDist(NetOf(ch, 1), 3), 0);
}

TEST_F(Route, VacatingNeverChoosesATrackWithARightPin)
{
    // Net 1 on track 2, which net 2 wants (its right pin); track 3's right
    // pin is in use, track 1 is free.
    GCRChannel *ch = Started("* 3 3\n0 1 0\n0 . . . 0\n0 . . . 0\n1 . . . 0\n0 2 3\n");
    ch->gcr_column[2].gcr_wanted = (GCRNet *) &ch;
    EXPECT_EQ(gcrFindFreeTrack(ch, 2, false), 1);
    gcrVacate(ch, 1);
    EXPECT_EQ(ch->gcr_column[1].gcr_h, NetOf(ch, 1));
    EXPECT_EQ(ch->gcr_column[2].gcr_h, nullptr);
}

TEST_F(Route, ColumnChecksStayQuietUnlessAsked)
{
    GCRNet a{};
    GCRChannel *ch = GCRNewChannel(2, 3);
    made.push_back(ch);
    Column col(3);
    col.Put(&a, {1, 3});
    col.el[3].gcr_lo = 2;     // a broken chain
    memcpy(ch->gcr_column, col.data(), sizeof(GCRColEl) * 5);
    testing::internal::CaptureStderr();
    gcrCheckCol(ch, 1, "here");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    gcrSkipChecks = 0;
    testing::internal::CaptureStderr();
    gcrCheckCol(ch, 1, "here");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Botch at column 1, here (link error from 1 to 3)\n");
}

} // namespace
