// The maze router through its interface on small cells of the default
// technology: derived parameters, copies of parameter sets, routes and
// their costs, the messages of routes that cannot be made, fences, hint
// penalties, the estimate, the route's own notches; and the number line.

#include <vector>

#include "mzrouter/test/mzTestSupport.h"
#include "signals/signals.h"

using namespace mztest;

namespace {

struct Pt {
    int x, y;
    TileType type;
    bool operator==(const Pt &o) const { return x == o.x && y == o.y && type == o.type; }
};

// The points of a path from the start on.
std::vector<Pt> Points(RoutePath *path)
{
    std::vector<Pt> pts;
    for (RoutePath *p = path; p != nullptr; p = p->rp_back)
        pts.insert(pts.begin(), {p->rp_entry.p_x, p->rp_entry.p_y,
                                 p->rp_rLayer->rl_routeType.rt_tileType});
    return pts;
}

// The rectangles of one type in a cell, in search order.
std::vector<Rect> Paint(CellDef *def, const char *type)
{
    TileType t = Type(type);
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, t);
    return mzRectsOf(def->cd_planes[DBTypePlaneTbl[t]], TiPlaneRect, mask);
}

class MzRoute : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadScmos();
        static int serial = 0;
        def = NewCell("mzroute_" + std::to_string(serial++));
        use = RootUse(def);
        parms = Copy("irouter");
        ASSERT_NE(parms, nullptr);
    }
    void TearDown() override
    {
        MZClean();
        for (MazeParameters *p : copies)
            MZFreeParms(p);
    }
    MazeParameters *Copy(const char *style)
    {
        MazeParameters *p = MZCopyParms(MZFindStyle(style));
        if (p != nullptr)
            copies.push_back(p);
        return p;
    }
    std::vector<MazeParameters *> copies;
    void Box(const Rect &r, const char *type) { DBPaintRect(def, const_cast<Rect *>(&r), Type(type)); }
    // A route from a point on the start layers to a destination.
    RoutePath *Route(Point start, std::initializer_list<const char *> startLayers, Rect dest,
                     const char *destLayer)
    {
        DBRecomputeCellBbox(def);
        MZInitRoute(parms, use, 0);
        for (const char *l : startLayers)
            MZAddStart(&start, Type(l));
        MZAddDest(&dest, Type(destLayer));
        return MZRoute();
    }
    CellDef *def = nullptr;
    CellUse *use = nullptr;
    MazeParameters *parms = nullptr;
};

}  // namespace

TEST(MzNumberLine, InsertsAndFindsTheEnclosingPair)
{
    NumberLine nl;
    NumberLineInit(&nl, 1);
    EXPECT_EQ(nl.nl_capacity, 2);
    for (int v : {10, 10, -10, 0, 20, -20, 0})
        NumberLineInsert(&nl, v);
    EXPECT_EQ(nl.nl_count, 7);
    EXPECT_EQ(nl.nl_capacity, 8);
    std::vector<int> entries(nl.nl_entries, nl.nl_entries + nl.nl_count);
    EXPECT_EQ(entries, (std::vector<int>{TI_MINFINITY, -20, -10, 0, 10, 20, TI_INFINITY}));
    struct {
        int query, lo, hi;
    } cases[] = {{35, 20, TI_INFINITY}, {-35, TI_MINFINITY, -20}, {0, 0, 10}, {5, 0, 10},
                 {12, 10, 20},          {-12, -20, -10},          {20, 20, TI_INFINITY}};
    for (auto &c : cases) {
        int *pair = NumberLineFind(&nl, c.query);
        EXPECT_EQ(pair[0], c.lo) << c.query;
        EXPECT_EQ(pair[1], c.hi) << c.query;
    }
    NumberLineClear(&nl);
    EXPECT_EQ(nl.nl_capacity, 8);
    EXPECT_EQ(NumberLineFind(&nl, 12345)[0], TI_MINFINITY);
    EXPECT_EQ(NumberLineFind(&nl, 12345)[1], TI_INFINITY);
    NumberLineFree(&nl);
}

TEST_F(MzRoute, DerivedParametersAndAutomaticValues)
{
    StyleLines styles;
    styles.Read({"style t", "layer metal1 1 1 1 1", "width metal1 3", "spacing metal1 metal1 2",
                 "style none", "layer metal1 1 1 1 1", "notactive metal1"});
    MazeParameters *t = Copy("t");
    ASSERT_NE(t, nullptr);
    MZInitRoute(t, use, 0);
    RouteType *rt = &t->mp_rLayers->rl_routeType;
    TileType m1 = Type("metal1");
    EXPECT_EQ(rt->rt_bloatLow[m1], 4);
    EXPECT_EQ(rt->rt_bloatHigh[m1], 2);
    EXPECT_EQ(rt->rt_bloatLow[Type("metal2")], -1);
    EXPECT_EQ(mzBoundsIncrement, 150);
    EXPECT_GE(mzMaxWalkLength, 8);
    // AUTOMATIC stays in the parameters: every route derives it afresh.
    EXPECT_EQ(t->mp_boundsIncrement, MZ_AUTOMATIC);
    MZClean();
    MZClean();   // a second time does nothing

    MazeParameters *none = Copy("none");
    MZInitRoute(none, use, 0);
    EXPECT_EQ(mzBoundsIncrement, 100);
    EXPECT_EQ(mzContextRadius, 0);
    // A route without destinations is not searched.
    std::string err = Errors([] { EXPECT_EQ(MZRoute(), nullptr); });
    EXPECT_EQ(err, "No reachable destination area!\n");
}

