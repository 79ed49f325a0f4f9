// The rule procedures, called on one edge of a yanked cell with the rules
// given by the test: the edges they hand on are recorded instead of queued.

#include <map>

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

namespace {

// ---- fixed, contact and covering rules ----

TEST_F(PlowRules, AFixedTileLeftOfTheEdgeMovesWhole)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 10), "fet");
    Yank(def);
    PlowEdge e = Edge(4, 6, 4, 6, "fet", "space");
    plowFixedLeftRule(&e, nullptr);
    EXPECT_EQ(Handed(), "0 [0,10) space|fet -> 2\n");
}

TEST_F(PlowRules, AFixedTileRightOfTheEdgeKeepsItsWidthAndDragsFixedTilesOnIt)
{
    CellDef *def = NewDef("c");
    Paint(def, R(4, 0, 8, 10), "fet");
    Paint(def, R(4, 10, 6, 14), "pc");
    Paint(def, R(6, 10, 8, 12), "poly");
    Yank(def);
    PlowEdge e = Edge(4, 6, 0, 10, "space", "fet");
    plowFixedRightRule(&e, nullptr);
    EXPECT_EQ(Handed(), "8 [0,10) fet|space -> 10\n4 [10,14) space|pc -> 6\n");
}

TEST_F(PlowRules, AContactMovesOnEveryPlaneItHasImagesOn)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 4), "pc");
    Yank(def);
    PlowEdge e = Edge(0, 2, 0, 4, "space", "pc");
    plowContactRightRule(&e, nullptr);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].e_pNum, ACTIVE);
    EXPECT_EQ(handed[1].e_pNum, ACTIVE + 1);
    for (const PlowEdge &h : handed) {
        EXPECT_EQ(Str(h.e_rect), Str(R(0, 0, 2, 4)));
        EXPECT_EQ(h.e_ltype, TT_SPACE);
        EXPECT_TRUE(TTMaskHasType(&DBLayerTypeMaskTbl[Type("pc")], h.e_rtype));
    }
}

// Poly's width rule does not count the contact as poly: poly below a
// moving contact, and a contact below moving poly, are kept touching as
// one piece of poly would be.
TEST_F(PlowRules, AContactAndThePolyItJoinsKeepTouching)
{
    struct Case {
        const char *what;
        std::vector<std::pair<Rect, const char *>> paint;
        PlowEdge edge;
        std::string handed;
    };
    const std::vector<Case> cases = {
        {"poly under a moving contact", {{R(0, 4, 4, 8), "pc"}, {R(1, 0, 3, 4), "poly"}},
         Edge(0, 6, 4, 8, "space", "pc"), "3 [2,4) poly|space -> 8\n"},
        {"a contact under moving poly", {{R(0, 0, 4, 4), "pc"}, {R(2, 4, 4, 10), "poly"}},
         Edge(2, 5, 4, 10, "space", "poly"), "4 [2,4) pc|space -> 7\n"},
        {"nothing joined beside the side", {{R(0, 0, 4, 4), "pc"}, {R(6, 0, 8, 4), "poly"}},
         Edge(0, 6, 0, 4, "space", "pc"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        handed.clear();
        CellDef *def = NewDef(c.what);
        for (const auto &[area, type] : c.paint)
            Paint(def, area, type);
        Yank(def);
        PlowEdge e = c.edge;
        plowContactConnectRule(&e, nullptr);
        EXPECT_EQ(Handed(), c.handed);
    }
}

// What lies on a covered type beside the edge's top end moves with it; with
// space there, nothing does.
TEST_F(PlowRules, CoveredMaterialKeepsWhatLiesOnIt)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 10), "fet");
    Paint(def, R(0, 10, 4, 12), "poly");
    Yank(def);
    PlowEdge e = Edge(4, 6, 0, 10, "fet", "space");
    plowCoverTopRule(&e, nullptr);
    EXPECT_EQ(Handed(), "4 [10,12) poly|space -> 6\n");
    handed.clear();
    plowCoverBotRule(&e, nullptr);
    EXPECT_EQ(Handed(), "");
}

// ---- slivers ----

// The poly left of the moving side goes on one unit above it and then
// steps right: a ledge one unit high, narrower than the poly's width,
// would be left behind; its side is pushed to where the poly above it is.
TEST_F(PlowRules, ATopSliverIsPushedToTheSideAboveIt)
{
    CellDef *def = NewDef("c");
    Paint(def, R(10, 0, 20, 11), "poly");
    Paint(def, R(12, 11, 20, 20), "poly");
    Yank(def);
    PlowEdge e = Edge(10, 14, 0, 10, "space", "poly");
    plowSliverTopRule(&e, plowWidthRules[TT_SPACE][Type("poly")]);
    EXPECT_EQ(Handed(), "10 [10,11) space|poly -> 12\n");

    // A type with no rules of its own has no slivers.
    handed.clear();
    CellDef *metal = NewDef("metal");
    Paint(metal, R(10, 0, 20, 11), "metal");
    Paint(metal, R(12, 11, 20, 20), "metal");
    Yank(metal);
    PlowEdge m = Edge(10, 14, 0, 10, "metal", "space");
    m.e_pNum = ACTIVE + 1;
    plowSliverTopRule(&m, plowWidthRules[TT_SPACE][Type("poly")]);
    EXPECT_EQ(Handed(), "");
}

