// Clipped drawing through the recording driver: boxes, lines and text
// against clip areas and the windows that cover parts of the locked one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grRecorder.h"

using Calls = std::vector<std::string>;

namespace {

// Style numbers the tests set up.
enum { SOLID = 1, SOLID_OUTLINED, OUTLINE, CROSS, CROSS_OUTLINED, STIPPLE, GRID };

// Common ground of the drawing tests: the recorder as driver, one display style per kind of fill,
// and a window that lock() covers and locks. A test then selects a style with GrSetStuff, draws,
// and compares drawn() with the calls it expects.
class DrawTest : public ::testing::Test {
protected:
    // Inside (10,10)-(300,300) of a window whose frame is (0,0)-(310,320).
    GrTestWindow win{{{10, 10}, {300, 300}}, {{0, 0}, {310, 320}}};
    // The nodes of the window's cover list. The window and the lock point into this vector, so it
    // must not change while the lock is held.
    std::vector<LinkedRect> covers;

    void SetUp() override
    {
        grUseRecorder();
        // The values are write mask, colour, outline, fill and stipple number; STIPPLE, for
        // example, reaches the recorder as "wmc 177 4", "ls 0" and "stip 5".
        GrDisplayStyles[SOLID] = {0177, 1, 0, GR_FILL_SOLID, 0};
        GrDisplayStyles[SOLID_OUTLINED] = {0177, 2, 0377, GR_FILL_SOLID, 0};
        GrDisplayStyles[OUTLINE] = {0100, 0100, 0377, GR_FILL_OUTLINE, 0};
        GrDisplayStyles[CROSS] = {0177, 3, 0, GR_FILL_CROSS, 0};
        GrDisplayStyles[CROSS_OUTLINED] = {0177, 3, 0377, GR_FILL_CROSS, 0};
        GrDisplayStyles[STIPPLE] = {0177, 4, 0, GR_FILL_STIPPLE, 5};
        GrDisplayStyles[GRID] = {0177, 5, 0252, GR_FILL_GRID, 0};
    }
    void TearDown() override
    {
        // Some tests end with the lock still held, and a failed assertion may leave it too.
        if (grLockedWindow != nullptr) grSimpleUnlock(grLockedWindow);
    }

