// The gate-array router and the terminal stems on the default technology's
// router section: channel definitions rounded onto the grid and refused
// where they overlap, the grid range of a label across a river, channel
// definitions generated for an area, straight stems checked and painted,
// external stems found in each direction, moved past material and kept
// clear of each other, pin statistics and the test command.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dbwind/test/dbwTestSupport.h"
#include "garouter/gaInternal.h"
#include "netmenu/netmenu.h"
#include "router/test/rtrTestSupport.h"
#include "select/select.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "windows/windows.h"

namespace {

using rtrtest::DefaultSection;

using rtrtest::Paint;

class GARouter : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        SelectInit();
        NMinit();
    }

    void SetUp() override
    {
        w = dwReset();
        DefaultSection();
        GAInit();
        gaClearChannels();
        rtrtest::KeepBotches();
        UndoFlush();
        gaStemSettings();
        ASSERT_EQ((std::vector<int>{gaMetalClear, gaPolyClear, gaContactClear}),
                  (std::vector<int>{3, 2, 3}));
    }

    void TearDown() override
    {
        NiceAbortSetProc(nullptr, nullptr);
        gaClearChannels();
        NMNewNetlist(nullptr);
        SigInterruptPending = 0;
        for (NLTermLoc *loc : locs) freeZamix(loc);
    }

    // A location of a label of the cell, as the net list would have it.
    NLTermLoc *Location(CellDef *def, const char *layer, Rect r, const char *text)
    {
        DBPutLabel(def, &r, 0, text, DBTypeFind(layer));
        NLTermLoc *loc = (NLTermLoc *) callocZamix(sizeof(NLTermLoc));
        loc->nloc_term = &term;
        loc->nloc_rect = r;
        loc->nloc_label = def->cd_lastLabel;
        loc->nloc_stem = TiPlaneRect.r_ll;
        loc->nloc_dir = -1;
        term.nterm_name = (char *) text;
        term.nterm_net = &net;
        term.nterm_locs = loc;
        locs.push_back(loc);
        return loc;
    }

    WindowRec *w = nullptr;
    NLNet net{};
    NLTerm term{};
    std::vector<NLTermLoc *> locs;
};

// ---- channel definitions ----

TEST_F(GARouter, ChannelsRoundOntoTheGridAndMayOnlyTouch)
{
    DefaultSection(4);
    struct Case {
        Rect area;
        Rect rounded;
        bool rounds, defined;
    } cases[] = {
        {dwRect(1, 1, 10, 10), dwRect(2, 2, 10, 10), true, true},
        {dwRect(10, 2, 18, 10), dwRect(10, 2, 18, 10), false, true},     // touches the first
        {dwRect(9, 9, 14, 20), dwRect(10, 10, 14, 22), true, true},      // touches both corners
        {dwRect(8, 8, 12, 12), dwRect(6, 6, 14, 14), true, false},       // shares area
        {dwRect(41, 40, 43, 60), dwRect(42, 38, 42, 62), true, false},   // no grid line across
    };
    for (const Case &c : cases) {
        Rect r = c.area;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool ok = GADefineChannel(GCR_NORMAL, &r);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, c.rounded) << c.area;
        EXPECT_EQ(ok, c.defined) << c.area;
        char msg[200];
        snprintf(msg, sizeof msg, "Rounding channel to center-grid alignment: ll=(%d,%d) ur=(%d,%d)\n",
                 r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
        EXPECT_EQ(out, c.rounds ? msg : "") << c.area;
        if (!ok && c.rounded.r_xbot < c.rounded.r_xtop) {
            snprintf(msg, sizeof msg, "Channel ll=(%d,%d) ur=(%d,%d) overlaps existing channels\n",
                     r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
            EXPECT_EQ(err, msg);
        }
    }
    int n = 0;
    for (GCRChannel *ch = gaChannelList; ch != nullptr; ch = ch->gcr_next) n++;
    EXPECT_EQ(n, 3);
    // Cleared: the same area may be defined again.
    gaClearChannels();
    Rect again = dwRect(2, 2, 10, 10);
    EXPECT_TRUE(GADefineChannel(GCR_HRIVER, &again));
    EXPECT_EQ(gaChannelList->gcr_type, GCR_HRIVER);
    EXPECT_TRUE(rtrtest::Botches().empty());
}

TEST_F(GARouter, AChannelRoutersDecompositionLeavesTheDefinitionsAlone)
{
    // The decomposition shares the channel plane: its channels there are
    // no gate-array channels to overlap.
    CellDef *chip = dwCell("chip");
    dwShow(w, chip, dwRect(-50, -50, 100, 100));
    Rect first = dwRect(4, 4, 32, 60), area = dwRect(0, 0, 80, 80);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(GADefineChannel(GCR_NORMAL, &first));
    RtrDecompose(EditCellUse, &area, nullptr);
    Rect beside = dwRect(32, 4, 60, 60), over = dwRect(18, 4, 46, 60);
    EXPECT_TRUE(GADefineChannel(GCR_HRIVER, &beside));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GADefineChannel(GCR_NORMAL, &over));
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // A route puts the definitions back into the plane.
    gaChannelsToPlane();
    Point in = {10, 10}, out = {70, 70};
    EXPECT_EQ(TiGetBody(TiSrPoint(nullptr, RtrChannelPlane, &in)), (ClientData) 0);
    EXPECT_EQ(TiGetBody(TiSrPoint(nullptr, RtrChannelPlane, &out)), (ClientData) 1);
}

