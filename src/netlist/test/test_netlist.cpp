// The router's net list built from the current netlist over a small chip:
// the places of each terminal, the messages and feedback of incomplete
// nets, the order of the nets to route, and net names.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "dbwind/test/dbwTestSupport.h"
#include "netlist/netlist.h"
#include "netmenu/netmenu.h"
#include "select/select.h"

namespace {

class NetList : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        SelectInit();
        NMinit();
    }

    void SetUp() override
    {
        w = dwReset();
        testing::internal::CaptureStderr();
        NMNewNetlist((std::string("nl_") + testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        testing::internal::GetCapturedStderr();
    }

    void TearDown() override
    {
        NMNewNetlist(nullptr);
    }

    // A chip of two gates, each with labels "in" (box) and "out" (box);
    // gate g1 has a second "out" label, gate g2 two point labels "pt" and
    // "pt2" at one place.
    CellUse *Chip()
    {
        CellDef *gate = dwCell("gate");
        dwPaint(gate, "metal1", 0, 0, 4, 10);
        Rect in = dwRect(0, 0, 2, 2), out = dwRect(2, 8, 4, 10), pt = dwRect(1, 5, 1, 5);
        DBPutLabel(gate, &in, 0, "in", DBTypeFind("metal1"));
        DBPutLabel(gate, &out, 0, "out", DBTypeFind("metal1"));
        DBPutLabel(gate, &pt, 0, "pt", DBTypeFind("metal1"));
        DBPutLabel(gate, &pt, 0, "pt2", DBTypeFind("metal1"));
        CellDef *twice = dwCell("twice");
        dwPaint(twice, "metal1", 0, 0, 4, 10);
        DBPutLabel(twice, &in, 0, "in", DBTypeFind("metal1"));
        DBPutLabel(twice, &out, 0, "out", DBTypeFind("metal1"));
        Rect out2 = dwRect(0, 8, 2, 10);
        DBPutLabel(twice, &out2, 0, "out", DBTypeFind("metal1"));
        CellDef *chip = dwCell("chip");
        DBUseSetId(dwPlace(twice, chip, 0, 0), "g1");
        DBUseSetId(dwPlace(gate, chip, 20, 0), "g2");
        dwShow(w, chip, dwRect(-10, -10, 40, 30));
        return EditCellUse;
    }

    static std::map<std::string, int> Locations(NLNetList &list)
    {
        std::map<std::string, int> out;
        for (NLNet *n = list.nnl_nets; n != nullptr; n = n->nnet_next)
            for (NLTerm *t = n->nnet_terms; t != nullptr; t = t->nterm_next) {
                int k = 0;
                for (NLTermLoc *l = t->nterm_locs; l != nullptr; l = l->nloc_next) {
                    k++;
                    EXPECT_EQ(l->nloc_term, t);
                    EXPECT_EQ(l->nloc_dir, -1);
                    EXPECT_EQ(l->nloc_stem.p_x, TiPlaneRect.r_xbot);
                }
                out[t->nterm_name] = k;
            }
        return out;
    }

    WindowRec *w = nullptr;
};

TEST_F(NetList, AnEmptyNetlistHasNoNets)
{
    CellUse *use = Chip();
    NLNetList list;
    EXPECT_EQ(NLBuild(use, &list), 0);
    EXPECT_EQ(list.nnl_nets, nullptr);
    NLFree(&list);
}

TEST_F(NetList, TerminalsAndTheirPlaces)
{
    CellUse *use = Chip();
    NMAddTerm("g1/out", "g2/in");
    NMAddTerm("g2/out", "g2/out");          // a net of one terminal
    NMAddTerm("g9/none", "g1/in");          // one terminal never found
    int before = DBWFeedbackCount;
    NLNetList list;
    testing::internal::CaptureStderr();
    EXPECT_EQ(NLBuild(use, &list), 3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Terminal g9/none couldn't be found\n");
    EXPECT_EQ(list.nnl_numNets, 3);
    std::map<std::string, int> locs = Locations(list);
    EXPECT_EQ(locs, (std::map<std::string, int>{
                        {"g1/out", 2}, {"g2/in", 1}, {"g2/out", 1}, {"g9/none", 0}, {"g1/in", 1}}));
    // The net of g1/out reaches over both of its labels and g2/in.
    for (NLNet *n = list.nnl_nets; n != nullptr; n = n->nnet_next) {
        std::string name = NLNetName(n);
        if (name == "g2/in" || name == "g1/out") {
            EXPECT_EQ(n->nnet_area, dwRect(0, 0, 22, 10));
        }
    }
    // The lone terminal is shown one unit larger than its label.
    ASSERT_EQ(DBWFeedbackCount, before + 1);
    Rect r;
    CellDef *root;
    int style;
    char *text = DBWFeedbackNth(before, &r, &root, &style);
    EXPECT_STREQ(text, "Net g2/out has only one terminal");
    EXPECT_EQ(r, dwRect(21, 7, 25, 11));
    NLFree(&list);
}

TEST_F(NetList, SortedSmallestFirstWithoutNetsOfOnePlace)
{
    CellUse *use = Chip();
    NMAddTerm("g1/in", "g2/out");           // across the chip
    NMAddTerm("g2/pt", "g2/pt2");           // points at one place
    NMAddTerm("g2/in", "g9/gone");          // one place in all
    NMAddTerm("g1/out", "g1/out");          // one terminal
    testing::internal::CaptureStderr();
    NLNetList list;
    NLBuild(use, &list);
    testing::internal::GetCapturedStderr();
    Heap heap;
    NLSort(&list, &heap);
    std::vector<std::set<std::string>> order;
    HeapEntry e;
    while (HeapRemoveTop(&heap, &e) != nullptr) {
        std::set<std::string> names;
        for (NLTerm *t = ((NLNet *) e.he_id)->nnet_terms; t != nullptr; t = t->nterm_next)
            names.insert(t->nterm_name);
        order.push_back(names);
    }
    HeapKill(&heap, nullptr);
    // The nets of two terminals and more than one place; points at one
    // place have the half-perimeter 0.
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], (std::set<std::string>{"g2/pt", "g2/pt2"}));
    EXPECT_EQ(order[1], (std::set<std::string>{"g1/in", "g2/out"}));
    NLFree(&list);
}

TEST_F(NetList, NamesOfNets)
{
    EXPECT_STREQ(NLNetName(nullptr), "(NULL)");
    EXPECT_STREQ(NLNetName((NLNet *) (intptr_t) 7), "#7");
    NLNet bare{};
    char want[40];
    snprintf(want, sizeof want, "[0x%lx]", (unsigned long) (uintptr_t) &bare);
    EXPECT_STREQ(NLNetName(&bare), want);
    NLTerm t{};
    char name[] = "a/b";
    t.nterm_name = name;
    bare.nnet_terms = &t;
    EXPECT_EQ(NLNetName(&bare), name);
}

} // namespace
