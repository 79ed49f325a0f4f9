// The cifoutput section (its messages, the final pass, style choice and
// rescaling), the operations of layer generation over small cells in the
// cases the program tests do not reach, and the design rules on CIF layers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cif/cif.h"
#include "cif/cifPlanes.h"
#include "cif/test/cifTestSupport.h"
#include "database/database.h"
#include "drc/drc.h"
#include "tech/tech.h"

// Rectangles compared and printed by the checks (found by their type's
// namespace).
static bool operator==(const Rect &a, const Rect &b)
{
    return a.r_xbot == b.r_xbot && a.r_ybot == b.r_ybot && a.r_xtop == b.r_xtop &&
           a.r_ytop == b.r_ytop;
}

static std::ostream &operator<<(std::ostream &o, const Rect &r)
{
    return o << "(" << r.r_xbot << "," << r.r_ybot << "," << r.r_xtop << "," << r.r_ytop << ")";
}

namespace {

void LoadTechnology()
{
    ciftest::LoadTechnologyWith("cifout", [] {
        CIFInit();
        TechAddClient("cifoutput", CIFTechInit, CIFTechLine, CIFTechFinal, 0, nullptr, false);
        TechAddClient("drc", DRCTechInit, DRCTechLine, DRCTechFinal,
                      DBTechSectionPlanes | DBTechSectionTypes, nullptr, false);
    });
}

std::string ReadOutput(const std::vector<std::string> &lines)
{
    return ciftest::ReadClientSection(CIFTechInit, CIFTechLine, CIFTechFinal, "cifoutput", lines);
}

std::string ReadDrc(const std::vector<std::string> &lines)
{
    return ciftest::ReadClientSection(DRCTechInit, DRCTechLine, DRCTechFinal, "drc", lines);
}

int LayerIndex(const char *name)
{
    for (int i = 0; i < CIFCurStyle->cs_nLayers; i++)
        if (std::string(CIFCurStyle->cs_layers[i]->cl_name) == name) return i;
    return -1;
}

bool Has(const TileTypeBitMask &m, int bit)
{
    return TTMaskHasType(&m, bit);
}

class CifOutput : public ::testing::Test {
protected:
    void SetUp() override { LoadTechnology(); }
};

TEST_F(CifOutput, LineErrors)
{
    std::string wrong = "Wrong number of arguments in cif %s statement\n"
                        "Do you have a space in a list of layers?\n\n";
    auto wrongArgs = [&](const char *kw) {
        std::string s = wrong;
        return s.replace(s.find("%s"), 2, kw);
    };
    struct Case {
        std::vector<std::string> lines;
        std::string message;
    } cases[] = {
        {{"scalefactor 5"}, "Scalefactor must be positive even integer.\n"},
        {{"scalefactor 10 0"}, "Reducer must be positive integer.\n"},
        {{"scalefactor -2 calmaonly"}, "Scalefactor must be positive integer.\n"},
        {{"stepsize 0"}, "Step size must be positive integer.\n"},
        {{"layer"}, wrongArgs("layer")},
        {{"layer A poly", "and"}, wrongArgs("and")},
        {{"layer A poly", "bloat-or poly * 3 x"}, wrongArgs("bloat-or")},
        {{"layer A poly", "squares 1 2 2 2"}, wrongArgs("squares")},
        {{"labels poly"}, "Must define layer before giving labels it holds.\n"},
        {{"templayer T poly", "labels poly"}, "Why are you attaching labels to a temporary layer?\n"},
        {{"calma 1 2"}, "Must define layers before giving their Calma types.\n"},
        {{"templayer T poly", "calma 1 2"}, "Why assign a Calma number to a temporary layer?\n"},
        {{"layer A poly", "calma 1 201"}, "Calma layer and type numbers must be 0 to 200.\n"},
        {{"layer A poly", "calma 1x 2"}, "Calma layer and type numbers must be 0 to 200.\n"},
        {{"min-width 3"}, "Must define layers before assigning a minimum width.\n"},
        {{"grow 3"}, "Must define layer before specifying operation.\n"},
        {{"layer A poly", "frob x"}, "Unknown statement \"frob\".\n"},
        {{"layer A poly", "shrink 0"}, "Grow/shrink distance must be greater than zero.\n"},
        {{"layer A poly", "bloat-or poly * -3"}, "Bloat-or distances must not be negative.\n"},
        {{"layer A poly", "layer B pdiff", "bloat-or pdiff A 3"},
         "Can't use templayers in bloat statement.\n"},
        {{"layer A poly", "bloat-or poly metal1 3"}, "Not all bloat layers fall in the same plane.\n"},
        {{"layer A poly", "squares 3"}, "Squares must have positive even sizes.\n"},
        {{"layer A poly", "squares -1 2 2"}, "Square border must not be negative.\n"},
        {{"layer A poly", "squares 1 0 2"}, "Squares must have positive sizes.\n"},
        {{"layer A poly", "squares 1 2 0"}, "Square separation must be positive.\n"},
        {{"layer A poly", "squares-grid 1 2 2 0"}, "Square grid must be positive.\n"},
        {{"layer A nosuch"}, "Unrecognized layer (type) \"nosuch\".\n"},
        {{"layer poly ndiff", "layer B poly"}, "Ambiguous layer (type) \"poly\".\n"},
        {{"layer A space"}, "\"Space\" layer not permitted in CIF rules.\n"},
        {{"layer A poly", "layer B", "layer C poly"}, "Layer \"B\" contains no material.\n"},
        {{"layer A poly", "layer B"}, "Layer \"B\" contains no material.\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> lines = {"style s", "scalefactor 10"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        std::string err = ReadOutput(lines);
        EXPECT_NE(err.find(c.message), std::string::npos) << c.lines.back() << ": " << err;
    }
    // A layer with its list, or with labels, holds material; a layer cannot
    // name itself.
    EXPECT_EQ(ReadOutput({"style s", "scalefactor 10", "layer A poly", "layer B", "labels poly",
                          "layer C pdiff"}),
              "");
    EXPECT_NE(ReadOutput({"style s", "scalefactor 10", "layer A A"}).find(
                  "Unrecognized layer (type) \"A\".\n"),
              std::string::npos);
    // 200 layers at most.
    std::vector<std::string> many = {"style s", "scalefactor 10"};
    for (int i = 0; i < 201; i++) many.push_back("layer L" + std::to_string(i) + " poly");
    std::string err = ReadOutput(many);
    EXPECT_NE(err.find("Can't handle more than 200 CIF layers.\n"), std::string::npos) << err;
    EXPECT_EQ(CIFCurStyle->cs_nLayers, 200);
}

TEST_F(CifOutput, FinalPassDistancesHaloAndHierarchy)
{
    EXPECT_EQ(ReadOutput({"style s", "scalefactor 10", "layer A poly", "grow 30", "layer B metal1",
                          "layer C A", "and pdiff", "layer D ndiff", "shrink 12", "layer E B",
                          "layer F pdiff", "bloat-or pdiff ndiff 20 poly 5"}),
              "");
    CIFStyle *s = CIFCurStyle;
    ASSERT_STREQ(s->cs_name, "s");
    int a = LayerIndex("A"), b = LayerIndex("B"), c = LayerIndex("C"), d = LayerIndex("D"),
        e = LayerIndex("E"), f = LayerIndex("F");
    EXPECT_EQ(s->cs_layers[a]->cl_growDist, 30);
    EXPECT_EQ(s->cs_layers[c]->cl_growDist, 30);
    EXPECT_EQ(s->cs_layers[d]->cl_shrinkDist, 12);
    EXPECT_EQ(s->cs_layers[f]->cl_growDist, 20);
    EXPECT_EQ(s->cs_halo, 2 * 30 / 10 + 1);
    // And, shrink and bloat need hierarchy, and so does what they read;
    // "or" alone does not.
    for (int i : {a, c, d, f}) EXPECT_TRUE(Has(s->cs_hierLayers, i)) << i;
    for (int i : {b, e}) EXPECT_FALSE(Has(s->cs_hierLayers, i)) << i;
    for (const char *t : {"poly", "pdiff", "ndiff"}) EXPECT_TRUE(Has(s->cs_hierTypes, DBTypeFind(t))) << t;
    EXPECT_FALSE(Has(s->cs_hierTypes, DBTypeFind("metal1")));

    // The reducer must divide the scale twice and every distance.
    std::string err = ReadOutput({"style r", "scalefactor 10 3", "layer A poly", "grow 31"});
    EXPECT_NE(err.find("2*reducer for r CIF must divide evenly into scalefactor.\n"),
              std::string::npos);
    EXPECT_NE(err.find("Reducer for r CIF doesn't divide distances evenly.\n"), std::string::npos);
    // A style without a valid scale: reported and 1.
    err = ReadOutput({"style bad", "scalefactor 5", "layer A poly"});
    EXPECT_NE(err.find("No valid scale factor was given for bad CIF.\n"), std::string::npos);
    EXPECT_EQ(CIFCurStyle->cs_scaleFactor, 1);
    // An empty section: one unnamed style of scale 1 that only GDS-II may use.
    EXPECT_EQ(ReadOutput({}), "");
    ASSERT_NE(CIFCurStyle, nullptr);
    EXPECT_EQ(CIFCurStyle->cs_name, nullptr);
    EXPECT_EQ(CIFCurStyle->cs_scaleFactor, 1);
    EXPECT_EQ(CIFCurStyle->cs_reducer, 0);
    // "calmaonly" takes an odd scale.
    EXPECT_EQ(ReadOutput({"scalefactor 5 calmaonly", "layer A poly"}), "");
    EXPECT_STREQ(CIFCurStyle->cs_name, "default");
    EXPECT_EQ(CIFCurStyle->cs_scaleFactor, 5);
}

TEST_F(CifOutput, StyleChoiceAndRescaling)
{
    ReadOutput({"style x", "scalefactor 10", "layer A poly", "grow 30", "style xy",
                "scalefactor 100", "layer A poly"});
    CIFStyle *x = CIFStyleList, *xy = x->cs_next;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(CIFSetOutputStyle("x"), nullptr);     // the exact name does not win
    EXPECT_EQ(CIFSetOutputStyle("xy"), xy);
    EXPECT_EQ(CIFSetOutputStyle("z"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CIF output style \"x\" is ambiguous.\n"
              "\"z\" is not one of the CIF output styles Zamix knows.\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The CIF output styles are: x, xy.\nThe current style is \"x\".\n"
              "The CIF output styles are: x, xy.\nThe current style is \"xy\".\n");
    EXPECT_EQ(CIFCurStyle, xy);
    // Halving the unit halves the scale; distances stay, so the halo in
    // layout units doubles.
    EXPECT_EQ(x->cs_halo, 7);
    CIFTechOutputScale(1, 2);
    EXPECT_EQ(x->cs_scaleFactor, 5);
    EXPECT_EQ(xy->cs_scaleFactor, 50);
    EXPECT_EQ(x->cs_halo, 2 * 30 / 5 + 1);
    CIFTechOutputScale(0, 1);
    CIFTechOutputScale(1, 0);
    EXPECT_EQ(x->cs_scaleFactor, 5);
    testing::internal::CaptureStderr();
    CIFTechOutputScale(1, 10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CIF output style \"x\" bad scalefactor; using 1.\n");
    EXPECT_EQ(x->cs_scaleFactor, 1);
}

// ---- generation ----

class CifGen : public CifOutput {
protected:
    CellDef *def = nullptr;
    Plane *planes[MAXCIFLAYERS] = {};

    void SetUp() override
    {
        CifOutput::SetUp();
        def = DBCellFindDef("gen");
        if (def == nullptr) def = DBCellCreateDef("gen", nullptr);
        DBCellSetAvail(def);
        DBDefClearAll(def);
    }

    void TearDown() override
    {
        for (Plane *&p : planes)
            if (p != nullptr) {
                DBPlaneFreeTiles(p);
                TiFreePlane(p);
                p = nullptr;
            }
    }

    void Paint(const char *type, Rect r) { DBPaintRect(def, &r, DBTypeFind(type)); }

    // The material of a layer generated over the cell, in CIF units.
    std::vector<Rect> Layer(const char *name)
    {
        Rect area = {{-100, -100}, {100, 100}};
        CIFGenLayers(def, &area, planes, &DBAllTypeBits, true, true);
        std::vector<Rect> out;
        Plane *p = planes[LayerIndex(name)];
        DBSrPaintArea(
            nullptr, p, &TiPlaneRect, &CIFSolidBits,
            [](Tile *t, ClientData cd) {
                Rect r;
                TiToRect(t, &r);
                ((std::vector<Rect> *)cd)->push_back(r);
                return 0;
            },
            (ClientData)&out);
        std::sort(out.begin(), out.end(), [](const Rect &a, const Rect &b) {
            return std::tie(a.r_ybot, a.r_xbot) < std::tie(b.r_ybot, b.r_xbot);
        });
        return out;
    }
};

using Rects = std::vector<Rect>;

TEST_F(CifGen, SquaresFitWhatTheBorderAllows)
{
    ReadOutput({"style s", "scalefactor 10", "layer Q poly", "squares 2 4 2", "layer W poly",
                "squares 4 4 2", "layer N poly", "squares 1 12 2", "layer F poly",
                "squares 0 11 1", "layer G poly", "squares-grid 2 4 2 4"});
    struct Case {
        Rect poly;
        const char *layer;
        Rects squares;
    } cases[] = {
        {{{0, 0}, {1, 1}}, "Q", {{{3, 3}, {7, 7}}}},
        // Narrower than twice the border and a square: one centred; than
        // a square: none.
        {{{0, 0}, {1, 1}}, "W", {{{3, 3}, {7, 7}}}},
        {{{0, 0}, {1, 1}}, "N", {}},
        // Below zero the centre rounds up: a square that would stick out
        // is left out.
        {{{-1, -1}, {0, 0}}, "F", {}},
        {{{0, 0}, {2, 1}}, "Q", {{{2, 3}, {6, 7}}, {{8, 3}, {12, 7}}, {{14, 3}, {18, 7}}}},
        // squares-grid: the origin snapped down to the grid; an odd count
        // has no gap, an even one a gap after its middle.
        {{{0, 0}, {2, 1}}, "G", {{{0, 0}, {4, 4}}, {{6, 0}, {10, 4}}, {{12, 0}, {16, 4}}}},
        {{{0, 0}, {4, 1}}, "G",
         {{{0, 0}, {4, 4}}, {{6, 0}, {10, 4}}, {{12, 0}, {16, 4}}, {{22, 0}, {26, 4}},
          {{28, 0}, {32, 4}}, {{34, 0}, {38, 4}}}},
    };
    for (const Case &c : cases) {
        DBDefClearAll(def);
        Paint("poly", c.poly);
        EXPECT_EQ(Layer(c.layer), c.squares) << c.layer << " over " << c.poly;
    }
}

TEST_F(CifGen, BloatsMoveSidesByTheirNeighbours)
{
    ReadOutput({"style s", "scalefactor 10", "layer B", "bloat-or poly ndiff 3 pdiff 1",
                "layer M", "bloat-max poly pdiff 3 space -2", "layer N",
                "bloat-min poly pdiff 3 space -2", "layer I", "bloat-min ndiff * -6"});
    // Poly between n-diffusion on its left and p-diffusion on the lower
    // half of its right.
    Paint("ndiff", {{0, 0}, {1, 2}});
    Paint("poly", {{1, 0}, {2, 2}});
    Paint("pdiff", {{2, 0}, {3, 1}});
    // The strips go into each neighbour by its distance, into space not at
    // all.
    EXPECT_EQ(Layer("B"), Rects({{{7, 0}, {21, 10}}, {{7, 10}, {20, 20}}}));
    // The right side takes the largest (smallest) of its neighbours'; the
    // others move in by space's 2, the left by n-diffusion's 0.
    EXPECT_EQ(Layer("M"), Rects({{{10, 2}, {23, 18}}}));
    EXPECT_EQ(Layer("N"), Rects({{{10, 2}, {18, 18}}}));
    // A shrink that turns the tile inside out leaves nothing.
    EXPECT_EQ(Layer("I"), Rects({}));
}

TEST_F(CifGen, GrowShrinkAndTheClip)
{
    ReadOutput({"style s", "scalefactor 10", "layer E", "labels poly", "layer G poly", "grow 5",
                "shrink 8", "layer Z poly", "shrink 6"});
    Paint("poly", {{0, 0}, {3, 1}});
    // An empty operation list, and a shrink that leaves nothing.
    EXPECT_EQ(Layer("E"), Rects({}));
    EXPECT_EQ(Layer("Z"), Rects({}));
    EXPECT_EQ(Layer("G"), Rects({{{3, 3}, {27, 7}}}));
    // The layers are clipped to the area asked for.
    Rect area = {{1, 0}, {2, 1}};
    CIFGenLayers(def, &area, planes, &DBAllTypeBits, true, true);
    Rect bound;
    ASSERT_TRUE(DBBoundPlane(planes[LayerIndex("G")], &bound));
    EXPECT_EQ(bound, Rect({{10, 3}, {20, 7}}));
}

TEST_F(CifGen, DistancesBeyondThePlanesAreHeldToThem)
{
    // Past the span of the planes every distance has the effect of the
    // span: grown material covers all the area asked for, squares too
    // large for it are none; no sum of distance and coordinate overflows.
    EXPECT_EQ(ReadOutput({"style s", "scalefactor 10", "stepsize 2147483647", "layer B",
                          "bloat-or poly * 2147483646", "layer G poly", "grow 2147483647",
                          "layer S poly", "grow 2147483646", "shrink 2147483646", "layer M",
                          "bloat-max poly * -2147483647", "layer Q poly",
                          "squares 0 2147483646 2147483646", "layer R poly", "squares 2147483646",
                          "min-width 2147483647"}),
              "");
    EXPECT_EQ(CIFCurStyle->cs_stepsize, 0x7fffffe);
    Paint("poly", {{0, 0}, {1, 1}});
    const Rect area = {{-1000, -1000}, {1000, 1000}};
    Rects b = Layer("B");
    ASSERT_FALSE(b.empty());
    Rect bound = b.front();
    for (const Rect &r : b) GeoInclude(&r, &bound);
    EXPECT_EQ(bound, area);
    EXPECT_EQ(Layer("G"), Rects({area}));
    Layer("S");
    Layer("M");
    EXPECT_EQ(Layer("Q"), Rects({}));
    EXPECT_EQ(Layer("R"), Rects({}));
}

// ---- rules on CIF layers ----

struct Report {
    std::vector<Rect> areas;
    std::vector<std::string> why;
};

void Collect(CellDef *, Rect *area, DRCRule *rule, ClientData cd)
{
    ((Report *)cd)->areas.push_back(*area);
    ((Report *)cd)->why.push_back(rule->why);
}

TEST_F(CifGen, RulesOnCifLayers)
{
    ReadOutput({"style r", "scalefactor 100", "layer A poly", "grow 45"});
    EXPECT_NE(ReadDrc({"cifwidth A 100 early"}).find("\tMissing cif style for drc\n"),
              std::string::npos);
    EXPECT_EQ(ReadDrc({"cifstyle r", "cifspacing A A 250 touching_ok x"}), "");
    // 250 CIF units need 3 layout units of halo.
    EXPECT_EQ(DRCTechHalo, 3);
    EXPECT_EQ(ReadDrc({"cifstyle r", "cifspacing A A 240 touching_ok close"}), "");
    // Two poly wires grown into A 210 apart: the piece of the second within
    // 240 of the first is 30 wide, less than a layout unit, and is reported
    // one unit wide.
    Paint("poly", {{0, 0}, {1, 10}});
    Paint("poly", {{4, 0}, {5, 10}});
    Report report;
    Rect area = {{-5, -5}, {10, 15}}, clip = {{-2, -2}, {8, 12}};
    EXPECT_EQ(DRCCheckPaintArea(def, &area, &clip, Collect, (ClientData)&report), 1);
    EXPECT_EQ(report.areas, Rects({{{3, 0}, {4, 10}}}));
    EXPECT_EQ(report.why, std::vector<std::string>({"close"}));
    // Without rules on CIF layers nothing is generated for a check.
    ReadDrc({});
    report = Report();
    EXPECT_EQ(DRCCheckPaintArea(def, &area, &clip, Collect, (ClientData)&report), 0);
}

}  // namespace
