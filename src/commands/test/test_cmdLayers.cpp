// Layer lists typed by the user: special names, signs that carry over,
// type/plane names, and the errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/cmdInt.h"
#include "commands/commands.h"
#include "database/database.h"
#include "dbwind/dbwind.h"
#include "main/main.h"
#include "tech/tech.h"
#include "textio/textio.h"

namespace {

void AddStyles()
{
    TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr,
                  false);
}

class CmdLayers : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        StrDup(&MainSystemPath, ZAMIX_SOURCE_DIR "/sys");
        TechSetSystemPath(&MainSystemPath);
        testing::internal::CaptureStdout();
        TechInit();
        DBTechAddClients(AddStyles);
        for (const char *s : {"cifoutput", "cifinput", "mzrouter", "drc", "extract", "wiring",
                              "router", "plowing", "plot"})
            TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
        bool ok = TechLoad("scmos");
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok);
        CmdInit();
    }

    static TileTypeBitMask Of(std::vector<TileType> types)
    {
        TileTypeBitMask m;
        TTMaskZero(&m);
        for (TileType t : types) TTMaskSetType(&m, t);
        return m;
    }
    static TileType T(const char *name) { return DBTypeFind(name); }
};

TEST_F(CmdLayers, Lists)
{
    TileTypeBitMask star = DBAllButSpaceAndDRCBits;
    TTMaskClearType(&star, L_LABEL);
    TTMaskClearType(&star, L_CELL);
    TileTypeBitMask starLabels = star;
    TTMaskSetType(&starLabels, L_LABEL);
    TileTypeBitMask starNoM1 = star;
    TTMaskClearType(&starNoM1, T("metal1"));
    struct {
        const char *text;
        TileTypeBitMask want;
    } cases[] = {
        {"", Of({})},
        {"m1", Of({T("metal1")})},
        {"m1,poly", Of({T("metal1"), T("poly")})},
        {"m1 poly", Of({T("metal1"), T("poly")})},
        {"m1,-m1", Of({})},
        {"-m1 poly", Of({})},   // the minus carries over
        {"poly,-poly,+m2", Of({T("m2")})},
        {"*", star},
        {"*,label", starLabels},
        {"*,-m1", starNoM1},
        {"errors", Of({TT_ERROR_P, TT_ERROR_S, TT_ERROR_PS})},
        {"e", Of({TT_ERROR_P, TT_ERROR_S, TT_ERROR_PS})},
        {"l", Of({L_LABEL})},
        {"labels", Of({L_LABEL})},
        {"s", Of({L_CELL})},
        {"subcell,m1", Of({L_CELL, T("metal1")})},
        {"ndc/metal1", Of({T("ndc/metal1")})},
        {"space", Of({TT_SPACE})},
    };
    for (auto &c : cases) {
        TileTypeBitMask got;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool ok = CmdParseLayers(c.text, &got);
        std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok) << c.text << ": " << err;
        EXPECT_TRUE(TTMaskEqual(&got, &c.want)) << c.text;
    }
}

TEST_F(CmdLayers, Errors)
{
    struct {
        const char *text, *message;
    } cases[] = {
        {"nosuch", "Unrecognized layer: nosuch\n"},
        {"m1,nosuch", "Unrecognized layer: nosuch\n"},
        {"metal", "Ambiguous layer: metal\n"},
        // The cursor is in no layout window.
        {"$", "Crosshair not in a valid window for this command\n"},
    };
    for (auto &c : cases) {
        TileTypeBitMask got;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool ok = CmdParseLayers(c.text, &got);
        std::string err = testing::internal::GetCapturedStderr();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(err, c.message) << c.text;
        if (std::string(c.text) != "$") {
            // The layer names follow, then the special names.
            EXPECT_EQ(out.rfind("Layer names are:\n", 0), 0u) << out;
            EXPECT_NE(out.find("    $\n    *\n    errors\n    labels\n    subcell\n"),
                      std::string::npos)
                << out;
        }
    }
    // A name longer than the parser's buffer is refused, never cut.
    std::string longName(64, 'm');
    TileTypeBitMask got;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CmdParseLayers(longName.c_str(), &got));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Layer name too long"), std::string::npos) << err;
}

TEST_F(CmdLayers, OneTypeOfAMask)
{
    EXPECT_EQ(cmdMaskOneType(&DBZeroTypeBits), 0);
    TileTypeBitMask m = Of({T("metal1")});
    EXPECT_EQ(cmdMaskOneType(&m), T("metal1"));
    m = Of({TT_MAGNET});
    EXPECT_EQ(cmdMaskOneType(&m), TT_MAGNET);
    // The error and check types do not count; two layers are too many.
    m = Of({TT_ERROR_P, TT_CHECKPAINT, T("poly")});
    EXPECT_EQ(cmdMaskOneType(&m), T("poly"));
    m = Of({T("poly"), T("metal1")});
    EXPECT_EQ(cmdMaskOneType(&m), -1);
}

TEST_F(CmdLayers, ExpandingOneLevel)
{
    CellDef *leaf = DBCellCreateDef("CmdLayersLeaf", nullptr);
    CellDef *mid = DBCellCreateDef("CmdLayersMid", nullptr);
    DBCellSetAvail(leaf);
    DBCellSetAvail(mid);
    CellUse *inner = DBCellCreateUse(leaf, "inner");
    DBLinkUseId(inner, mid);
    DBPlaceCell(inner, mid);
    inner->cu_expandMask = 3;
    CellUse *use = DBCellCreateUse(mid, "use");
    cmdExpandOneLevel(use, 2, true);
    EXPECT_EQ(use->cu_expandMask, 2);
    EXPECT_EQ(inner->cu_expandMask, 1);
    cmdExpandOneLevel(use, 2, false);
    EXPECT_EQ(use->cu_expandMask, 0);
    EXPECT_EQ(inner->cu_expandMask, 1);
}

}  // namespace
