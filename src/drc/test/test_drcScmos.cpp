// The default technology's rules: a correctly drawn n- and p-transistor
// with their contacts pass, and each kind of fault is reported with its
// rule's message.

#include <set>
#include <string>
#include <vector>

#include "drc/drc.h"
#include "drc/test/drcTestSupport.h"

using namespace drctest;

namespace {

// Checks drawn shapes against the rules of sys/scmos: a cell with two good transistors must give
// no message, and each small faulty shape must give exactly the messages listed for it. SetUp
// loads that technology before the base fixture's own set-up runs. Whys runs the check and keeps
// the distinct messages, so a test sees which rules fail, but not where or how often.
class Scmos : public DrcTest {
protected:
    void SetUp() override
    {
        LoadTechnology("sys/scmos");
        DrcTest::SetUp();
    }

    std::set<std::string> Whys(CellDef *def)
    {
        std::set<std::string> whys;
        for (const Violation &v : CheckAll(def, R(-40, -40, 60, 60)))
            whys.insert(v.why);
        return whys;
    }

    // A transistor: a diffusion strip 4 high with a contact at each end,
    // crossed by a 2-wide poly gate that overhangs it by 2.
    void Transistor(CellDef *def, int y, const char *diff, const char *contact)
    {
        Paint(def, R(0, y, 13, y + 4), diff);
        Paint(def, R(0, y, 4, y + 4), contact);
        Paint(def, R(9, y, 13, y + 4), contact);
        // The gate spans x 5 to 7, so it clears the left contact by 1, the least that the
        // contact-to-gate rule allows, and the right one by 2.
        Paint(def, R(5, y - 2, 7, y + 6), "poly");
    }
};

TEST_F(Scmos, CorrectTransistorsPass)
{
    CellDef *def = NewDef("inverter");
    Transistor(def, 0, "ndiff", "ndc");
    Transistor(def, 20, "pdiff", "pdc");
    // The n-well around the p-transistor: 5 beyond its diffusion.
    Paint(def, R(-5, 15, 18, 29), "nwell");
    Point gate = {6, 1};
    Plane *active = def->cd_planes[DBTypePlaneTbl[Type("ndiff")]];
    // The poly painted across the diffusion must have become a transistor at this point; otherwise
    // an empty set of messages would say nothing about gates.
    ASSERT_EQ(TiGetType(TiSrPoint(nullptr, active, &gate)), Type("ntransistor"));
    EXPECT_EQ(Whys(def), std::set<std::string>{});
}

TEST_F(Scmos, EachFaultIsReportedWithItsRule)
{
    struct Shape {
        Rect r;
        const char *type;
    };
    // The whole set is compared, so each shape must keep the rules it is not about. In the second
    // case the ndiff strips are 3 wide, which satisfies the width rule, and 2 apart, which breaks
    // the spacing of 3.
    struct {
        std::vector<Shape> shapes;
        std::set<std::string> whys;
    } cases[] = {
        {{{R(0, 0, 2, 10), "ndiff"}}, {"Diffusion width < 3"}},
        {{{R(0, 0, 3, 10), "ndiff"}, {R(5, 0, 8, 10), "ndiff"}}, {"Diffusion spacing < 3"}},
        {{{R(0, 0, 2, 10), "poly"}, {R(3, 0, 5, 10), "poly"}}, {"Poly spacing < 2"}},
        {{{R(0, 0, 2, 4), "poly"}, {R(2, 0, 6, 4), "ndiff"}}, {"Poly may not abut diffusion"}},
        {{{R(0, 0, 3, 10), "metal1"}, {R(5, 0, 8, 10), "metal1"}}, {"Metal1 spacing < 3"}},
        {{{R(0, 0, 2, 10), "metal2"}}, {"Metal2 width < 3"}},
        {{{R(0, 0, 6, 10), "metal3"}, {R(9, 0, 15, 10), "metal3"}}, {"Metal3 spacing < 4"}},
        {{{R(0, 0, 3, 3), "m2c"}}, {"Via1 width < 4"}},
        {{{R(0, 0, 8, 20), "nwell"}}, {"N-well width < 10"}},
        {{{R(0, 0, 4, 4), "pdiff"}}, {"P-diffusion and n-well contacts must lie in an n-well"}},
        {{{R(0, 0, 20, 20), "nwell"}, {R(3, 8, 7, 12), "pdiff"}}, {"N-well overlap of p-diffusion < 5"}},
        {{{R(0, 0, 10, 4), "ndiff"}, {R(4, -1, 6, 5), "poly"}}, {"Poly must overhang transistor by 2"}},
        {{{R(0, 0, 10, 4), "ndiff"}, {R(4, -2, 6, 6), "poly"}, {R(0, 0, 4, 4), "ndc"}},
         {"Contact to gate spacing < 1"}},
        {{{R(0, 0, 10, 10), "glass"}}, {"Pad must surround overglass by 6"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        CellDef *def = NewDef(("fault" + std::to_string(n++)).c_str());
        for (const Shape &s : c.shapes)
            Paint(def, s.r, s.type);
        // n was already raised when the cell was named, so "case 1" in a failure means the cell
        // fault0.
        EXPECT_EQ(Whys(def), c.whys) << "case " << n;
    }
}

}  // namespace
