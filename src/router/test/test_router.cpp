// The channel routing of a layout on the default technology's router
// section: decomposition against a raster model of the grown subcells,
// channel grids, obstacles and density, hazards, pins across channel
// borders, paint-back and the turning of vertical poly into metal,
// milestones and feedback, the connected-tile walk and via minimisation.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "dbwind/test/dbwTestSupport.h"
#include "netmenu/netmenu.h"
#include "router/router.h"
#include "router/test/rtrTestSupport.h"
#include "select/select.h"
#include "signals/signals.h"
#include "undo/undo.h"

namespace {

using rtrtest::Line;

// Fixture for the tests below. The router keeps its grid, technology, netlist and feedback in
// globals, so SetUp puts them back to known values before a test and TearDown drops what the test
// left in them. Tests may therefore overwrite such globals freely, as the first one does with
// RtrGridSpacing.
class Router : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        SelectInit();
        NMinit();
    }

    void SetUp() override
    {
        // The window state is rebuilt first, and the router's section is read on top of it. w is
        // the window in which a test shows its chip before it uses EditCellUse.
        w = dwReset();
        // The default technology's router section.
        rtrtest::DefaultSection();
        // Empties the kept list as well as installing the handler, so a test can index Botches()
        // from 0.
        rtrtest::KeepBotches();
        rtrMaxMetalEnabled = 1;
        UndoFlush();
        // The wiring statistics start from nothing.
        testing::internal::CaptureStdout();
        // Called with TT_SPACE, this prints the totals as it clears them, hence the capture around
        // it.
        rtrCountLength(TT_SPACE, 0);
        testing::internal::GetCapturedStdout();
    }

    void TearDown() override
    {
        // Takes off the handler that SetUp installed, so that errors reported after the test no
        // longer go into the kept list.
        NiceAbortSetProc(nullptr, nullptr);
        NMNewNetlist(nullptr);
        rtrFBClear();
        for (GCRChannel *ch : made) GCRFreeChannel(ch);
        SigInterruptPending = 0;
    }

    GCRChannel *Channel(int L, int W, Point origin = {0, 0})
    {
        GCRChannel *ch = GCRNewChannel(L, W);
        ch->gcr_origin = origin;
        int h = RtrGridSpacing / 2;
        ch->gcr_area = dwRect(origin.p_x + RtrGridSpacing - h, origin.p_y + RtrGridSpacing - h,
                              origin.p_x + L * RtrGridSpacing + RtrGridSpacing - h,
                              origin.p_y + W * RtrGridSpacing + RtrGridSpacing - h);
        made.push_back(ch);
        return ch;
    }

    static std::vector<Rect> Paint(CellDef *def, const char *layer)
    {
        return rtrtest::Paint(def, layer);
    }

    WindowRec *w = nullptr;
    // Owned here and freed in TearDown, so a test must not free a channel it got from Channel().
    // Channels made by rtrMakeChannels are not entered.
    std::vector<GCRChannel *> made;
};

// ---- decomposition ----

TEST_F(Router, TheAreaRoundsOutToChannelBoundaries)
{
    // Channel boundaries lie halfway between grid lines, here at -2, 2, 6 and 10. SetUp brings the
    // spacing back to 7 for the next test.
    RtrGridSpacing = 4;
    CellDef *chip = dwCell("chip");
    dwShow(w, chip, dwRect(0, 0, 40, 40));
    Rect a = dwRect(1, 1, 9, 9);
    // RtrDecompose rounds the caller's rectangle in place: 1 goes down to -2 and 9 goes up to 10.
    ASSERT_NE(RtrDecompose(EditCellUse, &a, nullptr), nullptr);
    EXPECT_EQ(a, dwRect(-2, -2, 10, 10));
    // This one already lies on boundaries, so rounding must not push it out by another spacing.
    Rect b = dwRect(2, 2, 10, 10);
    RtrDecompose(EditCellUse, &b, nullptr);
    EXPECT_EQ(b, dwRect(2, 2, 10, 10));
    // The corners are reversed, so there is nothing to decompose and the result is null.
    Rect empty = dwRect(9, 9, 1, 1);
    EXPECT_EQ(RtrDecompose(EditCellUse, &empty, nullptr), nullptr);
    Rect grown = dwRect(5, 5, 6, 6);
    // The rectangle is grown first and rounded afterwards: 5..6 becomes 4..7, then 2..10.
    rtrRoundRect(&grown, 1, 1);
    EXPECT_EQ(grown, dwRect(2, 2, 10, 10));
}