// A plowed edge shorter than the halo: the rules of the material beside it
// reach past its other end, above it and below it.
TEST_F(PlowRules, InsideSliversOnlyForShortPlowedEdges)
{
    const struct {
        int ytop;
        int flags;
        const char *expect;
    } cases[] = {
        {6, PlowEdgeInitial, "10 [4,5) space|poly -> 14\n10 [6,7) space|poly -> 14\n"},
        {6, 0, ""},                 // not plowed itself
        {7, PlowEdgeInitial, ""},   // as high as the halo
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.ytop) + " " + std::to_string(c.flags));
        handed.clear();
        CellDef *def = NewDef((std::to_string(c.ytop) + "_" + std::to_string(c.flags)).c_str());
        Paint(def, R(10, 0, 20, 10), "poly");
        Yank(def);
        PlowEdge e = Edge(10, 14, 5, c.ytop, "space", "poly");
        e.e_flags = c.flags;
        plowInSliverRule(&e, nullptr);
        EXPECT_EQ(Handed(), c.expect);
    }
}

// ---- illegal edges ----

// Diffusion rests on the space right of the moving poly: once the poly
// comes under it, it is pushed away, over the spacing rule's height.
TEST_F(PlowRules, MaterialTheRulesForbidBesideTheLeftTypeIsPushed)
{
    CellDef *def = NewDef("c");
    Paint(def, R(0, 0, 4, 8), "poly");
    Paint(def, R(4, 4, 9, 8), "diff");
    Yank(def);
    PlowEdge e = Edge(4, 8, 0, 4, "poly", "space");
    plowIllegalTopRule(&e, nullptr);
    EXPECT_EQ(Handed(), "4 [4,5) poly|diff -> 8\n");

    // The right material going on above the edge: nothing to look at.
    handed.clear();
    CellDef *plain = NewDef("plain");
    Paint(plain, R(0, 0, 4, 8), "poly");
    Yank(plain);
    plowIllegalTopRule(&e, nullptr);
    EXPECT_EQ(Handed(), "");
}

// ---- cells ----

TEST_F(PlowRules, CellsNearAMovingEdgeKeepAtMostTheHalo)
{
    CellDef *child = NewDef("child");
    Paint(child, R(0, 0, 2, 2), "metal");
    CellDef *def = NewDef("top");
    Paint(def, R(-5, 0, 0, 10), "poly");
    Place(child, def, "far", 4, 0);     // 4 right of the edge: keeps 2
    Place(child, def, "over", -1, 5);   // on the edge's line: moves with it
    Yank(def);
    PlowEdge e = Edge(0, 5, 0, 10, "poly", "space");
    plowFindCellsRule(&e, nullptr);
    ASSERT_EQ(handed.size(), 2u);
    std::map<std::string, int> moves;
    for (const PlowEdge &h : handed) {
        EXPECT_EQ(h.e_pNum, PL_SUBCELL);
        EXPECT_EQ(h.e_x, h.e_use->cu_bbox.r_xtop);
        moves[h.e_use->cu_id] = h.e_newx - h.e_x;
    }
    EXPECT_EQ(moves["far"], 3);
    EXPECT_EQ(moves["over"], 5);

    // A use already moving as far is not handed on again.
    handed.clear();
    DBEnumUses(plowYankDef,
               [](CellUse *u, ClientData) {
                   u->cu_delta = 5;
                   return 0;
               },
               nullptr);
    plowFindCellsRule(&e, nullptr);
    EXPECT_EQ(Handed(), "");
}

TEST_F(PlowRules, AMovingCellDragsThePaintOverItAndKeepsWhatIsBesideIt)
{
    CellDef *child = NewDef("child");
    Paint(child, R(0, 0, 4, 4), "diff");
    CellDef *def = NewDef("top");
    Place(child, def, "u", 10, 0);
    Paint(def, R(11, 1, 13, 3), "poly");
    Paint(def, R(11, 1, 13, 3), "metal");
    Paint(def, R(15, 0, 17, 4), "poly");  // 1 right of the use
    Yank(def);
    CellUse *use = FirstUse(plowYankDef);
    PlowEdge e = {};
    e.e_x = 14;
    e.e_newx = 17;
    e.e_ybot = 0;
    e.e_ytop = 4;
    e.e_pNum = PL_SUBCELL;
    e.e_ltype = e.e_rtype = L_CELL;
    e.e_use = use;
    plowDragPaintCellsRule(&e, nullptr);
    std::string all = Handed();
    // The paint over the use, on both planes, moves by 3.
    EXPECT_NE(all.find("11 [1,3) space|poly -> 14\n"), std::string::npos) << all;
    EXPECT_NE(all.find("11 [1,3) space|metal -> 14\n"), std::string::npos) << all;
    // The poly beside it stays 1 from it, in every piece of its side.
    for (const char *piece : {"15 [0,1) space|poly -> 18\n", "15 [1,3) space|poly -> 18\n",
                              "15 [3,4) space|poly -> 18\n"})
        EXPECT_NE(all.find(piece), std::string::npos) << all;
    for (const PlowEdge &h : handed)
        EXPECT_LE(h.e_newx, 18) << all;
}

}  // namespace
