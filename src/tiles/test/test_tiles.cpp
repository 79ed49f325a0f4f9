// Tile planes: boundary tiles, splits and joins, point location, and the
// area searches of one plane.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "database/database.h"
#include "tiles/test/planeCheck.h"
#include "signals/test/sigTestSupport.h"
#include "tiles/tiles.h"

using namespace planecheck;

namespace {

// Takes both coordinates of the lower-left corner, then both of the upper-right. The top and right
// edges lie outside, so R(0, 0, 1, 1) is one cell.
Rect R(int xbot, int ybot, int xtop, int ytop)
{
    return Rect{{xbot, ybot}, {xtop, ytop}};
}

// Rows that replace whatever is there by one type.
struct Rows {
    // Indexed by the painted type, then by the type already there, which has no influence on the
    // result. Only types 0 to 7 have a row, so Paint must not be given a larger one.
    PaintResultType rows[8][TT_MAXTYPES];
    Rows()
    {
        for (int t = 0; t < 8; t++)
            for (int h = 0; h < TT_MAXTYPES; h++) rows[t][h] = (PaintResultType)t;
    }
};
const Rows kRows;

// r is taken by value so that its address can be handed on. The row picked from kRows makes each
// paint a plain overwrite, with type 0 erasing.
void Paint(Plane *plane, Rect r, TileType type)
{
    DBPlanePaint(plane, &r, kRows.rows[type], nullptr);
}

// A plane with random rectangles of types 1..3 in [0, 40)^2.
Plane *RandomPlane(unsigned seed, int count)
{
    Plane *plane = NewPlane();
    std::mt19937 rng(seed);
    for (int i = 0; i < count; i++) {
        int x = rng() % 36, y = rng() % 36;
        Paint(plane, R(x, y, x + 1 + rng() % 6, y + 1 + rng() % 6), 1 + rng() % 3);
    }
    return plane;
}

// Tests every tile that AllTiles finds, so the expected result does not depend on the area
// searches under test. The comparisons are strict: a tile whose RIGHT equals r_xbot only touches r
// and is left out.
std::vector<Tile *> Overlapping(Plane *plane, const Rect &r)
{
    std::vector<Tile *> out;
    for (Tile *tp : AllTiles(plane))
        if (LEFT(tp) < r.r_xtop && RIGHT(tp) > r.r_xbot && BOTTOM(tp) < r.r_ytop
            && TOP(tp) > r.r_ybot)
            out.push_back(tp);
    return out;
}

// Filled by RecordVisit. The count per tile exposes a second visit, which is lost once the order
// is turned into a set.
struct Visits {
    std::vector<Tile *> order;
    std::map<Tile *, int> count;
};

// Callback for the searches; cd must point to a Visits. Returning 0 lets the search go on, while a
// nonzero result ends it, as StopAtType2 shows.
int RecordVisit(Tile *tp, ClientData cd)
{
    Visits *v = (Visits *)cd;
    v->order.push_back(tp);
    v->count[tp]++;
    return 0;
}

// The interrupt state is global, so it is cleared before and after each test; a flag left raised
// by one test would make the next one's searches stop at once.
class TilesTest : public ::testing::Test {
protected:
    void SetUp() override { TestResetInterrupts(); }
    void TearDown() override { TestResetInterrupts(); }
};

TEST_F(TilesTest, NewPlaneIsLinkedAroundItsBodyTile)
{
    Tile *body = TiAlloc();
    EXPECT_EQ(body->ti_body, (ClientData)0);
    EXPECT_EQ(body->ti_client, CLIENTDEFAULT);
    body->ti_ll = TiPlaneRect.r_ll;
    Plane *plane = TiNewPlane(body);
    Tile *l = plane->pl_left, *t = plane->pl_top, *r = plane->pl_right, *b = plane->pl_bottom;

    struct Row {
        Tile *tile;
        int x, y;
        Tile *lb, *bl, *tr, *rt;
    };
    Tile *inf = RT(t);
    const Row rows[] = {
        {l, TI_MINFINITY, TI_MINFINITY, b, TI_NO_STITCH, body, t},
        {t, TI_MINFINITY, TI_INFINITY, body, l, r, inf},
        {r, TI_INFINITY, TI_MINFINITY, b, body, inf, t},
        {b, TI_MINFINITY, TI_MINFINITY, TI_NO_STITCH, l, r, body},
        {body, TiPlaneRect.r_xbot, TiPlaneRect.r_ybot, b, l, r, t},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(LEFT(row.tile), row.x);
        EXPECT_EQ(BOTTOM(row.tile), row.y);
        EXPECT_EQ(LB(row.tile), row.lb);
        EXPECT_EQ(BL(row.tile), row.bl);
        EXPECT_EQ(TR(row.tile), row.tr);
        EXPECT_EQ(RT(row.tile), row.rt);
        if (row.tile != body) {
            EXPECT_EQ(row.tile->ti_body, TI_BOUNDARY_BODY);
        }
    }
    EXPECT_EQ(LEFT(inf), TI_INFINITY + 1);
    EXPECT_EQ(BOTTOM(inf), TI_INFINITY + 1);
    EXPECT_EQ(RT(r), t);
    EXPECT_EQ(plane->pl_hint, body);
    EXPECT_EQ(Check(plane), "");

    // Every point of the searchable extent is in the body tile; a second
    // plane shares the infinity tile.
    const Point points[] = {TiPlaneRect.r_ll, {TiPlaneRect.r_xtop - 1, TiPlaneRect.r_ytop - 1},
                            {0, 0}, {TiPlaneRect.r_xbot, TiPlaneRect.r_ytop - 1}};
    for (const Point &p : points) EXPECT_EQ(TiSrPoint(nullptr, plane, &p), body);
    Visits v;
    EXPECT_EQ(TiSrArea(nullptr, plane, &TiPlaneRect, RecordVisit, (ClientData)&v), 0);
    EXPECT_EQ(v.order, std::vector<Tile *>{body});

    Plane *other = NewPlane();
    EXPECT_EQ(RT(other->pl_top), inf);
    FreePlane(other);
    FreePlane(plane);
}

TEST_F(TilesTest, SplitsAndJoinsKeepEveryStitch)
{
    Plane *plane = NewPlane();
    Tile *body = plane->pl_hint;
    std::mt19937 rng(7);
    // Split random tiles at random inner coordinates with all four splits,
    // checking the whole plane after each.
    for (int i = 0; i < 300; i++) {
        std::vector<Tile *> tiles = Overlapping(plane, R(-50, -50, 50, 50));
        Tile *tp = tiles[rng() % tiles.size()];
        // A tile may run out to the edge of the plane, so its sides are cut to the window before a
        // coordinate is drawn from them.
        int l = std::max(LEFT(tp), -50), r = std::min(RIGHT(tp), 50);
        int b = std::max(BOTTOM(tp), -50), t = std::min(TOP(tp), 50);
        int kind = rng() % 4;
        Tile *n = nullptr;
        // A cut needs a coordinate strictly between the sides, hence a width of at least 2. With l
        // = 0 and r = 3 the draw is rng() % 2, giving x = 1 or 2; a width of 1 would mean a
        // remainder by zero. A tile too thin is left alone and n stays null.
        if (kind < 2 && r - l >= 2) {
            int x = l + 1 + rng() % (r - l - 1);
            // TiSplitX returns the new right-hand part and TiSplitXLeft the new left-hand part, so
            // x is the left side of one and the right side of the other. The Y pair below does the
            // same with bottom and top.
            n = kind == 0 ? TiSplitX(tp, x) : TiSplitXLeft(tp, x);
            EXPECT_EQ(kind == 0 ? LEFT(n) : RIGHT(n), x);
        } else if (kind >= 2 && t - b >= 2) {
            int y = b + 1 + rng() % (t - b - 1);
            n = kind == 2 ? TiSplitY(tp, y) : TiSplitYBottom(tp, y);
            EXPECT_EQ(kind == 2 ? BOTTOM(n) : TOP(n), y);
        }
        if (n) {
            EXPECT_EQ(n->ti_body, (ClientData)0);
            EXPECT_EQ(n->ti_client, CLIENTDEFAULT);
            // Only three types are used in turn, so neighbours can end up alike; Check therefore
            // runs with Strips::None, which asks for no merging.
            TiSetType(n, 1 + i % 3);
        }
        ASSERT_EQ(Check(plane, Strips::None), "") << "after split " << i;
    }
    // Join everything back into one tile: horizontal neighbours of equal
    // height, then vertical ones of equal width, until nothing is left.
    for (bool joined = true; joined;) {
        joined = false;
        for (Tile *tp : AllTiles(plane)) {
            Tile *tr = TR(tp);
            if (tr != plane->pl_right && BOTTOM(tr) == BOTTOM(tp) && TOP(tr) == TOP(tp)) {
                TiJoinX(tp, tr, plane);
                joined = true;
                // A join releases one of the two tiles, which may still be in the list being
                // walked, so the list is built again after each join.
                break;
            }
            Tile *rt = RT(tp);
            if (rt != plane->pl_top && LEFT(rt) == LEFT(tp) && RIGHT(rt) == RIGHT(tp)) {
                TiJoinY(rt, tp, plane);  // the upper tile survives this time
                joined = true;
                break;
            }
        }
        ASSERT_EQ(Check(plane, Strips::None), "");
    }
    std::vector<Tile *> left = AllTiles(plane);
    ASSERT_EQ(left.size(), 1u);
    Rect r;
    TiToRect(left[0], &r);
    EXPECT_EQ(r.r_xbot, TiPlaneRect.r_xbot);
    EXPECT_EQ(r.r_ytop, TI_INFINITY);
    EXPECT_EQ(plane->pl_hint, left[0]);
    (void)body;
    FreePlane(plane);
}

TEST_F(TilesTest, BadSplitsAndJoinsAreReportedAndChangeNothing)
{
    Plane *plane = NewPlane();
    Tile *body = plane->pl_hint;
    // Leaves three tiles: body to the left over the full height, and from x = 10 on, right below y
    // = 10 and up above it.
    Tile *right = TiSplitX(body, 10);
    Tile *up = TiSplitY(right, 10);
    testing::internal::CaptureStderr();
    // A cut on an edge would leave a part without width or height, so the call reports it and
    // gives back the tile it was handed.
    EXPECT_EQ(TiSplitX(body, LEFT(body)), body);
    EXPECT_EQ(TiSplitX(body, 10), body);           // its right edge
    EXPECT_EQ(TiSplitY(up, 10), up);               // its bottom
    TiJoinX(body, up, plane);                      // different heights
    TiJoinY(body, right, plane);                   // not one above the other
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("TiSplitX botched"), std::string::npos);
    EXPECT_NE(err.find("TiSplitY botched"), std::string::npos);
    EXPECT_NE(err.find("TiJoinX botched"), std::string::npos);
    EXPECT_NE(err.find("TiJoinY botched"), std::string::npos);
    EXPECT_EQ(AllTiles(plane).size(), 3u);
    EXPECT_EQ(Check(plane, Strips::None), "");
    FreePlane(plane);
}