TEST_F(MzRoute, CopiesOwnTheirRecordsAndPlanes)
{
    MazeParameters *orig = MZFindStyle("irouter");
    MazeParameters *copy = Copy("irouter");
    EXPECT_EQ(MZCopyParms(nullptr), nullptr);
    for (RouteLayer *a = orig->mp_rLayers, *b = copy->mp_rLayers; a != nullptr;
         a = a->rl_next, b = b->rl_next) {
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_NE(a->rl_routeType.rt_hBlock, b->rl_routeType.rt_hBlock);
        for (List *l = b->rl_contactL; l != nullptr; l = l->list_next) {
            RouteContact *rc = (RouteContact *)l->list_first;
            EXPECT_TRUE(rc->rc_rLayer1 == b || rc->rc_rLayer2 == b);
            bool inCopy = false;
            for (RouteContact *c = copy->mp_rContacts; c != nullptr; c = c->rc_next)
                inCopy |= c == rc;
            EXPECT_TRUE(inCopy);
        }
    }
    int n = 0;
    for (RouteType *rt = copy->mp_rTypes; rt != nullptr; rt = rt->rt_next, n++)
        EXPECT_EQ(RouteTypeOf(orig, DBTypeLongNameTbl[rt->rt_tileType]) == rt, false);
    EXPECT_EQ(n, 7);
    RouteLayerOf(copy, "metal1")->rl_hCost = 77;
    EXPECT_EQ(RouteLayerOf(orig, "metal1")->rl_hCost, 3);
}

TEST_F(MzRoute, AStraightRunCostsItsLengthAndPaintsOneWire)
{
    RoutePath *path = Route({0, 0}, {"metal3"}, R(100, 0, 106, 6), "metal3");
    ASSERT_NE(path, nullptr);
    std::vector<Pt> pts = Points(path);
    EXPECT_EQ(pts.front(), (Pt{0, 0, Type("metal3")}));
    EXPECT_EQ(pts.back(), (Pt{100, 0, Type("metal3")}));
    for (const Pt &p : pts) {
        EXPECT_EQ(p.y, 0);
        EXPECT_EQ(p.type, Type("metal3"));
    }
    EXPECT_EQ(MZDoubleValue(path->rp_cost), 100);
    CellUse *result = MZPaintPath(path);
    ASSERT_NE(result, nullptr);
    std::vector<Rect> m3 = Paint(result->cu_def, "metal3");
    ASSERT_EQ(m3.size(), 1u);
    EXPECT_TRUE(SameRect(m3[0], R(0, 0, 106, 6)));
    // Inside the destination the estimate is nothing; left of it in line,
    // the straight run.
    Point in = {101, 0}, left = {40, 0};
    EXPECT_EQ(MZDoubleValue(mzEstimatedCost(&in)), 0);
    EXPECT_EQ(MZDoubleValue(mzEstimatedCost(&left)), 60);
}

TEST_F(MzRoute, ObstaclesAreAvoidedAtTheirSpacing)
{
    // From metal1 to metal3 past a metal3 wall across the way: the route
    // goes round it or under it, and keeps 4 from it where it runs on
    // metal3.
    Box(R(50, -40, 56, 40), "metal3");
    RoutePath *path = Route({0, 0}, {"metal1"}, R(100, 0, 106, 6), "metal3");
    ASSERT_NE(path, nullptr);
    CellUse *result = MZPaintPath(path);
    ASSERT_NE(result, nullptr);
    // The via to metal3 is metal3 too: its square keeps the spacing as well.
    std::vector<Rect> onMetal3 = Paint(result->cu_def, "metal3");
    for (const Rect &r : Paint(result->cu_def, "m3c"))
        onMetal3.push_back(r);
    for (const Rect &r : onMetal3)
        EXPECT_TRUE(r.r_xtop + 4 <= 50 || r.r_xbot >= 56 + 4 || r.r_ybot >= 40 + 4
                    || r.r_ytop + 4 <= -40)
            << r.r_xbot << "," << r.r_ybot << " " << r.r_xtop << "," << r.r_ytop;
    // Climbing from metal1 to metal3 never overlaps a via1 with a via2.
    std::vector<Rect> m2c = Paint(result->cu_def, "m2c"), m3c = Paint(result->cu_def, "m3c");
    for (const Rect &a : m2c)
        for (const Rect &b : m3c)
            EXPECT_FALSE(a.r_xbot < b.r_xtop && b.r_xbot < a.r_xtop && a.r_ybot < b.r_ytop
                         && b.r_ybot < a.r_ytop);
}

