// The database's technology sections: names and lookups, type lists,
// contacts and their images, the paint and erase tables, connectivity, the
// default technology, and the messages of rejected lines.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "database/database.h"
#include "database/dbTechInt.h"
#include "tech/tech.h"
#include "tech/test/techTestSupport.h"
#include "textio/textio.h"

// The system path the technology reader searches after "." (start-up's
// setting, handed to the reader).
static char *systemPath = nullptr;

namespace {

// ZAMIX_SOURCE_DIR has to expand to a string literal, because it is joined to the path by literal
// concatenation at compile time. The tests therefore read the files of the source tree wherever
// they are run from.
const std::string fixtures = ZAMIX_SOURCE_DIR "/src/database/test/fixtures";
const std::string sysDir = ZAMIX_SOURCE_DIR "/sys";

// ---- loading ----

// A stand-in for the layout module's styles section: it checks the lines as
// that section does and records them.
std::string styleType;
// Filled in file order by styleLine and emptied by styleInit. Only a full load registers the
// styles section, so after any other load it still holds what the last full load left there.
std::vector<std::pair<std::string, int>> styleLines;

// Registered as the section's initialiser, so lines recorded by one load don't mix with those of
// the next. The type goes back to "std", which is what stays if the section has no styletype line.
void styleInit()
{
    styleType = "std";
    styleLines.clear();
}

// Returns false in just one case, a layer name that doesn't resolve. A line with the wrong number
// of words is reported through TechError but still returns true.
bool styleLine(const char *, int argc, char *argv[])
{
    if (argc != 2) {
        TechError("Badly formed line in \"style\" section\n");
        return true;
    }
    // This test has to come before the type lookup, otherwise "styletype" would itself be looked
    // up as a layer name and the line turned down.
    if (strcmp(argv[0], "styletype") == 0) {
        styleType = argv[1];
        return true;
    }
    // Lookups give -1 for an ambiguous name and -2 for an unknown one, so the single sign test
    // covers both, and the noisy variant has already reported the reason. What gets past here is
    // known to name a type.
    if (DBTypeFindNoisy(argv[0]) < 0)
        return false;
    // The name is stored as written, perhaps a short form, so a reader of the list has to resolve
    // it again. atoi turns text that isn't a number into style 0.
    styleLines.push_back({argv[0], atoi(argv[1])});
    return true;
}

void registerStyles()
{
    // DBTechSectionTypes is the prerequisite mask: styleLine looks names up in the type list, so
    // the types section must have been read first. DBTechAddClients takes this function as a
    // callback and calls it between registering types and contact, which fixes the section's place
    // in the order.
    TechAddClient("styles", styleInit, styleLine, nullptr, DBTechSectionTypes, nullptr, false);
}

struct Loaded {
    // What TechLoad returned. It can be true while err holds text, since some lines are accepted
    // with a warning.
    bool ok;
    std::string err;
};

// Loads dir/name.tech27 with the database's sections; with full, also with
// every other section of a complete technology file (lines ignored).
Loaded Load(const std::string &dir, const std::string &name, bool full = false)
{
    // Frees the copy made by the previous call; on the first call the pointer is null, which free
    // accepts. Replacing the path before TechSetSystemPath runs keeps the reader from seeing a
    // freed string during the load.
    free(systemPath);
    systemPath = strdup(dir.c_str());
    // The reader is given the address of the pointer, not the string, so the variable must outlive
    // this call. That is why it is a static at file scope and not a local.
    TechSetSystemPath(&systemPath);
    // Clears the section list before the clients are added. Tests load many times in one process,
    // and without this the sections of earlier loads would still be registered.
    TechInit();
    // With a null callback the styles section is not registered at all, so the small fixtures need
    // no such section.
    DBTechAddClients(full ? registerStyles : nullptr);
    if (full) {
        // These sections get no init, line or final function. They are registered so that a
        // complete technology file finds a client for each of its sections; their content plays no
        // part in these tests.
        for (const char *s : {"cifoutput", "cifinput", "mzrouter", "drc", "extract", "wiring",
                              "router", "plowing", "plot"})
            TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
    }
    // Only TechLoad runs under the capture, so err holds the reader's messages and nothing from
    // the setup above. The database tables it fills are global: a later Load replaces what an
    // earlier one built.
    testing::internal::CaptureStderr();
    bool ok = TechLoad(name.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    return {ok, err};
}

// A type by any of its names, generated names included.
TileType T(const char *name)
{
    // The name list is asked first because generated names contain a slash, which DBTypeFind also
    // reads as "type/plane". A hit counts only if it is the type's full long name; a prefix or a
    // second name goes on to DBTypeFind. In the "names" fixture "p1" hits type 9, whose long name
    // is "poly", so it is resolved by DBTypeFind, again to 9.
    int t = DBNameListFind(name, &DBTypeNameList);
    if (t < 0 || strcmp(name, DBTypeLongNameTbl[t]) != 0)
        t = DBTypeFind(name);
    if (t < 0)
        ADD_FAILURE() << "no type " << name;
    // The failure recorded above doesn't stop the test, so callers go on to use the result as a
    // table index. Type 0 keeps that index in range where -1 or -2 would not.
    return t < 0 ? 0 : t;
}

// Looks the plane up by name or unique prefix. An unknown name records a failure and yields plane
// 0, which keeps the callers' table indices and shifts valid.
int Pl(const char *name)
{
    int p = DBPlaneFind(name);
    if (p < 0)
        ADD_FAILURE() << "no plane " << name;
    return p < 0 ? 0 : p;
}

TileTypeBitMask Mask(std::initializer_list<const char *> names)
{
    TileTypeBitMask m;
    // The mask is an uninitialised local, and TTMaskSetType only adds bits, so it must be cleared
    // first. A name that doesn't resolve adds a failure and the bit of type 0.
    TTMaskZero(&m);
    for (const char *n : names)
        TTMaskSetType(&m, T(n));
    return m;
}

PlaneMask Planes(std::initializer_list<const char *> names)
{
    PlaneMask m = 0;
    // Each plane number becomes one bit: in the "names" fixture, active is plane 6 and metal plane
    // 7, giving 0x40 and 0x80, together 0xc0.
    for (const char *n : names)
        m |= PlaneNumToMaskBit(Pl(n));
    return m;
}

std::string MaskNames(const TileTypeBitMask &m)
{
    std::string s;
    // Runs over the whole width of a mask and not just the declared types. Masks such as
    // complements carry bits past DBNumTypes, and two masks that differ only there must not print
    // alike.
    for (int t = 0; t < TT_MAXTYPES; t++) {
        if (!TTMaskHasType(&m, t))
            continue;
        if (!s.empty())
            s += ",";
        // Bits past the declared types have no name to print, so they appear as plain numbers.
        s += t < DBNumTypes ? DBTypeLongNameTbl[t] : std::to_string(t);
    }
    return "{" + s + "}";
}

// Compares the printed names instead of the raw words, so a failed check lists the layers on both
// sides. The comparison loses nothing, because MaskNames prints each set bit.
#define EXPECT_MASK(actual, expected) EXPECT_EQ(MaskNames(actual), MaskNames(expected))

// One entry of the paint ("+") or erase ("-") table.
struct TableRow {
    const char *plane;
    // '+' selects the paint table; any other character selects the erase table.
    char op;
    const char *type;
    // The type already present on the plane, which is the last index of the table. The type being
    // painted or erased is the middle one.
    const char *existing;
    const char *result;
};

// Checks single table entries, one plane at a time. A contact that spans planes therefore needs a
// row for each plane whose outcome matters.
void CheckRows(const std::vector<TableRow> &rows)
{
    for (const TableRow &r : rows) {
        int p = Pl(r.plane);
        TileType t = T(r.type), h = T(r.existing), want = T(r.result);
        // Index order is plane, then the type applied, then the type already there. In the "names"
        // fixture the row {"active", '+', "poly", "pdiff", "poly"} reads DBPaintTable[6][9][10]
        // and expects 9. Swapping the last two indices would ask what pdiff does to poly.
        int got = r.op == '+' ? DBPaintTable[p][t][h] : DBEraseTable[p][t][h];
        EXPECT_EQ(got, want) << r.plane << ": " << r.existing << " " << r.op << " " << r.type
                             << " should give " << r.result << ", gives "
                             << (got < DBNumTypes ? DBTypeLongNameTbl[got] : "?");
    }
}

// The generated types' names, in type order.
std::vector<std::string> ImageNames()
{
    std::vector<std::string> names;
    // Types are numbered with the declared ones first, so the generated ones are exactly those
    // from DBNumUserLayers up to DBNumTypes. With 18 declared types in the "stacked" fixture, its
    // four images are 18 to 21. A technology without contacts gives an empty list.
    for (int t = DBNumUserLayers; t < DBNumTypes; t++)
        names.push_back(DBTypeLongNameTbl[t]);
    return names;
}

TEST(TechClients, RegistersTheSectionsInOrderWithTheirPrerequisites)
{
    // Starts from an empty section list, since the comparison below is exact and a section left
    // from an earlier test would break it. No file is read here: the test looks at the registered
    // clients only.
    TechInit();
    DBTechAddClients(registerStyles);
    EXPECT_EQ(TechTestSectionNames(), (std::vector<std::string>{"tech", "version", "planes", "types", "styles",
                                                "contact", "compose", "connect"}));
    EXPECT_TRUE(TechTestSection("version")->ts_optional);
    EXPECT_FALSE(TechTestSection("tech")->ts_optional);
    // The prerequisite mask of a section says which sections must be read before it. Types need
    // the planes they are put on; styles need the types they name.
    EXPECT_EQ(TechTestSection("types")->ts_prevSects, DBTechSectionPlanes);
    EXPECT_EQ(TechTestSection("styles")->ts_prevSects, DBTechSectionTypes);
    // Contact needs planes and types. Compose and connect need contact in addition, because their
    // lines may name contacts, whose images are made from the contact lines.
    int base = DBTechSectionPlanes | DBTechSectionTypes;
    EXPECT_EQ(TechTestSection("contact")->ts_prevSects, base);
    EXPECT_EQ(TechTestSection("compose")->ts_prevSects, base | DBTechSectionContact);
    EXPECT_EQ(TechTestSection("connect")->ts_prevSects, base | DBTechSectionContact);
    // Connect is the eighth name in the list above, index 7, and has bit 7. The styles section
    // takes a bit of its own on the way, so the callback affects the value.
    EXPECT_EQ(DBTechSectionConnect, 1 << 7);
    // Drops the clients registered here so that no half set up section list is left for the next
    // test.
    TechInit();
}

// ---- names, numbering and masks ----

class NamesTech : public ::testing::Test {
protected:
    // A fatal assertion in SetUp makes the test framework skip the test body, so no test reads
    // tables from a load that failed. The message must also be empty: this fixture is expected to
    // load without a warning.
    void SetUp() override
    {
        Loaded l = Load(fixtures, "names");
        ASSERT_TRUE(l.ok) << l.err;
        EXPECT_EQ(l.err, "");
    }
};

TEST_F(NamesTech, NumbersTypesAndPlanesInLineOrder)
{
    // Six built-in planes come first, 0 to 5, then active and metal. Nine built-in types, 0 to 8,
    // come before the four of the file, 9 to 12. There are no contacts and so no generated types,
    // which is why DBNumUserLayers equals DBNumTypes.
    EXPECT_EQ(DBNumPlanes, 8);
    EXPECT_EQ(DBNumTypes, 13);
    EXPECT_EQ(DBNumUserLayers, 13);
    EXPECT_STREQ(DBTechName, "names");
    // Space is type 0 and has plane -1, because it lies on many planes and belongs to none. Code
    // that indexes by a type's plane has to deal with that value first.
    for (auto [name, type, plane] : std::vector<std::tuple<const char *, int, int>>{
             {"space", 0, -1},       {"checkpaint", 1, 1}, {"checksubcell", 2, 1},
             {"error_p", 3, 2},      {"error_s", 4, 2},    {"error_ps", 5, 2},
             {"magnet", 6, 3},       {"fence", 7, 4},      {"rotate", 8, 5},
             {"poly", 9, 6},         {"pdiff", 10, 6},     {"m", 11, 7},
             {"metal", 12, 7}}) {
        EXPECT_EQ(DBTypeFind(name), type) << name;
        EXPECT_EQ(DBTypePlaneTbl[type], plane) << name;
        EXPECT_STREQ(DBTypeLongNameTbl[type], name);
    }
    for (auto [name, plane] : std::vector<std::pair<const char *, int>>{
             {"subcell", 0}, {"designRuleCheck", 1}, {"designRuleError", 2}, {"mhint", 3},
             {"fhint", 4}, {"rhint", 5}, {"active", 6}, {"metal", 7}}) {
        EXPECT_EQ(DBPlaneFind(name), plane) << name;
        EXPECT_STREQ(DBPlaneLongNameTbl[plane], name);
    }
}

// An exact name wins even if longer names begin with it; otherwise the key must be a prefix of the
// names of a single type. The result is -1 if several types match and -2 if none does.
TEST_F(NamesTech, FindsNamesByUniquePrefix)
{
    struct Case {
        const char *key;
        int type;
    };
    for (const Case &c : std::vector<Case>{
             {"p", -1},          // poly, p1, pdiff
             {"pol", 9},
             {"p1", 9},
             {"pd", 10},
             {"m", 11},          // the exact match wins over mx, mag, magnet, metal
             {"mx", 11},
             {"me", 12},
             {"Poly", -2},       // case counts
             {"polyx", -2},
             {"", -1},
             {"s", 0},
             {"CP", 1},
             {"checks", 2},
             {"error_p", 3},     // exact, though also a prefix of error_ps
             {"error_", -1},
             {"EPS", 5},
             {"f", 7},
             {"fe", 7},
             {"r", 8},
             {"zz", -2}})
        EXPECT_EQ(DBTypeFind(c.key), c.type) << "\"" << c.key << "\"";
    // Planes follow the same rules as types. "designRule" begins both designRuleCheck and
    // designRuleError and is ambiguous; one more letter, "designRuleE", leaves plane 2 alone. A
    // key longer than the name it starts with, like "active2", matches nothing.
    EXPECT_EQ(DBPlaneFind("a"), 6);
    EXPECT_EQ(DBPlaneFind("designRule"), -1);
    EXPECT_EQ(DBPlaneFind("designRuleE"), 2);
    EXPECT_EQ(DBPlaneFind("active2"), -2);
    // A type and a plane may share a name.
    EXPECT_EQ(DBPlaneFind("metal"), 7);
    // Types and planes are kept in separate name lists, so the same word gives 12 here and 7 as a
    // plane.
    EXPECT_EQ(DBTypeFind("metal"), 12);
}

// The first name on a type's line becomes its long name, whatever its length, while the short name
// is picked by length. Code that prints for people and code that writes stable names thus use
// different strings for one type.
TEST_F(NamesTech, PrintsTheShortestNameAndKeepsTheFirstAsLongName)
{
    EXPECT_STREQ(DBTypeShortName(9), "p1");
    EXPECT_STREQ(DBTypeLongNameTbl[9], "poly");
    EXPECT_STREQ(DBTypeShortName(11), "m");     // m and mx: the first of equal length
    EXPECT_STREQ(DBTypeShortName(1), "CP");
    EXPECT_STREQ(DBTypeShortName(0), "space");
    // Numbers outside the declared types, negative ones included, give a fixed text and not a null
    // pointer, so messages can print the result without a check.
    EXPECT_STREQ(DBTypeShortName(100), "???");
    EXPECT_STREQ(DBTypeShortName(-1), "???");
    EXPECT_STREQ(DBPlaneShortName(6), "a");
    EXPECT_STREQ(DBPlaneLongNameTbl[6], "active");
    EXPECT_STREQ(DBPlaneShortName(30), "???");
}

TEST_F(NamesTech, ListsTheLayersAUserMayPaint)
{
    // The listing leaves out space and the check and error types, numbers 0 to 5. The hint layers
    // magnet, fence and rotate do appear, after the layers of the file although their numbers are
    // lower.
    testing::internal::CaptureStdout();
    DBPrintLayerNames();
    // The capture works on the file descriptor, so text still held in the stdio buffer has to be
    // pushed out before the capture is read.
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Layer names are:\n"
              "    p1 or poly\n"
              "    pdiff\n"
              "    m or mx\n"
              "    metal\n"
              "    mag or magnet\n"
              "    f or fence\n"
              "    r or rotate\n");
}

// Checks the masks over their full width. Several of them are defined for types that aren't
// declared: the "all" masks hold the bits of unused numbers too, while the user layer mask stops
// at the last declared type.
TEST_F(NamesTech, BuildsTheStandardMasks)
{
    for (int t = 0; t < TT_MAXTYPES; t++) {
        EXPECT_TRUE(TTMaskHasType(&DBAllTypeBits, t));
        EXPECT_EQ(TTMaskHasType(&DBSpaceBits, t), t == 0);
        EXPECT_EQ(TTMaskHasType(&DBAllButSpaceBits, t), t != 0);
        // The mask starts at type 6, so it leaves out space and the five check and error types 1
        // to 5. The hint layers 6 to 8 are in it.
        EXPECT_EQ(TTMaskHasType(&DBAllButSpaceAndDRCBits, t), t >= 6) << t;
        EXPECT_EQ(TTMaskHasType(&DBBuiltinLayerBits, t), t <= 8) << t;
        EXPECT_EQ(TTMaskHasType(&DBUserLayerBits, t), t >= 9 && t < 13) << t;
    }
    EXPECT_TRUE(TTMaskIsZero(&DBZeroTypeBits));
    // Plane 0 holds subcells and no paint, so not even space is listed for it. Plane 20 isn't
    // declared in this fixture and still lists space, as the later check shows.
    EXPECT_TRUE(TTMaskIsZero(&DBPlaneTypes[0]));
    EXPECT_MASK(DBPlaneTypes[6], Mask({"space", "poly", "pdiff"}));
    EXPECT_MASK(DBPlaneTypes[2], Mask({"space", "error_p", "error_s", "error_ps"}));
    EXPECT_MASK(DBPlaneTypes[20], Mask({"space"}));
    // 0xfe is bits 1 to 7: space lies on each of the eight planes but the subcell plane. A single
    // layer has one bit, as poly has bit 6.
    EXPECT_EQ(DBTypePlaneMaskTbl[0], (PlaneMask)0xfe);
    EXPECT_EQ(DBTypePlaneMaskTbl[9], (PlaneMask)1 << 6);
    TileTypeBitMask m = Mask({"poly", "m"});
    // The planes of a mask are the union over its types: poly gives 0x40 and m gives 0x80, hence
    // 0xc0. As soon as space is in the mask the result is 0xfe, which already covers the bit of
    // poly.
    EXPECT_EQ(DBTypeMaskPlanes(&m), (PlaneMask)0xc0);
    m = Mask({"space", "poly"});
    EXPECT_EQ(DBTypeMaskPlanes(&m), (PlaneMask)0xfe);
}

TEST_F(NamesTech, DefaultRulesReplaceOnAPlaneAndLeaveOtherPlanes)
{
    // The rows show the general rule: on the home plane of the painted type it replaces what is
    // there, and on a different plane the existing type stays. Erasing removes a type only where
    // that very type is found. The built-in error and check planes have rules of their own.
    CheckRows({
        {"active", '+', "poly", "pdiff", "poly"},
        {"active", '+', "pdiff", "poly", "pdiff"},
        {"active", '+', "poly", "space", "poly"},
        {"active", '+', "m", "poly", "poly"},
        {"metal", '+', "poly", "m", "m"},
        {"metal", '+', "metal", "m", "metal"},
        {"active", '-', "poly", "poly", "space"},
        {"active", '-', "pdiff", "poly", "poly"},
        {"active", '-', "m", "poly", "poly"},
        {"active", '-', "poly", "space", "space"},
        // The error plane combines like bits; the check plane keeps checkpaint.
        {"designRuleError", '+', "error_s", "error_p", "error_ps"},
        {"designRuleError", '+', "error_p", "error_s", "error_ps"},
        {"designRuleError", '+', "error_p", "space", "error_p"},
        {"designRuleError", '-', "error_s", "error_ps", "error_p"},
        {"designRuleError", '-', "error_p", "error_s", "error_s"},
        {"designRuleError", '-', "error_ps", "error_p", "space"},
        {"designRuleCheck", '+', "checksubcell", "checkpaint", "checkpaint"},
        {"designRuleCheck", '+', "checkpaint", "checksubcell", "checkpaint"},
        {"designRuleCheck", '+', "checksubcell", "space", "checksubcell"},
        {"mhint", '+', "magnet", "space", "magnet"},
        {"mhint", '-', "magnet", "magnet", "space"},
    });
    // The plane tables say where the paint table has to be consulted at all. Poly touches plane 6
    // only, while space, which is what painting nothing amounts to, touches planes 1 to 7.
    EXPECT_EQ(DBTypePaintPlanesTbl[T("poly")], PlaneNumToMaskBit(6));
    EXPECT_EQ(DBTypeErasePlanesTbl[T("poly")], PlaneNumToMaskBit(6));
    EXPECT_EQ(DBTypePaintPlanesTbl[TT_SPACE], (PlaneMask)0xfe);
    EXPECT_EQ(DBTypePaintPlanesTbl[TT_ERROR_S], PlaneNumToMaskBit(2));
    EXPECT_EQ(DBTypePaintPlanesTbl[TT_FENCE], PlaneNumToMaskBit(4));
    // Type 50 isn't declared, so painting it reaches no plane.
    EXPECT_EQ(DBTypePaintPlanesTbl[50], (PlaneMask)0);
    EXPECT_EQ(DBWriteResultTbl[10][9], 10);
    EXPECT_MASK(DBComponentTbl[T("poly")], Mask({"poly"}));
}

// ---- contacts, images and type lists ----

class StackedTech : public ::testing::Test {
protected:
    // Loads the fixture in which contacts share a plane and can stack. It runs before each test,
    // so a test may change the tables or load something else without affecting the next one.
    void SetUp() override
    {
        Loaded l = Load(fixtures, "stacked");
        ASSERT_TRUE(l.ok) << l.err;
        EXPECT_EQ(l.err, "");
    }
};

TEST_F(StackedTech, GeneratesImagesNamedFromContactAndPlane)
{
    // Four contacts are declared but the images are not simply one per contact: via3 adds none
    // because it uses those of m2c and v23, and pc and m2c meet on metal1, which adds the stacked
    // type.
    EXPECT_EQ(DBNumUserLayers, 18);
    EXPECT_EQ(ImageNames(), (std::vector<std::string>{"pc/metal1", "m2c/metal1", "pc+m2c/metal1",
                                                      "v23/metal3"}));
    struct Rec {
        const char *type;
        // Residue names by position relative to the contact's home plane. A null pointer means
        // there is no residue on that side, which the contact record stores as 0.
        const char *above, *home, *below;
        int residues;
        // Expected images in ascending plane order, the contact itself among them. For generated
        // types the list is left empty, and then no image is compared.
        std::vector<const char *> images;
    };
    for (const Rec &r : std::vector<Rec>{
             {"pc", "metal1", "poly", nullptr, 2, {"pc", "pc/metal1"}},
             {"m2c", nullptr, "metal2", "metal1", 2, {"m2c/metal1", "m2c"}},
             // Shares the images of m2c and v23.
             {"via3", "metal3", "metal2", "metal1", 3, {"m2c/metal1", "via3", "v23/metal3"}},
             {"pc/metal1", nullptr, "metal1", "poly", 2, {}},
             {"m2c/metal1", "metal2", "metal1", nullptr, 2, {}},
             {"pc+m2c/metal1", "metal2", "metal1", "poly", 3, {}},
             {"v23/metal3", nullptr, "metal3", "metal2", 2, {}},
             {"poly", nullptr, "poly", nullptr, 1, {"poly"}}}) {
        // The record table is indexed by type and has an entry for plain layers as well. Poly
        // shows what that looks like: not a contact, its own home residue, one residue in total
        // and itself as the one image.
        ContactTypeRec *c = &dbContactInfo[T(r.type)];
        EXPECT_EQ(c->cr_isContact, strcmp(r.type, "poly") != 0) << r.type;
        EXPECT_EQ(c->cr_above, r.above ? T(r.above) : 0) << r.type;
        EXPECT_EQ(c->cr_home, T(r.home)) << r.type;
        EXPECT_EQ(c->cr_below, r.below ? T(r.below) : 0) << r.type;
        EXPECT_EQ(c->cr_nresidues, r.residues) << r.type;
        for (size_t i = 0; i < r.images.size(); i++)
            EXPECT_EQ(c->cr_images[i], T(r.images[i])) << r.type << " image " << i;
    }
    // A generated type belongs to the plane in its name and not to the home plane of its contact.
    EXPECT_EQ(DBTypePlaneTbl[T("pc/metal1")], Pl("metal1"));
    EXPECT_EQ(DBTypePlaneTbl[T("v23/metal3")], Pl("metal3"));
    EXPECT_MASK(DBUserContactBits, Mask({"pc", "m2c", "v23", "via3"}));
    EXPECT_MASK(DBContactBits, Mask({"pc", "m2c", "v23", "via3", "pc/metal1", "m2c/metal1",
                                     "pc+m2c/metal1", "v23/metal3"}));
    // The list holds the contacts of the file first, in line order, then the generated types in
    // type order. dbNumContactLines is the boundary: indices 0 to 3 are declared and 4 to 7 are
    // generated.
    ASSERT_EQ(dbNumContactLines, 4);
    ASSERT_EQ(dbNumContacts, 8);
    EXPECT_EQ(dbContactList[0]->cr_type, T("pc"));
    EXPECT_EQ(dbContactList[3]->cr_type, T("via3"));
    EXPECT_EQ(dbContactList[4]->cr_type, T("pc/metal1"));
    EXPECT_EQ(dbContactList[7]->cr_type, T("v23/metal3"));
}

TEST_F(StackedTech, LayerMasksCarryEveryImageOfAContact)
{
    // The stacked type carries both contacts, so it shows up in the masks of pc and of m2c.
    // Leaving it out would make a search for pc miss the places where a via sits on top of it.
    EXPECT_MASK(DBLayerTypeMaskTbl[T("pc")], Mask({"pc", "pc/metal1", "pc+m2c/metal1"}));
    EXPECT_MASK(DBLayerTypeMaskTbl[T("m2c")], Mask({"m2c", "m2c/metal1", "pc+m2c/metal1"}));
    EXPECT_MASK(DBLayerTypeMaskTbl[T("via3")],
                Mask({"via3", "m2c/metal1", "pc+m2c/metal1", "v23/metal3"}));
    // A generated type stands only for itself. Its mask doesn't lead back to the contact, so the
    // relation between contact and images runs one way in this table.
    EXPECT_MASK(DBLayerTypeMaskTbl[T("pc/metal1")], Mask({"pc/metal1"}));
    EXPECT_MASK(DBLayerTypeMaskTbl[T("poly")], Mask({"poly"}));
    // A plane lists space, its types and every image made on it.
    EXPECT_MASK(DBPlaneTypes[Pl("metal1")],
                Mask({"space", "metal1", "pc/metal1", "m2c/metal1", "pc+m2c/metal1"}));
    EXPECT_MASK(DBPlaneTypes[Pl("metal2")], Mask({"space", "metal2", "m2c", "v23", "via3"}));
    // The plane mask of a contact names its home plane only. Its other planes have to be taken
    // from its images or from the residue planes of its record.
    EXPECT_EQ(DBTypePlaneMaskTbl[T("pc")], Planes({"active"}));
}

// Uses plain TEST because it needs two loads and must copy the names of the first before the
// second replaces the tables.
TEST(StackedOrder, LineOrderDoesNotChangeWhichImagesExist)
{
    Loaded l = Load(fixtures, "stacked");
    ASSERT_TRUE(l.ok) << l.err;
    std::vector<std::string> a = ImageNames();
    l = Load(fixtures, "stackedrev");
    ASSERT_TRUE(l.ok) << l.err;
    std::vector<std::string> b = ImageNames();
    // Compared as sets: the order of the contact lines may change the numbers the images get, but
    // not which images are made.
    EXPECT_EQ(std::set<std::string>(a.begin(), a.end()), std::set<std::string>(b.begin(), b.end()));
    // "pc+m2c" is a unique prefix of the stacked image's name.
    EXPECT_EQ(DBTypeFind("pc+m2c/metal1"), DBNameListFind("pc+m2c/metal1", &DBTypeNameList));
    // The equality before this would also hold if both lookups returned the same negative code.
    // Requiring a number in the generated range rules that out.
    EXPECT_GE(DBTypeFind("pc+m2c/metal1"), DBNumUserLayers);
}

TEST_F(StackedTech, FindsImagesByTypeAndPlane)
{
    // In "type/plane" the plane selects the image of the type there. On the type's own plane that
    // is the type itself, so "pc/active" gives pc. A plane the type has no image on gives -2, just
    // like an unknown name on either side, and an ambiguous type part keeps its -1.
    EXPECT_EQ(DBTypeFind("pc/metal1"), T("pc/metal1"));
    EXPECT_EQ(DBTypeFind("pc/active"), T("pc"));
    EXPECT_EQ(DBTypeFind("poly/active"), T("poly"));
    EXPECT_EQ(DBTypeFind("poly/metal1"), -2);
    EXPECT_EQ(DBTypeFind("pc/metal2"), -2);
    EXPECT_EQ(DBTypeFind("pc/bogus"), -2);
    EXPECT_EQ(DBTypeFind("bogus/metal1"), -2);
    EXPECT_EQ(DBTypeFind("p/metal1"), -1);
    // The via3 contact has no image of its own on metal1; its record points to that of m2c, so the
    // name found differs from the one asked for.
    EXPECT_EQ(DBTypeFind("via3/metal1"), T("m2c/metal1"));

    TileTypeBitMask m;
    // The return value is the single best match, and the mask collects all the types that stand
    // for it on that plane. For "pc/metal1" the mask therefore includes the stacked type too.
    EXPECT_EQ(DBTypeFindAll("pc/metal1", &m), T("pc/metal1"));
    EXPECT_MASK(m, Mask({"pc/metal1", "pc+m2c/metal1"}));
    EXPECT_EQ(DBTypeFindAll("poly", &m), T("poly"));
    EXPECT_MASK(m, Mask({"poly"}));
    EXPECT_EQ(DBTypeFindAll("poly/metal1", &m), -2);
    // A failed lookup clears the mask, so the bits of the previous call don't survive in it.
    EXPECT_TRUE(TTMaskIsZero(&m));
    EXPECT_EQ(DBTypeFindAll("p", &m), -1);
    EXPECT_TRUE(TTMaskIsZero(&m));
}

TEST_F(StackedTech, AnswersQueriesOnImagesAndResidues)
{
    // Finds the counterpart of a type on a given plane. On its home plane the type is its own
    // image, which holds for plain layers too. A shared image is found as well: via3 on metal1
    // gives the image of m2c.
    EXPECT_EQ(dbImageOnPlane(T("pc"), Pl("metal1")), T("pc/metal1"));
    EXPECT_EQ(dbImageOnPlane(T("pc"), Pl("active")), T("pc"));
    EXPECT_EQ(dbImageOnPlane(T("via3"), Pl("metal1")), T("m2c/metal1"));
    EXPECT_EQ(dbImageOnPlane(T("poly"), Pl("active")), T("poly"));
    // A generated type's neighbour on another plane.
    EXPECT_EQ(dbImageOnPlane(T("pc+m2c/metal1"), Pl("active")), T("pc"));
    EXPECT_EQ(dbImageOnPlane(T("pc+m2c/metal1"), Pl("metal2")), T("m2c"));

    // Note that m1 holds a plane number although it is declared with the same type as pc.
    TileType pc = T("pc"), m1 = Pl("metal1");
    // The last argument carries the position of the walk: 0 starts it, the previous result
    // continues it and -1 ends it. For pc on metal1 the walk gives pc/metal1, then pc+m2c/metal1,
    // then -1. On the home plane it yields the contact once and stops.
    TileType g = dbImageOnPlanes(pc, m1, 0);
    EXPECT_EQ(g, T("pc/metal1"));
    g = dbImageOnPlanes(pc, m1, g);
    EXPECT_EQ(g, T("pc+m2c/metal1"));
    EXPECT_EQ(dbImageOnPlanes(pc, m1, g), -1);
    EXPECT_EQ(dbImageOnPlanes(pc, Pl("active"), 0), pc);
    EXPECT_EQ(dbImageOnPlanes(pc, Pl("active"), pc), -1);
    EXPECT_EQ(dbImageOnPlanes(T("m2c"), m1, 0), T("m2c/metal1"));
    EXPECT_EQ(dbImageOnPlanes(T("m2c"), Pl("metal3"), 0), -1);  // no residue there

    // Finds the contact that joins two layers. The order of the two doesn't follow the planes:
    // metal2 with metal1 is accepted, although metal1 lies lower.
    EXPECT_EQ(DBContactTypeFor(T("poly"), T("metal1")), pc);
    EXPECT_EQ(DBContactTypeFor(T("metal2"), T("metal1")), T("m2c"));
    testing::internal::CaptureStdout();
    // Without a matching contact the result is 0, the number of space, and a line goes to standard
    // output. It names the types by number, here 9 for poly and 17 for metal3.
    EXPECT_EQ(DBContactTypeFor(T("poly"), T("metal3")), 0);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No contact type for 9 17\n");

    // Merging works when both records have the same home residue and don't contradict each other
    // above and below. Here both have metal1 as home; one adds metal2 above, the other poly below,
    // and the result has all three. That is the pattern of the stacked type.
    ResiduePattern out;
    EXPECT_TRUE(dbTechMergeResidues(&dbContactInfo[T("m2c/metal1")],
                                    &dbContactInfo[T("pc/metal1")], &out));
    EXPECT_EQ(out.rp_above, T("metal2"));
    EXPECT_EQ(out.rp_home, T("metal1"));
    EXPECT_EQ(out.rp_below, T("poly"));
    // The homes are poly and metal2, so there is no plane the two share as home and no merged
    // pattern.
    EXPECT_FALSE(dbTechMergeResidues(&dbContactInfo[T("pc")], &dbContactInfo[T("m2c")], &out));
    // RES_ANY is a wildcard for a position. It stands for no particular layer, so it adds no plane
    // and the mask holds just those of metal1 and metal2.
    ResiduePattern p = {T("metal2"), T("metal1"), RES_ANY};
    EXPECT_EQ(dbResiduePlaneMask(&p), Planes({"metal1", "metal2"}));
}

TEST_F(StackedTech, DebugListingsNameTheContactsAnImageBelongsTo)
{
    // Both listings go to standard output and are captured together. The checks look for parts of
    // the text, so further entries in the listings don't disturb them.
    testing::internal::CaptureStdout();
    dbTechPrintImages();
    dbTechPrintConnect();
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("m2c/metal1 (on metal1) image of m2c via3 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("pc (on active) image of pc \n"), std::string::npos) << out;
    EXPECT_NE(out.find("pc (on active) image of pc  connects: ndiff pc pc/metal1 pc+m2c/metal1"
                       " planes: metal1\n"),
              std::string::npos)
        << out;
}

TEST_F(StackedTech, RewritesMasksOntoFewPlanes)
{
    TileTypeBitMask in = Mask({"pc", "metal1"}), out;
    // The contact pc also exists on metal1 through its images, so the whole request can be
    // answered on that one plane. The output mask then holds the images in place of pc, and the
    // caller must search with it and not with the input.
    EXPECT_EQ(DBMaskToPlaneTypes(&in, &out), Planes({"metal1"}));
    EXPECT_MASK(out, Mask({"metal1", "pc/metal1", "pc+m2c/metal1"}));
    in = Mask({"pc", "m2c"});
    // With pc and m2c both contacts stay on their own home planes, active and metal2, and the mask
    // comes back unchanged.
    EXPECT_EQ(DBMaskToPlaneTypes(&in, &out), Planes({"active", "metal2"}));
    EXPECT_MASK(out, Mask({"pc", "m2c"}));

    // A contact is present on a plane through its images.
    in = DBLayerTypeMaskTbl[T("pc")];
    // True if each component named by the mask has some form among the types of the second mask;
    // the output receives those forms.
    EXPECT_TRUE(DBMaskComponentsMeet(&in, &DBPlaneTypes[Pl("metal1")], &out));
    EXPECT_MASK(out, Mask({"pc/metal1", "pc+m2c/metal1"}));
    // Adding poly changes the answer for metal1, since poly has no form on that plane. On active
    // both components are present, as poly and as pc itself.
    TTMaskSetType(&in, T("poly"));
    EXPECT_FALSE(DBMaskComponentsMeet(&in, &DBPlaneTypes[Pl("metal1")], &out));
    EXPECT_TRUE(DBMaskComponentsMeet(&in, &DBPlaneTypes[Pl("active")], &out));
    EXPECT_MASK(out, Mask({"poly", "pc"}));
}

struct ListCase {
    // The list as a user or a technology line would write it.
    const char *text;
    // Expected contents of the mask. Generated types must be named here one by one, because the
    // test doesn't expand contacts.
    std::vector<const char *> types;
    std::vector<std::string> messages;  // each must appear, in order
};

// Inherits the loading from StackedTech, so the fixture is read again for each case, before the
// list is parsed.
class TypeLists : public StackedTech, public ::testing::WithParamInterface<ListCase> {};

TEST_P(TypeLists, NamesTheTypesAndReportsErrors)
{
    const ListCase &c = GetParam();
    TileTypeBitMask m;
    // Starting with all bits set shows whether the parser clears the mask itself. A parser that
    // only added bits would leave all of them set, and the cases with an empty result would show
    // it.
    TTMaskSetAll(&m);
    testing::internal::CaptureStderr();
    DBParseTypeList(c.text, &m);
    std::string err = testing::internal::GetCapturedStderr();
    TileTypeBitMask want;
    TTMaskZero(&want);
    for (const char *n : c.types)
        TTMaskSetType(&want, T(n));
    EXPECT_MASK(m, want) << c.text;
    // A case without messages demands complete silence. The loop below would pass on unexpected
    // text, because it only looks for what is listed.
    if (c.messages.empty()) {
        EXPECT_EQ(err, "");
    }
    // Each search starts where the previous match ended, so the messages must appear in the listed
    // order and one piece of text can't satisfy two of them.
    size_t at = 0;
    for (const std::string &msg : c.messages) {
        size_t found = err.find(msg, at);
        EXPECT_NE(found, std::string::npos) << "missing: " << msg << "\n--- got:\n" << err;
        if (found != std::string::npos)
            at = found + msg.size();
    }
}

// An unknown name is reported and skipped while the rest of the list still counts. "0" is accepted
// as an empty list alone or at the end, but is an unknown name elsewhere. In
// "~(pc,m2c,via3)/metal1" the types of metal1 are space, metal1 and three generated ones; taking
// away the families of the three contacts leaves space and metal1. Outside a load the messages
// name the section as "(none)".
INSTANTIATE_TEST_SUITE_P(
    Stacked, TypeLists,
    ::testing::Values(
        ListCase{"poly", {"poly"}, {}},
        ListCase{"poly,,ndiff,", {"poly", "ndiff"}, {}},
        ListCase{"pc", {"pc", "pc/metal1", "pc+m2c/metal1"}, {}},
        ListCase{"pc/metal1", {"pc/metal1", "pc+m2c/metal1"}, {}},
        ListCase{"(pc,poly)/active", {"pc", "poly"}, {}},
        ListCase{"((poly),(ndiff))", {"poly", "ndiff"}, {}},
        ListCase{"poly/metal1", {}, {}},
        ListCase{"0", {}, {}},
        ListCase{"poly,0", {"poly"}, {}},
        ListCase{"0,poly", {"poly"}, {"section (none):\n\tUnrecognized layer (type) name \"0\"\n"}},
        ListCase{"0/active", {}, {"Unrecognized layer (type) name \"0\"\n"}},
        ListCase{"bogus,poly", {"poly"}, {"Unrecognized layer (type) name \"bogus\"\n"}},
        ListCase{"p,poly", {"poly"}, {"Ambiguous layer (type) name \"p\"\n"}},
        ListCase{"~bogus", {}, {"Unrecognized layer (type) name \"bogus\"\n"}},
        ListCase{"~", {}, {"Missing layer name in \"~\".\n"}},
        ListCase{"poly,/metal1", {"poly"}, {"Missing layer name in \"poly,/metal1\".\n"}},
        ListCase{"(poly,ndiff",
                 {"poly", "ndiff"},
                 {"Unmatched parenthesis in layer name \"(poly,ndiff\".\n"}},
        ListCase{"poly/bogus", {"poly"}, {"Unrecognized plane name \"bogus\"\n"}},
        ListCase{"pc/subcell", {"pc", "pc/metal1", "pc+m2c/metal1"}, {}},
        ListCase{"~(pc,m2c,via3)/metal1", {"space", "metal1"}, {}}));

TEST_F(StackedTech, ComplementHoldsEveryBitButTheNamedFamily)
{
    TileTypeBitMask m, want;
    // Without a plane, the complement is taken over the whole width of the mask. The numbers 190
    // and 191 checked below lie past the maximum of 190 types, 0 to 189, and are set all the same.
    DBParseTypeList("~pc", &m);
    TTMaskCom2(&want, &DBLayerTypeMaskTbl[T("pc")]);
    EXPECT_MASK(m, want);
    EXPECT_TRUE(TTMaskHasType(&m, 190));
    EXPECT_TRUE(TTMaskHasType(&m, 191));
    // With a plane, the complement is limited to the types of that plane. The stacked type drops
    // out although m2c is still wanted, because it belongs to the family of pc as well.
    DBParseTypeList("~(pc)/metal1", &m);
    TTMaskClearMask3(&want, &DBPlaneTypes[Pl("metal1")], &DBLayerTypeMaskTbl[T("pc")]);
    EXPECT_MASK(m, want);
    // The same mask is also spelled out by name, so the check doesn't rest solely on the tables
    // from which the expected mask was computed.
    EXPECT_MASK(m, Mask({"space", "metal1", "m2c/metal1"}));
}

// ---- paint and erase tables of contacts ----

// What one point of a cell holds: a type per plane.
typedef std::vector<TileType> Column;

std::string ColumnNames(const Column &c)
{
    std::string s;
    // Starts at the first plane of the technology, so the built-in planes aren't shown. Space
    // prints as a dash to keep failure messages short. A column is indexed by plane number, and
    // its leading entries exist even though they are not printed.
    for (int q = PL_TECHDEPBASE; q < DBNumPlanes; q++)
        s += std::string(q > PL_TECHDEPBASE ? " " : "") + (c[q] ? DBTypeLongNameTbl[c[q]] : "-");
    return "[" + s + "]";
}

// Paints or erases t at the point as the cell's paint does: on each plane of
// the type's paint (erase) plane mask, through that plane's row.
Column PaintColumn(const Column &c, TileType t, bool erase)
{
    // Works on a copy, so the caller can apply many types to the same starting column.
    Column r = c;
    PlaneMask planes = erase ? DBTypeErasePlanesTbl[t] : DBTypePaintPlanesTbl[t];
    // Plane 0 holds no paint and is skipped. Each plane reads and writes just its own entry, so
    // the order of planes has no effect. In the "stacked" fixture, painting pc on an empty column
    // sets active to pc and metal1 to pc/metal1, and leaves the rest empty.
    for (int q = 1; q < DBNumPlanes; q++)
        if (PlaneMaskHasPlane(planes, q))
            r[q] = erase ? DBEraseTable[q][t][r[q]] : DBPaintTable[q][t][r[q]];
    return r;
}

// Where a column is not made of whole contacts and plain layers.  Across
// each pair of neighbouring planes, the lower type has a residue above
// exactly when the upper one has a residue below, and then each one's
// residue there is the other's home residue: a contact and its images (or
// a stacked image and the two contacts it joins) always meet like that, and
// plain layers have neither.  Empty when the column is sound.
std::string BrokenCut(const Column &c)
{
    // Stops one short of the last plane because each step looks at a pair. A residue of 0 can
    // serve as "none", since space is not accepted as a residue.
    for (int q = PL_TECHDEPBASE; q + 1 < DBNumPlanes; q++) {
        const ContactTypeRec &lo = dbContactInfo[c[q]], &hi = dbContactInfo[c[q + 1]];
        bool up = lo.cr_above != 0, down = hi.cr_below != 0;
        // Take pc on active under plain metal1. The lower type has metal1 above, so up is true,
        // but the upper has nothing below, so down is false and the cut is reported. With
        // pc/metal1 in its place both are true, and the residues match: metal1 above meets home
        // metal1, poly below meets home poly.
        if (up != down || (up && (lo.cr_above != hi.cr_home || hi.cr_below != lo.cr_home)))
            return std::string("cut between ") + DBPlaneLongNameTbl[q] + " and " +
                   DBPlaneLongNameTbl[q + 1];
    }
    return "";
}

// Paints and erases every declared type over every column that painting
// and erasing up to depth types make from nothing: each result must be
// sound, and the layers on planes the type does not reach must stay.
void CheckContactsStayWhole(int depth)
{
    // The search goes level by level, and seen keeps it finite: different sequences of paint often
    // end in the same column, and that column is expanded once.
    std::set<Column> seen;
    std::vector<Column> frontier{Column(DBNumPlanes, TT_SPACE)};
    seen.insert(frontier[0]);
    int failures = 0;
    // A depth of 3 expands the columns reached after zero, one and two steps and checks the
    // results of a third. Once ten problems have been found no further level is started, since the
    // later ones would mostly repeat them.
    for (int d = 0; d < depth && failures < 10; d++) {
        std::vector<Column> next;
        for (const Column &c : frontier) {
            // Covers the declared layers of the technology. Built-in types lie below this range,
            // and generated images lie above it; those are not painted by name.
            for (TileType t = TT_TECHDEPBASE; t < DBNumUserLayers; t++) {
                for (bool erase : {false, true}) {
                    Column r = PaintColumn(c, t, erase);
                    std::string why = BrokenCut(r);
                    // Looks only at planes that t has no residue on, and only if the cut test
                    // found nothing. Home residues are compared, not types, because an image may
                    // rightly lose its cut: when m2c/metal1 becomes metal1 the type changes but
                    // the layer on the plane is still metal1.
                    for (int q = PL_TECHDEPBASE; why.empty() && q < DBNumPlanes; q++)
                        if (!PlaneMaskHasPlane(dbContactInfo[t].cr_resPlanes, q) &&
                            dbContactInfo[r[q]].cr_home != dbContactInfo[c[q]].cr_home)
                            why = std::string("lost the layer on ") + DBPlaneLongNameTbl[q];
                    if (!why.empty()) {
                        // The counter goes on past ten while the current level finishes, but only
                        // the first ten are reported.
                        if (failures++ < 10)
                            ADD_FAILURE() << ColumnNames(c) << (erase ? " - " : " + ")
                                          << DBTypeLongNameTbl[t] << " gives " << ColumnNames(r)
                                          << ": " << why;
                    } else if (seen.insert(r).second) {
                        // Only sound columns not met before are expanded further. Building on a
                        // broken one would report the same defect again under each later type.
                        next.push_back(r);
                    }
                }
            }
        }
        frontier = next;
    }
}

TEST_F(StackedTech, ContactsPaintOnAllTheirPlanesAndStack)
{
    // Each row is one plane of one operation, so a contact appears once per plane of interest.
    // Erasing a residue splits a contact: taking metal1 from pc leaves poly on active, while the
    // same erase on the metal1 plane leaves space. Taking pc from the stacked type leaves the
    // image of m2c.
    CheckRows({
        // Painting a contact puts its image on each of its planes.
        {"active", '+', "pc", "space", "pc"},
        {"active", '+', "pc", "poly", "pc"},
        {"metal1", '+', "pc", "space", "pc/metal1"},
        {"metal1", '+', "pc", "metal1", "pc/metal1"},
        {"metal1", '+', "m2c", "metal1", "m2c/metal1"},
        {"metal2", '+', "m2c", "metal2", "m2c"},
        // Painting a residue over a contact leaves it.
        {"active", '+', "poly", "pc", "pc"},
        {"metal1", '+', "metal1", "pc/metal1", "pc/metal1"},
        {"metal2", '+', "metal2", "m2c", "m2c"},
        // A contact homed on the plane above meets the other's image.
        {"metal1", '+', "m2c", "pc/metal1", "pc+m2c/metal1"},
        {"metal1", '+', "pc", "m2c/metal1", "pc+m2c/metal1"},
        {"active", '+', "m2c", "pc", "pc"},
        {"metal2", '+', "pc", "m2c", "m2c"},
        {"metal1", '+', "via3", "m2c/metal1", "m2c/metal1"},
        // Painting another layer of a contact's plane replaces it there.
        {"active", '+', "ndiff", "pc", "ndiff"},
        // Erasing.
        {"active", '-', "pc", "pc", "space"},
        {"metal1", '-', "pc", "pc/metal1", "space"},
        {"metal1", '-', "m2c", "pc+m2c/metal1", "pc/metal1"},
        {"metal1", '-', "pc", "pc+m2c/metal1", "m2c/metal1"},
        {"active", '-', "metal1", "pc", "poly"},
        {"metal1", '-', "metal1", "pc/metal1", "space"},
        {"metal1", '-', "metal1", "pc+m2c/metal1", "space"},
        {"metal2", '-', "metal1", "m2c", "metal2"},
        {"active", '-', "poly", "pc", "space"},
        {"active", '-', "m2c", "pc", "pc"},
    });
    // A contact's paint and erase reach all of its planes, unlike its entry in the type plane
    // table, which holds the home plane only. A plane missing here would never be looked up, and
    // its table entries would have no effect.
    EXPECT_EQ(DBTypePaintPlanesTbl[T("pc")], Planes({"active", "metal1"}));
    EXPECT_EQ(DBTypePaintPlanesTbl[T("via3")], Planes({"metal1", "metal2", "metal3"}));
    EXPECT_EQ(DBTypeErasePlanesTbl[T("m2c")], Planes({"metal1", "metal2"}));
    // An image cannot be painted or erased by name.
    for (const char *image : {"pc/metal1", "pc+m2c/metal1", "v23/metal3"}) {
        EXPECT_EQ(DBTypePaintPlanesTbl[T(image)], (PlaneMask)0) << image;
        EXPECT_EQ(DBTypeErasePlanesTbl[T(image)], (PlaneMask)0) << image;
    }
    // Types whose paint leaves a contact, over all its images.
    EXPECT_MASK(DBComponentTbl[T("pc")], Mask({"poly", "pc", "metal1"}));
}

TEST_F(StackedTech, PaintingAndErasingCutContactsCleanly)
{
    // Three steps are enough to lay down two contacts and then paint or erase across both of them,
    // which is where stacked and replaced images come in.
    CheckContactsStayWhole(3);
    // A contact painted beside an image it cannot stack on takes the image's
    // cut with it; an image that loses its cut keeps the layer of its plane.
    CheckRows({
        {"metal2", '+', "v23", "m2c", "v23"},
        {"metal1", '+', "v23", "m2c/metal1", "metal1"},
        {"metal3", '+', "m2c", "v23/metal3", "metal3"},
        {"metal1", '-', "poly", "pc/metal1", "metal1"},
        {"metal1", '+', "ndiff", "pc/metal1", "metal1"},
    });
}

class ComposeTech : public ::testing::Test {
protected:
    // Kept as a member because this fixture loads with warnings, and one test examines their text.
    // For that reason SetUp asks only for success and not for silence.
    Loaded loaded;
    void SetUp() override
    {
        loaded = Load(fixtures, "compose");
        ASSERT_TRUE(loaded.ok) << loaded.err;
    }
};

TEST_F(ComposeTech, RulesOverrideTheDefaults)
{
    // Rules apply in the order of the file. The compose rule alone would make erasing poly from
    // nfet leave ndiff; the erase rule that follows it changes that one entry to pdiff, and the
    // entry for erasing ndiff keeps the composed value, poly.
    CheckRows({
        // compose: both orders make the result, which absorbs both parts.
        {"active", '+', "poly", "ndiff", "nfet"},
        {"active", '+', "ndiff", "poly", "nfet"},
        {"active", '+', "poly", "nfet", "nfet"},
        {"active", '+', "ndiff", "nfet", "nfet"},
        {"active", '-', "ndiff", "nfet", "poly"},
        // The erase rule after the compose line wins.
        {"active", '-', "poly", "nfet", "pdiff"},
        // decompose: painting one part over the other follows the defaults.
        {"active", '+', "poly", "pdiff", "poly"},
        {"active", '+', "pdiff", "poly", "pdiff"},
        {"active", '+', "poly", "pfet", "pfet"},
        {"active", '-', "poly", "pfet", "pdiff"},
        {"active", '-', "pdiff", "pfet", "poly"},
        // A paint rule over space, with its plane.
        {"active", '+', "poly", "space", "ndiff"},
        // Explicit rules on a contact are kept off by the computed defaults.
        {"active", '+', "ndiff", "pc", "pc"},
        {"active", '-', "metal1", "pc", "pc"},
        {"active", '+', "pdiff", "pc", "pdiff"},
        {"active", '-', "poly", "pc", "space"},
        // Rules whose result lies on another plane are stored.
        {"metal1", '+', "poly", "metal1", "poly"},
        {"active", '+', "metal1", "ndiff", "metal1"},
    });
}

TEST_F(ComposeTech, WarnsAboutResultsOnAnotherPlane)
{
    std::string file = fixtures + "/compose.tech27";
    // The expected text contains the rule's place in the fixture and the numbers of types and
    // planes. Adding a line above the rule, or a type or plane before the ones named, changes what
    // must be expected here.
    EXPECT_NE(loaded.err.find(file + ": line 33: section compose:\n\t<metal1, poly, poly>:\n"
                                     "Warning: type poly (11) belongs on plane active (6), not "
                                     "metal1 (7)\n"),
              std::string::npos)
        << loaded.err;
    EXPECT_NE(loaded.err.find(file + ": line 34: section compose:\n\t<ndiff, metal1, metal1, "
                                     "active>:\nWarning: type metal1 (15) belongs on plane "
                                     "metal1 (7), not active (6)\n"),
              std::string::npos)
        << loaded.err;
}

// ---- generated technologies: a base with lines added or replaced ----

const char *const kSections[] = {"tech", "version", "planes", "types",
                                 "contact", "compose", "connect"};

// Returns a new map each time, so a test may edit its copy freely. Its types take the numbers 9 to
// 16 and its planes 6 to 8, so the next free ones are 17 and 9. The limit tests count from there
// and have to be adjusted when a type or plane is added here.
std::map<std::string, std::vector<std::string>> BaseTech()
{
    return {
        {"tech", {"base"}},
        {"version", {"version 1"}},
        {"planes", {"active", "metal1", "metal2"}},
        {"types",
         {"active poly", "active ndiff", "active pdiff", "active nfet", "metal1 metal1",
          "metal2 metal2", "active pc", "metal2 m2c"}},
        {"contact", {"pc poly metal1", "m2c metal2 metal1"}},
        {"compose", {"compose nfet poly ndiff"}},
        {"connect", {"poly pc"}},
    };
}

std::vector<std::string> Numbered(const char *prefix, int n, const char *suffix = "")
{
    std::vector<std::string> lines;
    // Counting starts at 0: Numbered("metal1 t", 2) gives "metal1 t0" and "metal1 t1". The results
    // are whole section lines, so the prefix may include the plane.
    for (int i = 0; i < n; i++)
        lines.push_back(std::string(prefix) + std::to_string(i) + suffix);
    return lines;
}

// Writes the technology into a fresh directory; the line number of each
// section's lines (first line of the section's body) is kept for messages.
class GeneratedTech : public ::testing::Test {
protected:
    std::string dir;
    // Written anew by each call of Write, so it describes the file written last. A section that
    // was left out of that file may still hold an old value.
    std::map<std::string, int> firstLine;

    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal. The path is copied to dir, since the array ends with this
        // function.
        char tmpl[] = "/tmp/dbtechXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    // Returns the full path in the form the reader prints, which lets tests build the expected
    // message from it. The name without directory or suffix is what Load takes.
    std::string Write(const std::string &name,
                      const std::map<std::string, std::vector<std::string>> &sections)
    {
        std::ostringstream text;
        int line = 0;
        // Walks the fixed order of section names, because the map would give them alphabetically
        // and put compose before planes. A section missing from the map is left out of the file,
        // whereas an empty list still writes its heading and "end".
        for (const char *s : kSections) {
            auto it = sections.find(s);
            if (it == sections.end())
                continue;
            text << s << "\n";
            line++;
            firstLine[s] = line + 1;
            for (const std::string &l : it->second) {
                text << "\t" << l << "\n";
                line++;
            }
            text << "end\n";
            line++;
        }
        std::string path = dir + "/" + name + ".tech27";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete when Load reads it.
        std::ofstream(path) << text.str();
        return path;
    }
};

struct RejectCase {
    const char *name;
    const char *section;    // where the lines are added
    // Appended after the lines that the base technology already has in the section, so they can
    // refer to those.
    std::vector<std::string> lines;
    // The text after the file, line and section. It is searched for as part of the output, so it
    // may be only the beginning of a longer message.
    const char *message;
    bool loads = false;     // accepted with a message only
    // Needed when a line is accepted in its own section and causes trouble in a later one. A type
    // named "pc/metal1", for example, is fine in types and collides when the contact section makes
    // its image.
    const char *where = nullptr;    // the section of the message, when another
    // Counted from 0 within the body of the section, unlike the numbers in the messages.
    int at = -1;            // the line of the message in it; -1 the last added
};

class Rejections : public GeneratedTech, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(Rejections, ReportFileLineAndSection)
{
    const RejectCase &c = GetParam();
    auto sections = BaseTech();
    auto &body = sections[c.section];
    // Taken before the insertion, because afterwards the number of base lines is no longer known.
    size_t before = body.size();
    body.insert(body.end(), c.lines.begin(), c.lines.end());
    std::string path = Write(c.name, sections);
    Loaded l = Load(dir, c.name);
    EXPECT_EQ(l.ok, c.loads) << l.err;

    const char *where = c.where ? c.where : c.section;
    // Without a given line the last added one is meant. For "contactTwice" the base has two
    // contact lines and one is added, so the index is 2 + 1 - 1 = 2, the third line of the body.
    int line = firstLine[where] + (c.at >= 0 ? c.at : (int)(before + c.lines.size()) - 1);
    std::string want = path + ": line " + std::to_string(line) + ": section " + where + ":\n\t" +
                       c.message;
    EXPECT_NE(l.err.find(want), std::string::npos) << "missing: " << want << "\n--- got:\n"
                                                   << l.err;
    std::string failed = "The following sections of " + path + " contained errors:\n";
    // The summary of failed sections must appear exactly when the load fails. A case that is
    // accepted with a message must not list its section there.
    EXPECT_EQ(l.err.find(failed) != std::string::npos, !c.loads) << l.err;
    if (!c.loads) {
        EXPECT_NE(l.err.find(failed + "    " + where + "\n"), std::string::npos) << l.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Rejections,
    ::testing::Values(
        RejectCase{"techWords", "tech", {"two words"}, "Badly formed technology name\n"},
        RejectCase{"versionKeyword", "version", {"release 2"},
                   "Badly formed version line\nUsage: {version text}|{description text}\n"},
        RejectCase{"versionCase", "version", {"Version 2"},
                   "Badly formed version line\nUsage: {version text}|{description text}\n"},
        RejectCase{"versionWords", "version", {"description"},
                   "Badly formed version line\nUsage: {version text}|{description text}\n"},
        RejectCase{"planeWords", "planes", {"metal3 metal4"}, "Line must contain names for plane\n"},
        RejectCase{"planeDuplicate", "planes", {"metal3,active"}, "Duplicate name: active\n"},
        RejectCase{"planeBuiltin", "planes", {"subcell"}, "Duplicate name: subcell\n"},
        RejectCase{"planeTooMany", "planes", Numbered("extra", 42),
                   "Too many tile planes (max=50)\n"},
        RejectCase{"typeWords", "types", {"active"}, "Line must contain at least 2 fields\n"},
        RejectCase{"typePlane", "types", {"bogus glass"}, "Unrecognized plane name \"bogus\"\n"},
        RejectCase{"typePlaneAmbiguous", "types", {"metal glass"},
                   "Ambiguous plane name \"metal\"\n"},
        RejectCase{"typeDuplicate", "types", {"metal1 glass,poly"}, "Duplicate name: poly\n"},
        RejectCase{"typeBuiltin", "types", {"metal1 space"}, "Duplicate name: space\n"},
        RejectCase{"typeTooMany", "types", Numbered("metal1 t", 174),
                   "Too many tile types (max=190)\n"},
        RejectCase{"contactWords", "contact", {"ndiff poly"},
                   "Line must contain type and 2 or 3 residues\n"},
        RejectCase{"contactWords5", "contact", {"ndiff poly metal1 metal2 pdiff"},
                   "Line must contain type and 2 or 3 residues\n"},
        RejectCase{"contactType", "contact", {"glass poly metal1"},
                   "Unrecognized layer (type) name \"glass\"\n"},
        RejectCase{"residueContact", "contact", {"ndiff pc metal1"},
                   "Residue type pc is a contact itself\n"},
        RejectCase{"residueSpace", "contact", {"ndiff space metal1"},
                   "Residue type space doesn't have a home plane\n"},
        RejectCase{"residueFar", "contact", {"ndiff ndiff metal2"},
                   "Residue type metal2 isn't on the same plane as ndiff or adjacent to it\n"},
        RejectCase{"residuePlanes", "contact", {"ndiff ndiff poly"},
                   "Contact residues (poly) must be on different planes\n"},
        RejectCase{"residueHome", "contact", {"ndiff rotate metal1"},
                   "Contact type ndiff missing a residue on its home plane\n"},
        RejectCase{"residueIdentical", "contact", {"ndiff poly metal1"},
                   "Contact residues for ndiff identical to those for pc\n"},
        RejectCase{"contactTwice", "contact", {"pc pdiff metal1"},
                   "Type pc is already a contact\n"},
        RejectCase{"imageName", "types", {"metal1 pc/metal1"},
                   "Duplicate name: pc/metal1\n", false, "contact", 0},
        RejectCase{"imageName2", "types", {"metal1 pc/metal1"},
                   "Couldn't generate new image type pc/metal1\n", false, "contact", 0},
        RejectCase{"imageTooMany", "types", Numbered("metal1 t", 172),
                   "Too many types to generate a new contact.  Maximum=190\n", false, "contact",
                   1},
        RejectCase{"composeWords", "compose", {"compose nfet poly"},
                   "Line must contain at least ruletype, result + pair\n"},
        RejectCase{"composeRule", "compose", {"combine nfet poly ndiff"},
                   "Unknown rule type combine.  Must be one of:\n\t"
                   "\"compose\" \"decompose\" \"paint\" \"erase\" \n"},
        RejectCase{"composeRuleAmbiguous", "compose", {"\"\" nfet poly ndiff"},
                   "Ambiguous rule type .  Must be one of:\n\t"},
        RejectCase{"composeOdd", "compose", {"decompose nfet poly ndiff pdiff"},
                   "Types on RHS of rule must be in pairs\n"},
        RejectCase{"composeContact", "compose", {"compose nfet pc ndiff"},
                   "Can't have contact layers on RHS of non-contact rule\n"},
        RejectCase{"composeSpace", "compose", {"compose nfet space ndiff"},
                   "Component type space has no plane\n"},
        RejectCase{"composeType", "compose", {"compose nfet poly bogus"},
                   "Unrecognized layer (type) name \"bogus\"\n"},
        RejectCase{"paintSpace", "compose", {"paint space poly ndiff"},
                   "<space, poly, ndiff>:\nMust specify plane in paint table for painting space\n"},
        RejectCase{"eraseSpace", "compose", {"erase space poly ndiff"},
                   "<space, poly, ndiff>:\nMust specify plane in paint table for erasing space\n"},
        RejectCase{"paintPlane", "compose", {"paint ndiff poly nfet bogus"},
                   "Unrecognized plane name \"bogus\"\n"},
        RejectCase{"savedContacts", "compose", {"compose pc pc m2c"},
                   "Only one type in each pair may be a contact\n"},
        RejectCase{"savedSuperset", "compose", {"decompose pc poly metal2"},
                   "Component planes are a superset of result planes\n"},
        RejectCase{"savedUnion", "compose", {"compose pc poly ndiff"},
                   "Union of pair planes must = result planes\n"},
        RejectCase{"savedImages", "compose", {"compose pc poly metal1"},
                   "Result image on plane active must be the same as image of poly on plane "
                   "active\n"},
        RejectCase{"connectWords", "connect", {"poly"},
                   "Line must contain exactly 2 lists of types\n"},
        RejectCase{"connectWords3", "connect", {"poly pc ndiff"},
                   "Line must contain exactly 2 lists of types\n"},
        // Reported, but the line is taken.
        RejectCase{"paintWarning", "compose", {"paint metal1 poly poly"},
                   "<metal1, poly, poly>:\nWarning: type poly (9) belongs on plane active (6), "
                   "not metal1 (7)\n",
                   true},
        RejectCase{"connectName", "connect", {"poly,bogus ndiff"},
                   "Unrecognized layer (type) name \"bogus\"\n", true},
        // Reported, and the pair is left out: its entries would be made on
        // a plane the result or a component does not lie on.
        RejectCase{"composePlanes", "compose", {"compose metal1 poly ndiff"},
                   "Warning: compose metal1 poly ndiff: the result and its components must lie "
                   "on one plane (they lie on metal1, active and active); ignored\n",
                   true},
        RejectCase{"decomposePlanes", "compose", {"decompose poly ndiff metal1"},
                   "Warning: decompose poly ndiff metal1: the result and its components must "
                   "lie on one plane (they lie on active, active and metal1); ignored\n",
                   true}),
    [](const ::testing::TestParamInfo<RejectCase> &info) { return std::string(info.param.name); });

// Rules whose pairs all lie across planes leave the tables as they were.
TEST_F(GeneratedTech, ComposeRuleAcrossPlanesIsLeftOut)
{
    // Takes a byte copy of both tables, since the next load overwrites them. sizeof gives the full
    // size because the tables are arrays, and the explicit length is needed because the data
    // contains zero bytes.
    auto tables = [] {
        std::string both((const char *)DBPaintTable, sizeof DBPaintTable);
        return both.append((const char *)DBEraseTable, sizeof DBEraseTable);
    };
    auto sections = BaseTech();
    Write("base", sections);
    ASSERT_TRUE(Load(dir, "base").ok);
    std::string before = tables();

    sections["compose"].push_back("compose metal1 poly ndiff");
    // A decompose line can hold several pairs. Both of these, poly with metal1 and ndiff with
    // metal2, cross planes, so the line contributes nothing.
    sections["compose"].push_back("decompose pdiff poly metal1 ndiff metal2");
    Write("across", sections);
    Loaded l = Load(dir, "across");
    ASSERT_TRUE(l.ok) << l.err;
    // Written as a plain truth test so that a difference doesn't print two whole tables as text.
    EXPECT_TRUE(tables() == before);
}

TEST_F(GeneratedTech, TakesTheLastTypeAndPlaneThatFit)
{
    auto sections = BaseTech();
    auto extra = Numbered("metal1 t", 173);     // types 17 to 189
    sections["types"].insert(sections["types"].end(), extra.begin(), extra.end());
    // With the contact lines gone, pc and m2c are ordinary types and no images are generated.
    // Otherwise those would need type numbers too, and none are left. The compose and connect
    // lines go with them.
    sections["contact"].clear();
    sections["compose"].clear();
    sections["connect"].clear();
    auto planes = Numbered("extra", 41);        // planes 9 to 49
    sections["planes"].insert(sections["planes"].end(), planes.begin(), planes.end());
    sections["types"].push_back("extra40 deep");
    // Removes the line before the one just added, "metal1 t172", so the total stays at the limit
    // and "deep" takes over its number, 189, on the last plane.
    sections["types"].erase(sections["types"].end() - 2);
    Write("full", sections);
    Loaded l = Load(dir, "full");
    ASSERT_TRUE(l.ok) << l.err;
    EXPECT_EQ(DBNumTypes, 190);
    EXPECT_EQ(DBNumPlanes, 50);
    TileType deep = DBTypeFind("deep");
    EXPECT_EQ(deep, 189);
    // Plane 49 fits into the plane masks.
    EXPECT_EQ(DBTypePlaneTbl[deep], 49);
    // Bit 49 needs a plane mask wider than 32 bits, and a shift done in a narrower type would lose
    // it. The checks around this one go through the tables that are built with such masks.
    EXPECT_EQ(DBTypePlaneMaskTbl[deep], PlaneNumToMaskBit(49));
    EXPECT_EQ(DBTypePaintPlanesTbl[deep], PlaneNumToMaskBit(49));
    EXPECT_EQ(DBPaintTable[49][deep][0], deep);
    EXPECT_TRUE(PlaneMaskHasPlane(DBTypePaintPlanesTbl[TT_SPACE], 49));
    TileTypeBitMask m = Mask({"deep"});
    EXPECT_EQ(DBTypeMaskPlanes(&m), PlaneNumToMaskBit(49));
}

TEST_F(GeneratedTech, KeepsTheLastVersionAndDescription)
{
    auto sections = BaseTech();
    // Each keyword keeps its last value by itself, so the order of version and description lines
    // between them is free. Quotes make several words one argument.
    sections["version"] = {"version 1", "description \"first text\"", "version \"2.0 beta\"",
                           "description \"second text\""};
    Write("versions", sections);
    Loaded l = Load(dir, "versions");
    ASSERT_TRUE(l.ok) << l.err;
    EXPECT_STREQ(DBTechName, "base");
    EXPECT_STREQ(DBTechVersion, "2.0 beta");
    EXPECT_STREQ(DBTechDescription, "second text");
}

TEST_F(GeneratedTech, SavedContactRulesOverrideEverything)
{
    auto sections = BaseTech();
    // Reads as: on pc, erasing metal1 gives pc. It contradicts the decompose line that follows,
    // and the rows below show which of the two holds.
    sections["compose"].push_back("erase pc metal1 pc");
    sections["compose"].push_back("decompose pc poly metal1");
    Write("saved", sections);
    Loaded l = Load(dir, "saved");
    ASSERT_TRUE(l.ok) << l.err;
    // A rule whose result is a contact is not entered at once but saved and applied later, which
    // is how it can override explicit rules. The one pair is poly with metal1.
    ASSERT_NE(dbSavedContactRules, nullptr);
    EXPECT_EQ(dbSavedContactRules->scr_npairs, 1);
    CheckRows({
        {"active", '+', "poly", "pc", "pc"},
        {"active", '+', "metal1", "pc", "pc"},
        {"metal1", '+', "poly", "pc/metal1", "pc/metal1"},
        {"metal1", '+', "metal1", "pc/metal1", "pc/metal1"},
        // Erasing one part leaves the other; the explicit erase rule gives way.
        {"active", '-', "metal1", "pc", "poly"},
        {"metal1", '-', "poly", "pc/metal1", "metal1"},
        // Erasing a part from the plane that holds only that part leaves nothing.
        {"active", '-', "poly", "pc", "space"},
        {"metal1", '-', "metal1", "pc/metal1", "space"},
    });
}

TEST_F(GeneratedTech, ContactsAndImagesConnectWithoutConnectLines)
{
    auto sections = BaseTech();
    // The section is still written, with an empty body. The connections seen below therefore come
    // from the layers and contacts themselves and not from a line.
    sections["connect"].clear();
    Write("noconnect", sections);
    Loaded l = Load(dir, "noconnect");
    ASSERT_TRUE(l.ok) << l.err;
    for (const char *n : {"poly", "ndiff", "metal1", "metal2", "nfet"})
        EXPECT_MASK(DBConnectTbl[T(n)], Mask({n})) << n;
    TileTypeBitMask pcFamily = Mask({"pc", "pc/metal1", "pc+m2c/metal1"});
    EXPECT_MASK(DBConnectTbl[T("pc")], pcFamily);
    // The plain image connects to its contact, not to the stacked type beside it on the same
    // plane, whereas the contact connects to both. The stacked type connects to each of the two
    // contacts it joins.
    EXPECT_MASK(DBConnectTbl[T("pc/metal1")], Mask({"pc", "pc/metal1"}));
    EXPECT_MASK(DBConnectTbl[T("pc+m2c/metal1")], Mask({"pc", "m2c", "pc+m2c/metal1"}));
    TileTypeBitMask com;
    // The second table is the exact complement over the full width of the mask, so it has to be
    // recomputed whenever the first one changes.
    TTMaskCom2(&com, &pcFamily);
    EXPECT_MASK(DBNotConnectTbl[T("pc")], com);
    // Lists the planes a contact reaches through its images, without its home plane: active for pc
    // and metal2 for m2c. A plain layer reaches none.
    EXPECT_EQ(DBConnPlanes[T("pc")], Planes({"metal1"}));
    EXPECT_EQ(DBConnPlanes[T("m2c")], Planes({"metal1"}));
    EXPECT_EQ(DBConnPlanes[T("poly")], (PlaneMask)0);
}

TEST_F(GeneratedTech, ALineConnectsBothWaysAndBringsImages)
{
    Write("connect", BaseTech());   // connect: poly pc
    Loaded l = Load(dir, "connect");
    ASSERT_TRUE(l.ok) << l.err;
    TileType poly = T("poly");
    // The line names only pc, and its type list brings the images along. Poly therefore touches
    // the contact whichever of its planes a search is on.
    EXPECT_MASK(DBConnectTbl[poly], Mask({"poly", "pc", "pc/metal1", "pc+m2c/metal1"}));
    for (const char *n : {"pc", "pc/metal1", "pc+m2c/metal1"})
        EXPECT_TRUE(TTMaskHasType(&DBConnectTbl[T(n)], poly)) << n;
    // This table tells a search which other planes to visit because of a connection to something
    // there. Poly gets metal1 from the images of pc. For pc itself it is empty: its way to metal1
    // is through its own images, and DBConnPlanes covers that.
    EXPECT_EQ(DBAllConnPlanes[poly], Planes({"metal1"}));
    EXPECT_EQ(DBAllConnPlanes[T("pc")], (PlaneMask)0);
}

TEST_F(StackedTech, ContactsConnectToTheirImagesNeighboursOnNearPlanesOnly)
{
    // The line connects ndiff (active) with pc's images on metal1.
    TileType ndiff = T("ndiff");
    EXPECT_TRUE(TTMaskHasType(&DBConnectTbl[T("pc")], ndiff));
    EXPECT_TRUE(TTMaskHasType(&DBConnectTbl[ndiff], T("pc")));
    // m2c carries the stacked image too, but ndiff lies neither on metal2
    // nor on metal1.
    EXPECT_FALSE(TTMaskHasType(&DBConnectTbl[T("m2c")], ndiff));
    EXPECT_TRUE(TTMaskHasType(&DBConnectTbl[T("pc+m2c/metal1")], ndiff));
    // The home plane, metal2, is left out again, and both neighbours are listed since this contact
    // spans three planes.
    EXPECT_EQ(DBConnPlanes[T("via3")], Planes({"metal1", "metal3"}));
    EXPECT_EQ(DBAllConnPlanes[ndiff], Planes({"metal1"}));
    // Symmetric among the technology's types.
    for (int j = TT_TECHDEPBASE; j < DBNumTypes; j++)
        for (int k = TT_TECHDEPBASE; k < DBNumTypes; k++)
            EXPECT_EQ(TTMaskHasType(&DBConnectTbl[j], k), TTMaskHasType(&DBConnectTbl[k], j));
}

// ---- the default technology ----

class DefaultTech : public ::testing::Test {
protected:
    // Loads the installed technology as a whole, with the styles section recorded and the others
    // given empty clients. No message at all is allowed here.
    void SetUp() override
    {
        Loaded l = Load(sysDir, "scmos", true);
        ASSERT_TRUE(l.ok) << l.err;
        EXPECT_EQ(l.err, "");
    }
};

TEST_F(DefaultTech, NamesItselfAndItsLayers)
{
    EXPECT_STREQ(DBTechName, "scmos");
    EXPECT_STREQ(DBTechVersion, "1.0");
    EXPECT_STREQ(DBTechDescription,
                 "Scalable CMOS: two wells, one poly, three metals (lambda rules)");
    // The six built-in planes and six of the technology.
    EXPECT_EQ(DBNumPlanes, 12);
    // These are the short names users type. The lower bound rejects both the negative results of a
    // failed lookup and the built-in types.
    for (const char *n : {"nwell", "pwell", "ndiff", "pdiff", "nsd", "psd", "poly",
                          "ntransistor", "ptransistor", "ndc", "pdc", "nsc", "psc", "pc",
                          "metal1", "metal2", "m2c", "metal3", "m3c", "pad", "glass"})
        EXPECT_GE(DBTypeFind(n), TT_TECHDEPBASE) << n;
    EXPECT_MASK(DBUserContactBits, Mask({"ndc", "pdc", "nsc", "psc", "pc", "m2c", "m3c"}));
    // Each of the seven contacts has one image, and m2c stacks on each of the five active
    // contacts, which makes twelve. There is no stacked type for m2c with m3c, so one of these
    // replaces the other where they overlap.
    EXPECT_EQ(ImageNames(),
              (std::vector<std::string>{"ndc/metal1", "pdc/metal1", "nsc/metal1", "psc/metal1",
                                        "pc/metal1", "m2c/metal1", "ndc+m2c/metal1",
                                        "pdc+m2c/metal1", "nsc+m2c/metal1", "psc+m2c/metal1",
                                        "pc+m2c/metal1", "m3c/metal2"}));
}

// The style numbers the display-style file defines.
std::set<int> DefinedStyles(const std::string &file)
{
    // If the file can't be opened, the first read fails and the set stays empty, which the caller
    // takes as the sign that the file is missing.
    std::ifstream in(file);
    std::set<int> styles;
    std::string line;
    bool inStyles = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#')
            continue;
        // Numbers before this heading belong to other parts of the file and must not count as
        // styles. There is no matching end: all lines after it that begin with a digit are taken.
        if (first == "display_styles") {
            inStyles = true;
            continue;
        }
        // The cast matters because isdigit is undefined for negative values, which a plain char
        // above 127 can have.
        if (inStyles && isdigit((unsigned char)first[0]))
            styles.insert(atoi(first.c_str()));
    }
    return styles;
}

TEST_F(DefaultTech, GivesEveryLayerADisplayStyle)
{
    EXPECT_EQ(styleType, "mos");
    std::set<int> used;
    TileTypeBitMask styled;
    TTMaskZero(&styled);
    for (auto &[layer, style] : styleLines) {
        EXPECT_GE(style, 0) << layer;
        EXPECT_LT(style, 64) << layer;
        used.insert(style);
        // The lookup can't fail here, since styleLine records only names that resolve. It is
        // repeated because lines may use any name of a layer and the mask needs its number.
        TTMaskSetType(&styled, DBTypeFind(layer.c_str()));
    }
    // Starts at 1 because space is drawn as nothing and needs no style, and stops before the
    // generated images.
    for (int t = 1; t < DBNumUserLayers; t++)
        EXPECT_TRUE(TTMaskHasType(&styled, t)) << DBTypeLongNameTbl[t] << " has no style";
    for (const char *depth : {"7bit", "24bit"}) {
        // For styletype "mos" this gives mos.7bit.dstyle5 and mos.24bit.dstyle5 in the system
        // directory.
        std::string file = sysDir + "/" + styleType + "." + depth + ".dstyle5";
        std::set<int> defined = DefinedStyles(file);
        ASSERT_FALSE(defined.empty()) << file;
        // A style number counts only if its partner 64 higher is defined too: a layer with style 3
        // needs both 3 and 67. Requiring layer styles to be below 64 keeps the two ranges apart.
        for (int s : used) {
            EXPECT_TRUE(defined.count(s)) << file << " lacks style " << s;
            EXPECT_TRUE(defined.count(s + 64)) << file << " lacks style " << s + 64;
        }
    }
}

TEST_F(DefaultTech, PaintsTransistorsContactsAndVias)
{
    // Transistors come from compose rules, so both painting orders must give the same type, and
    // painting one diffusion over the opposite transistor switches its kind. An operation on
    // contacts takes one row per plane: pdc over ndc must change active and metal1 alike, or the
    // column would hold halves of two contacts.
    CheckRows({
        {"active", '+', "poly", "ndiff", "ntransistor"},
        {"active", '+', "ndiff", "poly", "ntransistor"},
        {"active", '+', "poly", "pdiff", "ptransistor"},
        {"active", '+', "pdiff", "ntransistor", "ptransistor"},
        {"active", '+', "ndiff", "ptransistor", "ntransistor"},
        {"active", '+', "poly", "ntransistor", "ntransistor"},
        {"active", '-', "poly", "ntransistor", "ndiff"},
        {"active", '-', "ndiff", "ntransistor", "poly"},
        {"active", '+', "pdiff", "ndiff", "pdiff"},
        {"well", '+', "nwell", "pwell", "nwell"},
        {"oxide", '+', "glass", "pad", "glass"},
        {"metal1", '+', "metal2", "metal1", "metal1"},
        // Contacts keep their place under other active layers.
        {"active", '+', "poly", "ndc", "ndc"},
        {"active", '+', "pdiff", "pc", "pc"},
        {"metal1", '+', "poly", "ndc/metal1", "ndc/metal1"},
        {"metal1", '+', "pdiff", "ndc+m2c/metal1", "ndc+m2c/metal1"},
        {"metal1", '+', "ndiff", "pc/metal1", "pc/metal1"},
        {"active", '+', "ndiff", "ndc", "ndc"},
        {"active", '+', "pdc", "ndc", "pdc"},
        {"metal1", '+', "pdc", "ndc/metal1", "pdc/metal1"},
        {"active", '+', "ndc", "space", "ndc"},
        {"metal1", '+', "ndc", "space", "ndc/metal1"},
        {"metal1", '+', "ndc", "metal1", "ndc/metal1"},
        {"metal1", '+', "metal1", "ndc/metal1", "ndc/metal1"},
        {"active", '-', "metal1", "ndc", "ndiff"},
        {"metal1", '-', "metal1", "ndc/metal1", "space"},
        {"active", '-', "ndc", "ndc", "space"},
        {"metal1", '-', "ndc", "ndc/metal1", "space"},
        // Vias stack on contacts.
        {"metal1", '+', "m2c", "ndc/metal1", "ndc+m2c/metal1"},
        {"metal1", '+', "pc", "m2c/metal1", "pc+m2c/metal1"},
        {"active", '+', "m2c", "pc", "pc"},
        {"metal2", '+', "pc", "m2c", "m2c"},
        {"metal1", '-', "m2c", "pc+m2c/metal1", "pc/metal1"},
        {"metal1", '-', "pc", "pc+m2c/metal1", "m2c/metal1"},
        {"metal2", '+', "m3c", "space", "m3c/metal2"},
        {"metal3", '+', "m3c", "metal3", "m3c"},
        {"metal2", '+', "metal2", "m3c/metal2", "m3c/metal2"},
        {"metal2", '+', "m3c", "m2c", "m3c/metal2"},
        {"metal1", '+', "m3c", "m2c/metal1", "metal1"},
    });
    EXPECT_EQ(DBTypePaintPlanesTbl[T("ndc")], Planes({"active", "metal1"}));
    // A via2 painted over a via1 cuts the via1's image on metal1 back to metal1.
    EXPECT_EQ(DBTypePaintPlanesTbl[T("m3c")], Planes({"metal1", "metal2", "metal3"}));
    EXPECT_EQ(DBTypePaintPlanesTbl[T("poly")], Planes({"active"}));
    EXPECT_EQ(DBTypePaintPlanesTbl[T("ndc/metal1")], (PlaneMask)0);
}

TEST_F(DefaultTech, PaintingAndErasingCutContactsCleanly)
{
    CheckContactsStayWhole(3);
    // The compose section keeps each active contact whole, alone or under a
    // via, when any other active layer is painted over it.
    int active = Pl("active");
    // The number of planes is known only after the load, so the empty column is built here and not
    // as a constant.
    Column none(DBNumPlanes, TT_SPACE);
    for (TileType c = TT_TECHDEPBASE; c < DBNumUserLayers; c++) {
        // Leaves the contacts whose home is active. The vias have their home on a metal plane and
        // aren't covered by this promise.
        if (!dbContactInfo[c].cr_isContact || DBTypePlaneTbl[c] != active)
            continue;
        Column alone = PaintColumn(none, c, false);
        // The second column has m2c painted on top, so metal1 holds a stacked type. That needs
        // paint rules of its own, separate from those for the plain image.
        for (const Column &col : {alone, PaintColumn(alone, T("m2c"), false)}) {
            for (TileType t = TT_TECHDEPBASE; t < DBNumUserLayers; t++) {
                // Includes the transistors, which are declared active layers too. Other contacts
                // are left out, because painting one of those is meant to replace the first.
                if (DBTypePlaneTbl[t] == active && !dbContactInfo[t].cr_isContact) {
                    EXPECT_EQ(ColumnNames(PaintColumn(col, t, false)), ColumnNames(col))
                        << "painting " << DBTypeLongNameTbl[t];
                }
            }
        }
    }
    CheckRows({
        {"metal1", '-', "ndiff", "ndc/metal1", "metal1"},
        {"metal1", '-', "metal2", "m2c/metal1", "metal1"},
        {"metal2", '-', "metal3", "m3c/metal2", "metal2"},
        {"metal3", '+', "m2c", "m3c", "metal3"},
    });
}

TEST_F(DefaultTech, ConnectsWellsDiffusionsAndMetals)
{
    // Reads one direction only, from the row of a to the bit of b. Both directions are asked for
    // where that matters, as with metal1 and ndc.
    auto connects = [](const char *a, const char *b) {
        return TTMaskHasType(&DBConnectTbl[T(a)], T(b));
    };
    EXPECT_TRUE(connects("metal1", "ndc"));
    EXPECT_TRUE(connects("metal1", "ndc/metal1"));
    EXPECT_TRUE(connects("ndc", "metal1"));
    EXPECT_TRUE(connects("ndiff", "ndc"));
    EXPECT_TRUE(connects("nwell", "nsc"));
    EXPECT_TRUE(connects("poly", "pc"));
    EXPECT_TRUE(connects("metal2", "m2c"));
    EXPECT_TRUE(connects("metal2", "m3c/metal2"));
    // The gate runs through its transistors; source and drain do not.
    EXPECT_TRUE(connects("poly", "ntransistor"));
    EXPECT_TRUE(connects("pc", "ptransistor"));
    EXPECT_FALSE(connects("ndiff", "ntransistor"));
    EXPECT_FALSE(connects("pdiff", "ptransistor"));
    // A pad sits on the top metal and reaches the others only through vias.
    EXPECT_TRUE(connects("pad", "metal3"));
    EXPECT_FALSE(connects("pad", "metal2"));
    EXPECT_FALSE(connects("pad", "metal1"));
    EXPECT_FALSE(connects("ndiff", "metal1"));
    EXPECT_FALSE(connects("ndiff", "pdiff"));
    EXPECT_EQ(DBConnPlanes[T("ndc")], Planes({"metal1"}));
    EXPECT_EQ(DBConnPlanes[T("m3c")], Planes({"metal2"}));
    // The type list "nsc" brings its images on metal1.
    EXPECT_EQ(DBAllConnPlanes[T("nwell")], Planes({"active", "metal1"}));
}

// Every tile of every paint plane of def, as "plane: x y x y type".
std::vector<std::string> AllPaint(CellDef *def)
{
    std::vector<std::string> out;
    TileTypeBitMask all;
    // A full mask makes the search visit each tile, and space is dropped in the callback.
    TTMaskSetAll(&all);
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        // The search passes a single untyped pointer and the callback can't capture variables, as
        // it must convert to a C function pointer. The plane number and the output list therefore
        // travel together in this pair.
        std::pair<int, std::vector<std::string> *> cd = {p, &out};
        DBSrPaintArea(
            nullptr, def->cd_planes[p], &TiPlaneRect, &all,
            [](Tile *tile, ClientData c) -> int {
                auto *k = (std::pair<int, std::vector<std::string> *> *)c;
                // Space tiles are skipped, so cells compare equal no matter how the empty area
                // around the paint is divided. Painted tiles must agree in extent and in the order
                // they are visited.
                if (TiGetType(tile) != TT_SPACE) {
                    Rect r;
                    TiToRect(tile, &r);
                    std::ostringstream s;
                    s << k->first << ": " << r.r_xbot << " " << r.r_ybot << " " << r.r_xtop
                      << " " << r.r_ytop << " " << DBTypeLongNameTbl[TiGetType(tile)];
                    k->second->push_back(s.str());
                }
                // Zero lets the search go on; a nonzero result would end it early and give an
                // incomplete list.
                return 0;
            },
            (ClientData)&cd);
    }
    return out;
}

// A hand-made file with a via2 over a via1 reads into the planes that
// painting the two gives, which the writer saves and the reader reads back
// unchanged.
TEST_F(DefaultTech, OverlappingContactsReadAsTheyArePainted)
{
    char tmpl[] = "/tmp/zamix-contactsXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    {
        // The inner block closes the file before the cell reader opens it.
        std::ofstream f(dir + "/stacked.zmx");
        f << "zamix\ntech scmos\ntimestamp 1\n<< m2contact >>\nrect 0 0 4 4\n"
             "<< m3contact >>\nrect 2 2 6 6\n<< end >>\n";
    }
    // The cell table has to exist before a definition can be created in it.
    DBCellTableInit();
    CellDef *painted = DBCellCreateDef("contacts_painted", nullptr);
    // This cell is painted in memory and has no file, so it is marked as available to keep it from
    // being looked for on disk.
    DBCellSetAvail(painted);
    // The squares overlap from (2,2) to (4,4). They are painted in the order of the file, m2c and
    // then m3c, which matters because the later contact replaces the earlier one where both lie.
    Rect via1 = {{0, 0}, {4, 4}}, via2 = {{2, 2}, {6, 6}};
    DBPaintRect(painted, &via1, T("m2c"));
    DBPaintRect(painted, &via2, T("m3c"));