TEST_F(TilesTest, JoiningTheHintTileMovesTheHint)
{
    Plane *plane = NewPlane();
    Tile *body = plane->pl_hint;
    Tile *right = TiSplitX(body, 0);
    Point p = {5, 5};
    EXPECT_EQ(TiSrPoint(nullptr, plane, &p), right);
    EXPECT_EQ(plane->pl_hint, right);
    // This join releases right, so a hint still naming it would point to a released tile.
    TiJoinX(body, right, plane);
    EXPECT_EQ(plane->pl_hint, body);
    EXPECT_EQ(RIGHT(body), TI_INFINITY);

    Tile *upper = TiSplitY(body, 3);
    // The hint is set by hand to the lower tile because that is the one released next; upper
    // survives and grows down to the bottom of the plane.
    plane->pl_hint = body;
    TiJoinY(upper, body, plane);
    EXPECT_EQ(plane->pl_hint, upper);
    EXPECT_EQ(BOTTOM(upper), TiPlaneRect.r_ybot);
    FreePlane(plane);
}

TEST_F(TilesTest, PointLocationFindsTheTileFromAnyStart)
{
    Plane *plane = RandomPlane(3, 80);
    std::vector<Tile *> tiles = AllTiles(plane);
    std::mt19937 rng(11);
    // Both coordinates run from -5 to 44, so some points fall in the space around the paint.
    // Wherever the walk begins, it must end at the tile holding the point and leave the hint
    // there.
    for (int i = 0; i < 2000; i++) {
        // Points on tile edges included: they belong to the upper or right tile.
        Point p = {(int)(rng() % 50) - 5, (int)(rng() % 50) - 5};
        Tile *start = tiles[rng() % tiles.size()];
        Tile *tp = TiSrPoint(start, plane, &p);
        ASSERT_TRUE(Contains(tp, p.p_x, p.p_y));
        EXPECT_EQ(plane->pl_hint, tp);
    }
    FreePlane(plane);
}

