// Splitting command lines into words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "parser/parser.h"

namespace {

// One row of the table. When ok is false, only the verdict and the message are compared, so words
// and rest in such a row have no effect.
struct SplitCase {
    const char *line;
    bool ok;
    std::vector<std::string> words;
    const char *rest;       // NULL: none expected
    const char *message;    // on standard error
};

TEST(ParsSplit, Cases)
{
    // A line that ends after its ';' expects an empty rest, not NULL: for "a;   " the blanks are
    // skipped and rest points at the terminator.
    SplitCase cases[] = {
        {"  paint m1", true, {"paint", "m1"}, nullptr, ""},
        {"paint m1   ", true, {"paint", "m1"}, nullptr, ""},
        {"", true, {}, nullptr, ""},
        {"   ", true, {}, nullptr, ""},
        {"a;b", true, {"a"}, "b", ""},
        {"a ;  b c", true, {"a"}, "b c", ""},
        {"a;   ", true, {"a"}, "", ""},
        {" ; x", true, {}, "x", ""},
        {"echo ';' x", true, {"echo", ";", "x"}, nullptr, ""},
        {"echo ' ' x", true, {"echo", " ", "x"}, nullptr, ""},
        {"echo 'ab' x", true, {"echo", "'ab'", "x"}, nullptr, ""},
        {"echo \"a; b\" c", true, {"echo", "\"a; b\"", "c"}, nullptr, ""},
        {"x\"a b\"y z", true, {"x\"a b\"y", "z"}, nullptr, ""},
        {"s \"a\\\"b\" t", true, {"s", "\"a\\\"b\"", "t"}, nullptr, ""},
        {"s \"open", false, {}, nullptr, "Unmatched \" in string.\n"},
        {"s \"open\\", false, {}, nullptr, "Unmatched \" in string.\n"},
        {"tab\tsep", true, {"tab", "sep"}, nullptr, ""},
    };
    for (const SplitCase &c : cases) {
        // ParsSplit writes terminators into its input, so each line is copied out of its string
        // literal first.
        char buf[256];
        strcpy(buf, c.line);
        char *argv[50];
        int argc = -1;
        // A non-null start value shows that a NULL found afterwards was stored by the call.
        char *rest = (char *) "unset";
        testing::internal::CaptureStderr();
        bool ok = ParsSplit(buf, 50, &argc, argv, &rest);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.line;
        EXPECT_EQ(ok, c.ok) << c.line;
        // An unmatched quote returns before rest is assigned, so nothing more can be compared.
        if (!ok) continue;
        std::vector<std::string> words(argv, argv + argc);
        EXPECT_EQ(words, c.words) << c.line;
        if (c.rest == nullptr)
            EXPECT_EQ(rest, nullptr) << c.line;
        else {
            ASSERT_NE(rest, nullptr) << c.line;
            EXPECT_STREQ(rest, c.rest) << c.line;
        }
    }
}

// With maxArgs 50 the split fails as soon as the count reaches 50, which leaves room for 49 words.
TEST(ParsSplit, FortyNineWordsFitFiftyDoNot)
{
    std::string line;
    // The line keeps a blank after "w48", so the "w49" appended later becomes a fiftieth word.
    for (int i = 0; i < 49; i++) (line += "w") += std::to_string(i) += " ";
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    char *argv[50];
    int argc;
    char *rest;
    EXPECT_TRUE(ParsSplit(buf.data(), 50, &argc, argv, &rest));
    EXPECT_EQ(argc, 49);
    EXPECT_STREQ(argv[48], "w48");

    line += "w49";
    // The first split overwrote the buffer, so it is filled again from line.
    buf.assign(line.begin(), line.end());
    buf.push_back('\0');
    rest = (char *) "unset";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ParsSplit(buf.data(), 50, &argc, argv, &rest));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Too many arguments.\n");
    EXPECT_EQ(rest, nullptr);
}

// Follows the remainder from command to command until it is NULL. The text after a ';' is left
// untouched by the split before it, so it can be split in place in its turn.
TEST(ParsSplit, RestOfSeveralCommandsCanBeSplitAgain)
{
    char buf[] = "box 0 0 10 10; paint m1 ;zoom";
    char *argv[50];
    int argc;
    char *rest;
    std::vector<std::vector<std::string>> all;
    char *text = buf;
    while (text) {
        ASSERT_TRUE(ParsSplit(text, 50, &argc, argv, &rest));
        // The words are copied into strings because argv is reused in the next round.
        all.emplace_back(argv, argv + argc);
        text = rest;
    }
    EXPECT_EQ(all, (std::vector<std::vector<std::string>>{
                       {"box", "0", "0", "10", "10"}, {"paint", "m1"}, {"zoom"}}));
}

}  // namespace
