// The "mzrouter" technology section and the router's reading of the design
// rules: the default technology's style, and the statements' edge cases.

#include "mzrouter/test/mzTestSupport.h"

using namespace mztest;

namespace {

int Spacing(MazeParameters *p, const char *routeType, const char *type)
{
    RouteType *rt = RouteTypeOf(p, routeType);
    EXPECT_NE(rt, nullptr) << routeType;
    if (rt == nullptr)
        return -99;
    int t = strcmp(type, "subcell") == 0 ? MZ_SUBCELL : DBTypeFind(type);
    return rt->rt_spacing[t];
}

}  // namespace

TEST(MzTech, TheDefaultTechnologysStyle)
{
    LoadScmos();
    MazeParameters *p = MZFindStyle("irouter");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MZFindStyle("Irouter"), nullptr);   // case counts

    // Layers and contacts in declaration order, with their costs.
    std::vector<std::string> layers;
    for (RouteLayer *rl = p->mp_rLayers; rl != nullptr; rl = rl->rl_next)
        layers.push_back(DBTypeShortName(rl->rl_routeType.rt_tileType));
    EXPECT_EQ(layers, (std::vector<std::string>{"m3", "m2", "m1", "poly"}));
    EXPECT_EQ(RouteLayerOf(p, "metal3")->rl_hCost, 1);
    EXPECT_EQ(RouteLayerOf(p, "poly")->rl_jogCost, 20);
    RouteContact *m3c = p->mp_rContacts;
    ASSERT_NE(m3c, nullptr);
    EXPECT_EQ(m3c->rc_routeType.rt_tileType, Type("m3c"));
    EXPECT_EQ(m3c->rc_rLayer1, RouteLayerOf(p, "metal3"));
    EXPECT_EQ(m3c->rc_rLayer2, RouteLayerOf(p, "metal2"));

    // Widths: the design rules raise what the section gives, never lower it.
    struct {
        const char *type;
        int width;
    } widths[] = {{"metal1", 4}, {"metal2", 6}, {"metal3", 6}, {"poly", 4},
                  {"pc", 4},     {"m2c", 4},    {"m3c", 6}};
    for (auto &w : widths)
        EXPECT_EQ(RouteTypeOf(p, w.type)->rt_width, w.width) << w.type;

    // Spacings from the rules, from the section's overrides, and none for
    // types on other planes.
    EXPECT_EQ(Spacing(p, "metal1", "metal1"), 3);
    EXPECT_EQ(Spacing(p, "metal1", "m2c/metal1"), 3);
    EXPECT_EQ(Spacing(p, "metal2", "m3c/metal2"), 4);
    EXPECT_EQ(Spacing(p, "poly", "ndiff"), 1);
    EXPECT_EQ(Spacing(p, "poly", "nfet"), 2);
    EXPECT_EQ(Spacing(p, "metal3", "pad"), 0);
    EXPECT_EQ(Spacing(p, "metal1", "metal2"), -1);
    EXPECT_EQ(Spacing(p, "metal2", "nwell"), -1);
    // The subcell spacing is the largest of the others.
    EXPECT_EQ(Spacing(p, "metal1", "subcell"), 3);
    EXPECT_EQ(Spacing(p, "m3c", "subcell"), 4);
}