// Every search must visit each tile overlapping its area exactly once and no
// other, over random planes, areas, masks and starting tiles.
TEST_F(TilesTest, SearchesVisitEachOverlappingTileOnce)
{
    for (unsigned seed = 1; seed <= 6; seed++) {
        Plane *plane = RandomPlane(seed, 60);
        std::mt19937 rng(seed * 101);
        for (int i = 0; i < 150; i++) {
            int x = (int)(rng() % 46) - 3, y = (int)(rng() % 46) - 3;
            Rect area = R(x, y, x + 1 + rng() % 20, y + 1 + rng() % 20);
            TileTypeBitMask mask;
            TTMaskZero(&mask);
            // Each type enters the mask about two times in three. The mask can stay empty, and
            // then the searches that use it must visit nothing.
            for (int t = 0; t < 4; t++)
                if (rng() % 3) TTMaskSetType(&mask, t);
            ClientData client = (ClientData)(intptr_t)(rng() % 2);
            std::vector<Tile *> all = Overlapping(plane, area);
            for (Tile *tp : AllTiles(plane)) tp->ti_client = (ClientData)(intptr_t)(rng() % 2);

            std::set<Tile *> inMask, withClient;
            for (Tile *tp : all)
                if (TTMaskHasType(&mask, TiGetType(tp))) {
                    inMask.insert(tp);
                    if (tp->ti_client == client) withClient.insert(tp);
                }

            // Comparing sets finds missing and extra tiles; the counts are needed as well, since a
            // tile visited twice looks the same in a set.
            auto check = [&](const char *what, Visits &v, const std::set<Tile *> &want) {
                std::set<Tile *> got(v.order.begin(), v.order.end());
                EXPECT_EQ(got, want) << what << " seed " << seed << " area " << i;
                for (auto &kv : v.count) EXPECT_EQ(kv.second, 1) << what;
            };
            Visits a, b, c, d;
            EXPECT_EQ(TiSrArea(nullptr, plane, &area, RecordVisit, (ClientData)&a), 0);
            check("TiSrArea", a, std::set<Tile *>(all.begin(), all.end()));
            EXPECT_EQ(DBSrPaintArea(nullptr, plane, &area, &mask, RecordVisit, (ClientData)&b), 0);
            check("DBSrPaintArea", b, inMask);
            EXPECT_EQ(DBSrPaintClient(nullptr, plane, &area, &mask, client, RecordVisit,
                                      (ClientData)&c),
                      0);
            check("DBSrPaintClient", c, withClient);
            EXPECT_EQ(DBSrPaintAreaDegenerate(nullptr, plane, &area, &mask, RecordVisit,
                                              (ClientData)&d),
                      0);
            check("DBSrPaintAreaDegenerate", d, inMask);
        }
        FreePlane(plane);
    }
}

