// The switch-level simulator's evaluation on small netlists: static gates
// against their truth tables, stored charge, charge sharing, fights and
// unknown gates, ratioed logic, an oscillator bounded by the step, the
// interrupt, and the names a node is found by.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/swEngine.h"

namespace {

using sw::HIGH;
using sw::LOW;
using sw::UNKNOWN;

struct Net {
    sw::Network net;
    std::vector<std::string> errors;

    explicit Net(const std::string &text)
    {
        std::istringstream in(text);
        net.Read(in, &errors);
    }

    int N(const std::string &name)
    {
        int i = net.Find(name);
        EXPECT_GE(i, 0) << name;
        return i;
    }

    void Set(const std::string &name, sw::Value v)
    {
        ASSERT_TRUE(net.SetInput(N(name), v)) << name;
    }

    bool Run(long long ticks = 100)
    {
        return net.Step(ticks, [] { return false; }, [](int) {});
    }

    char V(const std::string &name)
    {
        return sw::ValueChar(net.Nodes()[N(name)].value);
    }

    // Each step of a table: the inputs set, a run, then the values of
    // nodes ("s=1 t=X").
    struct Step {
        std::vector<std::pair<std::string, sw::Value>> set;
        std::string expect;
    };

    void Table(const std::vector<Step> &steps)
    {
        int i = 0;
        for (const Step &st : steps) {
            for (auto &[name, v] : st.set) Set(name, v);
            Run();
            std::istringstream in(st.expect);
            for (std::string w; in >> w;) {
                std::string name = w.substr(0, w.size() - 2);
                EXPECT_EQ(std::string(1, V(name)), w.substr(w.size() - 1))
                    << "step " << i << ": " << name;
            }
            i++;
        }
    }
};

// A CMOS inverter between in and out.
std::string Inverter(const std::string &in, const std::string &out)
{
    return "p " + in + " Vdd! " + out + " 200 400 0 0\n" + "n " + in + " " + out +
           " Gnd! 200 400 0 0\n";
}

TEST(Evaluation, InverterChainFollowsItsInput)
{
    Net n(Inverter("in", "a") + Inverter("a", "b") + Inverter("b", "c"));
    ASSERT_TRUE(n.errors.empty());
    n.Run();
    EXPECT_EQ(n.V("c"), 'X');   // nothing set yet
    for (auto [v, in, a, b, c] : {std::tuple{HIGH, '1', '0', '1', '0'},
                                  std::tuple{LOW, '0', '1', '0', '1'},
                                  std::tuple{UNKNOWN, 'X', 'X', 'X', 'X'},
                                  std::tuple{HIGH, '1', '0', '1', '0'}}) {
        n.Set("in", v);
        EXPECT_EQ(n.V("in"), in);
        n.Run();
        EXPECT_EQ(std::string() + n.V("a") + n.V("b") + n.V("c"), std::string() + a + b + c)
            << "in=" << in;
    }
}

TEST(Evaluation, ChangesTakeOneUnitPerStage)
{
    Net n(Inverter("in", "a") + Inverter("a", "b") + Inverter("b", "c"));
    n.Set("in", HIGH);
    n.Run();
    n.Set("in", LOW);
    n.Run(2);
    EXPECT_EQ(std::string() + n.V("a") + n.V("b") + n.V("c"), "100");
    n.Run(1);
    EXPECT_EQ(n.V("c"), '1');
    EXPECT_EQ(n.net.Time(), 103);
}

TEST(Evaluation, NandAndNorTruthTables)
{
    // NAND: two p-transistors in parallel, two n-transistors in series
    // through the inner node m; NOR the other way about.
    Net n("p a Vdd! nand 2 4\np b Vdd! nand 2 4\nn a nand m 2 4\nn b m Gnd! 2 4\n"
          "p a Vdd! k 2 4\np b k nor 2 4\nn a nor Gnd! 2 4\nn b nor Gnd! 2 4\n");
    ASSERT_TRUE(n.errors.empty());
    struct Case {
        sw::Value a, b;
        char nand, nor;
    };
    for (Case c : {Case{LOW, LOW, '1', '1'}, Case{LOW, HIGH, '1', '0'}, Case{HIGH, LOW, '1', '0'},
                   Case{HIGH, HIGH, '0', '0'},
                   // An unknown input decides nothing the other one does
                   // not decide already.
                   Case{UNKNOWN, LOW, '1', 'X'}, Case{UNKNOWN, HIGH, 'X', '0'},
                   Case{HIGH, UNKNOWN, 'X', '0'}, Case{LOW, UNKNOWN, '1', 'X'}}) {
        n.Set("a", c.a);
        n.Set("b", c.b);
        n.Run();
        EXPECT_EQ(n.V("nand"), c.nand) << sw::ValueChar(c.a) << sw::ValueChar(c.b);
        EXPECT_EQ(n.V("nor"), c.nor) << sw::ValueChar(c.a) << sw::ValueChar(c.b);
    }
}

TEST(Evaluation, StoredChargeAndItsSharing)
{
    // in passes through g onto s; s and t can be joined through j.  Cut
    // off, s keeps its charge whatever the input does; t, never driven,
    // is X, and joined to s the charges differ and both are X; driven
    // again both follow, and cut off again both keep 0 and agree.
    Net n("n g in s 2 4\nn j s t 2 4\n" + Inverter("s", "sb"));
    n.Table({{{{"j", LOW}, {"g", HIGH}, {"in", HIGH}}, "s=1 sb=0"},
             {{{"g", LOW}}, ""},
             {{{"in", LOW}}, "s=1 sb=0 t=X"},
             {{{"j", HIGH}}, "s=X t=X"},
             {{{"g", HIGH}}, "t=0"},
             {{{"g", LOW}, {"in", HIGH}}, "s=0 t=0 sb=1"}});
}

TEST(Evaluation, FightsAndUnknownSwitches)
{
    // Two inputs onto one node: equal strengths fight to X; through an
    // unknown switch the other input makes the node X only when it could
    // win.
    Net n("n g1 a out 2 4\nn g2 b out 2 4\n");
    n.Table({{{{"a", HIGH}, {"b", LOW}, {"g1", HIGH}, {"g2", HIGH}}, "out=X"},
             {{{"g2", LOW}}, "out=1"},
             {{{"g2", UNKNOWN}}, "out=X"},
             {{{"b", HIGH}}, "out=1"}});
}

TEST(Evaluation, RatioedLogicWithADepletionLoad)
{
    // The depletion pull-up is weaker than the pull-down it fights; an
    // unknown pull-down against it gives an unknown.
    Net n("d out Vdd out 2 8\ne in out GND 2 4\n");
    ASSERT_TRUE(n.errors.empty());
    n.Table({{{{"in", HIGH}}, "out=0"}, {{{"in", LOW}}, "out=1"}, {{{"in", UNKNOWN}}, "out=X"}});
}

TEST(Evaluation, AnOscillatorRunsForTheStepOnlyAndStops)
{
    Net n(Inverter("a", "b") + Inverter("b", "c") + Inverter("c", "d") + "n en d a 2 4\n");
    // Settled open, then closed: the ring runs for the whole step and is
    // still going at its end.
    n.Set("en", LOW);
    n.Set("a", LOW);
    n.Run(10);
    EXPECT_EQ(n.V("d"), '1');
    n.Set("en", HIGH);
    ASSERT_TRUE(n.net.Release(n.N("a")));
    int changes = 0;
    n.net.At(n.N("a")).traced = true;
    EXPECT_TRUE(n.net.Step(60, [] { return false; }, [&](int) { changes++; }));
    EXPECT_EQ(n.net.Time(), 70);
    EXPECT_GE(changes, 10);
    // The interrupt ends a step between units of time.
    int polls = 0;
    EXPECT_FALSE(n.net.Step(1000000, [&] { return ++polls > 5; }, [](int) {}));
    EXPECT_LT(n.net.Time(), 100);
}

TEST(Names, AliasesSuppliesCoordinatesAndBadLines)
{
    Net n("| units: 100 tech: scmos\n"
          "n in out Gnd! 200 400 10 20 g=a\n"
          "p in Vdd! out 200 400 10 40\n"
          "C out GND 3.5\n"
          "= out u1/x#\n"
          "= out OUT\n"
          "= n_1_2# named\n"
          "A out res:skip\n"
          "z nonsense\n"
          "n a b\n");
    ASSERT_EQ(n.errors.size(), 2u);
    EXPECT_EQ(n.errors[0], "line 9: unknown line \"z\"");
    EXPECT_EQ(n.errors[1], "line 10: a transistor needs a gate, a source and a drain");
    int out = n.N("out");
    // The aliases, a generated name without its '#', a global one without
    // its '!', and the terminals of the transistors by position.
    for (const char *name : {"u1/x#", "u1/x", "OUT", "@=s10,20", "@=d10,40"})
        EXPECT_EQ(n.net.Find(name), out) << name;
    EXPECT_EQ(n.net.Find("Gnd"), n.net.Find("Gnd!"));
    EXPECT_EQ(n.net.Find("@=d10,20"), n.net.Find("Gnd!"));
    EXPECT_EQ(n.net.Find("@=g10,40"), n.net.Find("in"));
    for (const char *name : {"nope", "@=g10,21", "@=q10,20", "@=g10", "@=gx,y"})
        EXPECT_EQ(n.net.Find(name), -1) << name;
    // A node is shown by its plainest name.
    EXPECT_EQ(n.net.Nodes()[out].name, "out");
    EXPECT_EQ(n.net.Nodes()[n.N("n_1_2#")].name, "named");
    // Supplies are inputs for good.
    EXPECT_FALSE(n.net.SetInput(n.N("Vdd!"), LOW));
    EXPECT_EQ(n.V("Vdd!"), '1');
    EXPECT_EQ(n.V("Gnd!"), '0');
    n.Set("in", LOW);
    n.Run();
    EXPECT_EQ(n.V("OUT"), '1');
    EXPECT_TRUE(n.net.HasCoords());
    // One transistor without its position: no coordinate names.
    Net m("n a b c 2 4 0 0\nn a b c 2 4\n");
    EXPECT_FALSE(m.net.HasCoords());
    EXPECT_FALSE(Net("").net.HasCoords());
}

} // namespace
