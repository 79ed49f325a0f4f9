// The plow end to end on small cells of the test technology: the driver in
// all four directions, cells in the plowed area, edge moves in the yank
// buffer, the jog horizon, the yank buffer's growth, the copy back of
// labels and uses, the boundary and interrupts.

#include <regex>

#include "debug/debug.h"
#include "plow/plow.h"
#include "plow/test/plowTestSupport.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"

using namespace plowtest;

namespace {

TileTypeBitMask AllLayers()
{
    TileTypeBitMask m = DBAllTypeBits;
    return m;
}

// The rectangle turned by a transform.
Rect Turn(const Transform &t, const Rect &r)
{
    Rect out;
    GeoTransRect(&t, &r, &out);
    return out;
}

class PlowDriver : public PlowFixture {
protected:
    void TearDown() override
    {
        PlowClearBound();
        plowJogHorizon = 0;
        char *flags[] = {(char *)"time"};
        DebugSet(plowDebugID, 1, flags, 0);
        PlowFixture::TearDown();
    }
    // Plows and returns the area the plow ended with.
    Rect DoPlow(CellDef *def, Rect area, int direction, bool *full = nullptr)
    {
        bool r = Plow(def, &area, AllLayers(), direction);
        if (full != nullptr)
            *full = r;
        return area;
    }
    // The frame and a yank of the whole cell, for the steps run by hand.
    void YankEast(CellDef *def, const Rect &area)
    {
        plowYankCreate();
        plowSetDirection(GEO_EAST);
        plowCellBbox = def->cd_bbox;
        plowYankArea(def, &area);
    }
};

TEST_F(PlowDriver, ALoneRectangleKeepsItsWidth)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 10), "poly");
    DoPlow(def, R(-2, -1, 3, 11), GEO_EAST);
    EXPECT_EQ(Geometry(def), Layers({{"poly", {R(3, 0, 7, 10)}}}));
    EXPECT_TRUE(DBCellGetModified(def));
}

// Each direction plows the correspondingly turned layout as the eastward
// plow does: the result turned back is the eastward result.
TEST_F(PlowDriver, EveryDirectionIsTheTurnedEastwardPlow)
{
    const std::vector<std::pair<const char *, Rect>> layout = {
        {"poly", R(0, 0, 4, 10)}, {"diff", R(6, 0, 10, 10)}, {"poly", R(0, 14, 12, 16)}};
    const Rect area = R(-2, -1, 3, 11);
    const std::string east =
        Layers({{"poly", {R(0, 14, 12, 16), R(3, 0, 7, 10)}}, {"diff", {R(9, 0, 10, 10)}}});

    const struct {
        int dir;
        Transform toFrame;
    } cases[] = {{GEO_EAST, GeoIdentityTransform},
                 {GEO_NORTH, Geo90Transform},
                 {GEO_SOUTH, Geo270Transform},
                 {GEO_WEST, Geo180Transform}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dir);
        Transform toCell;
        GeoInvertTrans(&c.toFrame, &toCell);
        CellDef *def = NewDef(std::to_string(c.dir).c_str());
        for (const auto &l : layout)
            Paint(def, Turn(toCell, l.second), l.first);
        bool full;
        Rect done = DoPlow(def, Turn(toCell, area), c.dir, &full);
        EXPECT_TRUE(full);
        EXPECT_EQ(Str(Turn(c.toFrame, done)), Str(area));

        // The result, turned back into the eastward frame.
        CellDef *back = NewDef((std::to_string(c.dir) + "back").c_str());
        for (TileType t : {Type("poly"), Type("diff")}) {
            TileTypeBitMask mask;
            TTMaskZero(&mask);
            TTMaskSetType(&mask, t);
            std::vector<Rect> rects;
            DBSrPaintArea(nullptr, def->cd_planes[DBTypePlaneTbl[t]], &TiPlaneRect, &mask,
                          [](Tile *tile, ClientData cd) {
                              Rect r;
                              TiToRect(tile, &r);
                              ((std::vector<Rect> *)cd)->push_back(r);
                              return 0;
                          },
                          (ClientData)&rects);
            for (const Rect &r : rects) {
                Rect turned = Turn(c.toFrame, r);
                DBPaintRect(back, &turned, t);
            }
        }
        EXPECT_EQ(Geometry(back), east);
    }
}

