// The routers' technology section: the default technology's own section,
// and the lines that are wrong in part or whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "router/router.h"
#include "router/test/rtrTestSupport.h"
#include "tech/tech.h"

namespace {

void LoadTechnology()
{
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    rtrtest::RegisterTechSections();
    testing::internal::CaptureStdout();
    bool ok = TechLoad(ZAMIX_SOURCE_DIR "/sys/scmos");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok);
}

TileType T(const char *name)
{
    return DBTypeFind(name);
}

class RouterTech : public ::testing::Test {
  protected:
    void SetUp() override
    {
        LoadTechnology();
        RtrTechInit();
    }

    // Feeds one line; returns what it reported (the message after the
    // reader's heading).
    std::string Line(std::vector<std::string> words)
    {
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        testing::internal::CaptureStderr();
        EXPECT_TRUE(RtrTechLine("router", (int) argv.size(), argv.data()));
        std::string err = testing::internal::GetCapturedStderr();
        size_t tab = err.find("\n\t");
        return tab == std::string::npos ? err : err.substr(tab + 2);
    }
};

TEST_F(RouterTech, DefaultTechnologyHandsItsWidthsDown)
{
    // The default technology's own section, read again.
    DBWRouterWidths two = {2, 2, 2};
    DBWSetRouterWidths(&two);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool ok = TechLoad(ZAMIX_SOURCE_DIR "/sys/scmos");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(ok);
    EXPECT_EQ(RtrLayer1Type, T("metal1"));
    EXPECT_EQ(RtrLayer2Type, T("poly"));
    EXPECT_EQ(RtrContactType, T("pc"));
    EXPECT_EQ(RtrGridSpacing, 7);
    EXPECT_EQ(RtrContactOffset, -1);  // (3 - 1 - 4) / 2
    // pc is an obstacle of both layers: the larger separation, 3.
    EXPECT_EQ(RtrSepUp[T("pc")], 4 - 1 + 3);
    EXPECT_EQ(RtrSepDown[T("pc")], 3 + 1);
    EXPECT_EQ(RtrSepUp[T("ndiff")], 4 - 1 + 1);
    EXPECT_EQ(RtrMaxSepUp, 6);
    EXPECT_EQ(RtrMaxSepDown, 4);
    const DBWRouterWidths *w = DBWGetRouterWidths();
    EXPECT_EQ(w->layer1Width, 3);
    EXPECT_EQ(w->layer2Width, 2);
    EXPECT_EQ(w->contactWidth, 4);
}

TEST_F(RouterTech, LayerLines)
{
    // Type and width alone: both set, the obstacles emptied; an odd word
    // after them is reported and the rest stays set.
    Line({"layer1", "metal2", "5", "poly", "1"});
    EXPECT_EQ(Line({"layer1", "metal1", "3"}), "");
    EXPECT_EQ(RtrLayer1Type, T("metal1"));
    EXPECT_EQ(RtrLayer1Width, 3);
    EXPECT_TRUE(TTMaskIsZero(&RtrLayer1Obstacles));
    EXPECT_EQ(Line({"layer1", "poly", "4", "metal2"}),
              "Wrong number of arguments in router layer1 statement.\n");
    EXPECT_EQ(RtrLayer1Type, T("poly"));
    EXPECT_EQ(RtrLayer1Width, 4);
    EXPECT_EQ(Line({"layer1", "poly"}), "Wrong number of arguments in router layer1 statement.\n");
    EXPECT_EQ(RtrLayer1Width, 4);

    // A bad width and a bad type keep the old values.
    EXPECT_EQ(Line({"layer2", "metal1", "0"}), "Layer2 width must be positive; 0 is illegal.\n");
    EXPECT_EQ(RtrLayer2Width, 2);
    EXPECT_EQ(RtrLayer2Type, T("metal1"));
    EXPECT_NE(Line({"layer2", "nosuch", "3"}), "");
    EXPECT_EQ(RtrLayer2Type, T("metal1"));
    EXPECT_EQ(RtrLayer2Width, 3);
}

TEST_F(RouterTech, SizesBeyondAnyLayoutAreRefused)
{
    // Each keeps the value it had, so that the final sums stay finite.
    const std::string tooLarge = "Router distance 2147483647 is too large (at most 134217727).\n";
    EXPECT_EQ(Line({"layer1", "metal1", "3", "poly", "2"}), "");
    std::string twice = Line({"layer1", "metal1", "2147483647", "poly", "2147483647"});
    EXPECT_EQ(twice.substr(0, tooLarge.size()), tooLarge);
    EXPECT_EQ(twice.substr(twice.size() - tooLarge.size()), tooLarge);
    EXPECT_EQ(RtrLayer1Width, 3);
    EXPECT_EQ(RtrLayer1Seps[T("poly")], 2);
    EXPECT_EQ(Line({"layer2", "poly", "134217727", "metal1", "134217727"}), "");
    EXPECT_EQ(Line({"contacts", "pc", "134217727", "134217727", "134217727"}), "");
    RtrTechFinal();
    EXPECT_EQ(RtrMaxSepUp, 134217727 + (134217727 - 1 - 134217727) / 2 + 2 * 134217727);
}

