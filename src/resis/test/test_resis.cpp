// The resistance extractor's steps on small cells of the default
// technology: plane fracture (against a raster model, and at random), the
// resistors of one tile, the exact reductions, the network of small nets,
// the netlist reader's lines and the network check.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands/commands.h"
#include "database/database.h"
#include "dbwind/dbwind.h"
#include "extract/extract.h"
#include "extract/test/extTestSupport.h"
#include "tiles/test/planeCheck.h"
#include "utils/utils.h"

#include "../resInt.h"

namespace {

Rect R(int a, int b, int c, int d)
{
    return Rect{{a, b}, {c, d}};
}

TileType T(const char *name)
{
    return DBTypeFind(name);
}

void LoadTechnology()
{
    ExtTestLoadTechnology();
    for (int t = 0; t < TT_MAXTYPES; t++) ResCopyMask[t] = DBConnectTbl[t];
}

class Res : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadTechnology();
        ResOptions = 0x20c | RES_OPT_EXTRACT;
        ResGetReCell();
    }

    CellDef *Cell(const char *suffix = "")
    {
        return ExtTestCell(suffix);
    }

    void Paint(CellDef *def, const char *type, const Rect &r)
    {
        ExtTestPaint(def, type, r);
    }

    // Builds the net of def's paint under the point, from a drive point
    // there (or from the transistor whose corner it is).
    int Build(CellDef *def, int x, int y, const char *type, bool fromTransistor = false)
    {
        CellUse *root = DBCellCreateUse(def, nullptr);
        DBSetTrans(root, &GeoIdentityTransform);
        static Point at;
        at = Point{x, y};
        ResNetParams = ResNetParamsRec{};
        ResNetParams.startType = T(type);
        ResNetParams.flags = fromTransistor ? 0 : RES_NET_DRIVEPOINT;
        ResNetParams.drivePoint = &at;
        ResDrivePoint dp = {nullptr, x, y, T(type)};
        resNetBotched = false;
        resCheckFindings = 0;
        return resBuildNet(root, &dp, &ResNetParams);
    }

    void TearDown() override
    {
        ResFreeNetRecords();
    }
};

// ---- plane fracture ----

Plane *PlaneOf(const std::vector<std::pair<Rect, TileType>> &paint, planecheck::Raster *raster)
{
    Plane *plane = planecheck::NewPlane();
    for (const auto &[r, type] : paint) {
        PaintResultType row[TT_MAXTYPES];
        for (int t = 0; t < TT_MAXTYPES; t++) row[t] = (PaintResultType)type;
        DBPlanePaint(plane, &r, row, nullptr);
        if (raster != nullptr)
            raster->apply(r, [type](int) { return type; });
    }
    return plane;
}

std::set<std::vector<int>> Tiles(Plane *plane)
{
    std::set<std::vector<int>> out;
    for (Tile *tp : planecheck::AllTiles(plane))
        if (TiGetType(tp) != TT_SPACE)
            out.insert({LEFT(tp), BOTTOM(tp), RIGHT(tp), TOP(tp)});
    return out;
}