// The channels of a decomposition, and the cells of the unit raster of
// the area each covers.
std::vector<GCRChannel *> MakeChannels()
{
    // Takes no argument and works on what the last RtrDecompose left behind, so that call has to
    // come first.
    rtrMakeChannels();
    std::vector<GCRChannel *> out;
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) out.push_back(ch);
    return out;
}

TEST_F(Router, ChannelsAndGrownCellsTileTheArea)
{
    // A fixed seed keeps the placements the same from run to run, so a reported round can be
    // repeated.
    std::mt19937 rng(4407);
    for (int round = 0; round < 6; round++) {
        CellDef *leaf = dwCell(("leaf" + std::to_string(round)).c_str());
        dwPaint(leaf, "metal1", 0, 0, 10 + 3 * round, 8 + 2 * round);
        CellDef *chip = dwCell(("chip" + std::to_string(round)).c_str());
        std::vector<Rect> cells;
        for (int i = 0; i < 6; i++) {
            // x runs from -20 to 159 and y from -20 to 119, so cells may overlap one another and
            // hang over the lower and left edges of the area.
            int x = (int) (rng() % 180) - 20, y = (int) (rng() % 140) - 20;
            CellUse *u = dwPlace(leaf, chip, x, y);
            cells.push_back(u->cu_bbox);
        }
        dwShow(w, chip, dwRect(-50, -50, 250, 250));
        // The size shifts by one per round, so the edges fall differently against the grid of 7.
        // The decomposition rounds area in place, and the model below must be built from the
        // rounded one.
        Rect area = dwRect(0, 0, 160 + round, 120 - round);
        testing::internal::CaptureStdout();
        ASSERT_NE(RtrDecompose(EditCellUse, &area, nullptr), nullptr);
        testing::internal::GetCapturedStdout();
        std::vector<GCRChannel *> chans = MakeChannels();
        // The model: each cell under the area grown by the separations, out
        // to channel boundaries, clipped to the area; everything else is
        // channel.  (A cell just outside is no obstacle of the decomposition;
        // the channels' own obstacle search finds its paint.)
        int X = area.r_xtop - area.r_xbot, Y = area.r_ytop - area.r_ybot;
        // Both rasters are stored column by column: the unit square (x, y) is at (x - xbot) * Y +
        // (y - ybot), which the failure message further down inverts with / and %.
        std::vector<int> model(X * Y, 0), got(X * Y, 0);
        for (const Rect &c : cells) {
            // The comparisons are strict, so a cell that merely touches the edge of the area still
            // counts; its grown outline reaches inside.
            if (c.r_xbot > area.r_xtop || c.r_xtop < area.r_xbot || c.r_ybot > area.r_ytop
                || c.r_ytop < area.r_ybot)
                continue;
            Rect g = c;
            rtrRoundRect(&g, RtrMaxSepDown, RtrMaxSepUp);
            for (int x = std::max(g.r_xbot, area.r_xbot); x < std::min(g.r_xtop, area.r_xtop); x++)
                for (int y = std::max(g.r_ybot, area.r_ybot); y < std::min(g.r_ytop, area.r_ytop); y++)
                    model[(x - area.r_xbot) * Y + (y - area.r_ybot)] = 1;
        }
        for (GCRChannel *ch : chans) {
            const Rect &r = ch->gcr_area;
            EXPECT_GE(r.r_xbot, area.r_xbot);
            EXPECT_LE(r.r_xtop, area.r_xtop);
            EXPECT_GE(r.r_ybot, area.r_ybot);
            EXPECT_LE(r.r_ytop, area.r_ytop);
            EXPECT_GE(ch->gcr_length, 1);
            EXPECT_GE(ch->gcr_width, 1);
            // A channel adds 2 to the squares it covers, so 2 means one channel and 4 means two on
            // top of each other.
            for (int x = r.r_xbot; x < r.r_xtop; x++)
                for (int y = r.r_ybot; y < r.r_ytop; y++)
                    got[(x - area.r_xbot) * Y + (y - area.r_ybot)] += 2;
        }
        int overlaps = 0, wrong = 0;
        for (int i = 0; i < X * Y; i++) {
            if (got[i] > 2) overlaps++;
            // A square is wrong if it is free and has no channel, or is an obstacle and has one.
            // The increment sits behind the &&, so it counts the wrong squares alone, and no more
            // than five per round are printed.
            if ((got[i] == 0) != (model[i] == 1) && wrong++ < 5)
                ADD_FAILURE() << "round " << round << " at (" << i / Y + area.r_xbot << ", "
                              << i % Y + area.r_ybot << "): obstacle " << model[i]
                              << ", channels " << got[i] / 2;
        }
        EXPECT_EQ(overlaps, 0) << round;
        EXPECT_EQ(wrong, 0) << round;
    }
    EXPECT_TRUE(rtrtest::Botches().empty());
}