TEST_F(GARouter, ARouteWithoutChannelsIsRefused)
{
    CellDef *chip = dwCell("chip");
    dwPaint(chip, "metal1", 0, 0, 10, 3);
    dwShow(w, chip, dwRect(-50, -50, 50, 50));
    testing::internal::CaptureStderr();
    int result = GARouteCmd(EditCellUse, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // Without the technology's maze style the route cannot start either.
    EXPECT_EQ(result, -1);
    EXPECT_NE(err.find("Could not initialize maze router.\n"), std::string::npos);
    EXPECT_EQ(Paint(chip, "metal1").size(), 1u);
}

TEST_F(GARouter, ARouteGivenUpAfterAnInternalErrorLeavesTheCellAsItWas)
{
    CellDef *chip = dwCell("chip");
    dwPaint(chip, "metal1", 0, 0, 10, 3);
    dwShow(w, chip, dwRect(-50, -50, 100, 100));
    Rect r = dwRect(0, 0, 60, 40);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(GADefineChannel(GCR_NORMAL, &r));
    gaChannelsToPlane();
    // The channel plane no longer agrees with the channel: material
    // across its edge.
    Rect bad = dwRect(50, 10, 70, 20);
    DBPlanePaint(RtrChannelPlane, &bad, DBStdWriteTbl(1), nullptr);
    NLNetList list{};
    HashInit(&list.nnl_names, 16, HT_STRINGKEYS);
    int before = DBWFeedbackCount;
    testing::internal::CaptureStderr();
    rtrRouteArea = r;
    int errors = GARoute(gaChannelList, EditCellUse, &list);
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(rtrtest::Botches().size(), 1u);
    EXPECT_NE(rtrtest::Botches()[0].find("gaSplitTile"), std::string::npos);
    EXPECT_NE(err.find("Routing abandoned after an internal error.\n"), std::string::npos);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(DBWFeedbackCount, before + 1);
    EXPECT_EQ(Paint(chip, "metal1"), std::vector<Rect>{dwRect(0, 0, 10, 3)});
    NLFree(&list);
}

// ---- stems across a river ----

TEST_F(GARouter, TheGridRangeOfALabelAcrossTheRiver)
{
    struct Case {
        int type;
        Rect label;
        int low, high, middle;
    } cases[] = {
        // A contact on its grid point: the middle moves up onto it.
        {GCR_HRIVER, dwRect(13, 13, 17, 17), 7, 14, 14},
        // A tall label: its middle line, the range from its bottom.
        {GCR_HRIVER, dwRect(15, 8, 19, 34), 7, 28, 14},
        {GCR_VRIVER, dwRect(8, 15, 34, 19), 7, 28, 14},
        // No grid line across the label leaves its stem the line below.
        {GCR_VRIVER, dwRect(-18, 0, -14, 4), -21, -21, -21},
    };
    for (const Case &c : cases) {
        int low, high, middle;
        gaStemGridRange(c.type, &c.label, &low, &high, &middle);
        EXPECT_EQ(low, c.low) << c.label;
        EXPECT_EQ(high, c.high) << c.label;
        EXPECT_EQ(middle, c.middle) << c.label;
    }
    int low, high, middle;
    gaStemGridRange(GCR_NORMAL, &cases[0].label, &low, &high, &middle);
    ASSERT_EQ(rtrtest::Botches().size(), 1u);
    EXPECT_NE(rtrtest::Botches()[0].find("Bad channel type in gaStemGridRange"), std::string::npos);
}

TEST_F(GARouter, StraightStemsStartOnlyOnLabelsWideEnough)
{
    CellDef *chip = dwCell("chip");
    dwPaint(chip, "metal1", 0, 0, 2, 10);
    dwPaint(chip, "metal1", 20, 0, 23, 10);
    dwShow(w, chip, dwRect(-50, -50, 80, 80));
    GAStem stem;
    // Narrower than metal: no vertical stem; as wide: one.
    Point end = {0, 39};
    EXPECT_FALSE(gaStemSimpleInit(EditCellUse, Location(chip, "metal1", dwRect(0, 8, 2, 10), "n"),
                                  &end, GCR_TOP, &stem));
    end = {20, 39};
    EXPECT_TRUE(gaStemSimpleInit(EditCellUse, Location(chip, "metal1", dwRect(20, 8, 23, 10), "m"),
                                 &end, GCR_TOP, &stem));
    EXPECT_EQ(stem.st_layer[0].sl_direct, dwRect(20, 10, 23, 39));
    EXPECT_EQ(stem.st_farContact, dwRect(19, 34, 23, 38));
}

TEST_F(GARouter, AContactTerminalBlockedForMetalTakesAPolyStem)
{
    // A poly contact terminal with metal across the way up: no straight
    // metal wire, metal only through a contact past the obstacle; the
    // straight poly wire is clear, and it is painted alone.
    CellDef *chip = dwCell("chip");
    dwPaint(chip, "pc", 13, 13, 17, 17);
    dwPaint(chip, "metal1", 0, 26, 40, 29);
    dwShow(w, chip, dwRect(-50, -50, 80, 80));
    NLTermLoc *loc = Location(chip, "pc", dwRect(13, 13, 17, 17), "t");
    Point end = {14, 46};
    GAStem stem;
    ASSERT_TRUE(gaStemSimpleInit(EditCellUse, loc, &end, GCR_TOP, &stem));
    EXPECT_FALSE(stem.st_layer[0].sl_directClear);
    EXPECT_TRUE(stem.st_layer[1].sl_directClear);
    EXPECT_FALSE(stem.st_nearClear);
    EXPECT_TRUE(stem.st_layer[1].sl_viaClear);
    EXPECT_TRUE(gaStemSimpleRoute(&stem, RtrLayer1Type, nullptr));
    EXPECT_TRUE(gaStemSimpleRoute(&stem, RtrLayer2Type, chip));
    EXPECT_EQ(Paint(chip, "poly"), std::vector<Rect>{dwRect(14, 17, 16, 46)});
    EXPECT_EQ(Paint(chip, "pc").size(), 1u);
}

TEST_F(GARouter, AMetalTerminalPassesUnderMetalInPoly)
{
    // A metal terminal with metal across its way left: a contact on the
    // terminal, poly under the obstacle, a contact near the end, metal on.
    CellDef *chip = dwCell("chip");
    dwPaint(chip, "metal1", 40, 13, 44, 17);
    dwPaint(chip, "metal1", 25, 0, 28, 30);
    dwShow(w, chip, dwRect(-50, -50, 80, 80));
    NLTermLoc *loc = Location(chip, "metal1", dwRect(40, 13, 44, 17), "t");
    Point end = {4, 14};
    GAStem stem;
    ASSERT_TRUE(gaStemSimpleInit(EditCellUse, loc, &end, GCR_LEFT, &stem));
    EXPECT_FALSE(stem.st_layer[0].sl_directClear);
    EXPECT_TRUE(stem.st_nearClear);
    EXPECT_TRUE(stem.st_farClear);
    EXPECT_TRUE(gaStemSimpleRoute(&stem, RtrLayer1Type, chip));
    EXPECT_EQ(Paint(chip, "pc"), (std::vector<Rect>{dwRect(6, 13, 10, 17), dwRect(40, 13, 44, 17)}));
    EXPECT_EQ(Paint(chip, "poly"), std::vector<Rect>{dwRect(10, 14, 40, 16)});
    EXPECT_TRUE(rtrtest::Botches().empty());
}

// ---- generated channel definitions ----

std::vector<std::string> Generate(int orient, Rect area)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    GAGenChannels(orient, &area, f);
    fclose(f);
    std::vector<std::string> lines;
    for (char *p = text, *nl; (nl = strchr(p, '\n')) != nullptr; p = nl + 1) lines.emplace_back(p, nl);
    free(text);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(GARouter, GeneratedChannels)
{
    CellDef *leaf = dwCell("leaf");
    dwPaint(leaf, "metal1", 0, 0, 14, 14);
    CellDef *chip = dwCell("chip");
    dwShow(w, chip, dwRect(-50, -50, 300, 300));
    // Without subcells: one normal channel, the area rounded.
    EXPECT_EQ(Generate(1, dwRect(-11, 0, 100, 69)),
              std::vector<std::string>{"garoute channel -11 4 100 67"});
    // Two subcells whose grown strips overlap make one strip.
    dwPlace(leaf, chip, 0, 0);
    dwPlace(leaf, chip, 18, 40);
    dwPlace(leaf, chip, 70, 0);
    EXPECT_EQ(Generate(1, dwRect(-20, -10, 110, 70)),
              (std::vector<std::string>{"garoute channel -11 -10 38 67 h",
                                        "garoute channel -20 -10 -11 67",
                                        "garoute channel 38 -10 59 67",
                                        "garoute channel 59 -10 87 67 h",
                                        "garoute channel 87 -10 110 67"}));
    // Across the other way: strips of the full width, the space between
    // in the vertical tiles of the strips' painting.
    EXPECT_EQ(Generate(2, dwRect(-20, -10, 110, 70)),
              (std::vector<std::string>{"garoute channel -17 -10 109 17 v",
                                        "garoute channel -17 17 109 31",
                                        "garoute channel -17 31 109 59 v",
                                        "garoute channel -17 59 109 70"}));
}

// ---- external stems ----

class Stems : public GARouter {
  protected:
    // Three cells stacked, the label on the middle one; the channels of
    // the decomposition of the area with their pins.
    CellDef *Stack(const Rect &label, const char *layer, int left = 0, int right = 35,
                   const char *suffix = "")
    {
        CellDef *leaf = dwCell((std::string("leaf") + suffix).c_str());
        DBPaintRect(leaf, &label, DBTypeFind(layer));
        dwPaint(leaf, "metal1", 0, 0, 3, 3);
        CellDef *chip = dwCell((std::string("chip") + suffix).c_str());
        dwPlace(leaf, chip, 0, 0);
        dwPlace(leaf, chip, 0, 70);
        dwPlace(leaf, chip, 0, -70);
        dwShow(w, chip, dwRect(-100, -100, 150, 150));
        Rect area = dwRect(left, -70, right, 105);
        testing::internal::CaptureStdout();
        RtrDecompose(EditCellUse, &area, nullptr);
        rtrMakeChannels();
        for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) RtrPinsInit(ch);
        testing::internal::GetCapturedStdout();
        return leaf;
    }

    // A net of its own with one terminal at a label of the cell.
    NLTermLoc *Net(CellDef *def, const char *layer, Rect r, const char *text)
    {
        NLNet *n = (NLNet *) callocZamix(sizeof(NLNet));
        NLTerm *t = (NLTerm *) callocZamix(sizeof(NLTerm));
        NLTermLoc *loc = Location(def, layer, r, text);
        locs.pop_back();
        loc->nloc_term = t;
        t->nterm_name = (char *) text;
        t->nterm_net = n;
        t->nterm_locs = loc;
        n->nnet_terms = t;
        n->nnet_next = list.nnl_nets;
        list.nnl_nets = n;
        return loc;
    }

    // Stems for every location, as a route assigns them; the output.
    std::string AssignAll()
    {
        testing::internal::CaptureStdout();
        RtrStemProcessAll(EditCellUse, &list, false,
                          [](CellUse *use, bool report, NLTermLoc *l, NLTerm *t, NLNet *n,
                             NLNetList *) { return RtrStemAssignExt(use, report, l, t, n); });
        return testing::internal::GetCapturedStdout();
    }

    static std::vector<int> Dirs(NLTermLoc *loc)
    {
        std::vector<int> dirs;
        for (; loc != nullptr; loc = loc->nloc_next) dirs.push_back(loc->nloc_dir);
        return dirs;
    }

    void TearDown() override
    {
        for (NLNet *n = list.nnl_nets, *nn; n != nullptr; n = nn) {
            nn = n->nnet_next;
            for (NLTermLoc *l = n->nnet_terms->nterm_locs, *ln; l != nullptr; l = ln) {
                ln = l->nloc_next;
                freeZamix(l);
            }
            freeZamix(n->nnet_terms);
            freeZamix(n);
        }
        GARouter::TearDown();
    }

    NLNetList list{};
};