TEST_F(Res, FractureCutsInnerCornersTheShortWay)
{
    TileType t = T("metal1");
    const struct {
        const char *what;
        std::vector<std::pair<Rect, TileType>> paint;
        std::set<std::vector<int>> tiles;
    } cases[] = {
        {"a rectangle", {{R(0, 0, 10, 4), t}}, {{0, 0, 10, 4}}},
        // Foot 20 x 4, arm 4 wide rising from x = 16: the line along the
        // arm's bottom and the line down the arm's edge both run through 4
        // of material: no cut.
        {"an L whose cuts tie", {{R(0, 0, 20, 4), t}, {R(16, 4, 20, 14), t}},
         {{0, 0, 20, 4}, {16, 4, 20, 14}}},
        // A foot 4 high under an arm 10 wide: the cut down the arm's edge
        // (4) is shorter than the line along its bottom (10).
        {"an L with a wide arm", {{R(0, 0, 30, 4), t}, {R(20, 4, 30, 20), t}},
         {{0, 0, 20, 4}, {20, 0, 30, 20}}},
        // A narrow arm keeps the horizontal boundary.
        {"an L with a narrow arm", {{R(0, 0, 20, 6), t}, {R(18, 6, 20, 16), t}},
         {{0, 0, 20, 6}, {18, 6, 20, 16}}},
        // A T with a wide stem: cut at both of its edges.
        {"a T", {{R(0, 0, 40, 4), t}, {R(10, 4, 30, 20), t}},
         {{0, 0, 10, 4}, {10, 0, 30, 20}, {30, 0, 40, 4}}},
    };
    for (const auto &c : cases) {
        planecheck::Raster raster(64);
        Plane *plane = PlaneOf(c.paint, &raster);
        Rect area = R(-2, -2, 40, 40);
        EXPECT_EQ(ResFracturePlane(plane, &area), 0);
        EXPECT_EQ(planecheck::Check(plane, planecheck::Strips::None), "") << c.what;
        EXPECT_EQ(planecheck::Compare(plane, raster), "") << c.what;
        EXPECT_EQ(Tiles(plane), c.tiles) << c.what;
        planecheck::FreePlane(plane);
    }
}

TEST_F(Res, FractureNeverChangesATypeOrAStitch)
{
    // Bounded random layouts of three types: after fracture every point has
    // its type and the stitches are whole.
    std::mt19937 rng(40);
    TileType types[3] = {T("metal1"), T("poly"), T("ndiff")};
    for (int round = 0; round < 150; round++) {
        std::vector<std::pair<Rect, TileType>> paint;
        int n = 1 + (int)(rng() % 12);
        for (int i = 0; i < n; i++) {
            int x = (int)(rng() % 40), y = (int)(rng() % 40);
            int w = 1 + (int)(rng() % 16), h = 1 + (int)(rng() % 16);
            paint.push_back({R(x, y, std::min(x + w, 60), std::min(y + h, 60)),
                             types[rng() % (round % 2 ? 3 : 1)]});
        }
        planecheck::Raster raster(64);
        Plane *plane = PlaneOf(paint, &raster);
        Rect area = R(0, 0, 60, 60);
        ResFracturePlane(plane, &area);
        ASSERT_EQ(planecheck::Check(plane, planecheck::Strips::None), "") << "round " << round;
        ASSERT_EQ(planecheck::Compare(plane, raster), "") << "round " << round;
        planecheck::FreePlane(plane);
    }
}

// ---- the resistors of one tile ----