TEST_F(PlowDriver, UsesInTheAreaMoveAndUsesAcrossItStay)
{
    CellDef *small = NewDef("small");
    Paint(small, R(0, 0, 2, 2), "metal");
    CellDef *wide = NewDef("wide");
    Paint(wide, R(0, 0, 30, 2), "metal");
    CellDef *def = NewDef("top");
    Place(small, def, "inside", 10, 0);
    Place(wide, def, "across", 0, 6);

    UndoCloseGroup();
    DoPlow(def, R(5, -1, 15, 9), GEO_EAST);
    EXPECT_EQ(Geometry(def), "use across (0,6 30,8)\nuse inside (15,0 17,2)\n");
    UndoCloseGroup();

    // West by 4: the use moves by (-4, 0).
    DoPlow(def, R(13, -1, 19, 3), GEO_WEST);
    EXPECT_EQ(Geometry(def), "use across (0,6 30,8)\nuse inside (11,0 13,2)\n");

    // Undo puts the use back.
    UndoCloseGroup();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(Geometry(def), "use across (0,6 30,8)\nuse inside (15,0 17,2)\n");
}

TEST_F(PlowDriver, LabelsMoveWithTheRightSideOfTheirMaterial)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 10), "poly");
    Paint(def, R(0, 20, 20, 24), "poly");
    // On the right side of the first poly, and inside the second one, far
    // from its left side.
    Rect side0 = R(4, 5, 4, 5), inside0 = R(10, 22, 10, 22);
    DBPutLabel(def, &side0, GEO_EAST, "side", Type("poly"));
    DBPutLabel(def, &inside0, GEO_EAST, "inside", Type("poly"));
    DoPlow(def, R(-2, -1, 3, 25), GEO_EAST);
    EXPECT_EQ(Geometry(def), Layers({{"poly", {R(3, 0, 7, 10), R(3, 20, 20, 24)}}}));
    Label *side = def->cd_labels, *inside = side->lab_next;
    EXPECT_EQ(Str(side->lab_rect), Str(R(7, 5, 7, 5)));
    EXPECT_EQ(Str(inside->lab_rect), Str(R(10, 22, 10, 22)));
}

TEST_F(PlowDriver, AnInterruptedPlowChangesNothingAndSaysSo)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 10), "poly");
    DBCellSetModified(def, false);
    SigInterruptPending = 1;
    testing::internal::CaptureStderr();
    DoPlow(def, R(-2, -1, 3, 11), GEO_EAST);
    TxFlush();
    std::string err = testing::internal::GetCapturedStderr();
    SigInterruptPending = 0;
    EXPECT_EQ(err, "Plowing interrupted: the cell was not changed.\n");
    EXPECT_EQ(Geometry(def), Layers({{"poly", {R(0, 0, 4, 10)}}}));
    EXPECT_FALSE(DBCellGetModified(def));
}