// The order of the area enumeration, defined recursively: down the left
// edge; after each tile, the column to its right from the top down, the
// tiles whose bottom is at or above its own (all, where it reaches the
// area's bottom), each followed by its own column.
void ReferenceColumn(Tile *tp, int bottom, const Rect &r, std::vector<Tile *> &out);
// Lists tp, then the column to its right, with BOTTOM(tp) as that column's lower limit. A tile
// reaching the area's right side has no column.
void ReferenceVisit(Tile *tp, const Rect &r, std::vector<Tile *> &out)
{
    out.push_back(tp);
    if (RIGHT(tp) < r.r_xtop)
        ReferenceColumn(TR(tp), BOTTOM(tp), r, out);
}
// Starts at the top of the column and steps down through LB. A tile reaching below bottom is left
// to a lower tile on the left, so that it is listed once: beside a left tile with bottom 5, a tile
// from 3 to 8 is skipped, and in an area reaching that low it is taken from the left tile that
// holds y = 3.
void ReferenceColumn(Tile *tp, int bottom, const Rect &r, std::vector<Tile *> &out)
{
    int floor = std::max(bottom, r.r_ybot);
    // Tiles wholly above the area are stepped over, which happens when the left tile rises past
    // its top. Once bottom is at or below the area's bottom, no lower tile on the left remains to
    // take the others, so each overlapping one is listed.
    for (bool first = true; first || TOP(tp) > floor; tp = LB(tp), first = false)
        if (BOTTOM(tp) < r.r_ytop && (bottom <= r.r_ybot || BOTTOM(tp) >= bottom))
            ReferenceVisit(tp, r, out);
}

TEST_F(TilesTest, AreaEnumerationKeepsItsOrderWithoutNesting)
{
    for (unsigned seed = 1; seed <= 4; seed++) {
        Plane *plane = RandomPlane(seed, 80);
        std::mt19937 rng(seed * 7);
        for (int i = 0; i < 100; i++) {
            int x = (int)(rng() % 46) - 3, y = (int)(rng() % 46) - 3;
            Rect area = R(x, y, x + 1 + rng() % 30, y + 1 + rng() % 30);
            std::vector<Tile *> want;
            Point p = {area.r_xbot, area.r_ytop - 1};
            // The walk begins in the area's top left cell, at r_ytop - 1 because the top edge lies
            // outside, and ends with the tile that reaches the area's bottom.
            for (Tile *tp = TiSrPoint(nullptr, plane, &p); TOP(tp) > area.r_ybot;) {
                Tile *next = TiPointLocate(tp, area.r_xbot, BOTTOM(tp) - 1);
                ReferenceVisit(tp, area, want);
                if (BOTTOM(tp) <= area.r_ybot)
                    break;
                tp = next;
            }
            Visits v;
            EXPECT_EQ(TiSrArea(nullptr, plane, &area, RecordVisit, (ClientData)&v), 0);
            EXPECT_EQ(v.order, want) << "seed " << seed << " area " << i;
        }
        FreePlane(plane);
    }

    // A row of tiles nests as deep as it is long: far more tiles than a
    // frame each on the stack could hold.
    Plane *plane = NewPlane();
    const int n = 400000;
    // Painting every second cell gives 200000 painted tiles and as many of space between them, the
    // last of which runs on to the right. The row thus holds n tiles, and tile i starts at x = i.
    for (int x = 0; x < n; x += 2) Paint(plane, R(x, 0, x + 1, 1), 1);
    Visits v;
    Rect row = R(0, 0, n, 1);
    EXPECT_EQ(TiSrArea(nullptr, plane, &row, RecordVisit, (ClientData)&v), 0);
    EXPECT_EQ(v.order.size(), (size_t)n);
    for (size_t i = 0; i < v.order.size(); i++)
        ASSERT_EQ(LEFT(v.order[i]), (int)i);
    FreePlane(plane);
}