TEST(MzTech, StatementsAndTheirMessages)
{
    StyleLines styles;
    // A layer before any style; then two styles, a layer on a plane that
    // already has one refused in the first, accepted in the second.
    std::string err = styles.Read({"layer metal1 1 1 1 1", "style a", "layer metal1 1 2 3 4",
                                   "layer metal2 1 1 1 1", "layer m2c 1 1 1 1", "style b",
                                   "layer m2c 1 1 1 1", "bogus x"});
    EXPECT_NE(err.find("Missing style line.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Attempt to define two route layers on same plane:  m2contact and "
                       "metal2"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Unrecognized keyword: \"bogus\"\n"), std::string::npos) << err;
    MazeParameters *a = MZFindStyle("a"), *b = MZFindStyle("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    RouteLayer *m1 = RouteLayerOf(a, "metal1");
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(m1->rl_vCost, 2);
    EXPECT_EQ(m1->rl_hintCost, 4);
    EXPECT_EQ(RouteLayerOf(a, "m2c"), nullptr);
    EXPECT_NE(RouteLayerOf(b, "m2c"), nullptr);
}

TEST(MzTech, ContactsAndLayerCosts)
{
    StyleLines styles;
    std::string err = styles.Read({"style a", "layer metal1 1 1 1 1", "contact m2c metal1 metal2 5",
                                   "layer metal2 2 2 2 2", "layer poly 0 1 1 1",
                                   "layer metal3 1 x 1 1", "contact pc metal1 metal2 cheap",
                                   "contact m3c metal2 metal1 4"});
    EXPECT_NE(err.find("route layer must be declared before used in contact.\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("hCost must be > 0\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Cost arguments to \"layer\" line must be numeric\n"), std::string::npos);
    EXPECT_NE(err.find("Cost argument to \"contact\" line must be numeric\n"), std::string::npos);
    MazeParameters *a = MZFindStyle("a");
    ASSERT_NE(a, nullptr);
    // The refused contact is in no list, but its route type stays.
    std::vector<TileType> contacts;
    for (RouteContact *rc = a->mp_rContacts; rc != nullptr; rc = rc->rc_next)
        contacts.push_back(rc->rc_routeType.rt_tileType);
    EXPECT_EQ(contacts, (std::vector<TileType>{Type("m3c")}));
    EXPECT_NE(RouteTypeOf(a, "m2c"), nullptr);
    EXPECT_EQ(RouteLayerOf(a, "poly"), nullptr);
    EXPECT_NE(RouteTypeOf(a, "poly"), nullptr);
    RouteLayer *m2 = RouteLayerOf(a, "metal2");
    ASSERT_NE(m2, nullptr);
    ASSERT_NE(m2->rl_contactL, nullptr);
    EXPECT_EQ(m2->rl_contactL->list_first, (ClientData)a->mp_rContacts);
}

TEST(MzTech, SpacingWidthSearchAndNotactive)
{
    StyleLines styles;
    std::string err =
        styles.Read({"style a", "layer metal1 1 1 1 1", "layer metal2 1 1 1 1",
                     "spacing metal1 subcell 9 metal1 NIL", "spacing metal1 bogus 2",
                     "spacing metal2 metal2 -3", "spacing metal2 metal2 lots", "spacing metal2",
                     "width metal1 0", "width metal2 2", "notactive metal2 poly",
                     "search 7 300 0.5", "style b", "layer metal1 1 1 1 1", "search 0 x 1.75",
                     "style c", "search 1 1 -2"},
                    {"width metal1 3 \"m1\"", "width metal2 5", "width metal2 5 \"m2\" extra",
                     "area metal2 10 5 \"m2 area\"", "spacing metal1 m2c 7 touching_ok \"s\"",
                     "spacing metal2 metal2 5 touching_ok \"s\""});
    MazeParameters *a = MZFindStyle("a"), *b = MZFindStyle("b"), *c = MZFindStyle("c");
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    // The subcell spacing of the line wins over the largest spacing; NIL
    // removes the spacing the rules gave metal1 to itself.
    RouteType *m1 = RouteTypeOf(a, "metal1");
    EXPECT_EQ(m1->rt_spacing[MZ_SUBCELL], 9);
    EXPECT_EQ(m1->rt_spacing[Type("metal1")], -1);
    EXPECT_EQ(m1->rt_spacing[Type("m2c/metal1")], 7);
    EXPECT_NE(err.find("Unrecognized layer (type): \"bogus\"\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Bad spacing value: -3\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Bad spacing value: lots\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Usage: spacing routeType type1 spacing1 ... [typen spacingn]\n"),
              std::string::npos);
    // Widths: a design-rule width raises the line's; malformed rule lines
    // and other kinds of rules change nothing.
    EXPECT_EQ(m1->rt_width, 3);
    EXPECT_NE(err.find("Bad width: 0\n"), std::string::npos) << err;
    EXPECT_EQ(RouteTypeOf(a, "metal2")->rt_width, 2);
    EXPECT_EQ(RouteTypeOf(a, "metal2")->rt_spacing[Type("metal2")], 5);
    EXPECT_FALSE(RouteTypeOf(a, "metal2")->rt_active);
    EXPECT_TRUE(m1->rt_active);
    EXPECT_NE(err.find("Unrecognized route type: \"poly\"\n"), std::string::npos) << err;
    // Search: a penalty of 0.5 is a mantissa of 1, 1.75 of 3; bad values
    // leave the defaults.
    EXPECT_EQ(MZDoubleValue(a->mp_wRate), 7);
    EXPECT_EQ(MZDoubleValue(a->mp_wWidth), 300);
    EXPECT_EQ(a->mp_penaltyMantissa, 1);
    EXPECT_EQ(b->mp_penaltyMantissa, 3);
    EXPECT_EQ(MZDoubleValue(b->mp_wRate), 500);
    EXPECT_EQ(MZDoubleValue(b->mp_wWidth), 10000);
    EXPECT_EQ(c->mp_penaltyMantissa, 2048);
    EXPECT_NE(err.find("Bad rate: 0\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Bad width: x\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Bad penalty value: -2.000000\n"), std::string::npos) << err;
}