TEST_F(Stems, APointLabelGetsNoStem)
{
    CellDef *leaf = Stack(dwRect(14, 14, 18, 18), "metal1");
    NLTermLoc *loc = Net(leaf, "metal1", dwRect(16, 16, 16, 16), "p");
    NLTerm *t = loc->nloc_term;
    EXPECT_FALSE(RtrStemAssignExt(EditCellUse, true, loc, t, t->nterm_net));
    Rect r;
    EXPECT_STREQ(DBWFeedbackNth(DBWFeedbackCount - 1, &r, nullptr, nullptr),
                 "Can't use point label for terminal:  use line or box instead");
    EXPECT_EQ(r, dwRect(15, 15, 17, 17));
}

TEST_F(Stems, ChannelsAboveAndBelowGiveTwoLocations)
{
    CellDef *leaf = Stack(dwRect(14, 14, 18, 18), "metal1");
    NLTermLoc *loc = Net(leaf, "metal1", dwRect(14, 14, 18, 18), "t");
    AssignAll();
    // Each stem its own location, its pin claimed for the net.
    ASSERT_EQ(Dirs(loc), (std::vector<int>{GCR_TOP, GCR_BOTTOM}));
    for (NLTermLoc *l = loc; l != nullptr; l = l->nloc_next) {
        ASSERT_NE(l->nloc_pin, nullptr);
        EXPECT_EQ(l->nloc_pin->gcr_net, (GCRNet *) loc->nloc_term->nterm_net);
        EXPECT_EQ(l->nloc_pin->gcr_segment, -1);
        EXPECT_EQ(l->nloc_pin->gcr_point.p_x, l->nloc_stem.p_x);
        EXPECT_EQ(l->nloc_pin->gcr_point.p_y, l->nloc_stem.p_y);
        EXPECT_EQ(l->nloc_pin->gcr_side, GeoOppositePos[l->nloc_dir]);
        EXPECT_EQ(l->nloc_stem.p_x, 14);
    }
    EXPECT_TRUE(rtrtest::Botches().empty());
}

