// The cifinput section: styles, the CIF layer name table, labels and
// ignored layers, the GDS-II layer map, the final repairs, style choice
// and rescaling.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cif/cif.h"
#include "cif/test/cifTestSupport.h"
#include "cif/cifPlanes.h"
#include "database/database.h"
#include "tech/tech.h"

namespace {

using ciftest::LoadTechnology;
using ciftest::ReadSection;

// Reads small cifinput sections, given as lists of lines, and checks the styles they leave in the
// global list, the current style and the lookup functions. Each section replaces the styles of the
// one before, so a test may read several in turn. ReadSection returns the messages of the read,
// while calls made outside it need their own capture. The technology is loaded before every test
// because the sections name its layer types.
class CifTechRead : public ::testing::Test {
protected:
    void SetUp() override { LoadTechnology(); }
};

TEST_F(CifTechRead, StylesLayersAndOperations)
{
    std::string err = ReadSection({"style one", "scalefactor 100 2", "layer poly CPG",
                                   "layer m1 CMF,,CMS", "and CVA", "and-not CPG", "grow 20",
                                   "shrink 10", "style two", "scalefactor 10", "layer nd CAA"});
    EXPECT_EQ(err, "");
    // Styles are listed in the order they were read, so the head is "one".
    CIFReadStyle *one = CIFReadStyleList;
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(one->crs_name, "one");
    EXPECT_EQ(one->crs_scaleFactor, 100);
    EXPECT_EQ(one->crs_multiplier, 2);
    ASSERT_EQ(one->crs_nLayers, 2);
    EXPECT_EQ(one->crs_layers[0]->crl_type, DBTypeFind("poly"));
    // The second layer: or (CMF, CMS), and CVA, and-not CPG, grow, shrink.
    const CIFOp *op = one->crs_layers[1]->crl_ops;
    // Collecting the whole chain checks its length as well as its order. The empty item in
    // "CMF,,CMS" is skipped, and both names share a single OR.
    std::vector<int> codes;
    for (const CIFOp *o = op; o != nullptr; o = o->next) codes.push_back(o->opcode);
    EXPECT_EQ(codes, (std::vector<int>{CIFOP_OR, CIFOP_AND, CIFOP_ANDNOT, CIFOP_GROW,
                                       CIFOP_SHRINK}));
    // With false, an unknown name gives -1. Numbers follow the first mention in the style: CPG
    // from the first layer, then CMF and CMS.
    int cpg = CIFReadNameToLayer("CPG", false), cmf = CIFReadNameToLayer("CMF", false),
        cms = CIFReadNameToLayer("CMS", false);
    EXPECT_EQ(cpg, 0);
    EXPECT_EQ(cmf, 1);
    EXPECT_EQ(cms, 2);
    // The OR holds just the names of the layer line. CPG belongs to the later and-not and must not
    // leak into this mask.
    EXPECT_TRUE(TTMaskHasType(&op->cifMask, cmf) && TTMaskHasType(&op->cifMask, cms));
    EXPECT_FALSE(TTMaskHasType(&op->cifMask, cpg));
    // Three links lead from OR over AND and ANDNOT to GROW. Its distance stays 20 as written,
    // although the scalefactor line gave a divider of 2.
    EXPECT_EQ(op->next->next->next->distance, 20);
    // The first style is current; CAA is known to the second alone.
    EXPECT_EQ(CIFCurReadStyle, one);
    EXPECT_EQ(CIFReadNameToLayer("CAA", false), -1);
    // "tw" is enough because it begins only one style name. Names are then looked up in the new
    // style, so CAA is found and CPG no longer is.
    ASSERT_NE(CIFSetReadStyle("tw"), nullptr);
    EXPECT_GE(CIFReadNameToLayer("CAA", false), 0);
    EXPECT_EQ(CIFReadNameToLayer("CPG", false), -1);
}

TEST_F(CifTechRead, LineErrors)
{
    // "frobnicate x" stands here twice: without a layer the missing layer is reported, and only
    // after one is the keyword itself called unknown. In "1,201" the second number alone is out of
    // range.
    struct Case {
        std::vector<std::string> lines;
        std::string message;
    } cases[] = {
        {{"layer poly CPG", "grow 0"}, "Grow/shrink distance must be greater than zero.\n"},
        {{"layer poly CPG", "shrink -3"}, "Grow/shrink distance must be greater than zero.\n"},
        {{"and CPG"}, "Must define layer before specifying operations.\n"},
        {{"frobnicate x"}, "Must define layer before specifying operations.\n"},
        {{"layer poly", "frobnicate x"}, "Unknown statement \"frobnicate\".\n"},
        {{"layer poly", "or"}, "Wrong number of arguments in or statement.\n"},
        {{"layer"}, "Wrong number of arguments in layer statement.\n"},
        {{"style"}, "Wrong number of arguments in style statement.\n"},
        {{"labels CPG"}, "Must define layer before giving labels it holds.\n"},
        {{"layer nosuch CPG"}, "Unrecognized layer (type) name \"nosuch\"\n"},
        {{"layer poly CPG", "calma CMF 1 0"}, "Unrecognized CIF layer: \"CMF\"\n"},
        {{"layer poly CPG", "calma CPG 1,201 0"}, "Calma layer and type numbers must be 0 to 200.\n"},
        {{"layer poly CPG", "calma CPG 1x 0"}, "Calma layer/type numbers must be numeric or '*'\n"},
        {{"scalefactor 0"}, "Scalefactor must be positive integer.\n"},
        {{"scalefactor 10 -1"}, "Divider must be positive.\n"},
    };
    for (const Case &c : cases) {
        // A good scale factor comes first, so each case holds only the lines that lead to its own
        // error.
        std::vector<std::string> lines = {"scalefactor 10"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        std::string err = ReadSection(lines);
        EXPECT_NE(err.find(c.message), std::string::npos) << c.lines.back() << ": " << err;
    }
}

TEST_F(CifTechRead, FinalRepairsScalesAndAnEmptySectionLeavesNoStyle)
{
    // Style a has no scalefactor line. In style b the divider 0 spoils the whole line, so the 5 is
    // dropped too and both values are repaired to 1.
    std::string err = ReadSection({"style a", "layer poly CPG", "style b", "scalefactor 5 0"});
    EXPECT_NE(err.find("CIF input style \"a\" bad scalefactor; using 1.\n"), std::string::npos);
    EXPECT_NE(err.find("CIF input style \"b\" bad scalefactor; using 1.\n"), std::string::npos);
    EXPECT_NE(err.find("CIF input style \"b\" bad divider; using 1.\n"), std::string::npos);
    EXPECT_EQ(CIFReadStyleList->crs_scaleFactor, 1);
    EXPECT_EQ(CIFReadStyleList->crs_next->crs_multiplier, 1);
    // A line before any style line makes the style "unnamed".
    ReadSection({"scalefactor 10"});
    EXPECT_STREQ(CIFCurReadStyle->crs_name, "unnamed");
    // An empty section is no error, yet it still clears away the style "unnamed" read just before.
    EXPECT_EQ(ReadSection({}), "");
    EXPECT_EQ(CIFCurReadStyle, nullptr);
    EXPECT_EQ(CIFReadStyleList, nullptr);
}

TEST_F(CifTechRead, LabelsAndIgnore)
{
    // CTX gets poly from the labels line and keeps it through ignore. CXX is known only from
    // ignore, and CMF is ignored after its own layer line, so both end at -1, which means no label
    // type.
    ReadSection({"scalefactor 10", "layer poly CPG", "labels CPG,CTX", "ignore CTX,CXX",
                 "layer m1 CMF", "ignore CMF"});
    const CIFReadStyle *s = CIFCurReadStyle;
    // "ignore" leaves a label type that "labels" gave.
    EXPECT_EQ(s->crs_labelType[CIFReadNameToLayer("CPG", false)], DBTypeFind("poly"));
    EXPECT_EQ(s->crs_labelType[CIFReadNameToLayer("CTX", false)], DBTypeFind("poly"));
    EXPECT_EQ(s->crs_labelType[CIFReadNameToLayer("CXX", false)], -1);
    EXPECT_EQ(s->crs_labelType[CIFReadNameToLayer("CMF", false)], -1);
}

TEST_F(CifTechRead, CalmaMapWildcardsAndExactPairs)
{
    // The last line pairs each layer with each type: any layer or 9, with type 7 or 8. The empty
    // item between the commas adds nothing.
    ReadSection({"scalefactor 10", "layer poly CPG", "layer m1 CMF", "layer m2 CMS",
                 "calma CPG 46 *", "calma CMF 46 3", "calma CMS *,,9 7,8"});
    const CIFReadStyle *s = CIFCurReadStyle;
    int cpg = CIFReadNameToLayer("CPG", false), cmf = CIFReadNameToLayer("CMF", false),
        cms = CIFReadNameToLayer("CMS", false);
    // 46/3 fits both the CPG wildcard and the exact CMF pair, and the exact pair wins. 12/7 is
    // reached through the layer wildcard; 9/9 and 47/0 fail because no entry for those layers has
    // that type.
    struct Case {
        int layer, type, want;
    } cases[] = {
        {46, 0, cpg}, {46, 200, cpg}, {46, 3, cmf}, {9, 7, cms}, {9, 8, cms},
        {12, 7, cms}, {9, 9, -1}, {47, 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CIFCalmaLayerToCifLayer(c.layer, c.type, (CIFReadStyle *)s), c.want)
            << c.layer << "/" << c.type;
    // Without a style there is no map, and the answer is again -1.
    EXPECT_EQ(CIFCalmaLayerToCifLayer(46, 0, nullptr), -1);
}

TEST_F(CifTechRead, CalmaNumberLists)
{
    int values[200];
    std::string list200, list201;
    // The list ends in a comma, which adds no number. The 5 appended below therefore makes exactly
    // 201, one more than the array and the limit allow.
    for (int i = 0; i < 200; i++) list200 += std::to_string(i % 201) + ",";
    list201 = list200 + "5";
    testing::internal::CaptureStderr();
    EXPECT_EQ(CIFParseCalmaNumbers(list200.c_str(), values, 200), 200);
    EXPECT_EQ(values[199], 199);
    EXPECT_EQ(CIFParseCalmaNumbers(list201.c_str(), values, 200), -1);
    // Empty items are skipped and "*" is stored as -1, so this text yields three values.
    EXPECT_EQ(CIFParseCalmaNumbers(",,3,,*,200,", values, 200), 3);
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(values[2], 200);
    // A number too large for the integer types is refused rather than wrapped, and so is a "*"
    // with text after it.
    EXPECT_EQ(CIFParseCalmaNumbers("99999999999999999999", values, 200), -1);
    EXPECT_EQ(CIFParseCalmaNumbers("*x", values, 200), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Too many layer/type numbers in line; maximum = 200\n"), std::string::npos);
}

TEST_F(CifTechRead, StyleChoiceAndRescaling)
{
    ReadSection({"style x", "scalefactor 100", "style xy", "scalefactor 7"});
    // Both streams are captured because the list of styles goes to stdout and the complaints go to
    // stderr.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(CIFSetReadStyle("x"), nullptr);    // a prefix of both: no exact-match win
    EXPECT_NE(CIFSetReadStyle("xy"), nullptr);
    EXPECT_EQ(CIFSetReadStyle("z"), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // The choice of "xy" succeeds and prints nothing, so there are just two complaints.
    EXPECT_EQ(err, "CIF input style \"x\" is ambiguous.\n"
                   "\"z\" is not one of the CIF input styles Zamix knows.\n");
    // A failed choice leaves the current style alone: it is still "x" after the first failure, and
    // "xy" after the later one.
    EXPECT_EQ(out, "The CIF input styles are: x, xy.\nThe current style is \"x\".\n"
                   "The CIF input styles are: x, xy.\nThe current style is \"xy\".\n");

    // All styles are scaled, not only the current "xy": 100 * 3 / 2 gives 150.
    CIFReadTechScale(3, 2);
    EXPECT_EQ(CIFReadStyleList->crs_scaleFactor, 150);
    EXPECT_EQ(CIFReadStyleList->crs_next->crs_scaleFactor, 10);   // 21 / 2
    CIFReadTechScale(1, 0);     // refused: nothing changes
    EXPECT_EQ(CIFReadStyleList->crs_scaleFactor, 150);
    testing::internal::CaptureStderr();
    // 150 / 1000 truncates to 0, and the factor is held at 1. The captured text is dropped
    // unchecked.
    CIFReadTechScale(1, 1000);
    EXPECT_EQ(CIFReadStyleList->crs_scaleFactor, 1);
    testing::internal::GetCapturedStderr();
}

}  // namespace
