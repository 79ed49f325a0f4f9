// The searches of the yank buffer: shadows forwards, initial and backwards,
// the atomizer and the outline walk, on small cells.

#include <functional>
#include <sstream>

#include "plow/test/plowTestSupport.h"
#include "signals/signals.h"

using namespace plowtest;

namespace {

std::vector<std::string> *found = nullptr;

int Collect(PlowEdge *e, ClientData)
{
    std::ostringstream s;
    s << "x" << e->e_x << " [" << e->e_ybot << "," << e->e_ytop << ") "
      << DBTypeShortName(e->e_ltype) << "|" << DBTypeShortName(e->e_rtype) << " ->" << e->e_newx;
    found->push_back(s.str());
    return 0;
}

struct Segment {
    int dir;
    Rect r;
    bool operator==(const Segment &o) const
    {
        return dir == o.dir && o.r.r_xbot == r.r_xbot && o.r.r_ybot == r.r_ybot
               && o.r.r_xtop == r.r_xtop && o.r.r_ytop == r.r_ytop;
    }
};

std::ostream &operator<<(std::ostream &os, const Segment &s)
{
    return os << GeoPosToName(s.dir) << Str(s.r);
}

class PlowSearch : public PlowFixture {
protected:
    std::vector<std::string> edges;
    void SetUp() override
    {
        PlowFixture::SetUp();
        found = &edges;
    }
    // Tiles that keep maximal vertical strips, so that one type can lie
    // beside itself.
    void PaintVertical(CellDef *def, const Rect &area, const char *type)
    {
        DBPlanePaintVertical(def->cd_planes[ACTIVE], &area, DBStdPaintTbl(Type(type), ACTIVE),
                             nullptr);
    }
    Tile *At(CellDef *def, int x, int y)
    {
        Point p = {x, y};
        return TiSrPoint(nullptr, def->cd_planes[ACTIVE], &p);
    }
};

}  // namespace

TEST_F(PlowSearch, ForwardShadow)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 10), "poly");
    Paint(def, R(12, 4, 14, 6), "diff");
    Paint(def, R(16, 0, 18, 10), "fet");
    plowSetTrailing(At(def, 16, 0), 21);
    plowYankDef = def;

    struct Case {
        const char *what;
        Rect area;
        TileTypeBitMask ok;
        std::vector<std::string> edges;
    };
    const std::vector<Case> cases = {
        {"inside one tile", R(2, 2, 8, 8), DBZeroTypeBits, {}},
        {"the nearest boundary at each y, from the top down, hidden parts left out",
         R(5, 0, 20, 10),
         Mask({"poly", "space"}),
         {"x16 [6,10) space|fet ->21", "x12 [4,6) space|diff ->12", "x16 [0,4) space|fet ->21"}},
        {"never at the area's left side", R(10, 0, 20, 10), Mask({"space"}),
         {"x16 [6,10) space|fet ->21", "x12 [4,6) space|diff ->12", "x16 [0,4) space|fet ->21"}},
        {"never at or beyond its right side", R(5, 0, 16, 10), Mask({"poly", "space"}),
         {"x12 [4,6) space|diff ->12"}},
        {"a tile beginning at the area's top is outside it", R(5, 0, 20, 6),
         Mask({"poly", "space"}), {"x12 [4,6) space|diff ->12", "x16 [0,4) space|fet ->21"}},
        {"clipped to the area", R(5, 5, 20, 8), Mask({"poly", "space"}),
         {"x16 [6,8) space|fet ->21", "x12 [5,6) space|diff ->12"}},
        {"nothing passes: the first boundary, tile by tile", R(5, 0, 20, 10), DBZeroTypeBits,
         {"x10 [6,10) poly|space ->10", "x10 [4,6) poly|space ->10",
          "x10 [0,4) poly|space ->10"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        edges.clear();
        EXPECT_EQ(plowSrShadow(ACTIVE, &c.area, c.ok, Collect, nullptr), 0);
        EXPECT_EQ(edges, c.edges);
    }
}

TEST_F(PlowSearch, AShadowStopsWhenTold)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 10), "poly");
    Paint(def, R(12, 4, 14, 6), "diff");
    Paint(def, R(16, 0, 18, 10), "fet");
    plowYankDef = def;
    int calls = 0;
    auto stopAtSecond = [](PlowEdge *, ClientData cd) { return ++*(int *)cd == 2 ? 1 : 0; };
    Rect area = R(5, 0, 20, 10);
    EXPECT_EQ(plowSrShadow(ACTIVE, &area, Mask({"poly", "space"}), stopAtSecond, &calls), 1);
    EXPECT_EQ(calls, 2);
}