TEST_F(Res, BreakpointsOfATileBecomeResistorsAndAreas)
{
    // A 10 x 4 tile of sheet resistance 100 with breakpoints at x = 0, 4
    // and 10: A-B 4 x 100 / 4 = 100, B-C 6 x 100 / 4 = 150; the areas 8,
    // 20 and 12 add up to the tile's 40.
    CellDef *def = Cell();
    Paint(def, "metal1", R(0, 0, 10, 4));
    TileType m1 = T("metal1");
    int saved = ExtCurStyle->sheetResist[m1];
    ExtCurStyle->sheetResist[m1] = 100;
    Point p = {1, 1};
    Tile *tile = TiSrPoint(nullptr, def->cd_planes[DBTypePlaneTbl[m1]], &p);
    ResTileInfo info = {};
    ResNode *a = resNewNode(0, 2, RES_NODE_JUNCTION), *b = resNewNode(4, 2, RES_NODE_JUNCTION),
            *c = resNewNode(10, 2, RES_NODE_JUNCTION);
    resAddBreakpoint(&info, b, 4, 2);
    resAddBreakpoint(&info, c, 10, 2);
    resAddBreakpoint(&info, a, 0, 2);
    ResCurrentNode = nullptr;
    EXPECT_EQ(ResMakeTileResistors(tile, &info, &ResPendingNodeList, &ResDoneNodeList), 0);
    ExtCurStyle->sheetResist[m1] = saved;
    EXPECT_EQ(info.breakpoints, nullptr);
    std::map<std::pair<int, int>, int> res;
    for (ResResistor *r = ResResistorList; r != nullptr; r = r->next)
        res[{r->node1->x, r->node2->x}] = r->resistance;
    EXPECT_EQ(res, (std::map<std::pair<int, int>, int>{{{0, 4}, 100}, {{4, 10}, 150}}));
    EXPECT_EQ(a->capacitance, 8);
    EXPECT_EQ(b->capacitance, 20);
    EXPECT_EQ(c->capacitance, 12);

    // Two breakpoints at one x on a horizontal tile are one point: their
    // nodes merge and no resistor is made.
    ResTileInfo again = {};
    ResNode *d = resNewNode(2, 0, RES_NODE_JUNCTION), *e = resNewNode(2, 4, RES_NODE_JUNCTION),
            *f = resNewNode(9, 2, RES_NODE_JUNCTION);
    resAddBreakpoint(&again, d, 2, 0);
    resAddBreakpoint(&again, e, 2, 4);
    resAddBreakpoint(&again, f, 9, 2);
    ResResistor *before = ResResistorList;
    ResMakeTileResistors(tile, &again, &ResPendingNodeList, &ResDoneNodeList);
    ASSERT_NE(ResResistorList, before);
    EXPECT_EQ(ResResistorList->next, before);
    EXPECT_TRUE(resNodeDead(d) != resNodeDead(e));
}

// ---- exact reductions ----

class Network : public Res {
protected:
    void SetUp() override
    {
        Res::SetUp();
        ResFreeNetRecords();
    }
    ResNode *Node(float area = 0, bool origin = false)
    {
        ResNode *n = resNewNode(0, 0, origin ? RES_NODE_ORIGIN : RES_NODE_JUNCTION);
        n->capacitance = area;
        n->status |= RES_REACHED;
        return n;
    }
    // Holds a node as a transistor terminal, which the series reduction
    // leaves alone.
    void Hold(ResNode *n)
    {
        ResTransistor *t = (ResTransistor *)callocZamix(sizeof(ResTransistor));
        t->next = ResTransistorList;
        ResTransistorList = t;
        t->terminals[1] = n;
        resAddTransistorRef(n, t);
    }
    ResResistor *Res(ResNode *a, ResNode *b, int r)
    {
        return resNewResistor(a, b, r, 0, &ResResistorList);
    }
    std::multiset<int> Values()
    {
        std::multiset<int> v;
        for (ResResistor *r = ResResistorList; r != nullptr; r = r->next) v.insert(r->resistance);
        return v;
    }
};

TEST_F(Network, SeriesParallelAndTriangleReductions)
{
    // origin -10- X -20- Y, Y a terminal: X folds, its area split 20/30
    // to the origin and 10/30 to Y.
    ResNode *o = Node(0, true), *x = Node(30), *y = Node(0);
    Hold(y);
    Res(o, x, 10);
    Res(x, y, 20);
    resTryReductions(x);
    EXPECT_EQ(Values(), std::multiset<int>{30});
    EXPECT_FLOAT_EQ(o->capacitance, 20);
    EXPECT_FLOAT_EQ(y->capacitance, 10);
    ResFreeNetRecords();

    // 30 and 60 between the same nodes: one of 20.
    ResNode *p = Node(0), *q = Node(0);
    Hold(p);
    Hold(q);
    Res(p, q, 30);
    Res(p, q, 60);
    resTryReductions(p);
    EXPECT_EQ(Values(), std::multiset<int>{20});
    ResFreeNetRecords();

    // A triangle of 10, 20 and 30 around a terminal becomes a star of 3,
    // 10 and 5.
    ResNode *n = Node(0), *a = Node(0), *b = Node(0);
    for (ResNode *k : {n, a, b}) Hold(k);
    Res(n, a, 10);
    Res(n, b, 20);
    Res(a, b, 30);
    resTryReductions(n);
    EXPECT_EQ(Values(), (std::multiset<int>{3, 10, 5}));
    ASSERT_NE(ResDoneNodeList, nullptr);
    EXPECT_EQ(ResDoneNodeList->kind, RES_NODE_STAR);
}

