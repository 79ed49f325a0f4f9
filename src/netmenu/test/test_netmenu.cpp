// The netlist module on the layout windows' test set-up: the nets' rings
// and what undo records of them, the measurements of the router's layers
// (over all nets with a log, and over the selection), and the highlights
// of the show cell and of the selected net's points as the display
// receives them.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "dbwind/test/dbwTestSupport.h"
#include "netmenu/netmenu.h"
#include "select/select.h"
#include "signals/signals.h"
#include "undo/undo.h"

namespace {

class Netlist : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        SelectInit();
        NMinit();
    }

    void SetUp() override
    {
        w = dwReset();
        UndoFlush();
        // A netlist of the test's own, new (no file of that name).
        testing::internal::CaptureStderr();
        NMNewNetlist((std::string("nm_") + testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        testing::internal::GetCapturedStderr();
        UndoFlush();
    }

    void TearDown() override
    {
        NMSetRouterTypes(nullptr);
        NMNewNetlist(nullptr);
    }

    static std::set<std::set<std::string>> Current()
    {
        std::set<std::set<std::string>> nets;
        std::vector<std::set<std::string>> list;
        NMEnumNets(
            [](char *name, bool first, ClientData cd) {
                auto *l = (std::vector<std::set<std::string>> *) cd;
                if (first) l->emplace_back();
                l->back().insert(name);
                return 0;
            },
            (ClientData) &list);
        for (auto &n : list) nets.insert(n);
        return nets;
    }

    // A chip: two gates whose metal1 pads are labelled in and out, the
    // first's out wired to the second's in by metal1 with a via in the
    // middle and metal2 rising from it.
    CellDef *Chip()
    {
        CellDef *gate = dwCell("gate");
        dwPaint(gate, "metal1", 0, 4, 2, 6);
        dwPaint(gate, "metal1", 8, 4, 10, 6);
        Rect in = dwRect(0, 4, 2, 6), out = dwRect(8, 4, 10, 6);
        DBPutLabel(gate, &in, 0, "in", DBTypeFind("metal1"));
        DBPutLabel(gate, &out, 0, "out", DBTypeFind("metal1"));
        CellDef *chip = dwCell("chip");
        DBUseSetId(dwPlace(gate, chip, 0, 0), "g1");
        DBUseSetId(dwPlace(gate, chip, 20, 0), "g2");
        dwPaint(chip, "metal1", 8, 4, 22, 6);
        dwPaint(chip, "m2contact", 14, 4, 16, 6);
        dwPaint(chip, "metal2", 14, 6, 16, 20);
        dwShow(w, chip, dwRect(-10, -10, 40, 30));
        return chip;
    }

    static TxCommand Command(std::vector<const char *> words)
    {
        static std::vector<std::string> store;
        store.assign(words.begin(), words.end());
        TxCommand cmd{};
        cmd.tx_argc = (int) store.size();
        for (size_t i = 0; i < store.size(); i++) cmd.tx_argv[i] = store[i].data();
        return cmd;
    }

    WindowRec *w = nullptr;
};

using NetSet = std::set<std::set<std::string>>;

TEST_F(Netlist, RingsAndWhatUndoRecords)
{
    // A terminal added to itself is a net of one.
    EXPECT_STREQ(NMAddTerm("t", "t"), "t");
    EXPECT_EQ(Current(), (NetSet{{"t"}}));
    UndoCloseGroup();
    NMAddTerm("a", "t");
    NMAddTerm("b", "c");            // c was in no net: it comes with b
    UndoCloseGroup();
    EXPECT_EQ(Current(), (NetSet{{"t", "a"}, {"b", "c"}}));

    // Joining two terminals of one net records nothing.
    NMJoinNets("a", "t");
    UndoCloseGroup();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(Current(), (NetSet{{"t"}}));
    EXPECT_EQ(UndoForward(1), 1);

    // A move from one net to another, undone, puts it back.
    NMAddTerm("a", "b");
    UndoCloseGroup();
    EXPECT_EQ(Current(), (NetSet{{"t"}, {"a", "b", "c"}}));
    UndoBackward(1);
    EXPECT_EQ(Current(), (NetSet{{"t", "a"}, {"b", "c"}}));

    NMJoinNets("t", "c");
    UndoCloseGroup();
    EXPECT_EQ(Current(), (NetSet{{"t", "a", "b", "c"}}));
    UndoBackward(1);
    EXPECT_EQ(Current(), (NetSet{{"t", "a"}, {"b", "c"}}));
    UndoForward(1);
    NMDeleteNet("b");
    UndoCloseGroup();
    EXPECT_EQ(Current(), NetSet{});
    UndoBackward(1);
    EXPECT_EQ(Current(), (NetSet{{"t", "a", "b", "c"}}));

    // An enumeration stopped early says so and leaves no terminal marked.
    EXPECT_TRUE(NMEnumNets([](char *, bool, ClientData) { return 1; }, nullptr));
    EXPECT_EQ(Current(), (NetSet{{"t", "a", "b", "c"}}));
    std::vector<std::string> ring;
    EXPECT_FALSE(NMEnumTerms("b", [](char *n, ClientData cd) {
        ((std::vector<std::string> *) cd)->push_back(n);
        return 0;
    }, (ClientData) &ring));
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring[0], "b");
}