// The initial shadow passes a neighbour of the starting tile's own type,
// but only next to the starting tile.
TEST_F(PlowSearch, InitialShadowPassesTheTilesOwnType)
{
    CellDef *def = NewDef("cell");
    PaintVertical(def, R(0, 0, 10, 10), "poly");
    PaintVertical(def, R(10, 0, 14, 6), "poly");
    PaintVertical(def, R(14, 0, 18, 3), "poly");
    plowYankDef = def;
    Rect area = R(5, 0, 30, 10);

    plowSrShadowInitial(ACTIVE, &area, DBZeroTypeBits, Collect, nullptr);
    EXPECT_EQ(edges, (std::vector<std::string>{"x10 [6,10) poly|space ->10",
                                               "x14 [3,6) poly|space ->14",
                                               "x14 [0,3) poly|poly ->14"}));
    edges.clear();
    plowSrShadow(ACTIVE, &area, DBZeroTypeBits, Collect, nullptr);
    EXPECT_EQ(edges, (std::vector<std::string>{"x10 [6,10) poly|space ->10",
                                               "x10 [0,6) poly|poly ->10"}));
}

TEST_F(PlowSearch, BackwardShadow)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(10, 0, 20, 10), "poly");
    Paint(def, R(6, 5, 10, 10), "diff");
    Paint(def, R(6, 0, 10, 5), "fet");
    Paint(def, R(2, 0, 4, 10), "fet");
    plowSetTrailing(At(def, 10, 0), 13);
    plowYankDef = def;

    Rect area = R(0, 0, 15, 10);
    plowSrShadowBack(ACTIVE, &area, Mask({"poly"}), Collect, nullptr);
    EXPECT_EQ(edges, (std::vector<std::string>{"x10 [0,5) fet|poly ->13",
                                               "x10 [5,10) diff|poly ->13"}));
    // A tile ending at the area's bottom is outside it.
    edges.clear();
    area = R(0, 5, 15, 10);
    plowSrShadowBack(ACTIVE, &area, Mask({"poly"}), Collect, nullptr);
    EXPECT_EQ(edges, (std::vector<std::string>{"x10 [5,10) diff|poly ->13"}));
    area = R(0, 0, 15, 10);
    // Passing the middle column: from the bottom up, each piece at the
    // nearest boundary left of it.
    edges.clear();
    plowSrShadowBack(ACTIVE, &area, Mask({"poly", "diff", "fet", "space"}), Collect, nullptr);
    EXPECT_EQ(edges, (std::vector<std::string>{}));
    edges.clear();
    plowSrShadowBack(ACTIVE, &area, Mask({"poly", "diff", "space"}), Collect, nullptr);
    EXPECT_EQ(edges, (std::vector<std::string>{"x10 [0,5) fet|poly ->13",
                                               "x4 [5,10) fet|space ->4"}));
}

