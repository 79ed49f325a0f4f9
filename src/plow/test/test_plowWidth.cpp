// Width finding forwards and backwards on small cells.

#include "plow/test/plowTestSupport.h"
#include "signals/signals.h"

using namespace plowtest;

namespace {

class PlowWidth : public PlowFixture {
protected:
    // An edge that has not moved, with e_newx equal to e_x. The fields not set here, the types
    // among them, are zero.
    PlowEdge EdgeAt(int x, int ybot, int ytop)
    {
        PlowEdge e = {};
        e.e_x = e.e_newx = x;
        e.e_ybot = ybot;
        e.e_ytop = ytop;
        e.e_pNum = ACTIVE;
        return e;
    }
};

}  // namespace

TEST_F(PlowWidth, ForwardAndBackward)
{
    struct Case {
        const char *what;
        std::vector<std::pair<Rect, const char *>> paint;
        PlowEdge edge;
        bool back;
        Rect bbox;              // zero: the cell's box
        int width;
        Rect measured;
    };
    const Rect cellBox = R(0, 0, 0, 0);
    // The measured area is never wider than it is tall where height is the limit: the low bar is 6
    // wide, but 3 high, so the result is 3, from 10 to 13. Backwards the same bar gives 7 to 10.
    // With the box ending at 20, the search goes one unit past it, to 21, hence 11. In the far
    // diff case poly runs back 26 units from 30, but the height of 8 cuts that to 22.
    const std::vector<Case> cases = {
        {"as tall as the edge, space beyond", {{R(10, 0, 16, 20), "poly"}}, EdgeAt(10, 0, 20),
         false, cellBox, 6, R(10, 0, 16, 20)},
        {"a low bar: space above and below trims the height, the width follows it",
         {{R(10, 0, 16, 3), "poly"}}, EdgeAt(10, 0, 3), false, cellBox, 3, R(10, 0, 13, 3)},
        {"material beyond the limit: as far as the limit and the height allow",
         {{R(10, 0, 60, 100), "poly"}}, EdgeAt(10, 0, 50), false, R(0, 0, 20, 100), 11,
         R(10, 0, 21, 50)},
        {"only bad material right of the edge", {{R(0, 0, 10, 10), "poly"}, {R(10, 0, 20, 10), "diff"}},
         EdgeAt(10, 0, 10), false, cellBox, 0, R(10, 0, 10, 10)},
        {"a bad tile reaching over the edge leaves no width",
         {{R(5, 0, 15, 10), "diff"}}, EdgeAt(10, 0, 10), false, cellBox, 0, R(10, 0, 10, 10)},
        {"backwards, a low bar", {{R(4, 0, 10, 3), "poly"}}, EdgeAt(10, 0, 3), true, cellBox, 3,
         R(7, 0, 10, 3)},
        {"backwards, bad material far away first", {{R(0, 0, 30, 8), "poly"}, {R(2, 0, 4, 8), "diff"}},
         EdgeAt(30, 0, 8), true, cellBox, 8, R(22, 0, 30, 8)},
        {"backwards, a bad tile reaching over the edge", {{R(5, 0, 15, 10), "diff"}},
         EdgeAt(10, 0, 10), true, cellBox, 0, R(10, 0, 10, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new cell for each case keeps earlier paint out of the measure.
        CellDef *def = NewDef(c.what);
        for (const auto &p : c.paint)
            Paint(def, p.first, p.second);
        plowYankDef = def;
        // A right side of 0 marks the default, which works because no case needs a box ending
        // there.
        Rect bbox = c.bbox.r_xtop == 0 ? def->cd_bbox : c.bbox;
        Rect measured;
        int w = c.back ? plowFindWidthBack(&c.edge, Mask({"poly"}), &bbox, &measured)
                       : plowFindWidth(&c.edge, Mask({"poly"}), &bbox, &measured);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(Str(measured), Str(c.measured));
    }
}

// An interrupt stops the searches at once; the measure ends instead of
// asking again for ever.
TEST_F(PlowWidth, AnInterruptEndsTheMeasure)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(10, 0, 16, 3), "poly");
    plowYankDef = def;
    PlowEdge e = EdgeAt(10, 0, 3);
    // Set before the first call, so both directions begin with the interrupt already pending.
    SigInterruptPending = 1;
    int w = plowFindWidth(&e, Mask({"poly"}), &def->cd_bbox, nullptr);
    int b = plowFindWidthBack(&e, Mask({"poly"}), &def->cd_bbox, nullptr);
    // Cleared before the checks, since the flag is global and would stop the searches of later
    // tests.
    SigInterruptPending = 0;
    // An interrupted measure promises no particular width, only one that isn't negative. The main
    // point is that both calls return.
    EXPECT_GE(w, 0);
    EXPECT_GE(b, 0);
}