TEST_F(TilesTest, AreaEdgesDecideWhatIsVisited)
{
    // Space around one painted square [10, 20)^2.
    Plane *plane = NewPlane();
    // The plane now has five tiles: the square, the space left and right of it, and full-width
    // strips of space above and below.
    Paint(plane, R(10, 10, 20, 20), 1);
    Point in = {15, 15};
    Tile *square = TiSrPoint(nullptr, plane, &in);
    TileTypeBitMask all;
    TTMaskSetAll(&all);

    // The field tiles is the number of visits expected, space included. An area starting at x = 20
    // misses the square, which ends there, and finds only the space to its right, hence 1.
    struct Case {
        Rect area;
        bool visitsSquare;
        size_t tiles;
    } cases[] = {
        {R(20, 10, 30, 20), false, 1},  // touches its right edge only
        {R(0, 10, 10, 20), false, 1},   // touches its left edge only
        {R(10, 20, 20, 30), false, 1},  // touches its top only
        {R(10, 0, 20, 10), false, 1},   // touches its bottom only
        {R(19, 19, 21, 21), true, 3},   // the square, the strip above, the space right
        {R(12, 12, 12, 18), true, 1},   // no width: the tiles along the segment
        {R(12, 12, 18, 12), false, 0},  // no height: nothing
    };
    for (const Case &c : cases) {
        Visits v, w;
        TiSrArea(nullptr, plane, &c.area, RecordVisit, (ClientData)&v);
        EXPECT_EQ(v.count.count(square) == 1, c.visitsSquare);
        EXPECT_EQ(v.order.size(), c.tiles);
        // The case with no height is tried on TiSrArea alone; the one with no width goes through
        // both searches.
        if (c.area.r_ytop > c.area.r_ybot) {
            DBSrPaintArea(nullptr, plane, &c.area, &all, RecordVisit, (ClientData)&w);
            EXPECT_EQ(w.count.count(square) == 1, c.visitsSquare);
            EXPECT_EQ(w.order.size(), c.tiles);
        }
    }
    FreePlane(plane);
}

TEST_F(TilesTest, PaintAreaVisitsRowsFromTheTopLeft)
{
    // A (left) and B (right) side by side over C, which spans the width.
    Plane *plane = NewPlane();
    // Each rectangle has a type of its own, so none merges with another and the type tells which
    // tile was visited.
    Paint(plane, R(0, 0, 10, 5), 1);   // C
    Paint(plane, R(0, 5, 5, 10), 2);   // A
    Paint(plane, R(5, 5, 10, 10), 3);  // B
    TileTypeBitMask nonSpace;
    TTMaskSetAll(&nonSpace);
    TTMaskClearType(&nonSpace, 0);
    Visits v;
    Rect area = R(0, 0, 10, 10);
    EXPECT_EQ(DBSrPaintArea(nullptr, plane, &area, &nonSpace, RecordVisit, (ClientData)&v), 0);
    ASSERT_EQ(v.order.size(), 3u);
    EXPECT_EQ(TiGetType(v.order[0]), 2);
    EXPECT_EQ(TiGetType(v.order[1]), 3);
    EXPECT_EQ(TiGetType(v.order[2]), 1);
    EXPECT_EQ(plane->pl_hint, v.order[2]);  // the last tile visited
    FreePlane(plane);
}

int StopAtType2(Tile *tp, ClientData cd)
{
    ++*(int *)cd;
    return TiGetType(tp) == 2;
}

// Turns type 1 into 3 and overwrites the client. Tiles of type 3 may then lie side by side
// unmerged, so the plane need no longer be in maximal strips.
int ChangeBody(Tile *tp, ClientData cd)
{
    ++*(int *)cd;
    TiSetType(tp, TiGetType(tp) == 1 ? 3 : TiGetType(tp));
    tp->ti_client = (ClientData)1;
    return 0;
}

