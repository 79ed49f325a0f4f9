// The "drc" section: the rules each kind of line builds, shown by the rule
// listing, the complaints about faulty lines, and the pruning at the end.

#include <string>
#include <vector>

#include "drc/drc.h"
#include "drc/test/drcTestSupport.h"
#include "textio/textio.h"

using namespace drctest;

namespace {

// Feeds lines of the "drc" section to the technology reader and checks what they leave behind:
// complaints, edge rules, the halo and the paint table used for overlaps. The rules end up in the
// global DRCRuleTable, indexed by the types on the two sides of an edge, where each entry is a
// chain linked by next. Most tests go through ReadRules, which takes a whole section and returns
// its complaints; the test of rejected lines calls DRCTechInit, DRCTechLine and DRCTechFinal
// itself, in that order. A technology has to be loaded first, since type and plane names are
// looked up in it.
struct SectionCase {
    const char *name;
    // The lines form one section, so a later line can prune the rules of an earlier one. The
    // dominance cases need this, and order counts there: the later of two lines is the stricter.
    std::vector<std::string> lines;
    // The complaints of all lines, run together as printed; empty means that no line may complain.
    // A complaint does not always stop a line: the edge whose lists share ndiff gives a warning
    // and still builds its rules, while a width across two planes gives a message and builds none.
    const char *messages;
    // Each rule shows the types on the two sides of the edge, distance x corner distance, the OK
    // types, and below them the corner types. So "edge poly space 2 nfet space 1" lists as p,
    // space, 2 x 1, nfet, then space. A further rule of the same pair leaves the names out, and a
    // blank line closes each first type. The mark "reverse" means that the check runs towards the
    // first type's side, "both-corners" that both ends of the edge are looked at, and
    // "cross-plane" names the plane checked when it is not the edge's own.
    const char *listing;
};

// The test technology's types on metal1 include the images of pc and via
// ("pc/metal", "v/metal1" and the stacked "v+pc/met"; names cut to 8).
const SectionCase kSections[] = {
    {"width on one plane",
     {"width metal2 2 \"m2 width\""},
     "",
     "space    m2        2 x 2   m2\n"
     "                           m2\n"
     "\n"
     "v        m2        2 x 2   m2\n"
     "                           m2\n"
     "\n"},
    {"width of a contact brings its images",
     {"width pc,metal1 3 \"m1\""},
     "",
     "space    m1        3 x 3   m1,pc/metal,v+pc/met\n"
     "                           m1,pc/metal,v+pc/met\n"
     "space    pc/metal  3 x 3   m1,pc/metal,v+pc/met\n"
     "                           m1,pc/metal,v+pc/met\n"
     "space    v+pc/met  3 x 3   m1,pc/metal,v+pc/met\n"
     "                           m1,pc/metal,v+pc/met\n"
     "\n"
     "v/metal1 m1        3 x 3   m1,pc/metal,v+pc/met\n"
     "                           m1,pc/metal,v+pc/met\n"
     "v/metal1 pc/metal  3 x 3   m1,pc/metal,v+pc/met\n"
     "                           m1,pc/metal,v+pc/met\n"
     "v/metal1 v+pc/met  3 x 3   m1,pc/metal,v+pc/met\n"
     "                           m1,pc/metal,v+pc/met\n"
     "\n"},
    {"width across planes", {"width poly,metal2 2 \"w\""},
     "All layers for \"width\" must be on same plane\n", ""},
    {"spacing of one list, touching ok: no twins, no corners at the far end",
     {"spacing metal2 metal2 3 touching_ok \"m2 sp\""},
     "",
     "m2       space     3 x 3   space,v\n"
     "                           space,v\n"
     "m2       v         3 x 3   space,v\n"
     "                           space,v\n"
     "\n"},
    {"spacing of two lists, touching ok: reverse twins with both corners",
     {"spacing via metal2 2 touching_ok \"v-m2\""},
     "",
     "space    m2        2 x 2   space,m2\n"
     "                           space\n"
     "                           reverse both-corners\n"
     "space    v         2 x 2   space,v\n"
     "                           space\n"
     "                           reverse both-corners\n"
     "\n"
     "m2       space     2 x 2   space,m2\n"
     "                           space\n"
     "                           both-corners\n"
     "\n"
     "v        space     2 x 2   space,v\n"
     "                           space\n"
     "                           both-corners\n"
     "\n"},
    {"spacing touching ok across planes", {"spacing poly metal2 3 touching_ok \"x\""},
     "Spacing check with touching ok must all be in one plane.\n", ""},
    {"spacing touching illegal across planes: the other list's plane, and the border rules",
     {"spacing metal2 poly 1 touching_illegal \"m2-p\""},
     "",
     "space    m2        1 x 1   space,nd,pd,nfet,pc\n"
     "                           <none>\n"
     "                           cross-plane(active)\n"
     "\n"
     "p        space     1 x 1   space,v\n"
     "                           space,m2,v\n"
     "                           cross-plane(metal2)\n"
     "p        nd        1 x 1   space,v\n"
     "                           space,m2,v\n"
     "                           cross-plane(metal2)\n"
     "p        pd        1 x 1   space,v\n"
     "                           space,m2,v\n"
     "                           cross-plane(metal2)\n"
     "p        nfet      1 x 1   space,v\n"
     "                           space,m2,v\n"
     "                           cross-plane(metal2)\n"
     "p        pc        1 x 1   space,v\n"
     "                           space,m2,v\n"
     "                           cross-plane(metal2)\n"
     "\n"
     "m2       space     1 x 1   space,nd,pd,nfet,pc\n"
     "                           space,nd,pd,p,nfet,pc\n"
     "                           cross-plane(active)\n"
     "m2       v         1 x 1   space,nd,pd,nfet,pc\n"
     "                           space,nd,pd,p,nfet,pc\n"
     "                           cross-plane(active)\n"
     "\n"
     "v        m2        1 x 1   space,nd,pd,nfet,pc\n"
     "                           <none>\n"
     "                           cross-plane(active)\n"
     "\n"},
    {"spacing touching illegal between overlapping lists",
     {"spacing poly poly,ndiff 1 touching_illegal \"x\""},
     "Spacing check with touching illegal must be between non intersecting type lists.\n", ""},
    {"spacing with another adjacency", {"spacing poly ndiff 1 touching \"x\""},
     "Badly formed drc spacing line\n", ""},
    {"edge: one way", {"edge poly space 2 nfet space 1 \"e\""}, "",
     "p        space     2 x 1   nfet\n"
     "                           space\n"
     "\n"},
    {"edge4way, abbreviated: both ways, both corners", {"edge4 metal2 space 2 via 0 0 \"e4\""},
     "",
     "space    m2        2 x 0   v\n"
     "                           <none>\n"
     "                           reverse both-corners\n"
     "\n"
     "m2       space     2 x 0   v\n"
     "                           <none>\n"
     "                           both-corners\n"
     "\n"},
    {"edge across planes", {"edge poly metal1 2 nfet space 1 \"e\""},
     "All edges in edge rule must lie in one plane.\n", ""},
    {"edge whose lists share a type: a warning, and the rules",
     {"edge poly,ndiff ndiff,space 2 nfet 0 0 \"i\""},
     "Warning:  types1 and types2 have nonempty intersection.  DRC does not check edges with "
     "the same type on both sides.\n",
     "nd       space     2 x 0   nfet\n"
     "                           <none>\n"
     "nd       nd        2 x 0   nfet\n"
     "                           <none>\n"
     "\n"
     "p        space     2 x 0   nfet\n"
     "                           <none>\n"
     "p        nd        2 x 0   nfet\n"
     "                           <none>\n"
     "\n"},
    {"edge with corner types elsewhere", {"edge poly space 2 nfet metal1 1 \"c\""},
     "Corner types aren't in same plane as edges.\n", ""},
    {"edge with OK types off the check plane", {"edge poly space 2 metal1 0 0 \"o\""},
     "OK types aren't all in the right plane.\n", ""},
    {"edge checked on another plane", {"edge poly space 2 metal1 0 0 \"o\" metal1"}, "",
     "p        space     2 x 0   m1\n"
     "                           <none>\n"
     "                           cross-plane(metal1)\n"
     "\n"},
    {"edge on an unknown plane", {"edge poly space 2 metal1 0 0 \"o\" nowhere"},
     "Unrecognized plane name \"nowhere\"\n", ""},
    {"area and maxwidth",
     {"area metal2 20 4 \"small\"", "maxwidth via 6 bend_illegal \"wide\"",
      "maxwidth metal2 8 bent \"x\""},
     "unknown bend option bent\n",
     "space    m2        4 x 20   m2\n"
     "                           m2\n"
     "space    v/metal1  6 x 6   v/metal1,v+pc/met\n"
     "                           v/metal1,v+pc/met\n"
     "space    v+pc/met  6 x 6   v/metal1,v+pc/met\n"
     "                           v/metal1,v+pc/met\n"
     "\n"
     "m1       v/metal1  6 x 6   v/metal1,v+pc/met\n"
     "                           v/metal1,v+pc/met\n"
     "m1       v+pc/met  6 x 6   v/metal1,v+pc/met\n"
     "                           v/metal1,v+pc/met\n"
     "\n"
     "v        m2        4 x 20   m2\n"
     "                           m2\n"
     "\n"
     "pc/metal v/metal1  6 x 6   v/metal1,v+pc/met\n"
     "                           v/metal1,v+pc/met\n"
     "pc/metal v+pc/met  6 x 6   v/metal1,v+pc/met\n"
     "                           v/metal1,v+pc/met\n"
     "\n"},
    {"rectangle: the one-unit rules both ways and the size rule",
     {"rectangle metal2 4 odd \"m2 rect\""},
     "",
     "space    m2        1 x 1   space,v\n"
     "                           space,CP,CS,EP,ES,EPS,mag,f,r,nd,pd,p,nfet,pc,m1,m2,v,"
     "pc/metal,v/metal1,v+pc/met\n"
     "                           reverse\n"
     "                   4 x 1   m2\n"
     "                           <none>\n"
     "\n"
     "m2       space     1 x 1   space,v\n"
     "                           space,CP,CS,EP,ES,EPS,mag,f,r,nd,pd,p,nfet,pc,m1,m2,v,"
     "pc/metal,v/metal1,v+pc/met\n"
     "m2       v         1 x 1   space,v\n"
     "                           space,CP,CS,EP,ES,EPS,mag,f,r,nd,pd,p,nfet,pc,m1,m2,v,"
     "pc/metal,v/metal1,v+pc/met\n"
     "\n"
     "v        m2        1 x 1   space,v\n"
     "                           space,CP,CS,EP,ES,EPS,mag,f,r,nd,pd,p,nfet,pc,m1,m2,v,"
     "pc/metal,v/metal1,v+pc/met\n"
     "                           reverse\n"
     "                   4 x 1   m2\n"
     "                           <none>\n"
     "\n"},
    {"rectangle faults",
     {"rectangle via x odd \"x\"", "rectangle via 4 sometimes \"x\"",
      "rectangle poly,metal2 4 any \"x\""},
     // These three messages end without a newline.
     "bad maxwidth in rectangle rulebad [even|odd|any] selection in rectangle rule"
     "Layers in rectangle rule must lie in a single plane.",
     ""},
    {"step sizes", {"stepsize 0", "stepsize 10"},
     "Step size must be a positive integer.\n"
     "Warning: abnormally small DRC step size (10)\n",
     ""},
    {"keywords and word counts",
     {"bogus 1 2", "e a b", "width metal2", "spacing a b c d e f"},
     "Bad DRC rule type \"bogus\"\n"
     "Valid rule types are:\n"
     "edge, edge4way, exact_overlap, no_overlap, spacing, stepsize, width, area, maxwidth, "
     "cifstyle, cifwidth, cifspacing, cifarea, cifmaxwidth, rectangle.\n"
     "Bad DRC rule type \"e\"\n"
     "Valid rule types are:\n"
     "edge, edge4way, exact_overlap, no_overlap, spacing, stepsize, width, area, maxwidth, "
     "cifstyle, cifwidth, cifspacing, cifarea, cifmaxwidth, rectangle.\n"
     "Rule type \"width\" usage: width layers width why\n"
     "Rule type \"spacing\" usage: spacing layers1 layers2 separation adjacency why\n",
     ""},
    {"rules on CIF layers need a CIF style",
     {"cifstyle lambda", "cifwidth m 2 \"x\"", "cifspacing a b 2 touching_ok \"x\""},
     "Unknown DRC cifstyle lambda\n"
     "Missing cif style for drc\n"
     "Missing cif style for drc\n",
     ""},
    {"overlaps: pairs of both lists, images included; a contact alone for exact overlap",
     {"no_overlap poly ndiff", "exact_overlap pc,via"},
     "",
     "Tile type nd can't overlap type p.\n"
     "Tile type p can't overlap type nd.\n"
     "Types that must overlap exactly: pc,v\n"},
    {"lists that must be material and hold space build nothing",
     {"width space,metal2 2 \"w\"", "area ~metal2 4 2 \"a\"", "maxwidth space 4 bend_ok \"m\"",
      "rectangle space,metal2 4 any \"r\"", "no_overlap metal2 ~poly", "exact_overlap ~metal2"},
     "The layers of \"width\" must not include space\n"
     "The layers of \"area\" must not include space\n"
     "The layers of \"maxwidth\" must not include space\n"
     "The layers of \"rectangle\" must not include space\n"
     "The layers of \"no_overlap\" must not include space\n"
     "The layers of \"exact_overlap\" must not include space\n",
     ""},
    {"always violated: a rule whose own side is not OK stands alone",
     {"spacing metal2 metal2 3 touching_ok \"sp\"", "edge metal2 space 1 via 0 0 \"never\""},
     "",
     "m2       space     1 x 0   v\n"
     "                           <none>\n"
     "m2       v         3 x 3   space,v\n"
     "                           space,v\n"
     "\n"},
    {"dominance: a rule with more corners than the later, stricter one stays",
     {"edge4way metal2 space 2 space,via space 2 \"corners\"",
      "edge metal2 space 3 space space 2 \"stricter\""},
     "",
     "space    m2        2 x 2   space,v\n"
     "                           space\n"
     "                           reverse both-corners\n"
     "\n"
     "m2       space     2 x 2   space,v\n"
     "                           space\n"
     "                           both-corners\n"
     "                   3 x 2   space\n"
     "                           space\n"
     "\n"},
};

TEST(DrcTech, EachLineBuildsItsRulesAndComplaints)
{
    LoadTechnology();
    // The technology is loaded once for all cases. Each listing is compared whole, so it must hold
    // the rules of its own case and none from the case before.
    for (const SectionCase &c : kSections) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadRules(c.lines), c.messages);
        // The listing shows the rules after pruning. In the "always violated" case, spacing 3
        // builds rules for m2 against space and m2 against v. The edge line adds a rule for m2
        // against space that accepts only via, so the space beside the edge already breaks it.
        // Whatever else that pair could report is then pointless, and its spacing rule goes; the
        // pair m2 and v has no such rule and keeps its 3 x 3.
        EXPECT_EQ(PrintRules(), c.listing);
    }
}