TEST_F(Network, DeadEndsLoopsAndZeroResistorsFold)
{
    ResNode *o = Node(0, true), *a = Node(5), *b = Node(7);
    Res(o, a, 100);
    Res(a, b, 0);
    Res(b, b, 40);
    resTryReductions(b);
    // The self-loop went, the zero resistor merged b into a, and the dead
    // end a folded into the origin with all the area.
    EXPECT_TRUE(Values().empty());
    EXPECT_FLOAT_EQ(o->capacitance, 12);
}

// ---- the network of small nets ----

std::multiset<int> ResistorValues()
{
    std::multiset<int> v;
    for (ResResistor *r = ResResistorList; r != nullptr; r = r->next) v.insert(r->resistance);
    return v;
}

TEST_F(Res, StraightWiresOfEachLayerAreSheetTimesSquares)
{
    // A diffusion wire driven at its left end into a transistor's
    // terminal at its right end: one resistor of sheet x length / width.
    const struct {
        const char *diff, *fet;
        int len, w;
    } cases[] = {{"ndiff", "nfet", 40, 4}, {"pdiff", "pfet", 25, 5}, {"ndiff", "nfet", 7, 3}};
    int i = 0;
    for (const auto &c : cases) {
        CellDef *def = Cell(std::to_string(i++).c_str());
        Paint(def, c.diff, R(0, 0, c.len, c.w));
        Paint(def, c.fet, R(c.len, 0, c.len + 2, c.w));
        Paint(def, "poly", R(c.len, -2, c.len + 2, 0));
        Paint(def, "poly", R(c.len, c.w, c.len + 2, c.w + 2));
        ASSERT_EQ(Build(def, 0, 0, c.diff), 0);
        int64_t want = (int64_t)ExtCurStyle->sheetResist[T(c.diff)] * c.len / c.w;
        EXPECT_EQ(ResistorValues(), std::multiset<int>{(int)want}) << c.diff << c.len;
        ASSERT_NE(ResTransistorList, nullptr);
        EXPECT_EQ(ResTransistorList->width, c.w);
        EXPECT_EQ(ResTransistorList->length, 2);
        ResCheckNetwork("t", ResResistorList, ResDoneNodeList, ResTransistorList);
        EXPECT_EQ(resCheckFindings, 0);
        ResFreeNetRecords();
    }
}

TEST_F(Res, ContactsJoinTheirLayersThroughTheirResistance)
{
    // Poly, a poly contact, metal: the contact's 15 ohms per cut between
    // its two planes, one cut for a 4 x 4 contact, two for 8 x 4.
    for (int len : {4, 8}) {
        CellDef *def = Cell(std::to_string(len).c_str());
        Paint(def, "metal1", R(0, 0, 100 + len, 4));
        Paint(def, "pc", R(100, 0, 100 + len, 4));
        Paint(def, "poly", R(100, 0, 140, 4));
        Paint(def, "nfet", R(140, 0, 142, 4));
        Paint(def, "ndiff", R(138, 4, 144, 8));
        Paint(def, "ndiff", R(138, -4, 144, 0));
        ASSERT_EQ(Build(def, 0, 0, "metal1"), 0);
        int cx = 100 + len / 2;
        int want = 70 * cx / 4 + 15000 / (len / 4) + 25000 * (140 - cx + 1) / 4;
        int64_t got = 0;
        for (int r : ResistorValues()) got += r;
        // The exact reductions left the chain as one resistor; integer
        // truncation costs at most a unit per piece.
        EXPECT_NEAR(got, want, 3) << len;
        ResFreeNetRecords();
    }
}