TEST_F(Router, ChannelGridsAndDegenerateAreas)
{
    int L, W;
    Point o;
    Rect a = dwRect(4, 11, 32, 25);
    RtrChannelBounds(&a, &L, &W, &o);
    EXPECT_EQ(L, 4);
    EXPECT_EQ(W, 2);
    EXPECT_EQ(o.p_x, 0);
    EXPECT_EQ(o.p_y, 7);
    CellDef *chip = dwCell("chip");
    dwShow(w, chip, dwRect(0, 0, 40, 40));
    testing::internal::CaptureStderr();
    // No grid line falls between x 8 and 13, since the neighbours are 7 and 14, so the length
    // comes out as 0 and a message goes to stderr.
    Rect thin = dwRect(8, 0, 13, 20);
    RtrChannelBounds(&thin, &L, &W, &o);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Degenerate channel at (8, 0) (13, 20)\n");
    EXPECT_EQ(L, 0);
}

// ---- obstacles and hazards ----

TEST_F(Router, ObstaclesMarkTheirReachAndItsDensity)
{
    CellDef *chip = dwCell("chip");
    // Poly keeps 2 from a poly wire: from x 10 to 11 it blocks the grid
    // line 7 only, from y 10 to 25 the lines 7, 14 and 21.
    dwPaint(chip, "poly", 10, 10, 11, 25);
    dwShow(w, chip, dwRect(0, 0, 60, 60));
    GCRChannel *ch = Channel(5, 5);
    // A poly wire on grid line g covers g to g + 2 and needs 2 more on both sides, so it is
    // blocked when g + 4 > 10 and g - 2 lies below the far edge. For x that means 6 < g < 13, for
    // y 6 < g < 27.
    RtrChannelObstacles(EditCellUse, ch);
    for (int c = 0; c <= 6; c++)
        for (int t = 0; t <= 6; t++) {
            // The loops take in the edge indices 0 and 6 too, which must stay unmarked. GCRR
            // stands beside the block mark for the density count that follows.
            bool in = c == 1 && t >= 1 && t <= 3;
            EXPECT_EQ(ch->gcr_result[c][t], in ? GCRBLKP | GCRR : 0) << c << "," << t;
        }
    // The order matters: density counts the marks left by RtrChannelObstacles, and
    // RtrChannelCleanObstacles then strips GCRR, leaving the bare block for the router. Cleaned
    // first, the obstacle would be lost to the count.
    RtrChannelDensity(ch);
    for (int t = 1; t <= 5; t++) EXPECT_EQ(ch->gcr_densityByTrack[t], t <= 3 ? 1 : 0);
    EXPECT_EQ(ch->gcr_maxTrackDensity, 1);
    EXPECT_EQ(ch->gcr_maxColumnDensity, 0);
    EXPECT_EQ(ch->gcr_initialDensityByTrack[2], 1);
    RtrChannelCleanObstacles(ch);
    EXPECT_EQ(ch->gcr_result[1][2], GCRBLKP);
}