TEST_F(RouterTech, Separations)
{
    // A negative separation is reported; its types are still obstacles,
    // with the separations they had.
    Line({"layer1", "metal1", "3", "metal2", "5"});
    EXPECT_EQ(Line({"layer1", "metal1", "3", "metal2,poly", "-1"}),
              "Layer1 obstacle separation must be positive; -1 is illegal.\n");
    EXPECT_TRUE(TTMaskHasType(&RtrLayer1Obstacles, T("metal2")));
    EXPECT_TRUE(TTMaskHasType(&RtrLayer1Obstacles, T("poly")));
    EXPECT_EQ(RtrLayer1Seps[T("metal2")], 5);
    EXPECT_EQ(RtrLayer1Seps[T("poly")], 0);
    EXPECT_EQ(Line({"layer2", "poly", "2", "metal1", "-2"}),
              "Layer2 obstacle separation must be positive: -2 is illegal.\n");

    // A later line empties the mask, but a larger separation survives a
    // smaller one given later.
    Line({"layer1", "metal1", "3", "poly", "2"});
    EXPECT_FALSE(TTMaskHasType(&RtrLayer1Obstacles, T("metal2")));
    EXPECT_EQ(RtrLayer1Seps[T("metal2")], 5);
    EXPECT_EQ(RtrLayer1Seps[T("poly")], 2);

    // In both masks: the larger separation-plus-surround.
    Line({"layer1", "metal1", "2", "ndiff", "1"});
    Line({"layer2", "poly", "2", "ndiff", "2"});
    Line({"contacts", "pc", "2", "3", "0"});
    RtrTechFinal();
    EXPECT_EQ(RtrContactOffset, 0);
    EXPECT_EQ(RtrSepDown[T("ndiff")], 4);  // layer 1: 1 + 3 beats layer 2: 2 + 0
    EXPECT_EQ(RtrSepUp[T("ndiff")], 2 + 4);
    EXPECT_EQ(RtrSepUp[T("metal2")], 2);  // no longer an obstacle
}

TEST_F(RouterTech, ContactsAndGrid)
{
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"contacts", "pc", "4", "1"}, "Wrong number of arguments in router contacts statement.\n"},
        {{"contacts", "pc", "0"}, "Contact width must be positive; 0 is illegal.\n"},
        {{"contacts", "m2c", "4", "x", "1"}, "Metal contact surround \"x\" isn't integral.\n"},
        {{"contacts", "m2c", "4", "2", "-1"}, "Poly contact surround \"-1\" mustn't be negative.\n"},
        {{"contacts", "m2c", "4", "-3", "1"}, "Metal contact surround \"-3\" mustn't be negative.\n"},
        {{"gridspacing", "0"}, "Gridspacing must be positive; 0 is illegal.\n"},
        {{"gridspacing"}, "Wrong number of arguments in router gridspacing statement.\n"},
        {{"via", "pc"}, "Unknown router statement \"via\".\n"},
        // Sums of these must not overflow: a size beyond any layout is refused.
        {{"contacts", "m2c", "134217728"}, "Router distance 134217728 is too large (at most "
                                           "134217727).\n"},
        {{"contacts", "m2c", "4", "2147483647", "1"}, "Router distance 2147483647 is too large "
                                                      "(at most 134217727).\n"},
        {{"gridspacing", "2147483647"}, "Router distance 2147483647 is too large (at most "
                                        "134217727).\n"},
    };
    for (Case &c : cases) EXPECT_EQ(Line(c.words), c.err) << c.words[0] << " " << c.words[1];
    // The four-word line changed nothing; the others kept what they could.
    EXPECT_EQ(RtrContactType, T("m2c"));
    EXPECT_EQ(RtrContactWidth, 4);
    EXPECT_EQ(RtrLayer1Surround, 0);  // "-3" became 0
    EXPECT_EQ(RtrLayer2Surround, 1);
    EXPECT_EQ(RtrGridSpacing, 4);

    // Wires of 2 and a contact of 4: the contact sits one unit below its
    // grid line.
    Line({"contacts", "pc", "4"});
    RtrTechFinal();
    EXPECT_EQ(RtrContactOffset, -1);
    EXPECT_EQ(RtrSepUp[T("metal3")], 3);
    EXPECT_EQ(RtrSepDown[T("metal3")], 1);
}

}  // namespace