TEST_F(MzRoute, RoutesThatCannotBeMade)
{
    // A destination narrower than the wire vanishes.
    std::string err = Errors([&] {
        EXPECT_EQ(Route({0, 0}, {"metal3"}, R(100, 0, 105, 6), "metal3"), nullptr);
    });
    EXPECT_EQ(err, "No reachable destination area!\n");
    // A start inside the destination is complete at once.
    err = Errors([&] {
        RoutePath *path = Route({101, 1}, {"metal1"}, R(100, 0, 110, 10), "metal1");
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(MZDoubleValue(path->rp_cost), 0);
    });
    EXPECT_EQ(err, "Zero length route!\n");
    // A start point too near foreign metal seeds nothing on that layer.
    Box(R(2, -20, 40, 20), "metal2");
    EXPECT_EQ(Route({0, 0}, {"metal2"}, R(100, 0, 106, 6), "metal2"), nullptr);
    // A start type that is no route layer.
    err = Errors([&] {
        EXPECT_EQ(Route({0, 50}, {"ndiff"}, R(100, 50, 106, 56), "metal2"), nullptr);
    });
    EXPECT_NE(err.find("Start term type does not correspond route layer: ndiffusion\n"),
              std::string::npos)
        << err;
}

TEST_F(MzRoute, AFenceKeepsTheRouteOnItsSide)
{
    Box(R(0, 0, 60, 60), "fence");
    // From inside to outside: no route; inside to inside: one, inside the
    // fence's box grown by twice the context radius.
    EXPECT_EQ(Route({10, 10}, {"metal2"}, R(100, 10, 106, 16), "metal2"), nullptr);
    Rect bound = mzBoundingRect;
    EXPECT_LE(bound.r_xtop, 60 + 2 * mzContextRadius);
    EXPECT_GE(bound.r_xbot, 0 - 2 * mzContextRadius);
    RoutePath *path = Route({10, 10}, {"metal2"}, R(40, 40, 46, 46), "metal2");
    ASSERT_NE(path, nullptr);
    for (const Pt &p : Points(path)) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x + 6, 60);
    }
    // Start points on both sides: the later one is ignored.
    DBRecomputeCellBbox(def);
    MZInitRoute(parms, use, 0);
    Point in = {10, 10}, out = {100, 100};
    MZAddStart(&in, Type("metal2"));
    testing::internal::CaptureStdout();
    MZAddStart(&out, Type("metal2"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Start points on both sides of fence.  Arbitrarily choosing those inside fence.\n");
    EXPECT_EQ(ListLength(mzStartList), 1);
}

TEST_F(MzRoute, HintPenaltiesAndRotatedCosts)
{
    // A run of 4 lying 3 below a hint area, hint cost 1: 4 x 1 x 3.
    Box(R(0, 13, 20, 20), "magnet");
    Box(R(30, -10, 60, 10), "rotate");
    DBRecomputeCellBbox(def);
    RouteLayer *m1 = RouteLayerOf(parms, "metal1");
    m1->rl_hintCost = 1;
    m1->rl_hCost = 2;
    m1->rl_vCost = 5;
    MZInitRoute(parms, use, 0);
    EXPECT_EQ(mzHintPenalty(m1, true, 2, 6, 10), 12);
    EXPECT_EQ(mzHintPenalty(m1, true, 2, 6, 14), 0);
    EXPECT_EQ(mzRunUnitCost(m1, true, 5, 0), 2);
    EXPECT_EQ(mzRunUnitCost(m1, true, 35, 0), 5);
    EXPECT_EQ(mzRunUnitCost(m1, false, 35, 0), 2);
}

TEST_F(MzRoute, TheRoutesOwnNotchesAreFilled)
{
    MZInitRoute(parms, use, 0);
    // Two metal2 pieces of one route 2 apart over part of their height.
    int p = DBTypePlaneTbl[Type("metal2")];
    Plane *plane = mzResultDef->cd_planes[p];
    DBDefClearAll(mzResultDef);
    Rect a = R(0, 0, 6, 20), b = R(8, 0, 14, 20), base = R(0, -6, 14, 0);
    for (Rect *r : {&a, &b, &base})
        DBPlanePaint(plane, r, DBStdPaintTbl(Type("metal2"), p), nullptr);
    DBRecomputeCellBbox(mzResultDef);
    mzFillNotches();
    std::vector<Rect> m2 = Paint(mzResultDef, "metal2");
    ASSERT_EQ(m2.size(), 1u);
    EXPECT_TRUE(SameRect(m2[0], R(0, -6, 14, 20)));
    DBDefClearAll(mzResultDef);
}