TEST_F(Res, TheCopyFollowsEdgesNotCorners)
{
    // Two wires touching only at a corner: the copy of one leaves the
    // other out.  A 10 x 2 transistor with no gate material beside it
    // takes its size from its perimeter: 10 wide, 2 long.
    CellDef *def = Cell();
    Paint(def, "metal1", R(0, 0, 10, 4));
    Paint(def, "metal1", R(10, 4, 20, 8));
    Paint(def, "ndiff", R(0, -4, 10, 0));
    ASSERT_EQ(Build(def, 0, 0, "metal1"), 0);
    const Rect &b = ResDef->cd_bbox;
    EXPECT_EQ(b.r_xtop, 10);
    EXPECT_EQ(b.r_ytop, 4);
    ResFreeNetRecords();
    CellDef *t = Cell("t");
    Paint(t, "ndiff", R(0, -4, 10, 0));
    Paint(t, "nfet", R(0, 0, 10, 2));
    ASSERT_EQ(Build(t, 0, -4, "ndiff"), 0);
    ASSERT_NE(ResTransistorList, nullptr);
    EXPECT_EQ(ResTransistorList->width, 10);
    EXPECT_EQ(ResTransistorList->length, 2);
}

TEST_F(Res, BreakpointsFollowTheirNodesMerges)
{
    // A transistor terminal's node leaves breakpoints on every tile along
    // the transistor, which its merges do not revisit: merged away before
    // such a tile is done, it must be the survivor that the tile's
    // resistor reaches.
    CellDef *def = Cell();
    Paint(def, "metal1", R(0, 0, 10, 4));
    Point p = {1, 1};
    Tile *tile = TiSrPoint(nullptr, def->cd_planes[DBTypePlaneTbl[T("metal1")]], &p);
    ResTileInfo info = {};
    ResNode *s = resNewNode(0, 2, RES_NODE_TERMINAL), *j = resNewNode(0, 2, RES_NODE_JUNCTION),
            *k = resNewNode(10, 2, RES_NODE_JUNCTION);
    resAddBreakpoint(&info, s, 0, 2);
    resAddBreakpoint(&info, k, 10, 2);
    resMergeNodePair(j, s, &ResPendingNodeList, &ResDoneNodeList);
    ResCurrentNode = nullptr;
    ResMakeTileResistors(tile, &info, &ResPendingNodeList, &ResDoneNodeList);
    ASSERT_NE(ResResistorList, nullptr);
    std::set<ResNode *> ends = {ResResistorList->node1, ResResistorList->node2};
    EXPECT_EQ(ends, (std::set<ResNode *>{j, k}));
}

TEST_F(Res, StartOnSpaceFailsTheNet)
{
    CellDef *def = Cell();
    Paint(def, "metal1", R(0, 0, 10, 4));
    EXPECT_EQ(Build(def, 50, 50, "metal1"), 1);
    // A start point that lies on the net but whose type is not there.
    EXPECT_EQ(Build(def, 1, 1, "poly"), 1);
}

TEST_F(Res, DrivingTransistorStartsOnItsTerminalEdge)
{
    CellDef *def = Cell();
    Paint(def, "ndiff", R(0, 0, 30, 4));
    Paint(def, "nfet", R(30, 0, 32, 4));
    Paint(def, "ndiff", R(32, 0, 36, 4));
    Paint(def, "poly", R(30, -2, 32, 0));
    Paint(def, "poly", R(30, 4, 32, 6));
    // Built from the net's left end, driven from the transistor: the
    // origin is on the transistor's left edge.
    CellUse *root = DBCellCreateUse(def, nullptr);
    DBSetTrans(root, &GeoIdentityTransform);
    static Point at = {30, 0};
    ResNetParams = ResNetParamsRec{};
    ResNetParams.startType = T("nfet");
    ResNetParams.drivePoint = &at;
    ResDrivePoint dp = {nullptr, 0, 0, T("ndiff")};
    ASSERT_EQ(resBuildNet(root, &dp, &ResNetParams), 0);
    bool origin = false;
    for (ResNode *n = ResDoneNodeList; n != nullptr; n = n->next)
        if (n->kind & RES_NODE_ORIGIN) origin = n->x == 30 && n->y == 2;
    EXPECT_TRUE(origin);
}