TEST_F(PlowSearch, Atomizer)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 3), "poly");
    Paint(def, R(0, 3, 10, 7), "diff");
    Paint(def, R(0, 7, 10, 10), "poly");
    Paint(def, R(10, 0, 20, 5), "fet");
    plowYankDef = def;

    Rect area = R(10, 1, 15, 9);
    plowAtomize(ACTIVE, &area, Collect, nullptr);
    EXPECT_EQ(edges, (std::vector<std::string>{
                         "x10 [5,7) diff|space ->15", "x10 [7,9) poly|space ->15",
                         "x10 [1,3) poly|fet ->15", "x10 [3,5) diff|fet ->15"}));

    // A tile already moved far enough has nothing to report.
    edges.clear();
    plowSetTrailing(At(def, 10, 0), 15);
    plowAtomize(ACTIVE, &area, Collect, nullptr);
    EXPECT_EQ(edges, (std::vector<std::string>{"x10 [5,7) diff|space ->15",
                                               "x10 [7,9) poly|space ->15"}));

    // Where the tiles run on across the line (a stacked contact's image
    // seen from the other contact's plane) there is no edge to report.
    edges.clear();
    Rect across = R(5, 1, 9, 9);
    plowAtomize(ACTIVE, &across, Collect, nullptr);
    EXPECT_EQ(edges, std::vector<std::string>{});
}

// A row's hint leads to the tile that took over the one it remembers, but
// never to a tile whose memory came back since, maybe on another plane:
// the point search would then walk that plane.
TEST_F(PlowSearch, AHintWhoseTileCameBackElsewhereIsNotFollowed)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 10), "poly");
    Paint(def, R(0, 0, 10, 10), "metal");
    plowYankDef = def;
    plowCellBbox = def->cd_bbox;
    plowHintsReset();
    Tile *poly = plowLocate(ACTIVE, 5, 5);
    ASSERT_EQ(TiGetType(poly), Type("poly"));

    // The remembered tile was joined into one whose memory was then made
    // into a tile of the metal plane.
    Point p = {5, 5};
    Tile *metal = TiSrPoint(nullptr, def->cd_planes[ACTIVE + 1], &p);
    plowHintJoined(poly, metal);
    plowHintMade(metal);
    EXPECT_EQ(plowLocate(ACTIVE, 5, 5), poly);
}

// ---- the outline walk ----

namespace {

struct Walk {
    std::vector<Segment> segments;
    std::vector<int> prev, next;
    int stopAfter = -1;         // stop after this many calls
    std::function<void()> during;
};

int Record(PlowOutline *o, ClientData cd)
{
    Walk *w = (Walk *)cd;
    w->segments.push_back({o->o_currentDir, o->o_rect});
    w->prev.push_back(o->o_prevDir);
    w->next.push_back(o->o_nextDir);
    if (w->during)
        w->during();
    return (int)w->segments.size() == w->stopAfter;
}

const int ALL = (1 << GEO_NORTH) | (1 << GEO_EAST) | (1 << GEO_SOUTH) | (1 << GEO_WEST);

}  // namespace

// Around a rectangle once, the inside on the left, and then the walk ends
// even though its procedure never says so.
TEST_F(PlowSearch, OutlineGoesRoundOnce)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 10), "poly");
    plowYankDef = def;
    Walk w;
    Point start = {10, 0};
    plowSrOutlineDriver(ACTIVE, &start, Mask({"poly"}), GEO_NORTH, ALL, Record, &w);
    EXPECT_EQ(w.segments, (std::vector<Segment>{{GEO_NORTH, R(10, 0, 10, 10)},
                                                {GEO_WEST, R(0, 10, 10, 10)},
                                                {GEO_SOUTH, R(0, 0, 0, 10)},
                                                {GEO_EAST, R(0, 0, 10, 0)}}));
    EXPECT_EQ(w.prev, (std::vector<int>{GEO_NORTH, GEO_NORTH, GEO_WEST, GEO_SOUTH}));
    EXPECT_EQ(w.next, (std::vector<int>{GEO_WEST, GEO_SOUTH, GEO_EAST, GEO_NORTH}));

    // Only the segments of the mask's directions reach the procedure.
    Walk ns;
    plowSrOutlineDriver(ACTIVE, &start, Mask({"poly"}), GEO_NORTH,
                        (1 << GEO_NORTH) | (1 << GEO_SOUTH), Record, &ns);
    EXPECT_EQ(ns.segments, (std::vector<Segment>{{GEO_NORTH, R(10, 0, 10, 10)},
                                                 {GEO_SOUTH, R(0, 0, 0, 10)}}));

    // With space inside, started south down the right side: round the
    // other way.
    Walk hole;
    start = {10, 10};
    plowSrOutlineDriver(ACTIVE, &start, Mask({"space"}), GEO_SOUTH, ALL, Record, &hole);
    EXPECT_EQ(hole.segments, (std::vector<Segment>{{GEO_SOUTH, R(10, 0, 10, 10)},
                                                   {GEO_WEST, R(0, 0, 10, 0)},
                                                   {GEO_NORTH, R(0, 0, 0, 10)},
                                                   {GEO_EAST, R(0, 10, 10, 10)}}));
}

