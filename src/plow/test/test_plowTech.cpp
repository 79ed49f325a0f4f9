// Plowing's rule tables: the drc section read for plowing, the plowing
// section, pruning and the listing.

#include <fstream>
#include <functional>
#include <sstream>

#include "plow/test/plowTestSupport.h"
#include "select/select.h"

using namespace plowtest;

namespace {

// A file that can't be opened gives an empty string and no error here, so the trouble shows only
// in the caller's comparison.
std::string Golden(const char *name)
{
    std::ifstream in(std::string(ZAMIX_SOURCE_DIR) + "/src/plow/test/fixtures/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Flags must match exactly: 0 asks for a rule with no flag set, not for any flags. The rule's
// plane, pr_pNum, is not compared, so a case that cares about it has to look at the field itself.
bool HasRule(PlowRule *list, int dist, int flags, const TileTypeBitMask &ltypes,
             const TileTypeBitMask &oktypes)
{
    for (PlowRule *pr = list; pr != nullptr; pr = pr->pr_next)
        if (pr->pr_dist == dist && pr->pr_flags == flags && TTMaskEqual(&pr->pr_ltypes, &ltypes)
            && TTMaskEqual(&pr->pr_oktypes, &oktypes))
            return true;
    return false;
}

bool Eq(const TileTypeBitMask &a, const TileTypeBitMask &b)
{
    return TTMaskEqual(&a, &b);
}

int Count(PlowRule *list)
{
    int n = 0;
    for (; list != nullptr; list = list->pr_next)
        n++;
    return n;
}

// Counts list entries over all pairs of left and right type. With flagsWith at 0 every rule
// passes, as x & 0 is 0; otherwise a rule needs all the given bits and may have others too.
int CountAll(PlowRule *table[TT_MAXTYPES][TT_MAXTYPES], int flagsWith = 0)
{
    int n = 0;
    for (int i = 0; i < TT_MAXTYPES; i++)
        for (int j = 0; j < TT_MAXTYPES; j++)
            for (PlowRule *pr = table[i][j]; pr != nullptr; pr = pr->pr_next)
                if ((pr->pr_flags & flagsWith) == flagsWith)
                    n++;
    return n;
}

class PlowTech : public PlowFixture {
protected:
    // The rule tables and type masks are globals that outlive a test, so they are built again from
    // the fixture's drc lines and the three fet lines. ThePlowingSection depends on this, as it
    // starts by checking the state left by loading. Googletest runs this even after a failed
    // assertion in the test body.
    void TearDown() override
    {
        ReadFixtureDRC();
        plowTechInit();
        for (const char *line : {"fixed fet", "covered fet", "drag fet"})
            PlowingLine(line);
        PlowTechFinal();
        PlowFixture::TearDown();
    }
};

}  // namespace

// The technology's own drc section, read through plowing's client, and the
// same lines read again, list exactly the rules worked out by hand.
TEST_F(PlowTech, TechShowListsTheTechnologysRules)
{
    const std::string golden = Golden("plowtest.techshow");
    EXPECT_EQ(TechShowAtLoad, golden);
    // TearDown relies on what this shows: reading the fixture's lines again brings back the rules
    // that loading made.
    ReadFixtureDRC();
    EXPECT_EQ(TechShowText(), golden);
}

TEST_F(PlowTech, TheDrcLinesBuildTheirRules)
{
    // The types of the active plane. Expected masks are cut out of it with minus, which takes its
    // first argument by value and so leaves p6 whole for the next use.
    TileTypeBitMask p6 = DBPlaneTypes[ACTIVE];
    auto minus = [](TileTypeBitMask a, const TileTypeBitMask &b) {
        TTMaskClearMask(&a, &b);
        return a;
    };
    TileType poly = Type("poly"), diff = Type("diff"), fet = Type("fet"), metal = Type("metal");
    TileTypeBitMask polyM = Mask({"poly"}), diffM = Mask({"diff"}), spaceM = Mask({"space"});
    TileTypeBitMask both = Mask({"poly", "diff"});

    struct Case {
        const char *what;
        std::vector<std::string> lines;
        std::function<void()> check;
    };
    // Several cases expect a total of 0 right after a case that built rules, so each ReadDRC has
    // to start from empty tables.
    std::vector<Case> cases = {
        {"a width line across two planes builds nothing",
         {"width poly,metal 2 \"w\""},
         [&] { EXPECT_EQ(CountAll(plowWidthRules), 0); }},
        {"one list named twice, touching_illegal: only the first list's rules",
         {"spacing poly poly 3 touching_illegal \"s\""},
         [&] {
             for (const char *j : {"space", "diff", "fet", "pc"})
                 EXPECT_TRUE(HasRule(plowSpacingRules[poly][Type(j)], 3, 0, polyM,
                                     minus(p6, polyM)))
                     << j;
             // Poly against each of the four other types gives one rule with distance 3, whose OK
             // types are everything but poly. A total of 4 leaves no room for a mirrored set from
             // the second list.
             EXPECT_EQ(CountAll(plowSpacingRules), 4);
         }},
        {"touching_ok across planes builds nothing",
         {"spacing poly metal 2 touching_ok \"s\""},
         [&] { EXPECT_EQ(CountAll(plowSpacingRules), 0); }},
        {"touching_ok on one plane: both lists are the rule's side and neither is pushed",
         {"spacing poly diff 2 touching_ok \"s\""},
         [&] {
             EXPECT_EQ(plowSpacingRules[poly][diff], nullptr);
             EXPECT_EQ(plowSpacingRules[diff][poly], nullptr);
             // The OK types depend on the left type: from poly everything but diff is allowed,
             // from diff everything but poly. The left side of the rule holds both types in either
             // case.
             EXPECT_TRUE(HasRule(plowSpacingRules[poly][fet], 2, 0, both, minus(p6, diffM)));
             EXPECT_TRUE(HasRule(plowSpacingRules[diff][fet], 2, 0, both, minus(p6, polyM)));
         }},
        {"an unknown adjacency builds nothing",
         {"spacing poly diff 2 touching_sometimes \"s\""},
         [&] { EXPECT_EQ(CountAll(plowSpacingRules), 0); }},
        {"edge4way: distance is the larger one, reverse rules have one left type",
         {"edge4way poly space 1 space space 3 \"e\""},
         [&] {
             // The line gives distances 1 and 3, and both directions take 3. The forward rule has
             // every type but space on its left side; the reverse rules check that same side for
             // anything but poly, one rule for each type left of space.
             EXPECT_TRUE(HasRule(plowSpacingRules[poly][TT_SPACE], 3, PR_EDGE4WAY,
                                 minus(p6, spaceM), spaceM));
             for (const char *i : {"poly", "diff", "fet", "pc"})
                 EXPECT_TRUE(HasRule(plowSpacingRules[Type(i)][TT_SPACE], 3,
                                     PR_EDGE4WAY | PR_EDGEBACK, Mask({i}), minus(p6, polyM)))
                     << i;
             EXPECT_EQ(CountAll(plowSpacingRules, PR_PENUMBRAONLY), 0);
         }},
        {"an edge line whose corner types are its second list has no corner rule",
         {"edge poly diff 1 space diff 1 \"e\""},
         [&] {
             EXPECT_EQ(CountAll(plowSpacingRules, PR_PENUMBRAONLY), 0);
             // The edge rule itself stays, so the list for poly beside diff holds one entry and
             // not none.
             EXPECT_EQ(Count(plowSpacingRules[poly][diff]), 1);
         }},
        {"an edge line checked on another plane",
         {"edge poly diff 1 metal space 1 \"e\" metal"},
         [&] {
             // The last word of the line picks the plane to check: the edge between poly and diff
             // lies on ACTIVE, yet the rule's plane is the next one, where metal is.
             EXPECT_EQ(plowSpacingRules[poly][diff]->pr_pNum, ACTIVE + 1);
             EXPECT_TRUE(Eq(plowSpacingRules[poly][diff]->pr_oktypes, Mask({"metal"})));
         }},
        {"an edge line on an unknown plane builds nothing",
         {"edge poly diff 1 metal space 1 \"e\" nowhere"},
         [&] { EXPECT_EQ(CountAll(plowSpacingRules), 0); }},
        {"two width lines of one list keep the larger distance, either order",
         {"width poly 2 \"a\"", "width poly 5 \"b\"", "width diff 5 \"c\"", "width diff 2 \"d\""},
         [&] {
             // Width rules are filed with the outside type on the left, here space, and the
             // checked material on the right. Poly comes as 2 then 5, diff as 5 then 2, and each
             // must end with a single rule of 5.
             EXPECT_EQ(Count(plowWidthRules[TT_SPACE][poly]), 1);
             EXPECT_EQ(plowWidthRules[TT_SPACE][poly]->pr_dist, 5);
             EXPECT_EQ(Count(plowWidthRules[TT_SPACE][diff]), 1);
             EXPECT_EQ(plowWidthRules[TT_SPACE][diff]->pr_dist, 5);
         }},
        {"other keywords and other word counts are accepted and ignored",
         {"stepsize 10", "width poly \"too few\"", "area poly 4 2 \"a\"", "nonsense"},
         [&] { EXPECT_EQ(CountAll(plowWidthRules) + CountAll(plowSpacingRules), 0); }},
        {"largest distance per left type",
         {"width poly 2 \"w\"", "spacing poly diff 4 touching_illegal \"s\""},
         [&] {
             // Poly is the left type of the spacing rules, so it gets 4. Fet is on the left only
             // where poly's width is checked, which gives 2, and no line mentions metal, which
             // stays 0.
             EXPECT_EQ(plowMaxDist[poly], 4);
             EXPECT_EQ(plowMaxDist[fet], 2);     // fet -- poly width rule
             EXPECT_EQ(plowMaxDist[metal], 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        // Reading comes before the check, which looks at the global tables. Even the lines that
        // build nothing must be taken without a message.
        ReadDRC(c.lines);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        c.check();
    }
}

// Bad type names are the type-list parser's to report, also in plowing's
// reading of a line.
TEST_F(PlowTech, AnUnknownTypeIsReported)
{
    testing::internal::CaptureStderr();
    ReadDRC({"width poly,nosuch 2 \"w\""});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nosuch"), std::string::npos) << err;
    // The known part of the list still counts: poly gets its width rule although the other name
    // was reported.
    EXPECT_EQ(Count(plowWidthRules[TT_SPACE][Type("poly")]), 1);
}

TEST_F(PlowTech, PruningKeepsOrderAndDropsTheRedundant)
{
    // Each rule is put in front of next, so the list is built from its tail. Left types and plane
    // are the same throughout, which leaves distance, flags and OK types to decide what is
    // redundant. The memory comes from mallocZamix to match the freeZamix at the end.
    auto rule = [](int dist, int flags, TileTypeBitMask ok, PlowRule *next) {
        PlowRule *pr = (PlowRule *)mallocZamix(sizeof(PlowRule));
        pr->pr_ltypes = Mask({"poly"});
        pr->pr_oktypes = ok;
        pr->pr_dist = dist;
        pr->pr_pNum = ACTIVE;
        pr->pr_flags = (unsigned short)flags;
        pr->pr_next = next;
        return pr;
    };
    TileTypeBitMask wide = Mask({"space", "diff"}), narrow = Mask({"space"});
    // d: identical to b, nearer the head, goes; a: b needs less OK room and
    // reaches further, goes; c: other flags, stays; e: reaches further
    // than b but allows more, stays.
    PlowRule *e = rule(6, 0, wide, nullptr);
    PlowRule *b = rule(4, 0, narrow, e);
    PlowRule *c = rule(1, PR_WIDTH, wide, b);
    PlowRule *a = rule(3, 0, wide, c);
    PlowRule *d = rule(4, 0, narrow, a);
    // The list goes in as d, a, c, b, e. Rule b makes a redundant because 4 is more than 3 and
    // space alone is narrower than space with diff. The head itself is dropped, so only the
    // returned pointer may be followed afterwards.
    PlowRule *head = plowPruneRules(d);
    std::vector<PlowRule *> left;
    for (PlowRule *pr = head; pr != nullptr; pr = pr->pr_next)
        left.push_back(pr);
    EXPECT_EQ(left, (std::vector<PlowRule *>{c, b, e}));
    // Only the survivors are freed, through the pointers gathered above, so no pr_next is read
    // from a freed rule.
    for (PlowRule *pr : left)
        freeZamix(pr);
}

TEST_F(PlowTech, ThePlowingSection)
{
    TileType fet = Type("fet");
    TileTypeBitMask contacts = DBContactBits;
    // Without contacts in the technology, the checks that they are fixed would prove nothing.
    ASSERT_FALSE(TTMaskIsZero(&contacts));

    // As loaded: fet in all three, every contact fixed.
    TileTypeBitMask fixed = Mask({"fet"});
    TTMaskSetMask(&fixed, &contacts);
    EXPECT_TRUE(Eq(PlowFixedTypes, fixed));
    EXPECT_TRUE(Eq(PlowCoveredTypes, Mask({"fet"})));
    EXPECT_TRUE(Eq(PlowDragTypes, Mask({"fet"})));
    EXPECT_TRUE(Eq(PlowContactTypes, contacts));

    // Starting over has to empty the masks: fet was in all three, and below it must be gone from
    // the fixed and drag types.
    plowTechInit();
    testing::internal::CaptureStderr();
    PlowingLine("fixed");
    PlowingLine("fixed space");
    PlowingLine("covered space,fet");
    PlowingLine("bogus fet");
    std::string err = testing::internal::GetCapturedStderr();
    // The contacts join the fixed types only through the sections' end, so the masks are checked
    // after this call.
    PlowTechFinal();
    EXPECT_NE(err.find("Malformed line\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Illegal keyword \"bogus\".\n"), std::string::npos) << err;
    // No line names a fixed layer: the contacts are fixed all the same.
    EXPECT_TRUE(Eq(PlowFixedTypes, contacts));
    EXPECT_TRUE(TTMaskHasType(&PlowCoveredTypes, fet));
    // Space is dropped from a list without losing its neighbour fet, and a list of space alone, as
    // in the second fixed line, adds nothing.
    EXPECT_FALSE(TTMaskHasType(&PlowCoveredTypes, TT_SPACE));
    EXPECT_TRUE(TTMaskIsZero(&PlowDragTypes));
}
