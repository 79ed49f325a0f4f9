// The edge queue: merging of requests for one boundary, and the order in
// which edges come out.

#include <sstream>

#include "plow/test/plowTestSupport.h"

using namespace plowtest;

namespace {

// One request to the queue, in a form short enough for a table row. When `use` is set, the two
// type names are not read and may be null; a paint request leaves `use` out and gets null from its
// default.
struct Op {
    int plane, x, ybot, ytop, newx;
    const char *ltype, *rtype;
    CellUse *use = nullptr;
};

PlowEdge Edge(const Op &op)
{
    // Fields not set below stay zero, the flags among them.
    PlowEdge e = {};
    e.e_x = op.x;
    e.e_ybot = op.ybot;
    e.e_ytop = op.ytop;
    e.e_newx = op.newx;
    e.e_pNum = op.plane;
    // An edge of a cell use has L_CELL on both sides, so no name is looked up for it.
    e.e_ltype = op.use ? L_CELL : Type(op.ltype);
    e.e_rtype = op.use ? L_CELL : Type(op.rtype);
    e.e_use = op.use;
    return e;
}

// Turns an edge into the text the tests compare, such as "p6 x10 [0,5)->15 poly|space": plane, x,
// the half-open y range, the new x, then the types on the left and right.
std::string Text(const PlowEdge &e)
{
    std::ostringstream s;
    s << "p" << e.e_pNum << " x" << e.e_x << " [" << e.e_ybot << "," << e.e_ytop << ")->"
      << e.e_newx;
    // A cell edge ends after its new x, as in "p0 x3 [0,3)->9".
    if (e.e_use == nullptr)
        s << " " << DBTypeShortName(e.e_ltype) << "|" << DBTypeShortName(e.e_rtype);
    return s.str();
}

// Takes edges from the chosen end until the queue reports that it has no more, and returns them in
// the order they came out. The queue is empty afterwards, so a test can fill it again.
std::vector<std::string> Drain(bool leftmost)
{
    std::vector<std::string> out;
    PlowEdge e;
    while (leftmost ? plowQueueLeftmost(&e) : plowQueueRightmost(&e))
        out.push_back(Text(e));
    return out;
}

class PlowQueue : public PlowFixture {
protected:
    void SetUp() override
    {
        PlowFixture::SetUp();
        Rect box = R(0, 0, 100, 100);
        // The 50 is how far an edge may move: one at x 10 can get no further than 60.
        plowQueueInit(&box, 50);
        plowQueuedCount = 0;
    }
    void TearDown() override
    {
        plowQueueDone();
        PlowFixture::TearDown();
    }
    // Queues a copy, so a change that plowQueueAdd makes to its edge is not seen by the caller.
    void Add(const Op &op)
    {
        PlowEdge e = Edge(op);
        plowQueueAdd(&e);
    }
};

// The expected texts write this plane as p6 and the next one, P + 1, as p7.
const int P = PL_TECHDEPBASE;

}  // namespace