TEST_F(TilesTest, CallbacksStopSearchesAndMayChangeTheTile)
{
    Plane *plane = RandomPlane(5, 50);
    TileTypeBitMask all;
    TTMaskSetAll(&all);
    Rect area = R(0, 0, 40, 40);
    int calls = 0;
    // This and the TiSrArea call below need a tile of type 2 in the area, so another seed or count
    // must still give one.
    EXPECT_EQ(DBSrPaintArea(nullptr, plane, &area, &all, StopAtType2, (ClientData)&calls), 1);
    EXPECT_GT(calls, 0);
    calls = 0;
    EXPECT_EQ(TiSrArea(nullptr, plane, &area, StopAtType2, (ClientData)&calls), 1);

    // DBSrPaintArea's procedure may change the body and client of its tile.
    size_t overlapping = Overlapping(plane, area).size();
    calls = 0;
    EXPECT_EQ(DBSrPaintArea(nullptr, plane, &area, &all, ChangeBody, (ClientData)&calls), 0);
    EXPECT_EQ((size_t)calls, overlapping);
    for (Tile *tp : Overlapping(plane, area)) EXPECT_NE(TiGetType(tp), 1);
    FreePlane(plane);
}

// Releases the tile it is given, so the search must not read that tile once the call has returned.
int FreeEachTile(Tile *tp, ClientData cd)
{
    ++*(int *)cd;
    TiFree(tp);
    return 0;
}

TEST_F(TilesTest, AreaSearchLetsItsProcedureReleaseEachTile)
{
    Plane *plane = RandomPlane(9, 120);
    // Counted before the search, since AllTiles follows the stitches of tiles that are released by
    // it.
    int tiles = (int)AllTiles(plane).size();
    int calls = 0;
    EXPECT_EQ(TiSrArea(nullptr, plane, &TiPlaneRect, FreeEachTile, (ClientData)&calls), 0);
    EXPECT_EQ(calls, tiles);
    // FreePlane would release the tiles a second time, so only the plane itself is freed here.
    TiFreePlane(plane);
}

int CountCalls(Tile *, ClientData cd)
{
    ++*(int *)cd;
    return 0;
}