TEST_F(Router, HazardsOfAWideObstacle)
{
    GCRChannel *ch = Channel(12, 6);
    // Five columns by one track, clearly wider than tall, so only the left and right hazard flags
    // are expected.
    for (int c = 4; c <= 8; c++) ch->gcr_result[c][3] = GCRBLKM;
    RtrHazards(ch);
    for (int c = 0; c <= 13; c++)
        for (int t = 2; t <= 4; t++) {
            int f = ch->gcr_result[c][t];
            // GCRVL starts one column before the obstacle and GCRVR ends one column after it. Both
            // also spread one track to either side, so tracks 2 to 4 are marked and track 1 is
            // not.
            EXPECT_EQ((f & GCRVL) != 0, c >= 3 && c <= 8) << c << "," << t;
            EXPECT_EQ((f & GCRVR) != 0, c >= 4 && c <= 9) << c << "," << t;
            EXPECT_FALSE(f & (GCRVU | GCRVD));
        }
    EXPECT_FALSE(ch->gcr_result[5][1] & GCRVL);
    EXPECT_EQ(ch->gcr_leftPins[3].gcr_state, GCR_PIN_FREE);

    // The same turned: a tall obstacle marks its columns, up to the top
    // edge, whose pins become hazards.
    GCRChannel *tall = Channel(6, 12);
    for (int t = 4; t <= 8; t++) tall->gcr_result[3][t] = GCRBLKP;
    RtrHazards(tall);
    for (int t = 0; t <= 13; t++)
        for (int c = 2; c <= 4; c++) {
            int f = tall->gcr_result[c][t];
            EXPECT_EQ((f & GCRVD) != 0, t >= 3 && t <= 8) << c << "," << t;
            EXPECT_EQ((f & GCRVU) != 0, t >= 4 && t <= 9) << c << "," << t;
            EXPECT_FALSE(f & (GCRVL | GCRVR));
        }
    EXPECT_EQ(tall->gcr_topPins[3].gcr_state, GCR_PIN_FREE);

    // From column 1 it reaches the left edge.
    GCRChannel *edge = Channel(12, 6);
    // GCRVL reaches one column before the obstacle, here column 0, so the left pins on its three
    // tracks become hazards. They carry distance 1 and size 4 for the blocked columns 1 to 5.
    for (int c = 1; c <= 5; c++) edge->gcr_result[c][3] = GCRBLKM;
    RtrHazards(edge);
    for (int t = 2; t <= 4; t++) {
        EXPECT_EQ(edge->gcr_leftPins[t].gcr_state, GCR_PIN_HAZARD);
        EXPECT_EQ(edge->gcr_leftPins[t].gcr_distance, 1);
        EXPECT_EQ(edge->gcr_leftPins[t].gcr_size, 4);
    }
}

TEST_F(Router, SquareObstaclesMarkOnlyWhenBlockedOnBothLayers)
{
    GCRChannel *one = Channel(8, 8);
    // A single location blocked on one layer is neither wide nor tall, so no location may change,
    // the obstacle's own included.
    one->gcr_result[4][4] = GCRBLKP;
    RtrHazards(one);
    for (int c = 0; c <= 9; c++)
        for (int t = 0; t <= 9; t++)
            EXPECT_EQ(one->gcr_result[c][t], c == 4 && t == 4 ? GCRBLKP : 0);
    GCRChannel *both = Channel(8, 8);
    both->gcr_result[4][4] = GCRBLKB;
    RtrHazards(both);
    EXPECT_TRUE(both->gcr_result[4][4] & GCRVL);
    EXPECT_TRUE(both->gcr_result[4][4] & GCRVU);
    // The corner neighbour gets the flags of both directions, because the sideways spread and the
    // step before the obstacle meet there.
    EXPECT_TRUE(both->gcr_result[3][3] & GCRVL);
    EXPECT_TRUE(both->gcr_result[3][3] & GCRVD);
}

// ---- pins ----

// Two channels side by side on a channel plane of their own.
struct TwoChannels {
    Plane *plane;
    GCRChannel *left, *right;
};

// Builds a plane of two channel tiles that meet at a's right edge and initialises the pins of both
// channels. b's area must start where a's ends. The function replaces RtrChannelPlane, so the
// caller has to save the old plane first, then restore it and free the new one.
TwoChannels Beside(Router *, GCRChannel *a, GCRChannel *b)
{
    Plane *plane = DBPlaneCreate((ClientData) 0);
    Point p = {0, 0};
    Tile *tp = TiSrPoint(nullptr, plane, &p);
    // The split leaves tp as the left part and returns the right one. Body 0 marks both as channel
    // tiles, and the client field says which channel a tile belongs to.
    Tile *r = TiSplitX(tp, a->gcr_area.r_xtop);
    TiSetClient(tp, a);
    TiSetClient(r, b);
    // The plane has to be in place before RtrPinsInit, which looks across the border through it to
    // link facing pins.
    RtrChannelPlane = plane;
    RtrPinsInit(a);
    RtrPinsInit(b);
    return {plane, a, b};
}