TEST_F(PlowQueue, RequestsForOneBoundaryMerge)
{
    struct Case {
        const char *what;
        // The order matters: later requests are merged into what earlier ones left queued.
        std::vector<Op> adds;
        std::vector<std::string> queued;
    };
    // At each height the furthest new x wins, and touching pieces with equal types and equal new x
    // become one. In the first case [0,10)->15 meets [5,15)->17: the overlap [5,10) goes to 17,
    // which leaves [0,5)->15 and [5,15)->17.
    const std::vector<Case> cases = {
        {"a larger request over the upper part splits the old edge",
         {{P, 10, 0, 10, 15, "poly", "space"}, {P, 10, 5, 15, 17, "poly", "space"}},
         {"p6 x10 [0,5)->15 poly|space", "p6 x10 [5,15)->17 poly|space"}},
        {"a smaller request changes nothing",
         {{P, 10, 0, 10, 17, "poly", "space"}, {P, 10, 0, 10, 13, "poly", "space"}},
         {"p6 x10 [0,10)->17 poly|space"}},
        {"touching requests to one x join",
         {{P, 10, 0, 5, 14, "poly", "space"}, {P, 10, 5, 10, 14, "poly", "space"}},
         {"p6 x10 [0,10)->14 poly|space"}},
        {"a larger request in the middle cuts three pieces",
         {{P, 10, 0, 10, 14, "poly", "space"}, {P, 10, 2, 4, 16, "poly", "space"}},
         {"p6 x10 [0,2)->14 poly|space", "p6 x10 [2,4)->16 poly|space",
          "p6 x10 [4,10)->14 poly|space"}},
        {"a request around a further one fills both sides",
         {{P, 10, 5, 10, 18, "poly", "space"}, {P, 10, 0, 20, 16, "poly", "space"}},
         {"p6 x10 [0,5)->16 poly|space", "p6 x10 [5,10)->18 poly|space",
          "p6 x10 [10,20)->16 poly|space"}},
        {"a request around a nearer one swallows it",
         {{P, 10, 5, 10, 13, "poly", "space"}, {P, 10, 0, 20, 16, "poly", "space"}},
         {"p6 x10 [0,20)->16 poly|space"}},
        {"a request filling a gap joins both neighbours",
         {{P, 10, 0, 4, 15, "poly", "space"},
          {P, 10, 6, 10, 15, "poly", "space"},
          {P, 10, 4, 6, 15, "poly", "space"}},
         {"p6 x10 [0,10)->15 poly|space"}},
        {"a request over a gap between two nearer ones",
         {{P, 10, 0, 4, 15, "poly", "space"},
          {P, 10, 6, 10, 15, "poly", "space"},
          {P, 10, 2, 8, 17, "poly", "space"}},
         {"p6 x10 [0,2)->15 poly|space", "p6 x10 [2,8)->17 poly|space",
          "p6 x10 [8,10)->15 poly|space"}},
        {"other types touching from below stay apart",
         {{P, 10, 0, 5, 15, "poly", "space"}, {P, 10, 5, 10, 15, "diff", "space"}},
         {"p6 x10 [0,5)->15 poly|space", "p6 x10 [5,10)->15 diff|space"}},
        {"a request below an edge of other types",
         {{P, 10, 5, 10, 15, "diff", "space"}, {P, 10, 0, 5, 15, "poly", "space"}},
         {"p6 x10 [0,5)->15 poly|space", "p6 x10 [5,10)->15 diff|space"}},
        {"requests beyond the distance limit are held to it",
         {{P, 10, 0, 5, 90, "poly", "space"}},
         {"p6 x10 [0,5)->60 poly|space"}},
    };
    // All cases share one queue; each relies on the case before it having been drained.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        plowQueuedCount = 0;
        for (const Op &op : c.adds)
            Add(op);
        // This counts requests, even those that merge or change nothing, while plowQueueCount
        // gives the edges now waiting: the smaller request makes it 2 with one edge queued.
        EXPECT_EQ(plowQueuedCount, (int)c.adds.size());
        EXPECT_EQ(plowQueueCount(), (int)c.queued.size());
        EXPECT_EQ(Drain(true), c.queued);
        EXPECT_EQ(plowQueueCount(), 0);
    }
}

TEST_F(PlowQueue, TheDistanceLimitReachesTheCaller)
{
    // Built here and not through Add, since the test needs to look at the very edge passed in.
    PlowEdge e = Edge({P, 10, 0, 5, 90, "poly", "space"});
    plowQueueAdd(&e);
    EXPECT_EQ(e.e_newx, 60);
}