// A consistency check that fails while a plow runs abandons the plow: it is
// reported once, however often it fails again, the rest of the queue is
// only taken out, and the cell stays as it was.
TEST_F(PlowDriver, AFailedCheckAbandonsThePlowWithOneReport)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 10), "poly");
    Paint(def, R(6, 0, 10, 10), "poly");
    DBCellSetModified(def, false);
    static int reports;
    reports = 0;
    void (*count)(ClientData) = [](ClientData) { reports++; };
    NiceAbortSetProc(count, nullptr);
    // The edge at the watch point fails two checks as it is shown.
    DisplayRecorder display;
    display.answers = {""};
    plowDisplay.pd_getLine = [](char *buf, int, const char *) -> char * {
        ReportBotch("test");
        ReportBotch("test");
        buf[0] = '\0';
        return buf;
    };
    plowWatchBot = true;
    plowWatchBotPoint = {0, 0};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    DoPlow(def, R(-2, -1, 3, 11), GEO_EAST);
    TxFlush();
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    plowWatchBot = false;
    void (*after)(ClientData);
    ClientData cd;
    NiceAbortGetProc(&after, &cd);
    NiceAbortSetProc(nullptr, nullptr);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(after, count);
    EXPECT_NE(err.find("Plowing abandoned after an internal error: the cell was not changed.\n"),
              std::string::npos);
    const std::string before = Layers({{"poly", {R(0, 0, 4, 10), R(6, 0, 10, 10)}}});
    EXPECT_EQ(Geometry(def), before);
    EXPECT_FALSE(DBCellGetModified(def));

    // The next plow starts afresh.
    DoPlow(def, R(-2, -1, 3, 11), GEO_EAST);
    EXPECT_NE(Geometry(def), before);
}

// A boundary that the first pass runs into makes a second, smaller pass;
// with "time" set each pass prints its statistics line.
TEST_F(PlowDriver, TheBoundaryShrinksThePlowAndEveryPassIsTimed)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 10), "poly");
    Rect bound = R(-10, -10, 6, 20);
    PlowSetBound(def, &bound, def, &bound);
    char *flags[] = {(char *)"time"};
    DebugSet(plowDebugID, 1, flags, 1);
    testing::internal::CaptureStdout();
    bool full;
    Rect done = DoPlow(def, R(-2, -1, 3, 11), GEO_EAST, &full);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(full);
    // The right side would reach 7, one beyond the boundary.
    EXPECT_EQ(Str(done), Str(R(-2, -1, 2, 11)));
    EXPECT_EQ(Geometry(def), Layers({{"poly", {R(2, 0, 6, 10)}}}));
    std::regex twoLines(R"((\d+\.\d\d sec, \d+ queued, \d+ processed, \d+ moved\n){2})");
    EXPECT_TRUE(std::regex_match(out, twoLines)) << out;
}

TEST_F(PlowDriver, BoundaryChecksAskForTheShrinkOfTheirEdge)
{
    CellDef *def = NewDef("c");
    Paint(def, R(-20, -20, 20, 20), "metal");
    Rect bound = R(0, 0, 7, 10);
    PlowSetBound(def, &bound, def, &bound);
    plowSetDirection(GEO_EAST);
    const struct {
        int x, newx, ybot, ytop;
        int shrink;
        bool dropped;
    } cases[] = {
        {5, 9, 0, 10, 2, false},   // ends beyond the right side
        {9, 12, 0, 10, 3, true},   // wholly beyond it
        {-3, 1, 0, 10, 4, false},  // starts left of the boundary
        {-3, -1, 0, 10, 3, false}, // only up to its left side
        {2, 4, 0, 11, 2, false},   // one unit above it
        {2, 4, 0, 10, 0, false},   // inside
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        PlowEdge e = {};
        e.e_x = c.x;
        e.e_newx = c.newx;
        e.e_ybot = c.ybot;
        e.e_ytop = c.ytop;
        int shrink = 0;
        EXPECT_EQ(plowCheckBound(def, &e, &shrink), c.dropped);
        EXPECT_EQ(shrink, c.shrink);
    }
    // Another cell's boundary does not count.
    CellDef *other = NewDef("other");
    PlowEdge e = {};
    e.e_x = 9;
    e.e_newx = 12;
    e.e_ytop = 10;
    int shrink = 0;
    EXPECT_FALSE(plowCheckBound(other, &e, &shrink));
    EXPECT_EQ(shrink, 0);
}