    // Covers the window with the rectangles (topmost first) and locks it.
    void lock(std::vector<Rect> rects = {})
    {
        covers.clear();
        // The vector gets its full size before any address is taken; growing it in the loop would
        // move the nodes and leave r_next dangling.
        covers.resize(rects.size());
        for (size_t i = 0; i < rects.size(); i++) {
            covers[i].r_r = rects[i];
            covers[i].r_next = i + 1 < rects.size() ? &covers[i + 1] : nullptr;
        }
        win.w.w_obscuredBy = covers.empty() ? nullptr : &covers[0];
        grSimpleLock(&win.w, true);
        // Forgets what came before, so drawn() starts with the first call after the lock.
        grCalls.clear();
    }
    // Leaves out style and text size calls, which have tests of their own.
    Calls drawn() { return grCallsOf({"fill", "line", "grid", "text"}); }
};

// One row of the box table. The clip area comes last and defaults to the whole screen, so rows
// without a damaged area can omit it.
struct BoxCase {
    const char *name;
    int style;
    Rect box;
    std::vector<Rect> covers;
    Calls expect;
    Rect clip = {{0, 0}, {511, 483}};  // damaged area the drawing is cut to
};

// Rectangles include their last row and column, so a box from 20 to 23 is 4 pixels wide. At 4 x 4
// a filled box loses its outline, at 5 x 4 it has one. A single pixel becomes a plus reaching 3
// pixels each way, 47 to 53 around 50; at x = 11 its left arm is cut at the window's edge, 10.
TEST_F(DrawTest, BoxesAgainstClipAndCovers)
{
    // What is left around a cover comes in the order top, bottom, right, left. With two covers the
    // second cuts the remains of the first: 20 to 39 loses 20 to 25, and the rest, 26 to 39,
    // splits into the rows below 25 and the columns 26 to 29 beside the second cover. Vertical
    // sides run bottom to top in an uncut outline and top to bottom in a cut one.
    const BoxCase cases[] = {
        {"inside", SOLID, {{20, 20}, {40, 40}}, {}, {"fill 20 20 40 40"}},
        {"partly outside the window", SOLID, {{0, 0}, {40, 40}}, {}, {"fill 10 10 40 40"}},
        {"outside the window", SOLID, {{400, 400}, {410, 410}}, {}, {}},
        {"stipple fills like solid", STIPPLE, {{20, 20}, {40, 40}}, {}, {"fill 20 20 40 40"}},
        {"cover in the middle", SOLID, {{20, 20}, {29, 29}}, {{{23, 23}, {26, 26}}},
         {"fill 20 27 29 29", "fill 20 20 29 22", "fill 27 23 29 26", "fill 20 23 22 26"}},
        {"two covers", SOLID, {{20, 20}, {39, 29}}, {{{15, 15}, {25, 35}}, {{30, 25}, {45, 35}}},
         {"fill 26 20 39 24", "fill 26 25 29 29"}},
        {"cover elsewhere", SOLID, {{20, 20}, {40, 40}}, {{{100, 100}, {120, 120}}},
         {"fill 20 20 40 40"}},
        {"wholly covered", SOLID, {{20, 20}, {40, 40}}, {{{0, 0}, {50, 50}}}, {}},
        {"4 x 4 gets no outline", SOLID_OUTLINED, {{20, 20}, {23, 23}}, {}, {"fill 20 20 23 23"}},
        {"5 x 4 gets an outline", SOLID_OUTLINED, {{20, 20}, {24, 23}}, {},
         {"fill 20 20 24 23", "line 20 23 24 23", "line 20 20 24 20", "line 20 20 20 23",
          "line 24 20 24 23"}},
        {"outline clipped by the window", OUTLINE, {{0, 20}, {40, 30}}, {},
         {"line 10 30 40 30", "line 10 20 40 20", "line 40 30 40 20"}},
        {"outline of a small box", OUTLINE, {{20, 20}, {21, 21}}, {},
         {"line 20 21 21 21", "line 20 20 21 20", "line 20 20 20 21", "line 21 20 21 21"}},
        {"single pixel is a plus", OUTLINE, {{50, 50}, {50, 50}}, {},
         {"line 50 47 50 53", "line 47 50 53 50"}},
        {"plus at the window edge", OUTLINE, {{11, 50}, {11, 50}}, {},
         {"line 11 53 11 47", "line 10 50 14 50"}},
        {"cross without outline", CROSS, {{20, 20}, {30, 40}}, {},
         {"line 20 20 30 40", "line 20 40 30 20"}},
        {"cross with outline", CROSS_OUTLINED, {{20, 20}, {30, 40}}, {},
         {"line 20 40 30 40", "line 20 20 30 20", "line 20 20 20 40", "line 30 20 30 40",
          "line 20 20 30 40", "line 20 40 30 20"}},
        {"small cross draws nothing", CROSS_OUTLINED, {{20, 20}, {22, 22}}, {}, {}},
        {"grid fills the clip area", GRID, {{0, 0}, {40960, 40960}}, {},
         {"grid 0 0 40960 40960 252 10 10 300 300"}},
        {"grid around a cover", GRID, {{0, 0}, {40960, 40960}}, {{{0, 0}, {100, 320}}},
         {"grid 0 0 40960 40960 252 101 10 300 300"}},
        {"damaged area cuts the fill", SOLID, {{20, 20}, {60, 60}}, {}, {"fill 20 20 30 30"},
         {{0, 0}, {30, 30}}},
        {"damaged area cuts the outline", OUTLINE, {{20, 20}, {60, 60}}, {},
         {"line 40 60 60 60", "line 40 20 60 20", "line 60 60 60 20"}, {{40, 0}, {100, 100}}},
        {"grid fills the damaged area", GRID, {{0, 0}, {40960, 40960}}, {},
         {"grid 0 0 40960 40960 252 50 50 80 90"}, {{50, 50}, {80, 90}}},
        {"damaged area and a cover", SOLID, {{20, 20}, {60, 60}}, {{{25, 0}, {35, 100}}},
         {"fill 36 20 40 40", "fill 20 20 24 40"}, {{0, 0}, {40, 40}}},
    };
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Locking again for each row restores the full clip area, which the row before may have
        // narrowed.
        lock(c.covers);
        Rect clip = c.clip;
        // The damaged area is applied after the lock, because without a lock GrClipTo does
        // nothing.
        GrClipTo(&clip);
        GrSetStuff(c.style);
        // GrClipBox takes a pointer to a Rect that is not const, so it gets a copy of the table's
        // box.
        Rect box = c.box;
        GrClipBox(&box);
        EXPECT_EQ(drawn(), c.expect);
        grSimpleUnlock(&win.w);
    }
}

