// Name lookup by unique prefix, glob matching and string tests.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "utils/utils.h"

namespace {

// Checks the string helpers: lookup of a word in a null-terminated table by unique prefix, glob
// matching, integer and blank-line tests, and string duplication. The lookups return an index or a
// negative code, so most tests are lists of inputs with the expected result. The StrDup test at
// the end follows one slot through replacement and clearing.
const char *const paintTable[] = {"paint", "path", "pan", nullptr};

TEST(Lookup, UniquePrefixIgnoringCase)
{
    // A result of -1 means that several names fit, and -2 that none does. "pa" fits all three
    // names, "pai" just the first, and "painting" is longer than the name it starts with, so it
    // fits none. The empty word fits everything.
    struct {
        const char *word;
        int index;
    } cases[] = {
        {"pa", -1},       {"pai", 0},        {"PAN", 2},  {"pan", 2},
        {"x", -2},        {"painting", -2},  {"PaTh", 1}, {"pat", 1},
        {"", -1},         {"p", -1},
    };
    for (auto &c : cases) EXPECT_EQ(Lookup(c.word, paintTable), c.index) << c.word;
}

TEST(Lookup, HelpTextAfterTheNameNeverMatches)
{
    // A name ends at its first blank or tab, so a word that itself contains one can never match.
    const char *const table[] = {"help [command]", "helpme", "load\tcell name", nullptr};
    EXPECT_EQ(Lookup("help", table), 0);     // exact wins over prefix of "helpme"
    EXPECT_EQ(Lookup("he", table), -1);
    EXPECT_EQ(Lookup("helpm", table), 1);
    EXPECT_EQ(Lookup("help [", table), -2);
    EXPECT_EQ(Lookup("load", table), 2);      // a tab ends the name as well
    EXPECT_EQ(Lookup("load\tcell", table), -2);
}

TEST(Lookup, ExactMatchWinsEvenAfterAmbiguity)
{
    // The exact name comes last on purpose: two longer names already fit "box" by then, so the
    // scan must not give up as ambiguous before reaching the end.
    const char *const table[] = {"boxes", "boxy", "box", nullptr};
    EXPECT_EQ(Lookup("box", table), 2);
    EXPECT_EQ(Lookup("bo", table), -1);
    // With a single entry even the empty word is a unique prefix.
    const char *const single[] = {"only", nullptr};
    EXPECT_EQ(Lookup("", single), 0);
    const char *const empty[] = {nullptr};
    EXPECT_EQ(Lookup("x", empty), -2);
}

// The name has to be the first member, since LookupStruct is given only the start of the table and
// the size of a row.
struct Row {
    const char *name;
    int value;
    double filler;  // makes the stride larger than two words
};

TEST(Lookup, StructTableUsesTheStride)
{
    // The row with the null name ends the table.
    const Row rows[] = {{"north", 1, 0}, {"northeast", 2, 0}, {"east", 3, 0}, {nullptr, 0, 0}};
    EXPECT_EQ(LookupStruct("north", rows, sizeof rows[0]), 0);
    EXPECT_EQ(LookupStruct("NORTHE", rows, sizeof rows[0]), 1);
    EXPECT_EQ(LookupStruct("e", rows, sizeof rows[0]), 2);
    EXPECT_EQ(LookupStruct("no", rows, sizeof rows[0]), -1);
    EXPECT_EQ(LookupStruct("west", rows, sizeof rows[0]), -2);
}

TEST(Lookup, FullAndAny)
{
    EXPECT_EQ(LookupFull("path", paintTable), 1);
    // LookupFull respects case and accepts no abbreviation. It reports a miss as -1, where Lookup
    // would use -2.
    EXPECT_EQ(LookupFull("PATH", paintTable), -1);
    EXPECT_EQ(LookupFull("pat", paintTable), -1);
    // LookupAny gives the first entry that contains the character: 't' is also in "path", but
    // "paint" comes earlier.
    EXPECT_EQ(LookupAny('t', paintTable), 0);
    EXPECT_EQ(LookupAny('h', paintTable), 1);
    EXPECT_EQ(LookupAny('z', paintTable), -1);
}

TEST(Match, GlobPatterns)
{
    // Besides the usual wildcards these fix the edge cases. A range may run backwards, as in
    // [z-a]. An unclosed set still matches if the string ends with it, so "[ab" takes "a" but not
    // "ab". An empty set, a range cut off after its dash and a lone backslash at the end match
    // nothing.
    struct {
        const char *pattern, *string;
        bool match;
    } cases[] = {
        {"*", "", true},         {"*", "anything", true},  {"a?c", "abc", true},
        {"a?c", "ac", false},    {"[z-a]x", "mx", true},   {"[a-c]x", "dx", false},
        {"\\*", "*", true},      {"\\*", "a", false},      {"[ab", "a", true},
        {"[ab", "ab", false},    {"[]", "a", false},       {"[]", "", false},
        {"a\\", "a", false},     {"a\\", "a\\", false},    {"[a-", "b", false},
        {"[a-", "a", false},     {"[a-]", "a", true},      {"[ac-e]x", "dx", true},
        {"abc", "abc", true},    {"abc", "ABC", false},    {"abc", "abcd", false},
        {"a*c", "abbbc", true},  {"a*c", "abbb", false},   {"*.zmx", "cell.zmx", true},
        {"a**", "a", true},      {"*b*d", "abcd", true},   {"*b*d", "abce", false},
        {"[xyz]1", "y1", true},  {"[xyz]1", "w1", false},  {"?", "", false},
        {"", "", true},          {"", "a", false},
    };
    for (auto &c : cases)
        EXPECT_EQ(Match(c.pattern, c.string), c.match) << c.pattern << " vs " << c.string;
}

TEST(Match, ManyStarsStayFast)
{
    // The string has no b, so the match must fail. Trying every way to share 200 letters among the
    // stars would take practically forever; the test would then hang instead of failing.
    std::string s(200, 'a');
    EXPECT_FALSE(Match("*a*a*a*a*a*a*a*a*a*a*a*b", s.c_str()));
    EXPECT_TRUE(Match("****************a", s.c_str()));
}

TEST(StrIsInt, Forms)
{
    EXPECT_TRUE(StrIsInt("-12"));
    // A single sign and then any number of digits, including none, is accepted, so a true result
    // does not promise that there is a digit.
    EXPECT_TRUE(StrIsInt("+"));
    EXPECT_TRUE(StrIsInt(""));
    EXPECT_TRUE(StrIsInt("007"));
    EXPECT_FALSE(StrIsInt("1.5"));
    EXPECT_FALSE(StrIsInt(" 1"));
    EXPECT_FALSE(StrIsInt("1 "));
    EXPECT_FALSE(StrIsInt("--1"));
}

TEST(StrToIntClamped, HeldToAnInt)
{
    EXPECT_EQ(StrToIntClamped("-12"), -12);
    EXPECT_EQ(StrToIntClamped("+"), 0);
    // This is 2 to the power 32, plus 1; keeping the low 32 bits would give 1.
    EXPECT_EQ(StrToIntClamped("4294967297"), INT_MAX);      // not 1
    // The low 32 bits of this value would read as 615021062, with the wrong sign.
    EXPECT_EQ(StrToIntClamped("-63809488378"), INT_MIN);    // not positive
    // Too large even for 64 bits, so the limit must hold during the conversion as well.
    EXPECT_EQ(StrToIntClamped("99999999999999999999999"), INT_MAX);
}

TEST(StrIsWhite, BlankAndCommentLines)
{
    EXPECT_TRUE(StrIsWhite("", false));
    EXPECT_TRUE(StrIsWhite(" \t\n", false));
    // The second argument lets a comment count as blank, but only when the # is the very first
    // character.
    EXPECT_FALSE(StrIsWhite("# note", false));
    EXPECT_TRUE(StrIsWhite("# note", true));
    EXPECT_FALSE(StrIsWhite(" # note", true));
    EXPECT_FALSE(StrIsWhite("  x ", true));
}

TEST(StrDup, CopiesAndReplacesTheSlot)
{
    EXPECT_EQ(StrDup(nullptr, nullptr), nullptr);
    const char text[] = "cell";
    char *copy = StrDup(nullptr, text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, "cell");

    // The slot now owns the string. The next call releases it, so copy must not be used after
    // that.
    char *slot = copy;
    char *second = StrDup(&slot, "other");
    EXPECT_EQ(slot, second);
    EXPECT_STREQ(slot, "other");
    // The source is the very string being replaced, so it must be copied before it is given up.
    StrDup(&slot, slot);  // replacing a string by a copy of itself is safe
    EXPECT_STREQ(slot, "other");
    // A null source clears the slot and releases the old string.
    StrDup(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
}

}  // namespace