TEST_F(Router, BlockedPinsSpreadAcrossBorders)
{
    // With origin 21 the second area starts at x 25, exactly where the first one ends.
    GCRChannel *a = Channel(3, 3), *b = Channel(3, 3, {21, 0});
    Plane *saved = RtrChannelPlane;
    TwoChannels two = Beside(this, a, b);
    ASSERT_EQ(a->gcr_rightPins[2].gcr_linked, &b->gcr_leftPins[2]);
    EXPECT_EQ(b->gcr_leftPins[2].gcr_linked, &a->gcr_rightPins[2]);
    a->gcr_rightPins[2].gcr_net = GCR_BLOCKEDNETID;
    b->gcr_type = GCR_HRIVER;
    // True means that some pin was newly blocked. Callers repeat the calls over the channels until
    // none reports a change, so a further call with nothing left to spread has to return false.
    EXPECT_TRUE(RtrPinsBlock(a));
    EXPECT_EQ(b->gcr_leftPins[2].gcr_net, GCR_BLOCKEDNETID);
    EXPECT_TRUE(b->gcr_leftPins[2].gcr_state & GCR_PIN_BLOCKED2);
    // In a horizontal river the block goes across to the right pin.
    EXPECT_TRUE(RtrPinsBlock(b));
    EXPECT_EQ(b->gcr_rightPins[2].gcr_net, GCR_BLOCKEDNETID);
    EXPECT_FALSE(RtrPinsBlock(b));

    // A vertical river beside: no pins linked across.
    b->gcr_type = GCR_VRIVER;
    // The links are worked out from the neighbour's type at this moment, so the pins are
    // initialised again after the type changes.
    RtrPinsInit(a);
    EXPECT_EQ(a->gcr_rightPins[1].gcr_linked, nullptr);
    // The tiles go before the plane that holds them, and the saved plane comes back so that
    // nothing later follows a freed one.
    DBPlaneFreeTiles(two.plane);
    TiFreePlane(two.plane);
    RtrChannelPlane = saved;
}

TEST_F(Router, PointsToPins)
{
    GCRChannel *ch = Channel(4, 3);
    // x 14 is two spacings from the origin, hence column 2.
    Point p = {14, 32};
    EXPECT_EQ(RtrPointToPin(ch, GCR_TOP, &p), &ch->gcr_topPins[2]);
    // x 40 is past the last column of the channel, at 28, so an error is reported and the result
    // is null.
    Point off = {40, 0};
    EXPECT_EQ(RtrPointToPin(ch, GCR_BOTTOM, &off), nullptr);
    // 2 names none of the four sides. An error is reported here too, but the result is the first
    // left pin, not null.
    EXPECT_EQ(RtrPointToPin(ch, 2, &p), &ch->gcr_leftPins[0]);
    ASSERT_EQ(rtrtest::Botches().size(), 2u);
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(rtrtest::Botches()[0].rfind("RtrPointToPin botched", 0), 0u);
    EXPECT_EQ(rtrtest::Botches()[1].rfind("Pin not on side of channel in RtrPointToPin botched", 0), 0u);
}

// ---- paint-back ----

