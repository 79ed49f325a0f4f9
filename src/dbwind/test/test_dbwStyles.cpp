// The technology's styles section: which layers land in which display
// style, the styles name, and the lines that are refused or ignored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "tech/tech.h"

// The system path the technology reader searches after "." (start-up's
// setting, handed to the reader).
static char *systemPath = nullptr;

namespace {

void registerStyles()
{
    TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr,
                  false);
}

// The default technology, with every section registered as start-up does.
bool loadDefault()
{
    free(systemPath);
    systemPath = strdup(ZAMIX_SOURCE_DIR "/sys");
    TechSetSystemPath(&systemPath);
    TechInit();
    DBTechAddClients(registerStyles);
    for (const char *s : {"cifoutput", "cifinput", "mzrouter", "drc", "extract", "wiring",
                          "router", "plowing", "plot"})
        TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
    return TechLoad("scmos");
}

bool line(std::vector<std::string> words)
{
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    return dbwStyleLine("styles", (int) argv.size(), argv.data());
}

std::vector<int> stylesOf(TileType t)
{
    std::vector<int> out;
    for (int s = 0; s < DBW_NUM_LAYER_STYLES; s++)
        if (TTMaskHasType(&DBWStyleToTypes[s], t)) out.push_back(s);
    return out;
}

TEST(DbwStyles, DefaultTechnology)
{
    ASSERT_TRUE(loadDefault());
    EXPECT_STREQ(DBWStyleType, "mos");
    EXPECT_EQ(stylesOf(DBTypeFind("poly")), std::vector<int>{3});
    // A layer named under several styles is in each.
    EXPECT_EQ(stylesOf(DBTypeFind("ndc")), (std::vector<int>{1, 4, 12}));
    EXPECT_TRUE(stylesOf(TT_SPACE).empty());
}

TEST(DbwStyles, Lines)
{
    ASSERT_TRUE(loadDefault());
    dbwStyleInit();
    EXPECT_STREQ(DBWStyleType, "std");
    for (int s = 0; s < DBW_NUM_LAYER_STYLES; s++) EXPECT_TRUE(TTMaskIsZero(&DBWStyleToTypes[s]));

    TileType poly = DBTypeFind("poly");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(line({"poly", "64"}));
    EXPECT_TRUE(line({"poly", "-1"}));
    EXPECT_TRUE(line({"poly", "5x"}));
    EXPECT_TRUE(line({"poly", "3", "4"}));
    EXPECT_FALSE(line({"nosuchlayer", "3"}));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Invalid style 64 for tile type poly\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Invalid style -1 for tile type poly\n"), std::string::npos) << err;
    for (int s = 0; s < DBW_NUM_LAYER_STYLES; s++) EXPECT_TRUE(TTMaskIsZero(&DBWStyleToTypes[s]));

    EXPECT_TRUE(line({"poly", "63"}));
    EXPECT_TRUE(line({"poly", "0"}));
    EXPECT_EQ(stylesOf(poly), (std::vector<int>{0, 63}));

    EXPECT_TRUE(line({"styletype", std::string(60, 'x')}));
    EXPECT_EQ(std::string(DBWStyleType), std::string(49, 'x'));
}

}  // namespace