TEST_F(Stems, StemsOfOneLabelKeepTheirDistance)
{
    // Channels on all four sides.  A small label: its stems up and down
    // would come too near those right and left at its corners, so it
    // keeps the first two; a label as wide as metal but lower leaves only
    // up and down.
    CellDef *leaf = Stack(dwRect(14, 14, 18, 18), "metal1", -40, 75);
    NLTermLoc *small = Net(leaf, "metal1", dwRect(14, 14, 18, 18), "s");
    AssignAll();
    EXPECT_EQ(Dirs(small), (std::vector<int>{GCR_TOP, GCR_BOTTOM}));
}

TEST_F(Stems, ALabelAsWideAsMetalButLowerLeavesOnlyVertically)
{
    // Not high enough for a metal wire across: up or down only, and only
    // one of them, the other being nearer than metal may be across it.
    CellDef *leaf = Stack(dwRect(14, 14, 17, 16), "metal1", -40, 75);
    NLTermLoc *loc = Net(leaf, "metal1", dwRect(14, 14, 17, 16), "t");
    AssignAll();
    EXPECT_EQ(Dirs(loc), (std::vector<int>{GCR_TOP}));
}

TEST_F(Stems, MaterialInTheWayMovesTheStemAGridStepAside)
{
    CellDef *leaf = Stack(dwRect(7, 14, 25, 18), "metal1");
    // Metal in the cell above the label's middle grid line: the stem up
    // moves one step left, the one down stays.
    dwPaint(leaf, "metal1", 13, 26, 16, 30);
    NLTermLoc *loc = Net(leaf, "metal1", dwRect(7, 14, 25, 18), "t");
    AssignAll();
    ASSERT_EQ(Dirs(loc), (std::vector<int>{GCR_TOP, GCR_BOTTOM}));
    EXPECT_EQ(loc->nloc_stem.p_x, 7);
    EXPECT_EQ(loc->nloc_next->nloc_stem.p_x, 14);
}