    CellDef *read = DBCellCreateDef("contacts_read", nullptr);
    // The cell reader and writer may print to standard error. The text is taken out of the test
    // output and dropped, since the test compares only paint.
    testing::internal::CaptureStderr();
    // The path is given without its .zmx suffix, here and for saving, while the files on disk have
    // it.
    EXPECT_TRUE(DBCellLoad(read, (dir + "/stacked").c_str(), false));
    EXPECT_EQ(AllPaint(read), AllPaint(painted));
    read->cd_flags &= ~CELL_NEEDS_STAMP;
    EXPECT_TRUE(DBCellSave(read, (dir + "/saved").c_str()));
    CellDef *again = DBCellCreateDef("contacts_again", nullptr);
    EXPECT_TRUE(DBCellLoad(again, (dir + "/saved").c_str(), false));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(AllPaint(again), AllPaint(painted));

    for (CellDef *def : {painted, read, again}) DBCellDeleteDef(def);
    // The directory has to be empty before rmdir can remove it, so both files go first.
    for (const char *f : {"/stacked.zmx", "/saved.zmx"}) unlink((dir + f).c_str());
    rmdir(dir.c_str());
}

// The types of the tiles of def connected to type's material under area,
// one entry per tile.
std::multiset<std::string> NetTypes(CellDef *def, const Rect &area, const char *type)
{
    TileTypeBitMask mask;
    // The search starts only from tiles of this one type. A contact under the area doesn't count
    // as a start unless it is named itself.
    TTMaskSetOnlyType(&mask, T(type));
    std::multiset<std::string> types;
    // Follows DBConnectTbl from tile to tile over the whole plane, not just inside the area, which
    // marks the starting point only. A multiset is used because the number of tiles of a type is
    // part of what the callers check.
    DBSrConnectedTiles(
        def, &area, &mask, DBConnectTbl, &TiPlaneRect,
        [](Tile *tile, ClientData cd) -> int {
            ((std::multiset<std::string> *)cd)->insert(DBTypeLongNameTbl[TiGetType(tile)]);
            return 0;
        },
        (ClientData)&types);
    return types;
}