TEST_F(PlowSearch, OutlineTurnsAtOnceWhereTheLeftMaterialEnds)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 10), "poly");
    Paint(def, R(20, 0, 30, 10), "poly");
    Paint(def, R(20, 10, 40, 15), "poly");
    plowYankDef = def;

    // Left material ends at the point: west at once.
    Walk w;
    w.stopAfter = 1;
    Point start = {10, 10};
    plowSrOutlineDriver(ACTIVE, &start, Mask({"poly"}), GEO_NORTH, ALL, Record, &w);
    EXPECT_EQ(w.segments, (std::vector<Segment>{{GEO_WEST, R(0, 10, 10, 10)}}));
    EXPECT_EQ(w.prev[0], GEO_NORTH);

    // Left material runs on over the right one: east at once.
    Walk e;
    e.stopAfter = 1;
    start = {30, 10};
    plowSrOutlineDriver(ACTIVE, &start, Mask({"poly"}), GEO_NORTH, ALL, Record, &e);
    EXPECT_EQ(e.segments, (std::vector<Segment>{{GEO_EAST, R(30, 10, 40, 10)}}));
}

TEST_F(PlowSearch, OutlineNeedsNorthOrSouth)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 10), "poly");
    plowYankDef = def;
    Walk w;
    Point start = {10, 0};
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    plowSrOutlineDriver(ACTIVE, &start, Mask({"poly"}), GEO_EAST, ALL, Record, &w);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Illegal initialDir (3) for plowSrOutline\n"),
              std::string::npos);
    EXPECT_TRUE(w.segments.empty());
}

// A walk started by the procedure of another leaves the outer walk as it
// would have gone alone.
TEST_F(PlowSearch, OutlineWalksNest)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 10), "poly");
    Paint(def, R(0, 12, 6, 20), "poly");
    Paint(def, R(30, 0, 40, 4), "diff");
    plowYankDef = def;
    Point start = {10, 0};

    Walk alone;
    plowSrOutlineDriver(ACTIVE, &start, Mask({"poly"}), GEO_NORTH, ALL, Record, &alone);

    Walk outer;
    int inner = 0;
    outer.during = [&] {
        Walk w;
        Point s = {40, 0};
        plowSrOutlineDriver(ACTIVE, &s, Mask({"diff"}), GEO_NORTH, ALL, Record, &w);
        inner += (int)w.segments.size();
    };
    plowSrOutlineDriver(ACTIVE, &start, Mask({"poly"}), GEO_NORTH, ALL, Record, &outer);
    EXPECT_EQ(outer.segments, alone.segments);
    EXPECT_EQ(inner, 4 * (int)alone.segments.size());
}

// A walk ends on an interrupt, and from a point that is not on the
// outline there is no walk.
TEST_F(PlowSearch, OutlineEndsOnInterruptAndOffTheOutline)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 10), "poly");
    plowYankDef = def;
    Point start = {10, 0};
    Walk w;
    w.during = [] { SigInterruptPending = 1; };
    plowSrOutlineDriver(ACTIVE, &start, Mask({"poly"}), GEO_NORTH, ALL, Record, &w);
    EXPECT_EQ(w.segments.size(), 1u);
    SigInterruptPending = 0;

    Walk off;
    start = {20, 20};
    plowSrOutlineDriver(ACTIVE, &start, Mask({"poly"}), GEO_NORTH, ALL, Record, &off);
    EXPECT_TRUE(off.segments.empty());
}