// ---- edges in the yank buffer ----

int CountTiles(Plane *plane, const Rect &area)
{
    int n = 0;
    TiSrArea(nullptr, plane, &area,
             [](Tile *, ClientData cd) {
                 (*(int *)cd)++;
                 return 0;
             },
             (ClientData)&n);
    return n;
}

TEST_F(PlowDriver, MovingPartsOfASideSplitsTilesAndMovingAllJoinsThem)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 10, 30), "poly");
    YankEast(def, R(-5, -5, 15, 35));
    Plane *plane = plowYankDef->cd_planes[ACTIVE];
    const Rect rows = R(-5, 0, 15, 30);
    EXPECT_EQ(CountTiles(plane, rows), 3);

    PlowEdge e = Edge(0, 2, 10, 20, "space", "poly");
    plowMoveEdge(&e);
    // The poly and the space left of it, each in three.
    EXPECT_EQ(CountTiles(plane, rows), 7);
    Point mid = {5, 15}, low = {5, 5};
    EXPECT_EQ(plowTrailing(TiSrPoint(nullptr, plane, &mid)), 2);
    EXPECT_EQ(plowTrailing(TiSrPoint(nullptr, plane, &low)), 0);

    e.e_ybot = 0;
    e.e_ytop = 10;
    plowMoveEdge(&e);
    e.e_ybot = 20;
    e.e_ytop = 30;
    plowMoveEdge(&e);
    EXPECT_EQ(CountTiles(plane, rows), 3);
    EXPECT_EQ(plowTrailing(TiSrPoint(nullptr, plane, &low)), 2);
}

TEST_F(PlowDriver, AnEdgeAlreadyFarEnoughIsProcessedButNotMoved)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 10), "poly");
    CellDef *small = NewDef("small");
    Paint(small, R(0, 0, 2, 2), "metal");
    Place(small, def, "u", 20, 0);
    YankEast(def, R(-5, -5, 30, 15));
    plowQueueInit(&plowCellBbox, 100);
    Rect changed = GeoNullRect;

    PlowEdge e = Edge(0, 10, 0, 10, "space", "poly");
    plowQueueAdd(&e);
    e.e_newx = 8;
    plowQueueAdd(&e);
    plowProcessedCount = plowMovedCount = 0;
    PlowEdge out;
    ASSERT_TRUE(plowQueueLeftmost(&out));
    EXPECT_EQ(out.e_newx, 10);
    plowProcessEdge(&out, &changed);
    EXPECT_EQ(plowMovedCount, 1);
    // Its rules queued the right side; the same edge again moves nothing.
    plowProcessEdge(&out, &changed);
    EXPECT_EQ(plowProcessedCount, 2);
    EXPECT_EQ(plowMovedCount, 1);

    // A cell edge asking for 3 after its use moves 5.
    CellUse *use = FirstUse(plowYankDef);
    ASSERT_NE(use, nullptr);
    use->cu_delta = 5;
    PlowEdge c = {};
    c.e_pNum = PL_SUBCELL;
    c.e_ltype = c.e_rtype = L_CELL;
    c.e_use = use;
    c.e_x = use->cu_bbox.r_xtop;
    c.e_newx = c.e_x + 3;
    c.e_ybot = use->cu_bbox.r_ybot;
    c.e_ytop = use->cu_bbox.r_ytop;
    plowProcessEdge(&c, &changed);
    EXPECT_EQ(plowMovedCount, 1);
    EXPECT_EQ(use->cu_delta, 5);
    while (plowQueueLeftmost(&out)) {
    }
    plowQueueDone();
}