struct LineCase {
    const char *name;
    int x1, y1, x2, y2;
    std::vector<Rect> covers;
    Calls expect;
};

// A cover is grown by one pixel for lines: 50 to 60 counts as 49 to 61, so a line at y = 55 stops
// at 49 and goes on at 61. The grown edge itself may be drawn along, but a line that would keep no
// more than single points on that edge is left out.
TEST_F(DrawTest, LinesAgainstClipAndCovers)
{
    // Ends are put in order of x, and an upward vertical line comes out top end first. Clipping
    // keeps the slope: from (0, 0) to (100, 50) the line enters the window where y reaches 10, at
    // x = 20.
    const LineCase cases[] = {
        {"inside", 20, 20, 100, 50, {}, {"line 20 20 100 50"}},
        {"ends ordered by x", 100, 50, 20, 20, {}, {"line 20 20 100 50"}},
        {"diagonal clipped on two sides", 0, 0, 100, 50, {}, {"line 20 10 100 50"}},
        {"outside", 0, 400, 50, 450, {}, {}},
        {"inside a grown cover", 101, 110, 119, 110, {{{100, 100}, {120, 120}}}, {}},
        {"through two covers", 20, 55, 200, 55, {{{50, 50}, {60, 60}}, {{100, 50}, {110, 60}}},
         {"line 20 55 49 55", "line 61 55 99 55", "line 111 55 200 55"}},
        {"into a cover", 20, 55, 55, 55, {{{50, 50}, {60, 60}}}, {"line 20 55 49 55"}},
        {"out of a cover", 55, 55, 90, 55, {{{50, 50}, {60, 60}}}, {"line 61 55 90 55"}},
        {"vertical past a cover", 20, 20, 20, 200, {{{50, 50}, {60, 60}}}, {"line 20 200 20 20"}},
        {"from a grown cover's edge into it", 49, 55, 55, 55, {{{50, 50}, {60, 60}}}, {}},
        {"across a cover, edge to edge", 55, 49, 55, 61, {{{50, 50}, {60, 60}}}, {}},
        {"along a grown cover's edge", 49, 49, 61, 49, {{{50, 50}, {60, 60}}},
         {"line 49 49 61 49"}},
    };
    // One selection serves the whole table, as the rows differ in geometry and covers alone.
    GrSetStuff(SOLID);
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        lock(c.covers);
        GrClipLine(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(drawn(), c.expect);
        grSimpleUnlock(&win.w);
    }
}

// The style is sent with the first box drawn after a selection, not again for the second box.
// Selecting the same style anew sends it once more, hence two "wmc" calls for three fills.
TEST_F(DrawTest, StyleReachesDriverOncePerSelection)
{
    lock();
    GrSetStuff(STIPPLE);
    Rect a = {{20, 20}, {30, 30}}, b = {{40, 40}, {50, 50}};
    GrClipBox(&a);
    GrClipBox(&b);
    EXPECT_EQ(grCallsOf({"wmc", "ls", "stip"}), (Calls{"wmc 177 4", "ls 0", "stip 5"}));
    GrSetStuff(STIPPLE);
    GrClipBox(&a);
    EXPECT_EQ(grCallsOf({"wmc"}).size(), 2u);
    EXPECT_EQ(grCallsOf({"fill"}).size(), 3u);
}