// ---- the netlist reader ----

class Reader : public Res {
protected:
    std::string dir;
    char old[4096];
    void SetUp() override
    {
        Res::SetUp();
        char tmpl[] = "/tmp/resreadXXXXXX";
        dir = mkdtemp(tmpl);
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        HashInit(&ResSimNodeTable, 1024, HT_STRINGKEYS);
        ResSimNodeList = nullptr;
        ResSimTransistorList = nullptr;
        ResUnitsDivisor = 1;
    }
    void TearDown() override
    {
        resFreeInput();
        ASSERT_EQ(chdir(old), 0);
        std::string cmd = "rm -rf " + dir;
        ASSERT_EQ(system(cmd.c_str()), 0);
        Res::TearDown();
    }
    void Write(const char *name, const std::string &text)
    {
        FILE *f = fopen(name, "w");
        fputs(text.c_str(), f);
        fclose(f);
    }
    int Read(const std::string &sim)
    {
        Write("c.sim", sim);
        return ResReadSimFile("c", resSimFetLine, resSimCapLine, resSimResLine, resSimAttrLine,
                              resSimAliasLine);
    }
    ResSimNode *Net(const char *name)
    {
        HashEntry *he = HashLookOnly(&ResSimNodeTable, name);
        return he == nullptr ? nullptr : ResGetSimNode(he);
    }
};

TEST_F(Reader, NetlistLines)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(Read("| units: 0\n"
                   "C a b 1.5\nC a GND 2\nC GND c 1\n"
                   "R a 10\nR a 20\nR z 0\nR z 7\n"
                   "A a res:min=250,res:force\nA b res:skip\nA b res:force\n"
                   "n g a b 2 4 10 20 g=x,y s=p q=1\n"
                   "n g a b 2\n"
                   "\n"
                   "= a al\n= al2 al\n"
                   "R last 5"),
              0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ResUnitsDivisor, 1);
    EXPECT_FLOAT_EQ(Net("a")->capacitance, 3.5f);
    EXPECT_FLOAT_EQ(Net("b")->capacitance, 1.5f);
    EXPECT_FLOAT_EQ(Net("GND")->capacitance, 1);
    EXPECT_FLOAT_EQ(Net("c")->capacitance, 1);
    // The duplicate resistance is reported and passed over; one after a
    // resistance of 0 is taken.
    EXPECT_FLOAT_EQ(Net("a")->resistance, 10);
    EXPECT_FLOAT_EQ(Net("z")->resistance, 7);
    EXPECT_NE(err.find("Duplicate Resistance Entries\nError in sim file R\n"), std::string::npos);
    // (a's own record: a later alias line made it an alias.)
    ResSimNode *a = (ResSimNode *)HashLookOnly(&ResSimNodeTable, "a")->h_value;
    EXPECT_EQ(a->status & (RES_SIM_MINRES | RES_SIM_FORCE), RES_SIM_MINRES | RES_SIM_FORCE);
    EXPECT_FLOAT_EQ(a->minResistance, 250);
    EXPECT_EQ(Net("b")->status & (RES_SIM_SKIP | RES_SIM_FORCE), RES_SIM_SKIP);
    EXPECT_NE(err.find("Warning: Node b is both skipped and forced \n"), std::string::npos);
    // One transistor: the second line stops after its length.
    ASSERT_NE(ResSimTransistorList, nullptr);
    EXPECT_EQ(ResSimTransistorList->next, nullptr);
    EXPECT_NE(err.find("error in input file:\n"), std::string::npos);
    EXPECT_STREQ(ResSimTransistorList->gateAttributes, "\"x\",\"y\"");
    EXPECT_STREQ(ResSimTransistorList->sourceAttributes, "\"p\"");
    EXPECT_NE(err.find("Bad fet attribute\n"), std::string::npos);
    EXPECT_EQ(ResSimTransistorList->location.p_x, 10);
    EXPECT_FLOAT_EQ(ResSimTransistorList->resistance,
                    ExtCurStyle->transLinearResist[T("nfet")] * 2.0f / 4);
    // The empty line is an error line.
    EXPECT_NE(err.find("Error in sim file \n"), std::string::npos);
    // Aliases lead to their net, across chains, and take its terminals.
    EXPECT_EQ(Net("al2"), Net("a"));
    EXPECT_EQ(ResSimTransistorList->source, Net("a"));
    // A last line without its newline keeps its last word.
    EXPECT_FLOAT_EQ(Net("last")->resistance, 5);
}