TEST_F(Stems, AStemKeepsClearOfAnotherNetsStem)
{
    // A tall label a at the top and b on the right edge below it: alone,
    // a leaves right too; with b's stem up taken first, a's way right
    // would cross it and is not taken.
    for (bool withB : {false, true}) {
        std::string name = withB ? "b" : "alone";
        CellDef *leaf = Stack(dwRect(20, 17, 24, 32), "metal1", -40, 75, name.c_str());
        // The newest net comes first.
        NLTermLoc *a = Net(leaf, "metal1", dwRect(20, 17, 24, 32), "a");
        NLTermLoc *b = nullptr;
        if (withB) {
            dwPaint(leaf, "metal1", 28, 14, 32, 18);
            b = Net(leaf, "metal1", dwRect(28, 14, 32, 18), "b");
        }
        AssignAll();
        std::vector<int> dirs = Dirs(a);
        bool right = std::find(dirs.begin(), dirs.end(), GCR_RIGHT) != dirs.end();
        EXPECT_EQ(right, !withB) << name;
        if (b != nullptr) {
            EXPECT_EQ(b->nloc_dir, GCR_TOP);
        }
    }
}

TEST_F(Stems, ATerminalWithoutACrossingIsReportedAndDropped)
{
    // Poly walled in by poly of its own cell up and down, no channel to
    // the sides: no crossing.
    CellDef *leaf = Stack(dwRect(14, 14, 16, 16), "poly", 0, 20);
    dwPaint(leaf, "poly", 14, 19, 16, 35);
    dwPaint(leaf, "poly", 14, 0, 16, 11);
    NLTermLoc *loc = Net(leaf, "poly", dwRect(14, 14, 16, 16), "x");
    NLTerm *t = loc->nloc_term;
    int before = DBWFeedbackCount;
    AssignAll();
    EXPECT_EQ(t->nterm_locs, nullptr);
    ASSERT_EQ(DBWFeedbackCount, before + 1);
    Rect r;
    EXPECT_STREQ(DBWFeedbackNth(before, &r, nullptr, nullptr), "No crossing reachable from terminal");
    EXPECT_EQ(r, dwRect(13, 13, 17, 17));
}