TEST_F(DrawTest, ClipToNarrowsAndEmpties)
{
    lock();
    Rect damaged = {{0, 0}, {30, 30}};
    // The window's inside, 10 to 300, cut with 0 to 30 leaves 10 to 30, so the box from 20 to 60
    // is filled from 20 to 30.
    GrClipTo(&damaged);
    EXPECT_EQ(grCurClip.r_xbot, 10);
    EXPECT_EQ(grCurClip.r_xtop, 30);
    GrSetStuff(SOLID);
    Rect box = {{20, 20}, {60, 60}};
    GrClipBox(&box);
    EXPECT_EQ(drawn(), (Calls{"fill 20 20 30 30"}));

    // Outside the window: the clip area is empty and nothing is drawn.
    grCalls.clear();
    Rect away = {{400, 400}, {450, 450}};
    GrClipTo(&away);
    GrClipBox(&box);
    // A grid is tried as well because it fills the clip area rather than its box, so it has to
    // notice an empty area by itself.
    GrSetStuff(GRID);
    GrClipBox(&box);
    GrClipLine(20, 20, 200, 200);
    EXPECT_EQ(drawn(), Calls{});
}

TEST_F(DrawTest, DrawingWithoutLockComplainsAndDraws)
{
    GrSetStuff(SOLID);
    // Clip area and covers are normally set by the lock; here they are set by hand so that the box
    // has somewhere to be drawn.
    grCurClip = {{0, 0}, {100, 100}};
    grCurObscure = nullptr;
    Rect box = {{20, 20}, {30, 30}};
    testing::internal::CaptureStderr();
    GrClipBox(&box);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Zamix error: Attempt to draw graphics without a window lock.\n");
    // The missing lock is reported but does not stop the drawing.
    EXPECT_EQ(drawn(), (Calls{"fill 20 20 30 30"}));
}

// Records each piece GrDisjoint hands out.
static bool recordPiece(Rect *r, ClientData cd)
{
    // The client data is the vector given to GrDisjoint as its last argument.
    auto *out = (std::vector<std::string> *) cd;
    out->push_back(std::to_string(r->r_xbot) + " " + std::to_string(r->r_ybot) + " "
                   + std::to_string(r->r_xtop) + " " + std::to_string(r->r_ytop));
    // The size is taken after the push, so the second piece alone returns false and later ones
    // succeed again.
    return out->size() != 2;  // the second call fails
}

TEST(Disjoint, PiecesOutsideBox)
{
    Rect area = {{0, 0}, {9, 9}}, box = {{3, 3}, {6, 6}};
    std::vector<std::string> pieces;
    // All four pieces arrive although the second call failed, so GrDisjoint has to carry on and
    // still report the failure at the end.
    EXPECT_FALSE(GrDisjoint(&area, &box, recordPiece, &pieces));
    EXPECT_EQ(pieces, (std::vector<std::string>{"0 7 9 9", "0 0 9 2", "7 3 9 6", "0 3 2 6"}));

    pieces.clear();
    // Without a box the whole area is handed out as one piece.
    EXPECT_TRUE(GrDisjoint(&area, nullptr, recordPiece, &pieces));
    EXPECT_EQ(pieces, (std::vector<std::string>{"0 0 9 9"}));

    // A box reaching past the area leaves only pieces inside the area.
    pieces.clear();
    Rect corner = {{5, 5}, {20, 20}};
    // Two strips remain, below and left of the corner. The result is not checked, because the
    // second piece makes recordPiece return false.
    GrDisjoint(&area, &corner, recordPiece, &pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"0 0 9 4", "0 5 4 9"}));

    pieces.clear();
    Rect around = {{-1, -1}, {10, 10}};
    // A box around the whole area leaves nothing to hand out, which counts as success.
    EXPECT_TRUE(GrDisjoint(&area, &around, recordPiece, &pieces));
    EXPECT_TRUE(pieces.empty());
}