// With no horizon the edge moves over its own span and the side jogs (the
// width's penumbras push the right side 4 beyond it); with an infinite one
// the straight rest of the side comes along; with one too short for the
// rest of the left side (10) the pushed right side still takes its rest (6).
TEST_F(PlowDriver, TheJogHorizonDragsTheStraightRestOfTheSide)
{
    const struct {
        int horizon;
        std::string result;
    } cases[] = {
        {0, Layers({{"poly",
                     {R(0, 0, 4, 6), R(0, 6, 6, 10), R(2, 10, 6, 20), R(0, 20, 6, 24),
                      R(0, 24, 4, 30)}}})},
        {TI_INFINITY, Layers({{"poly", {R(2, 0, 6, 30)}}})},
        {9, Layers({{"poly", {R(0, 0, 6, 10), R(2, 10, 6, 20), R(0, 20, 6, 30)}}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.horizon);
        plowJogHorizon = c.horizon;
        CellDef *def = NewDef(std::to_string(c.horizon).c_str());
        Paint(def, R(0, 0, 4, 30), "poly");
        DoPlow(def, R(-2, 10, 2, 20), GEO_EAST);
        EXPECT_EQ(Geometry(def), c.result);
    }
}

// ---- the yank buffer ----

TEST_F(PlowDriver, TheYankBufferGrowsOnlyWhenAskedToTheBorder)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 100), "poly");
    Paint(def, R(100, 0, 104, 100), "poly");
    CellDef *small = NewDef("small");
    Paint(small, R(0, 0, 2, 2), "metal");
    Place(small, def, "u", 30, 30);
    YankEast(def, R(-5, 20, 40, 60));
    const Rect first = plowYankedArea;

    // Strictly inside: nothing.
    Rect inside = R(10, 30, 20, 40), toRight = R(10, 30, 38, 40), beyond = R(200, -50, 300, 200);
    EXPECT_FALSE(plowYankMore(&inside, 2, 1));
    EXPECT_EQ(Str(plowYankedArea), Str(first));

    // A move recorded in the buffer and on the use, to survive the growth.
    PlowEdge e = Edge(4, 9, 30, 40, "poly", "space");
    plowMoveEdge(&e);
    CellUse *use = FirstUse(plowYankDef);
    ASSERT_NE(use, nullptr);
    use->cu_delta = 7;

    // Up to the right side: half the width more to the right.
    EXPECT_TRUE(plowYankMore(&toRight, 2, 1));
    EXPECT_EQ(Str(plowYankedArea), Str(R(-5, 20, 62, 60)));
    Plane *active = plowYankDef->cd_planes[ACTIVE];
    Point moved = {4, 35};
    EXPECT_EQ(plowTrailing(TiSrPoint(nullptr, active, &moved)), 9);
    // The poly left of the moved side is still split where its right side
    // moves and where it does not.
    Point left = {2, 35}, above = {2, 50};
    EXPECT_EQ(plowLeading(TiSrPoint(nullptr, active, &left)), 9);
    EXPECT_EQ(plowLeading(TiSrPoint(nullptr, active, &above)), 4);
    CellUse *after = FirstUse(plowYankDef);
    EXPECT_EQ(after, use);
    EXPECT_EQ(after->cu_delta, 7);
    EXPECT_EQ(after->cu_parent, plowYankDef);
    Point far = {101, 50};
    EXPECT_EQ(TiGetType(TiSrPoint(nullptr, plowYankDef->cd_planes[ACTIVE], &far)), TT_SPACE);

    // Beyond the cell's box: the buffer grows towards it until it holds the
    // whole box, and then no more.
    int growths = 0;
    while (plowYankMore(&beyond, 2, 1))
        growths++;
    EXPECT_GE(growths, 1);
    EXPECT_EQ(Str(plowYankedArea), Str(R(-5, 0, 104, 100)));
    EXPECT_EQ(TiGetType(TiSrPoint(nullptr, plowYankDef->cd_planes[ACTIVE], &far)), Type("poly"));
    EXPECT_EQ(plowTrailing(TiSrPoint(nullptr, plowYankDef->cd_planes[ACTIVE], &moved)), 9);
}

}  // namespace