// ---- what river channels and failed routes leave to paint ----

GCRChannel *NewChannel(int type, int L, int W)
{
    GCRChannel *ch = GCRNewChannel(L, W);
    ch->gcr_type = type;
    int h = RtrGridSpacing / 2;
    ch->gcr_origin = {0, 0};
    ch->gcr_area = dwRect(RtrGridSpacing - h, RtrGridSpacing - h, (L + 1) * RtrGridSpacing - h,
                          (W + 1) * RtrGridSpacing - h);
    return ch;
}

TEST_F(GARouter, ARiverWireChangingLayersGetsItsContacts)
{
    // Track 1 of a horizontal river blocked for metal in columns 2 and 3:
    // poly there, metal elsewhere, a contact at each change.
    GCRChannel *ch = NewChannel(GCR_HRIVER, 5, 2);
    NLNet n{};
    ch->gcr_leftPins[1].gcr_net = ch->gcr_rightPins[1].gcr_net = (GCRNet *) &n;
    ch->gcr_result[2][1] |= GCRBLKM;
    ch->gcr_result[3][1] |= GCRBLKM;
    testing::internal::CaptureStdout();
    EXPECT_EQ(GCRRouteChannel(ch), 0);
    testing::internal::GetCapturedStdout();
    std::vector<int> contacts;
    for (int c = 0; c <= 6; c++)
        if (ch->gcr_result[c][1] & GCRX) contacts.push_back(c);
    EXPECT_EQ(contacts, (std::vector<int>{1, 4}));
    CellDef *chip = dwCell("chip");
    RtrPaintBack(ch, chip);
    EXPECT_EQ(Paint(chip, "pc"), (std::vector<Rect>{dwRect(6, 6, 10, 10), dwRect(27, 6, 31, 10)}));
    EXPECT_EQ(Paint(chip, "poly"), std::vector<Rect>{dwRect(10, 7, 27, 9)});
    GCRFreeChannel(ch);
}