TEST_F(Netlist, MeasureOverTheNetsAndTheSelection)
{
    Chip();
    NMAddTerm("g1/out", "g1/out");
    NMAddTerm("g2/in", "g1/out");
    TxCommand cmd = Command({"measure", "all"});
    testing::internal::CaptureStdout();
    NMCmdMeasure(w, &cmd);
    // Until the router's layers are known nothing counts.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Total: 0;  Metal: 0;  Poly: 0;  Vias: 0\n");

    NMRouterTypes types = {DBTypeFind("metal1"), DBTypeFind("poly"), DBTypeFind("m2contact")};
    NMSetRouterTypes(&types);
    std::string log = testing::TempDir() + "nm_measure.log";
    cmd = Command({"measure", "all", log.c_str()});
    testing::internal::CaptureStdout();
    NMCmdMeasure(w, &cmd);
    // Metal: 24 units of area (the wire less the via) at width 2; the via
    // counts the contact width.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Log file is " + log + "\nTotal: 14;  Metal: 12;  Poly: 0;  Vias: 1\n");
    FILE *f = fopen(log.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[200] = "";
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    fclose(f);
    EXPECT_TRUE(std::string(line) == "Net g1/out total: 14;  Metal: 12;  Poly: 0;  Vias: 1\n"
                || std::string(line) == "Net g2/in total: 14;  Metal: 12;  Poly: 0;  Vias: 1\n")
        << line;

    // The selection: the wire's paint selected in the window.
    HierContext scx;
    scx.scx_use = (CellUse *) w->w_surface;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = dwRect(8, 4, 22, 6);
    scx.scx_trans = GeoIdentityTransform;
    SelectClear();
    SelectArea(&scx, &DBAllButSpaceAndDRCBits, dwData(w)->windowMask);
    cmd = Command({"measure"});
    testing::internal::CaptureStdout();
    NMCmdMeasure(w, &cmd);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Total: 14;  Metal: 12;  Poly: 0;  Vias: 1\n");
    SelectClear();

    // The usage and errors.
    testing::internal::CaptureStderr();
    cmd = Command({"measure", "all", "x", "y"});
    NMCmdMeasure(w, &cmd);
    cmd = Command({"measure", "some"});
    NMCmdMeasure(w, &cmd);
    cmd = Command({"measure", "all", "/nonexistent/dir/log"});
    NMCmdMeasure(w, &cmd);
    NMNewNetlist(nullptr);
    cmd = Command({"measure", "all"});
    NMCmdMeasure(w, &cmd);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Usage: measure [all [filename]]\nUnknown option \"some\"\n"
              "Can't open /nonexistent/dir/log\nFirst select a net list!\n");
}