// The line's result: TRUE unless the distance it returns is negative, or
// a number is beyond what a rule may state.
bool Line(const char *text)
{
    std::vector<std::string> words = Words(text);
    // The pointers lead into the strings of words, so that vector has to stay alive and unchanged
    // until DRCTechLine returns.
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    // The complaint is caught only to keep it out of the test's output. Its text is dropped, since
    // the first table already compares messages.
    testing::internal::CaptureStderr();
    bool ok = DRCTechLine("drc", (int)words.size(), argv.data());
    testing::internal::GetCapturedStderr();
    return ok;
}

TEST(DrcTech, OnlyNegativeOrOversizedDistancesRejectALine)
{
    LoadTechnology();
    // Complaining and rejecting are different things: "bogus" and a width line with too few words
    // are complained about, yet count as accepted. A distance of -2 is refused in a width line,
    // but passes in the edge line because its corner distance of 3 is what counts. 200000000 fits
    // an int and is still refused as a distance, while 2000000000 passes as an area, whose
    // distance is the 4 after it.
    struct {
        const char *line;
        bool accepted;
    } cases[] = {
        {"width metal2 -2 \"neg\"", false},
        {"rectangle metal2 -2 any \"neg\"", false},
        {"spacing metal2 metal2 -1 touching_ok \"neg\"", false},
        {"edge metal2 space -2 space 0 3 \"corner reaches 3\"", true},
        {"width metal2 99999999999 \"beyond an int\"", false},
        {"width metal2 200000000 \"beyond the step size's int\"", false},
        {"area metal2 2000000000 4 \"a large area is no distance\"", true},
        {"stepsize 999999999", false},
        {"width poly,metal2 -2 \"on two planes: reported, not rejected\"", true},
        {"bogus", true},
        {"width metal2", true},
        {"width metal2 7 \"w\"", true},
    };
    // Line passes its words straight to DRCTechLine, so the section is opened and closed by hand
    // here. The cases share that one section, and the halo tested at the end comes from them
    // together.
    DRCTechInit();
    for (const auto &c : cases)
        EXPECT_EQ(Line(c.line), c.accepted) << c.line;
    // The halo is 7 from the last width line, which beats the 4 of the area line and the corner
    // distance 3 of the edge line. A refused distance such as 200000000 must leave no trace in it.
    DRCTechFinal();
    // The largest distance of an accepted line.
    EXPECT_EQ(DRCTechHalo, 7);
}

