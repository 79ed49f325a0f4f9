// The rule procedures, called on one edge of a yanked cell with the rules
// given by the test: the edges they hand on are recorded instead of queued.

#include "plow/test/plowTestSupport.h"

using namespace plowtest;

namespace {

std::vector<PlowEdge> handed;

int Record(PlowEdge *edge)
{
    handed.push_back(*edge);
    return 0;
}

// "x [ybot,ytop) ltype|rtype -> newx" for each edge handed on, in order.
std::string Handed()
{
    std::string s;
    for (const PlowEdge &e : handed)
        s += std::to_string(e.e_x) + " [" + std::to_string(e.e_ybot) + ","
             + std::to_string(e.e_ytop) + ") " + DBTypeShortName(e.e_ltype) + "|"
             + DBTypeShortName(e.e_rtype) + " -> " + std::to_string(e.e_newx) + "\n";
    return s;
}

class PlowRules : public PlowFixture {
protected:
    void SetUp() override
    {
        PlowFixture::SetUp();
        handed.clear();
    }
    void TearDown() override
    {
        plowPropagateProc = plowQueueAdd;
        PlowFixture::TearDown();
    }
    // Yanks the whole cell eastward; edges go to the recorder.
    void Yank(CellDef *def)
    {
        plowYankCreate();
        plowSetDirection(GEO_EAST);
        plowCellBbox = def->cd_bbox;
        Rect all = def->cd_bbox;
        all.r_xbot -= 10;
        all.r_ybot -= 10;
        all.r_xtop += 10;
        all.r_ytop += 10;
        plowYankArea(def, &all);
        plowPropagateProc = Record;
    }
    // A rule of the active plane: the types it follows, those allowed
    // within dist.
    static PlowRule Rule(TileTypeBitMask ltypes, TileTypeBitMask ok, int dist)
    {
        PlowRule r = {};
        r.pr_ltypes = ltypes;
        r.pr_oktypes = ok;
        r.pr_dist = dist;
        r.pr_pNum = ACTIVE;
        return r;
    }
    static TileTypeBitMask AllBut(const char *name)
    {
        TileTypeBitMask m;
        TTMaskZero(&m);
        TTMaskSetType(&m, Type(name));
        TTMaskCom(&m);
        return m;
    }
};

TEST_F(PlowRules, ClearUmbraPushesWhatTheEdgeSweepsToItsNewPlace)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 10, 10), "poly");
    Paint(def, R(12, 0, 16, 10), "diff");
    Yank(def);
    PlowEdge e = Edge(10, 14, 0, 10, "poly", "space");
    plowClearUmbraRule(&e, nullptr);
    EXPECT_EQ(Handed(), "12 [0,10) space|diff -> 14\n");
}

// A spacing of 3 is kept where there was room for it, and closer spacing
// is kept as it was, not enlarged.
TEST_F(PlowRules, TheUmbraKeepsTheSpacingThatWasThere)
{
    const struct {
        int diffAt;
        const char *expect;
    } cases[] = {
        {15, "15 [0,10) space|diff -> 17\n"},
        {12, "12 [0,10) space|diff -> 16\n"},
        // Beyond the rule's reach from the new place: nothing.
        {18, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.diffAt);
        handed.clear();
        CellDef *def = NewDef(std::to_string(c.diffAt).c_str());
        Paint(def, R(0, 0, 10, 10), "poly");
        Paint(def, R(c.diffAt, 0, c.diffAt + 4, 10), "diff");
        Yank(def);
        PlowRule r = Rule(Mask({"poly"}), AllBut("diff"), 3);
        PlowEdge e = Edge(10, 14, 0, 10, "poly", "space");
        plowUmbraRule(&e, &r);
        EXPECT_EQ(Handed(), c.expect);
    }
}

TEST_F(PlowRules, TheUmbraNeverPushesTheEdgesOwnMaterial)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 10), "poly");
    Yank(def);
    // Only space may lie within 3 of the edge, yet the poly right of it is
    // the edge's own.
    PlowRule r = Rule(Mask({"space"}), Mask({"space"}), 3);
    PlowEdge e = Edge(0, 2, 0, 10, "space", "poly");
    plowUmbraRule(&e, &r);
    EXPECT_EQ(Handed(), "");
}

// The left material ends at the edge's top: only the corner beyond it is
// searched, and only what has an allowed type on its left is pushed.
TEST_F(PlowRules, TheTopPenumbraOfAnEndingSideIsItsCorner)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 10), "poly");
    Paint(def, R(6, 11, 8, 14), "diff");   // in the corner, 2 right of the side
    Paint(def, R(8, 11, 9, 14), "metal");  // other plane
    Paint(def, R(6, 20, 8, 22), "diff");   // above the rule's reach
    Yank(def);
    PlowRule r = Rule(Mask({"poly"}), AllBut("diff"), 3);
    PlowEdge e = Edge(4, 8, 0, 10, "poly", "space");
    plowPenumbraTopRule(&e, &r);
    EXPECT_EQ(Handed(), "6 [11,13) space|diff -> 10\n");

    // Material found behind a type that is not allowed there is not
    // pushed.
    handed.clear();
    CellDef *def2 = NewDef("behind");
    Paint(def2, R(0, 0, 4, 10), "poly");
    Paint(def2, R(2, 10, 6, 13), "fet");
    Paint(def2, R(6, 11, 8, 14), "diff");
    Yank(def2);
    TileTypeBitMask ok = AllBut("diff");
    TTMaskClearType(&ok, Type("fet"));
    PlowRule r2 = Rule(Mask({"poly"}), ok, 3);
    plowPenumbraTopRule(&e, &r2);
    EXPECT_EQ(Handed(), "");
}

// Where the boundary goes on below the edge, the bottom penumbra keeps the
// distance from it as far down as the rule reaches.
TEST_F(PlowRules, TheBottomPenumbraFollowsTheBoundaryDown)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 20), "poly");
    Paint(def, R(7, 0, 9, 20), "diff");
    Yank(def);
    PlowRule r = Rule(Mask({"poly"}), AllBut("diff"), 3);
    PlowEdge e = Edge(4, 6, 10, 20, "poly", "space");
    plowPenumbraBotRule(&e, &r);
    EXPECT_EQ(Handed(), "7 [7,10) space|diff -> 9\n");
}

}  // namespace