TEST_F(DrawTest, TextPlacementAndFitting)
{
    Rect screen = GrScreenRect;
    lock();
    Point p = {100, 100};
    Rect actual;
    // "abc" at size 2 is 18 x 10 with a descent of 2.
    EXPECT_TRUE(GrPutText("abc", -1, &p, GEO_CENTER, 2, false, &screen, &actual));
    // Half the width goes left of the point, 100 - 9 = 91. Vertically half the height above the
    // baseline counts, not the descent: 100 - 8 / 2 = 96, and the top is 96 + 8 = 104.
    EXPECT_EQ(grCallsOf({"size", "text"}), (Calls{"size 2", "text abc 91 96 clip 10 10 300 300"}));
    EXPECT_EQ(actual.r_xbot, 91);
    EXPECT_EQ(actual.r_ytop, 104);

    struct {
        int pos, x, y;
    } placed[] = {{GEO_NORTH, 91, 105}, {GEO_NORTHEAST, 105, 105}, {GEO_EAST, 105, 96},
                  {GEO_SOUTHEAST, 105, 87}, {GEO_SOUTH, 91, 87}, {GEO_SOUTHWEST, 77, 87},
                  {GEO_WEST, 77, 96}, {GEO_NORTHWEST, 77, 105}};
    // Off centre, the text keeps 5 pixels from the point: east starts at 105, west at 100 - 5 - 18
    // = 77. To the north the baseline is at 105, to the south at 100 - 5 - 8 = 87.
    for (auto &c : placed) {
        SCOPED_TRACE(c.pos);
        grCalls.clear();
        GrPutText("abc", -1, &p, c.pos, 2, false, &screen, nullptr);
        EXPECT_EQ(grCallsOf({"text"}),
                  (Calls{"text abc " + std::to_string(c.x) + " " + std::to_string(c.y)
                         + " clip 10 10 300 300"}));
    }

    // Too wide for its box at sizes 2 and 1: drawn at 0 and moved into the box.
    grCalls.clear();
    // Ten characters are 60, 40 and 20 pixels wide at sizes 2, 1 and 0, and the box allows 20.
    // Centred on 100 the text would start at 90, so it moves right by 10.
    Rect narrow = {{100, 100}, {120, 130}};
    Point q = {100, 115};
    GrPutText("abcdefghij", 171, &q, GEO_CENTER, 2, true, &narrow, &actual);
    EXPECT_EQ(grCallsOf({"size", "text"}),
              (Calls{"size 0", "text abcdefghij 100 111 clip 100 100 120 130"}));

    // Still too wide at size 0: shifted towards the box as far as it goes.
    grCalls.clear();
    // The text, 20 wide, would lie from 85 to 105. It moves right until its end meets the box's
    // edge at 110, which puts its start at 90; the clip area cuts off the rest.
    Rect narrower = {{100, 100}, {110, 130}};
    Point r = {95, 115};
    GrPutText("abcdefghij", -1, &r, GEO_CENTER, 2, true, &narrower, nullptr);
    EXPECT_EQ(grCallsOf({"text"}), (Calls{"text abcdefghij 90 111 clip 100 100 110 130"}));
}

TEST_F(DrawTest, TextStyleAndBadPosition)
{
    Rect screen = GrScreenRect;
    lock();
    GrDisplayStyles[171] = {077, 011, 0, GR_FILL_SOLID, 0};
    GrSetStuff(SOLID);
    Point p = {100, 100};
    GrPutText("x", 171, &p, GEO_CENTER, 1, false, &screen, nullptr);
    // The style selected earlier is sent first, then the text's own style 171 replaces it just
    // before the text. One character at size 1 is 4 wide, so it starts at 100 - 2 = 98.
    EXPECT_EQ(grCallsOf({"wmc", "size", "text"}),
              (Calls{"wmc 177 1", "size 1", "wmc 77 11", "text x 98 96 clip 10 10 300 300"}));

    grCalls.clear();
    // Values other than zero show that a refused position clears the extent instead of leaving it
    // as it was.
    Rect actual = {{1, 2}, {3, 4}};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GrPutText("x", -1, &p, 9, 1, false, &screen, &actual));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Illegal position (9) for text (internal error)\n");
    EXPECT_EQ(drawn(), Calls{});
    EXPECT_EQ(actual.r_xtop, 0);
}

TEST(LabelSize, ExtentAroundOrigin)
{
    grUseRecorder();
    Rect r;
    GrLabelSize("abc", GEO_NORTHEAST, 2, &r);
    // North-east moves the extent by 5 both ways: x runs from 5 to 5 + 18 = 23, y from 5 - 2 = 3
    // to 5 + 8 = 13.
    EXPECT_EQ(r.r_xbot, 5);
    EXPECT_EQ(r.r_ybot, 3);
    EXPECT_EQ(r.r_xtop, 23);
    EXPECT_EQ(r.r_ytop, 13);
    // Position 12 is none of the known ones, and the extent stays unmoved at the origin.
    GrLabelSize("abc", 12, 2, &r);
    EXPECT_EQ(r.r_xbot, 0);
    EXPECT_EQ(r.r_ytop, 8);
}

}  // namespace
