// The default technology's plowing section, as plowing reads it.

#include <gtest/gtest.h>

#include <string>

#include "database/database.h"
#include "plow/plowInt.h"
#include "select/select.h"
#include "tech/tech.h"

namespace {

// Handed to DBTechAddClients as a callback rather than called here, with null for its procedures.
void Styles()
{
    TechAddClient("styles", nullptr, nullptr, nullptr, DBTechSectionTypes, nullptr, false);
}

// An unknown name fails the test with that name in the message, but its negative index is kept out
// of the mask and the loop goes on to the remaining names.
TileTypeBitMask Types(std::initializer_list<const char *> names)
{
    TileTypeBitMask m;
    TTMaskZero(&m);
    for (const char *n : names) {
        TileType t = DBTypeFind(n);
        EXPECT_GE(t, 0) << n;
        if (t >= 0)
            TTMaskSetType(&m, t);
    }
    return m;
}

}  // namespace

TEST(PlowScmos, TheFixedCoveredAndDragLayers)
{
    TechInit();
    DBTechAddClients(Styles);
    for (const char *s : {"cifoutput", "cifinput", "mzrouter"})
        TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
    // The drc section goes to plowing's own three procedures here, so its rules are built in the
    // same load as the plowing section.
    TechAddClient("drc", PlowDRCInit, PlowDRCLine, PlowDRCFinal, 0, nullptr, false);
    for (const char *s : {"extract", "wiring", "router"})
        TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
    TechAddClient("plowing", plowTechInit, PlowTechLine, PlowTechFinal, 0, nullptr, false);
    for (const char *s : {"plot"})
        TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
    testing::internal::CaptureStderr();
    // A failed load ends the test, since the masks compared below would then mean nothing.
    ASSERT_TRUE(TechLoad((std::string(ZAMIX_SOURCE_DIR) + "/sys/scmos").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    TileTypeBitMask gates = Types({"ntransistor", "ptransistor"});
    TileTypeBitMask fixed = Types({"ntransistor", "ptransistor", "pad", "glass"});
    // Contacts belong to the expected fixed layers alone. Both other masks must equal the two
    // transistors exactly, so a contact appearing in either fails.
    TTMaskSetMask(&fixed, &DBContactBits);
    EXPECT_TRUE(TTMaskEqual(&PlowFixedTypes, &fixed));
    EXPECT_TRUE(TTMaskEqual(&PlowCoveredTypes, &gates));
    EXPECT_TRUE(TTMaskEqual(&PlowDragTypes, &gates));
    // Every contact and via, on each of its planes.
    for (const char *c : {"ndc", "pdc", "nsc", "psc", "pc", "m2c", "m3c", "pc/metal1",
                          "m2c/metal1", "m3c/metal2"})
        EXPECT_TRUE(TTMaskHasType(&PlowFixedTypes, DBTypeFind(c))) << c;
    EXPECT_FALSE(TTMaskHasType(&PlowFixedTypes, DBTypeFind("metal1")));
}