TEST_F(PlowQueue, ACellUseIsQueuedOnce)
{
    CellUse a = {}, b = {};
    // The three requests for `a` leave one entry with the largest new x, 15, though 13 came last.
    // The use `b` keeps its own entry even though its range [2,4) lies within that of `a`.
    Add({PL_SUBCELL, 10, 0, 8, 12, nullptr, nullptr, &a});
    Add({PL_SUBCELL, 10, 0, 8, 15, nullptr, nullptr, &a});
    Add({PL_SUBCELL, 10, 0, 8, 13, nullptr, nullptr, &a});
    Add({PL_SUBCELL, 10, 2, 4, 11, nullptr, nullptr, &b});
    EXPECT_EQ(plowQueueCount(), 2);
    PlowEdge e;
    ASSERT_TRUE(plowQueueLeftmost(&e));
    EXPECT_EQ(e.e_use, &b);     // the most recently added use first
    ASSERT_TRUE(plowQueueLeftmost(&e));
    EXPECT_EQ(e.e_use, &a);
    EXPECT_EQ(e.e_newx, 15);
}

TEST_F(PlowQueue, TheOrderOfTakingEdges)
{
    // Listed out of order on purpose, so that coming out as they were added would fail. Two planes
    // and the cell plane take part, with three different x.
    CellUse a = {};
    const std::vector<Op> adds = {
        {P + 1, 5, 0, 3, 9, "metal", "space"},
        {P, 3, 0, 3, 9, "poly", "space"},
        {PL_SUBCELL, 3, 0, 3, 9, nullptr, nullptr, &a},
        {P, 7, 0, 3, 9, "poly", "space"},
    };
    for (const Op &op : adds)
        Add(op);
    // On equal x the cell plane, then the paint planes in order.
    EXPECT_EQ(Drain(true), (std::vector<std::string>{"p0 x3 [0,3)->9", "p6 x3 [0,3)->9 poly|space",
                                                     "p7 x5 [0,3)->9 metal|space",
                                                     "p6 x7 [0,3)->9 poly|space"}));
    for (const Op &op : adds)
        Add(op);
    // Not the reverse of the list above: x now falls, but at x 3 the cell plane still comes before
    // the paint plane.
    EXPECT_EQ(Drain(false), (std::vector<std::string>{"p6 x7 [0,3)->9 poly|space",
                                                      "p7 x5 [0,3)->9 metal|space",
                                                      "p0 x3 [0,3)->9",
                                                      "p6 x3 [0,3)->9 poly|space"}));
}

TEST_F(PlowQueue, AnEmptyQueueGivesNothing)
{
    PlowEdge out = {};
    // A marker value: a failed take must leave the caller's edge as it was.
    out.e_x = 1234;
    EXPECT_FALSE(plowQueueLeftmost(&out));
    EXPECT_FALSE(plowQueueRightmost(&out));
    EXPECT_EQ(out.e_x, 1234);
}

// An edge outside the plowed cell is its caller's fault: it is reported,
// and kept, so that nothing it asks for is lost.
TEST_F(PlowQueue, AnEdgeOutsideTheCellIsReportedAndKept)
{
    testing::internal::CaptureStderr();
    // Standard output is captured only to keep it out of the test's own output; the message is
    // looked for on standard error.
    testing::internal::CaptureStdout();
    // The cell ends at x 100. The move of 20 is within the limit of 50, so the edge should come
    // out unchanged.
    Add({P, 500, 0, 3, 520, "poly", "space"});
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("plowQueueAdd botched"),
              std::string::npos);
    EXPECT_EQ(Drain(true), (std::vector<std::string>{"p6 x500 [0,3)->520 poly|space"}));
}

// Bins exist only while they hold edges: queueing at both ends of a very
// wide cell costs two bins, not one per unit of its width.
TEST_F(PlowQueue, AWideCellNeedsNoBinsForItsWidth)
{
    // The cell is 100000000 wide, with an edge at each end. Both move by 10, under the limit of
    // 100 given here, so neither new x is cut.
    Rect box = R(-50000000, 0, 50000000, 10);
    plowQueueInit(&box, 100);
    Add({P, -50000000, 0, 3, -49999990, "poly", "space"});
    Add({P, 50000000, 0, 3, 50000010, "poly", "space"});
    EXPECT_EQ(Drain(true), (std::vector<std::string>{"p6 x-50000000 [0,3)->-49999990 poly|space",
                                                     "p6 x50000000 [0,3)->50000010 poly|space"}));
}