TEST_F(GARouter, AnotherNetsTrackEndKeepsTheColumnInPoly)
{
    // Column 2 runs from the bottom pin to the top one; a track of another
    // net, not completed, ends at it on track 2.  Metal there would join
    // them: the column stays poly at that track.
    GCRChannel *ch = NewChannel(GCR_NORMAL, 3, 4);
    for (int t = 0; t <= 4; t++) ch->gcr_result[2][t] |= GCRU;
    ch->gcr_result[0][2] |= GCRR;
    ch->gcr_result[1][2] |= GCRR;
    rtrMaxMetal(ch);
    EXPECT_FALSE(ch->gcr_result[2][1] & GCRVM);
    EXPECT_FALSE(ch->gcr_result[2][2] & GCRVM);
    GCRFreeChannel(ch);
}

// ---- statistics and the test command ----

TEST_F(GARouter, PinStatisticsOfAClassWithoutPins)
{
    Rect r = dwRect(0, 0, 40, 40);
    testing::internal::CaptureStdout();
    GADefineChannel(GCR_NORMAL, &r);
    GCRChannel *ch = gaChannelList;
    RtrPinsInit(ch);
    gaPinStats(ch);
    std::string out = testing::internal::GetCapturedStdout();
    int pins = 2 * ch->gcr_length + 2 * ch->gcr_width;
    char want[300];
    snprintf(want, sizeof want,
             "Total pins: %d, clear: 0 (0.0%%)\nNorm chan pins: %d, clear: 0 (0.0%%)\n"
             "River chan pins: 0, clear: 0 (0.0%%)\n",
             pins, pins);
    EXPECT_NE(out.find(want), std::string::npos) << out;
}

} // namespace
