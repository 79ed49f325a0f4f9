// What the checker's tests share: the test technology with rules given by
// each test, cells made under the running test's own names, and a
// collector of the violations a check reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/database.h"
#include "drc/drc.h"

namespace drctest {

inline Rect R(int xbot, int ybot, int xtop, int ytop)
{
    return Rect{{xbot, ybot}, {xtop, ytop}};
}

inline bool SameRect(const Rect &a, const Rect &b)
{
    return a.r_xbot == b.r_xbot && a.r_ybot == b.r_ybot && a.r_xtop == b.r_xtop
           && a.r_ytop == b.r_ytop;
}

std::string Str(const Rect &r);

inline Transform Translate(int dx, int dy)
{
    Transform t;
    GeoTranslateTrans(&GeoIdentityTransform, dx, dy, &t);
    return t;
}

TileType Type(const char *name);

// Reads the technology (once per process: the first call's), the test
// technology unless a file of the source tree is named without its
// extension, and starts the checker.  extractSection, when given,
// registers the extract section's client in its place among the sections
// (an engine built on the extractor); otherwise the section is read and
// ignored.
void LoadTechnology(const char *name = nullptr, void (*extractSection)() = nullptr);

// Splits a technology line into words as the technology reader does:
// blanks between words, a double-quoted word kept whole.
std::vector<std::string> Words(const std::string &line);

// Reads the lines as a whole "drc" section (start, lines, end); what the
// section printed on standard error comes back.
std::string ReadRules(const std::vector<std::string> &lines);

// The rule listing, as "drc printrules" writes it.
std::string PrintRules();

// One violation as a check reported it.
struct Violation {
    CellDef *def;
    Rect area;
    std::string why;
};

// Collects into a std::vector<Violation>.
void Collect(CellDef *def, Rect *area, DRCRule *rule, ClientData cdata);

class DrcTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string N(const char *name) const;
    CellDef *NewDef(const char *name);
    CellUse *Place(CellDef *child, CellDef *parent, const Transform &t = GeoIdentityTransform);
    CellUse *Root(CellDef *def);
    void Paint(CellDef *def, const Rect &area, const char *type);

    // Checks the whole of def's paint (the area grown by the halo, clipped
    // to the area) and returns what was reported.
    std::vector<Violation> CheckAll(CellDef *def, const Rect &area);
};

}  // namespace drctest