TEST_F(Router, AStraightTrackIsOneMetalRectangle)
{
    CellDef *chip = dwCell("chip");
    GCRChannel *ch = Channel(4, 2);
    // GCRR joins a location to the next column, so columns 0 to 4 carry the wire from the left
    // edge to the right one. The metal is 3 wide from track 1 at y 7 and spans the whole area, x 4
    // to 32, which gives the length of 28.
    for (int c = 0; c <= 4; c++) ch->gcr_result[c][1] = GCRR;
    RtrPaintBack(ch, chip);
    EXPECT_EQ(Paint(chip, "metal1"), (std::vector<Rect>{dwRect(4, 7, 32, 10)}));
    EXPECT_TRUE(Paint(chip, "pc").empty());
    EXPECT_TRUE(DBCellGetModified(chip));
    testing::internal::CaptureStdout();
    rtrCountLength(TT_SPACE, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Total length 28;  Metal 28;  Poly 0;  Vias 0\n");
}

TEST_F(Router, ContactsOnlyWhereTheLayersChange)
{
    // A metal track from the left edge turns up column 2 to the top edge.
    for (int maxMetal = 0; maxMetal <= 1; maxMetal++) {
        rtrMaxMetalEnabled = maxMetal;
        CellDef *chip = dwCell(("chip" + std::to_string(maxMetal)).c_str());
        // A new channel per pass, because painting back writes marks such as GCRVM and GCRXX into
        // gcr_result.
        GCRChannel *ch = Channel(4, 2);
        ch->gcr_result[0][1] = ch->gcr_result[1][1] = GCRR;
        // GCRU joins a location to the next track. The corner at (2, 1) carries GCRX, but it
        // becomes a contact only if the two wires end up on different layers.
        ch->gcr_result[2][1] = GCRU | GCRX;
        ch->gcr_result[2][2] = GCRU;
        testing::internal::CaptureStdout();
        RtrPaintBack(ch, chip);
        rtrCountLength(TT_SPACE, 0);
        std::string stats = testing::internal::GetCapturedStdout();
        if (maxMetal) {
            // The column became metal: nothing to change layers for.
            EXPECT_TRUE(Paint(chip, "pc").empty());
            EXPECT_TRUE(Paint(chip, "poly").empty());
            EXPECT_TRUE(ch->gcr_result[2][1] & GCRVM);
        } else {
            // The corner lies at (14, 7). The contact is 4 wide and starts one unit before the
            // grid point in both directions.
            EXPECT_EQ(Paint(chip, "pc"), (std::vector<Rect>{dwRect(13, 6, 17, 10)}));
            EXPECT_FALSE(Paint(chip, "poly").empty());
            EXPECT_NE(stats.find("Vias 1\n"), std::string::npos) << stats;
            EXPECT_TRUE(ch->gcr_result[2][1] & GCRXX);
        }
    }
}

TEST_F(Router, VerticalPolyTurnsMetalWhenItSavesContacts)
{
    // Column 2 from track 1 up through metal tracks crossing straight at
    // the run's end: one track stays poly, two become metal.
    for (int tracks = 1; tracks <= 2; tracks++) {
        GCRChannel *ch = Channel(4, 6);
        int end = 1 + tracks;
        // The column climbs from track 1 to end + 1, where a metal track crosses straight through.
        // There it has to stay poly, so the stretch that can turn metal stops at end, with
        // contacts at 1 and end. For tracks = 2 that is track 1 to 3, under the crossing at 4.
        for (int t = 1; t <= end; t++) ch->gcr_result[2][t] |= GCRU;
        ch->gcr_result[1][end + 1] |= GCRR;
        ch->gcr_result[2][end + 1] |= GCRR | GCRU;
        rtrMaxMetal(ch);
        bool metal = tracks >= 2;
        for (int t = 1; t < end; t++) EXPECT_EQ((ch->gcr_result[2][t] & GCRVM) != 0, metal) << t;
        EXPECT_EQ((ch->gcr_result[2][1] & GCRX) != 0, metal);
        EXPECT_EQ((ch->gcr_result[2][end] & GCRX) != 0, metal);
    }
}

// ---- milestones and feedback ----

TEST_F(Router, MilestonesMarkNewFeedback)
{
    CellDef *chip = dwCell("chip");
    dwShow(w, chip, dwRect(0, 0, 40, 40));
    testing::internal::CaptureStdout();
    RtrMilestoneStart("Phase");
    // Prints # when no feedback was added since the last mark and ! when some was. The third call
    // shows that the count is taken afresh after a !.
    RtrMilestonePrint();
    Rect r = dwRect(0, 0, 1, 1);
    DBWFeedbackAdd(&r, "x", chip, 1, 162);
    RtrMilestonePrint();
    RtrMilestonePrint();
    RtrMilestoneDone();
    std::string out = testing::internal::GetCapturedStdout();
    // Only the beginning is compared, as the time that follows varies.
    EXPECT_EQ(out.rfind("Phase: #!#\nPhase time: ", 0), 0u) << out;
}

TEST_F(Router, ChannelErrorsBecomeFeedbackOfTheBetterList)
{
    CellDef *chip = dwCell("chip");
    dwShow(w, chip, dwRect(0, 0, 40, 40));
    GCRChannel *ch = Channel(4, 3, {7, 14});
    NLNet net{};
    NLTerm term{};
    // A name this long does not fit the message, which then says "too long" in its place.
    std::string longName(2045, 'n');
    term.nterm_name = longName.data();
    net.nnet_terms = &term;
    int before = DBWFeedbackCount;
    RtrChannelError(ch, 2, 1, "first list", nullptr);
    // Later errors go to the second list. There are just two, so the second switch below is an
    // internal error and must be reported as one.
    RtrFBSwitch();
    RtrChannelError(ch, 1, 1, "message", &net);
    RtrFBSwitch();
    ASSERT_EQ(rtrtest::Botches().size(), 1u);
    EXPECT_EQ(rtrtest::Botches()[0].rfind("RtrFBSwitch botched", 0), 0u);
    // Paints the second list and throws the first away, so a single feedback area is added.
    RtrFBPaint(1);
    ASSERT_EQ(DBWFeedbackCount, before + 1);
    Rect r;
    CellDef *root;
    int style;
    std::string text = DBWFeedbackNth(before, &r, &root, &style);
    EXPECT_EQ(text.rfind("Net `too long', channel ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 10), ":  message");
    // Column 1, track 1 from origin (7, 14) is the point (14, 21), and the area reaches 2 to each
    // side of it.
    EXPECT_EQ(r, dwRect(12, 19, 16, 23));
    // Both lists are empty again.
    RtrFBPaint(0);
    EXPECT_EQ(DBWFeedbackCount, before + 1);
}

// ---- the connected-tile walk and via minimisation ----

struct Walked {
    // calls is compared with the size of this set: a tile visited twice would raise calls but not
    // the set.
    std::set<Tile *> seen;
    int calls = 0;
    bool stopAtStart = false;
};

int WalkFunc(Tile *tile, RtrPathElem *path)
{
    Walked *wk = (Walked *) path->pe_ctx->tc_cdata;
    wk->calls++;
    wk->seen.insert(tile);
    // A nonzero result ends the walk, and RtrTraverse passes it on to its caller.
    return wk->stopAtStart ? 1 : 0;
}

int MarkedFunc(Tile *tile, ClientData cd)
{
    // The walk marks visited tiles in their client field, and CLIENTDEFAULT is the unmarked state.
    if (TiGetClient(tile) != CLIENTDEFAULT) (*(int *) cd)++;
    return 0;
}

TEST_F(Router, TheWalkVisitsEachConnectedTileOnceAndPutsTheMarksBack)
{
    CellDef *chip = dwCell("chip");
    dwPaint(chip, "metal1", 0, 0, 30, 3);
    dwPaint(chip, "metal1", 10, 3, 13, 20);
    dwPaint(chip, "metal1", 20, 3, 23, 17);
    dwPaint(chip, "metal1", 0, 17, 30, 20);     // a ring: tiles met twice
    dwPaint(chip, "pc", 26, 5, 30, 9);
    dwPaint(chip, "metal1", 27, 3, 30, 5);
    dwPaint(chip, "poly", 27, 9, 29, 15);
    dwPaint(chip, "metal1", 40, 0, 50, 3);      // apart
    Rect start = dwRect(0, 0, 1, 1);
    TileTypeBitMask m1;
    TTMaskSetOnlyType(&m1, DBTypeFind("metal1"));
    Walked wk;
    EXPECT_EQ(RtrTraverse(chip, &start, &m1, DBConnectTbl, &TiPlaneRect, WalkFunc, (ClientData) &wk), 0);
    EXPECT_EQ(wk.calls, (int) wk.seen.size());
    std::set<TileType> types;
    for (Tile *t : wk.seen) types.insert(TiGetType(t));
    // Poly can be reached only through the contact, so this shows that the walk crosses between
    // layers.
    EXPECT_TRUE(types.count(DBTypeFind("poly")));
    int marked = 0;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        TiSrArea(nullptr, chip->cd_planes[p], &TiPlaneRect, MarkedFunc, (ClientData) &marked);
    EXPECT_EQ(marked, 0);

    Walked stop;
    // A walk cut short at its first tile has to clear its marks as well.
    stop.stopAtStart = true;
    EXPECT_EQ(RtrTraverse(chip, &start, &m1, DBConnectTbl, &TiPlaneRect, WalkFunc, (ClientData) &stop), 1);
    EXPECT_EQ(stop.calls, 1);
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        TiSrArea(nullptr, chip->cd_planes[p], &TiPlaneRect, MarkedFunc, (ClientData) &marked);
    EXPECT_EQ(marked, 0);
}

// Metal from a at the left, a contact, poly, a contact, metal to b.
CellDef *Chain(const char *name, WindowRec *w)
{
    CellDef *chip = dwCell(name);
    dwPaint(chip, "metal1", 0, 0, 10, 3);
    dwPaint(chip, "pc", 9, -1, 13, 3);
    dwPaint(chip, "poly", 13, 0, 30, 2);
    dwPaint(chip, "pc", 30, -1, 34, 3);
    dwPaint(chip, "metal1", 33, 0, 45, 3);
    // One label at either end of the chain, so that the net made below spans both contacts.
    Rect a = dwRect(0, 0, 2, 3), b = dwRect(43, 0, 45, 3);
    DBPutLabel(chip, &a, 0, "a", DBTypeFind("metal1"));
    DBPutLabel(chip, &b, 0, "b", DBTypeFind("metal1"));
    dwShow(w, chip, dwRect(-20, -20, 80, 40));
    // Via minimisation works on the current netlist, so a chain starts one under its own name and
    // puts a and b into one net.
    NMNewNetlist((std::string("vm_") + name).c_str());
    NMAddTerm("a", "b");
    return chip;
}

bool Connected(CellDef *def, const Rect &from, const Rect &to)
{
    struct Found {
        Rect to;
        bool hit = false;
    } f{to};
    TileTypeBitMask all = DBAllButSpaceBits;
    DBSrConnectedTiles(def, &from, &all, DBConnectTbl, &TiPlaneRect,
                       [](Tile *tile, ClientData cd) {
                           Found *f = (Found *) cd;
                           Rect r;
                           TiToRect(tile, &r);
                           // Strict comparisons: a tile must share area with the target, and
                           // touching its edge is not enough.
                           if (r.r_xbot < f->to.r_xtop && r.r_xtop > f->to.r_xbot
                               && r.r_ybot < f->to.r_ytop && r.r_ytop > f->to.r_ybot)
                               f->hit = true;
                           return 0;
                       },
                       (ClientData) &f);
    return f.hit;
}

TEST_F(Router, ViaMinimisationReplacesAWireBetweenTwoContacts)
{
    CellDef *chip = Chain("plain", w);
    testing::internal::CaptureStdout();
    // Nothing is near the poly, so it can be replaced by metal, which makes both contacts
    // needless.
    EXPECT_EQ(RtrViaMinimize(chip), 2);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Paint(chip, "pc").empty());
    EXPECT_TRUE(Paint(chip, "poly").empty());
    EXPECT_TRUE(Connected(chip, dwRect(0, 0, 2, 3), dwRect(43, 0, 45, 3)));
}

TEST_F(Router, ViaMinimisationLeavesWiresWithNeighbours)
{
    // Metal within reach of the poly wire: the wire stays.
    CellDef *chip = Chain("near", w);
    // Metal 3 wide in place of the poly would reach up to y 3, leaving a gap of 1 to this piece
    // where metal needs 3.
    dwPaint(chip, "metal1", 18, 4, 24, 7);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RtrViaMinimize(chip), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Paint(chip, "pc").size(), 2u);

    // A contact that still joins both layers stays.
    CellDef *both = Chain("both", w);
    // The poly stub hangs on the right contact, which must go on joining it to metal. Only the
    // left contact can go, so the count is 1.
    dwPaint(both, "poly", 30, 3, 32, 12);
    testing::internal::CaptureStdout();
    int removed = RtrViaMinimize(both);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(Paint(both, "pc"), (std::vector<Rect>{dwRect(30, -1, 34, 3)}));
    // The stub must still reach a through the contact that was kept.
    EXPECT_TRUE(Connected(both, dwRect(0, 0, 2, 3), dwRect(30, 10, 32, 12)));
}

} // namespace