TEST_F(Reader, NodeFileAndUnits)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(Read("| units: 100\n"), 0);
    Write("c.nodes", "N a 250 -350 nd;junk\nN b 0 0 nosuch\nN c x 0 nd\n");
    EXPECT_EQ(ResReadNodesFile("c"), 0);
    std::string err = testing::internal::GetCapturedStderr();
    ResSimNode *a = Net("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->location.p_x, 2);
    EXPECT_EQ(a->location.p_y, -3);
    EXPECT_EQ(a->tileType, T("ndiff"));
    EXPECT_TRUE(a->status & RES_SIM_LOCATED);
    EXPECT_EQ(Net("b"), nullptr);
    EXPECT_NE(err.find("Bad tile type name in c.nodes file for node b\n"), std::string::npos);
    EXPECT_NE(err.find("Bad line in c.nodes file for node c\n"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ResReadNodesFile("missing"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open file missing.nodes\n");
}

// ---- the network check ----

TEST_F(Network, CheckReportsWhatTheWalkCannotReach)
{
    ResNode *o = Node(0, true), *a = Node(0), *b = Node(0), *c = Node(0);
    Res(o, a, 5);
    ResResistor *stray = Res(b, c, 5);
    // An element of a resistor that does not end at its node.
    resAddResistorRef(a, stray);
    for (ResNode *n : {c, b, a, o}) {
        resRemoveNodeFromList(n, &ResPendingNodeList);
        resAddNodeToList(n, &ResDoneNodeList);
    }
    const struct {
        bool stray;
        std::vector<std::string> findings;
    } cases[] = {
        {true, {"Stray resElement pointer- node n, pointer ", "Unreached node in n at 0, 0\n"}},
        {false, {"Unreached resistor in n\n", "Unreached node in n at 0, 0\n"}},
    };
    for (const auto &k : cases) {
        if (!k.stray)
            resDropResistorRef(a, stray);
        resCheckFindings = 0;
        testing::internal::CaptureStderr();
        ResCheckNetwork("n", ResResistorList, ResDoneNodeList, nullptr);
        std::string err = testing::internal::GetCapturedStderr();
        for (const std::string &f : k.findings) EXPECT_NE(err.find(f), std::string::npos) << f;
        // Each finding counts: two unreached nodes and the one above.
        EXPECT_EQ(resCheckFindings, 3) << err;
        EXPECT_EQ(err.find(k.stray ? "Unreached resistor" : "Stray"), std::string::npos);
    }
}

TEST_F(Network, RemovingFromTheWrongListKeepsTheHeads)
{
    ResNode *a = Node(0), *b = Node(0);
    ResNode *other = nullptr;
    testing::internal::CaptureStderr();
    resRemoveNodeFromList(b, &other);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Attempt to remove node from wrong list\n");
    EXPECT_EQ(ResPendingNodeList, b);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(a->prev, nullptr);
    EXPECT_EQ(b->next, nullptr);
    // Both stay the fixture's to free.
    ResPendingNodeList = a;
    resAddNodeToList(b, &ResPendingNodeList);
}

}  // namespace