TEST_F(TilesTest, PendingInterruptStopsSearchesAtOnce)
{
    Plane *plane = RandomPlane(2, 30);
    TileTypeBitMask none, all;
    TTMaskZero(&none);
    TTMaskSetAll(&all);
    Rect area = R(0, 0, 40, 40);
    SigInterruptPending = 1;
    int calls = 0;
    EXPECT_EQ(TiSrArea(nullptr, plane, &area, CountCalls, (ClientData)&calls), 1);
    // With an empty mask no tile can match, yet the result must still be 1: the flag has to be
    // noticed even when nothing is visited.
    EXPECT_EQ(DBSrPaintArea(nullptr, plane, &area, &none, CountCalls, (ClientData)&calls), 1);
    EXPECT_EQ(DBSrPaintArea(nullptr, plane, &area, &all, CountCalls, (ClientData)&calls), 1);
    EXPECT_EQ(DBSrPaintClient(nullptr, plane, &area, &all, CLIENTDEFAULT, CountCalls,
                              (ClientData)&calls),
              1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(SigInterruptPending, 1);  // left for the caller
    SigInterruptPending = 0;
    FreePlane(plane);
}

TEST_F(TilesTest, BoundingBoxOfPlaneContents)
{
    Plane *plane = NewPlane();
    Rect box;
    EXPECT_FALSE(DBBoundPlane(plane, &box));
    EXPECT_EQ(box.r_xbot | box.r_ybot | box.r_xtop | box.r_ytop, 0);

    Paint(plane, R(-3, 4, 7, 9), 1);
    ASSERT_TRUE(DBBoundPlane(plane, &box));
    EXPECT_EQ(box.r_xbot, -3);
    EXPECT_EQ(box.r_ybot, 4);
    EXPECT_EQ(box.r_xtop, 7);
    EXPECT_EQ(box.r_ytop, 9);

    // This rectangle lies to the right of the first and below it, so only two sides of the box
    // move: the bottom to -8 and the right to 21.
    Paint(plane, R(20, -8, 21, 0), 2);
    ASSERT_TRUE(DBBoundPlane(plane, &box));
    EXPECT_EQ(box.r_xbot, -3);
    EXPECT_EQ(box.r_ybot, -8);
    EXPECT_EQ(box.r_xtop, 21);
    EXPECT_EQ(box.r_ytop, 9);
    FreePlane(plane);

    // The same for a plane kept in vertical strips.
    plane = NewPlane();
    EXPECT_FALSE(DBBoundPlaneVert(plane, &box));
    Rect a = R(-3, 4, 7, 9), b = R(20, -8, 21, 0);
    DBPlanePaintVertical(plane, &a, kRows.rows[1], nullptr);
    DBPlanePaintVertical(plane, &b, kRows.rows[2], nullptr);
    ASSERT_TRUE(DBBoundPlaneVert(plane, &box));
    EXPECT_EQ(box.r_xbot, -3);
    EXPECT_EQ(box.r_ybot, -8);
    EXPECT_EQ(box.r_xtop, 21);
    EXPECT_EQ(box.r_ytop, 9);
    FreePlane(plane);
}

// Paint reaching the edges of TiPlaneRect leaves tiles between it and the
// boundary tiles.
void PaintToTheEdges(Plane *plane)
{
    // The four rectangles reach the right, left, top and bottom edges in that order. The third
    // crosses the first and, painted later, cuts it in two.
    const Rect &e = TiPlaneRect;
    Paint(plane, R(0, 0, e.r_xtop, 334), 1);
    Paint(plane, R(e.r_xbot, 400, 10, 410), 2);
    Paint(plane, R(500, 0, 510, e.r_ytop), 3);
    Paint(plane, R(600, e.r_ybot, 610, -5), 1);
}

TEST_F(TilesTest, SetClientReachesEveryTile)
{
    Plane *plane = RandomPlane(4, 60);
    PaintToTheEdges(plane);
    DBPlaneSetClient(plane, (ClientData)42);
    std::vector<Tile *> tiles = AllTiles(plane);
    for (Tile *tp : tiles) EXPECT_EQ(tp->ti_client, (ClientData)42);
    // Makes sure the case is present: some tile starts where TiPlaneRect ends on the right, in the
    // gap before the boundary tile, so the loop above has covered that gap too.
    EXPECT_TRUE(std::any_of(tiles.begin(), tiles.end(),
                            [](Tile *tp) { return LEFT(tp) == TiPlaneRect.r_xtop; }));
    // (Releasing them all is checked by the leak checker.)
    FreePlane(plane);
}

// Areas and points reaching past TiPlaneRect are taken inside it: no search
// meets a boundary tile, and point location never follows a boundary stitch.
TEST_F(TilesTest, SearchesAndPointsBeyondTheExtentStayInside)
{
    Plane *plane = RandomPlane(6, 60);
    PaintToTheEdges(plane);
    TileTypeBitMask all;
    TTMaskSetAll(&all);
    const Rect areas[] = {
        R(TI_MINFINITY + 1, 0, 20, 20),
        R(TI_MINFINITY, TI_MINFINITY, TI_INFINITY, TI_INFINITY),
        R(0, TI_MINFINITY - 7, 600, 5),
        R(-50, 300, TI_INFINITY + 3, 420),
        R(TI_INFINITY - 1, 0, TI_INFINITY, 10),      // wholly beyond: nothing
        R(TI_MINFINITY - 9, 0, TI_MINFINITY + 1, 10),
    };
    for (const Rect &a : areas) {
        Rect spare;
        std::set<Tile *> want;
        // A null result means that nothing of the area is inside, and the expected set then stays
        // empty. The pointer may refer to spare, which must outlive its use.
        if (const Rect *in = TiClipToPlane(&a, &spare))
            for (Tile *tp : Overlapping(plane, *in)) want.insert(tp);
        Visits paint, client, tiles, degenerate;
        EXPECT_EQ(DBSrPaintArea(nullptr, plane, &a, &all, RecordVisit, (ClientData)&paint), 0);
        // New tiles carry CLIENTDEFAULT and nothing in this test changes it, so this search must
        // find the same tiles as the others.
        DBSrPaintClient(nullptr, plane, &a, &all, CLIENTDEFAULT, RecordVisit, (ClientData)&client);
        TiSrArea(nullptr, plane, &a, RecordVisit, (ClientData)&tiles);
        DBSrPaintAreaDegenerate(nullptr, plane, &a, &all, RecordVisit, (ClientData)&degenerate);
        for (Visits *v : {&paint, &client, &tiles, &degenerate}) {
            std::set<Tile *> got(v->order.begin(), v->order.end());
            EXPECT_EQ(got, want) << "area " << a.r_xbot << "," << a.r_ybot;
        }
    }

    // These go as far as the smallest and largest int, where stepping a coordinate by one could
    // overflow.
    const Point points[] = {
        {TI_MINFINITY - 5, 0}, {0, TI_MINFINITY - 1}, {TI_MINFINITY, TI_MINFINITY},
        {TI_INFINITY + 5, TI_INFINITY + 5}, {-2147483647 - 1, 2147483647}, {TI_INFINITY, 3},
    };
    for (const Point &p : points) {
        Tile *tp = TiSrPoint(nullptr, plane, &p);
        // No interior tile holds such a point, so the test asks only that the result is not a
        // boundary tile, which would also end up as the hint.
        EXPECT_NE(TiGetBody(tp), TI_BOUNDARY_BODY) << p.p_x << "," << p.p_y;
        EXPECT_EQ(plane->pl_hint, tp);
    }
    EXPECT_EQ(Check(plane), "");
    FreePlane(plane);
}

// A large plane painted and erased all over in no order gets its
// start-point index; the index follows every join (the invariant check of
// Check), and point location and searches from it find what they would
// from anywhere.
TEST_F(TilesTest, StartIndexFollowsEveryJoin)
{
    const int n = 600;
    Plane *plane = NewPlane();
    Raster raster(n);
    std::mt19937 rng(7);
    bool indexed = false;
    for (int op = 1; op <= 8000; op++) {
        // Sides run from 1 to 8 and the corner is drawn below n less the side, so each rectangle
        // stays inside the raster; Compare accepts only space outside it.
        int w = 1 + rng() % 8, h = 1 + rng() % 8;
        int x = rng() % (n - w), y = rng() % (n - h);
        Rect r = R(x, y, x + w, y + h);
        TileType t = rng() % 5 == 0 ? 0 : 1 + rng() % 3;
        Paint(plane, r, t);
        raster.apply(r, [t](int) { return t; });
        // Remembers an index seen after any paint so far; a look at the end alone would miss one
        // that had come and gone.
        indexed = indexed || plane->pl_index != nullptr;
        if (op % 1000 == 0) {
            ASSERT_EQ(Check(plane), "") << "op " << op;
            ASSERT_EQ(Compare(plane, raster), "") << "op " << op;
        }
    }
    EXPECT_TRUE(indexed);
    // One list serves all the rounds below, because they only look up points and search, without
    // painting.
    const std::vector<Tile *> tiles = AllTiles(plane);
    for (int k = 0; k < 200; k++) {
        Point p = {(int)(rng() % n), (int)(rng() % n)};
        Tile *tp = TiSrPoint(nullptr, plane, &p);
        ASSERT_TRUE(Contains(tp, p.p_x, p.p_y));
        ASSERT_EQ(TiGetType(tp), raster.at(p.p_x, p.p_y));
        Rect a = R(p.p_x, p.p_y, p.p_x + 1 + (int)(rng() % 20), p.p_y + 1 + (int)(rng() % 20));
        TileTypeBitMask all;
        TTMaskSetAll(&all);
        Visits v;
        DBSrPaintArea(nullptr, plane, &a, &all, RecordVisit, (ClientData)&v);
        std::set<Tile *> want;
        // The same test as in Overlapping, but on the list already made, which saves a walk over
        // the whole plane in each round.
        for (Tile *tp : tiles)
            if (LEFT(tp) < a.r_xtop && RIGHT(tp) > a.r_xbot && BOTTOM(tp) < a.r_ytop
                && TOP(tp) > a.r_ybot)
                want.insert(tp);
        ASSERT_EQ(std::set<Tile *>(v.order.begin(), v.order.end()), want);
    }
    EXPECT_EQ(Check(plane), "");
    FreePlane(plane);
}

struct EdgeReport {
    std::vector<std::pair<Tile *, int>> seen;
};

int RecordEdge(Tile *tp, int dir, ClientData cd)
{
    ((EdgeReport *)cd)->seen.push_back({tp, dir});
    return 0;
}

TEST_F(TilesTest, EdgeNeighboursFindTilesACanonicalPlaneWouldMerge)
{
    Plane *plane = NewPlane();
    Rect area = R(-100, -100, 100, 100);
    EdgeReport none;
    Paint(plane, R(0, 0, 10, 10), 1);
    EXPECT_EQ(dbSrEdgeNeighbours(plane, &area, RecordEdge, (ClientData)&none), 0);
    EXPECT_TRUE(none.seen.empty());

    // Split the square into two tiles side by side and the right one into two
    // one above the other: east/west and north/south pairs of one type.
    Point p = {5, 5};
    Tile *sq = TiSrPoint(nullptr, plane, &p);
    // New parts start with body 0, so each has to be given type 1 again to match sq. This leaves
    // sq on [0, 5) x [0, 10), right on [5, 10) x [0, 5) and upper on [5, 10) x [5, 10).
    Tile *right = TiSplitX(sq, 5);
    TiSetType(right, 1);
    Tile *upper = TiSplitY(right, 5);
    TiSetType(upper, 1);
    EdgeReport r;
    EXPECT_EQ(dbSrEdgeNeighbours(plane, &area, RecordEdge, (ClientData)&r), 0);
    // A set drops order and repeats, so sq, with two like neighbours to its east, counts once
    // however often it is reported.
    std::set<std::pair<Tile *, int>> got(r.seen.begin(), r.seen.end());
    std::set<std::pair<Tile *, int>> want = {{sq, GEO_EAST},      {right, GEO_WEST},
                                             {upper, GEO_WEST},   {right, GEO_NORTH},
                                             {upper, GEO_SOUTH}};
    EXPECT_EQ(got, want);
    FreePlane(plane);
}

}  // namespace