TEST_F(Netlist, AnInterruptedCullDeletesNothing)
{
    Chip();
    NMAddTerm("g1/out", "g2/in");
    testing::internal::CaptureStdout();
    SigInterruptPending = 1;
    NMCull();
    SigInterruptPending = 0;
    EXPECT_EQ(Current(), (NetSet{{"g1/out", "g2/in"}}));
    NMCull();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No fully-wired nets found.\nOne fully-wired net deleted from the netlist.\n");
    EXPECT_EQ(Current(), NetSet{});
}

TEST_F(Netlist, ShowCellSolidAtOnePixelPerUnitPaleWhenZoomedIn)
{
    CellDef *chip = Chip();
    NMAddTerm("g1/out", "g2/in");
    testing::internal::CaptureStdout();
    NMShowRoutedNet("g1/out");
    testing::internal::GetCapturedStdout();

    Plane *areas = DBPlaneCreate(TT_SPACE);
    PaintResultType row[TT_MAXTYPES];
    for (auto &r : row) r = 1;
    Rect all = dwRect(-100, -100, 100, 100);
    DBPlanePaint(areas, &all, row, nullptr);
    auto styles = [&](int scale) {
        int saved = w->w_scale;
        w->w_scale = scale;
        dwDraws.clear();
        (*GrLockProc)(w, true);
        nmShowRedisplay(w, areas);
        (*GrUnlockProc)(w);
        w->w_scale = saved;
        std::set<int> s;
        for (const DwDraw &d : dwDrawsOf("fill")) s.insert(d.style);
        return s;
    };
    EXPECT_EQ(styles(4096), std::set<int>{GR_STYLE_SOLID});
    EXPECT_EQ(styles(4097), std::set<int>{GR_STYLE_PALE});
    // The wire and the metal2 on the via: the net's whole material.
    EXPECT_GE(dwDrawsOf("fill").size(), 3u);

    NMUnsetCell();
    EXPECT_TRUE(styles(4096).empty());
    DBPlaneFreeTiles(areas);
    TiFreePlane(areas);
    (void) chip;
}

TEST_F(Netlist, SelectedNetPointsAreOutlinedOnce)
{
    Chip();
    NMAddTerm("g1/out", "g2/in");
    testing::internal::CaptureStdout();
    NMSelectNet("g1/out");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Selected net is now \"g1/out\".\n");
    Point p = {9, 5};
    NMShowPoint(&p);                // already there: nothing more
    dwRedrawAll();
    // Two points, four bars each, two pixels thick, in the solid highlight
    // style; each drawn once.
    std::vector<DwDraw> bars = dwDrawsOf("fill", GR_STYLE_SOLID);
    EXPECT_EQ(bars.size(), 8u);
    Rect s = dwScreen(w, dwRect(9 - 15, 5 - 15, 9 + 15, 5 + 15));
    for (const Rect &bar : {dwRect(s.r_xbot, s.r_ybot, s.r_xtop, s.r_ybot + 1),
                            dwRect(s.r_xbot, s.r_ytop - 1, s.r_xtop, s.r_ytop),
                            dwRect(s.r_xbot, s.r_ybot, s.r_xbot + 1, s.r_ytop),
                            dwRect(s.r_xtop - 1, s.r_ybot, s.r_xtop, s.r_ytop)}) {
        int n = 0;
        for (const DwDraw &d : bars) n += d.r == bar;
        EXPECT_EQ(n, 1) << bar;
    }
    NMSelectNet(nullptr);
    dwRedrawAll();
    EXPECT_TRUE(dwDrawsOf("fill", GR_STYLE_SOLID).empty());
}

} // namespace