// Net searches through the default technology: a poly line across a
// diffusion is one gate on both sides; a metal1 wire on a well tap reaches
// the well.
TEST_F(DefaultTech, NetsRunThroughGatesAndTaps)
{
    DBCellTableInit();
    CellDef *def = DBCellCreateDef("defaulttech_nets", nullptr);
    ASSERT_NE(def, nullptr);
    DBCellSetAvail(def);
    // The gate crosses the diffusion at x 4 to 6. Painting it second turns the shared part, y 0 to
    // 4, into a transistor and leaves poly from -3 to 0 and from 4 to 7, with diffusion to the
    // left and right.
    Rect diff = {{0, 0}, {10, 4}}, gate = {{4, -3}, {6, 7}};
    DBPaintRect(def, &diff, T("ndiff"));
    DBPaintRect(def, &gate, T("poly"));
    // The wire covers the tap, x 25 to 29, and runs on to 35. The rest of it lies above the well
    // without touching it electrically.
    Rect well = {{20, 0}, {40, 20}}, tap = {{25, 5}, {29, 9}}, wire = {{25, 5}, {35, 9}};
    DBPaintRect(def, &well, T("nwell"));
    DBPaintRect(def, &tap, T("nsc"));
    DBPaintRect(def, &wire, T("metal1"));

    // The poly below the channel, the channel, the poly above it.
    Rect below = {{5, -2}, {6, -1}};
    EXPECT_EQ(NetTypes(def, below, "poly"),
              (std::multiset<std::string>{"polysilicon", "polysilicon", "ntransistor"}));
    // Only the left piece of diffusion, x 0 to 4, is found. The piece on the right would be
    // reached through the channel alone, and ndiff doesn't connect to the transistor.
    Rect source = {{1, 1}, {2, 2}};
    EXPECT_EQ(NetTypes(def, source, "ndiff"), (std::multiset<std::string>{"ndiffusion"}));

    // Starts at x 33, well away from the tap, so the search must follow the metal to the contact,
    // cross to active and from there enter the well.
    Rect onWire = {{33, 6}, {34, 7}};
    std::multiset<std::string> tapNet = NetTypes(def, onWire, "metal1");
    EXPECT_TRUE(tapNet.count("nwell")) << "metal1 on a tap reaches its well";
    // The results are long names, so the tap appears as this and not as "nsc". Finding it along
    // with the well shows that the path went through the contact.
    EXPECT_TRUE(tapNet.count("nsubstratencontact"));
    DBCellDeleteDef(def);
}

}  // namespace