TEST(DrcTech, IdenticalRulesLeaveTheFirstLinesRule)
{
    LoadTechnology();
    // Each width line builds a rule for space against m2 and one for v against m2. The spacing
    // line has the same distance of 2, but its rules have m2 on the first side, so they belong to
    // other pairs and are no duplicates.
    ReadRules({"width metal2 2 \"first\"", "width metal2 2 \"second\"", "spacing metal2 metal2 2 "
               "touching_ok \"sp\""});
    DRCRule *r = DRCRuleTable[TT_SPACE][Type("metal2")];
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->why, "first");
    // The second width rule must be gone from the chain, not merely placed behind the first. The
    // surviving message matters because it is what the user reads when the rule is broken.
    EXPECT_EQ(r->next, nullptr);

    testing::internal::CaptureStdout();
    DRCTechSummary();
    std::string summary = testing::internal::GetCapturedStdout();
    // Lines: 3; removed: the second width rule of (space, m2) and (v, m2);
    // left: those two and the spacing rules (m2, space), (m2, v).
    EXPECT_EQ(summary.substr(0, summary.find("Histogram")),
              "Total number of rules specifed in tech file: 3\n"
              "Edge rules optimized away: 2\n"
              "Edge rules left in database: 4\n");
    // The histogram counts pairs by the length of their chains. Four pairs are left with one rule
    // each, so the line for 1 shows 4 and the line for more than 10 shows 0.
    EXPECT_NE(summary.find("   1 rules/edge: 4.\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(" >10 rules/edge: 0.\n"), std::string::npos) << summary;
}

TEST(DrcTech, RulesOfAPairAscendByDistance)
{
    LoadTechnology();
    // The distances are given as 5, 2, 3, so the ascending chain checked below cannot come from
    // simply keeping the order of the lines or reversing it.
    ReadRules({"edge metal2 space 5 space,via 0 0 \"five\"", "edge metal2 space 2 space,via 0 0 "
               "\"two\"", "edge metal2 space 3 space,via space 0 \"three\""});
    std::vector<std::string> order;
    // The messages stand for the rules, since each line has its own. Sorting gives 2, 3, 5; once
    // the 2 is dropped, "three" comes before "five".
    for (DRCRule *r = DRCRuleTable[Type("metal2")][TT_SPACE]; r != nullptr; r = r->next)
        order.push_back(r->why);
    // The 2 is dominated by the 5 (same corners and OK types); the 3 has
    // other corner types.
    EXPECT_EQ(order, (std::vector<std::string>{"three", "five"}));
}

TEST(DrcTech, CheckPaintTableRefusesCombinationsOfTwoCells)
{
    LoadTechnology();
    // The pair has to be read before the table is looked at, because no_overlap lines change
    // DRCPaintTable and build no edge rules.
    ReadRules({"no_overlap pc via"});
    int active = DBPlaneFind("active"), metal1 = DBPlaneFind("metal1");
    TileType poly = Type("poly"), ndiff = Type("ndiff"), pc = Type("pc"), via = Type("via");
    // Poly over diffusion of another cell would make a transistor.
    EXPECT_EQ(DRCPaintTable[active][poly][ndiff], TT_ERROR_S);
    // The ordinary paint table still makes a transistor of the same pair. Only the checker's table
    // refuses it, so poly and diffusion can form a gate within one cell but not between two.
    EXPECT_EQ(DBPaintTable[active][poly][ndiff], Type("nfet"));
    // Poly over poly is poly; a no_overlap pair is refused on every plane.
    EXPECT_EQ(DRCPaintTable[active][poly][poly], poly);
    EXPECT_EQ(DRCPaintTable[metal1][pc][via], TT_ERROR_S);
    // The pair is asked in the other order and on another plane than above, so the refusal depends
    // on neither.
    EXPECT_EQ(DRCPaintTable[0][via][pc], TT_ERROR_S);
    // Anything painted over error_s stays error_s.
    EXPECT_EQ(DRCPaintTable[active][TT_ERROR_S][poly], TT_ERROR_S);
}

TEST(DrcTech, RescaleScalesDistancesAndCornerDistances)
{
    LoadTechnology();
    ReadRules({"width metal2 4 \"w\"", "area via 30 6 \"a\""});
    // The arguments 2 and 3 scale by 3/2: the width of 4 becomes 6, in the distance and in the
    // corner distance alike.
    DRCTechRescale(2, 3);
    DRCRule *w = DRCRuleTable[TT_SPACE][Type("metal2")];
    EXPECT_EQ(w->distance, 6);
    EXPECT_EQ(w->cornerDistance, 6);
    // The area rule for via is looked up under v/metal1, its image on the metal1 plane, with space
    // on the other side of the edge.
    DRCRule *a = DRCRuleTable[TT_SPACE][Type("v/metal1")];
    EXPECT_EQ(a->distance, 9);
    // An area rule keeps the area in its corner distance. It is scaled by the same single factor
    // as a length: 30 becomes 45, as 6 becomes 9 in the distance.
    EXPECT_EQ(a->cornerDistance, 45);
    // The halo is left as it was.
    EXPECT_EQ(DRCTechHalo, 6);
}

}  // namespace
