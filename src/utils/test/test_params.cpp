// Parameter setters, the "rect" line reader, the number reader and the
// option-value routine.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "utils/utils.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// A stream holding the text, positioned at its start.
FILE *textStream(const std::string &text)
{
    // tmpfile removes its file when the stream is closed, so the caller's fclose is the whole
    // cleanup. The rewind is required between writing and reading on one stream, and it also
    // flushes the text.
    FILE *f = tmpfile();
    fputs(text.c_str(), f);
    rewind(f);
    return f;
}

// Reading starts at the current position, so the result shows how much of the stream the code
// under test has consumed.
std::string restOfStream(FILE *f)
{
    std::string s;
    int c;
    while ((c = getc(f)) != EOF) s += (char)c;
    return s;
}

TEST(SetIntParam, SetsAndPrints)
{
    int v = 7;
    CaptureStdout();
    SetIntParam(&v, "-42", nullptr);
    EXPECT_EQ(GetCapturedStdout(), "     -42 ");
    EXPECT_EQ(v, -42);

    CaptureStdout();
    // A null value string changes nothing and prints the current number, right-aligned in eight
    // columns with one blank after it: five blanks, "-42", one blank.
    SetIntParam(&v, nullptr, nullptr);
    EXPECT_EQ(GetCapturedStdout(), "     -42 ");

    FILE *f = tmpfile();
    SetIntParam(&v, "+5", f);
    rewind(f);
    EXPECT_EQ(restOfStream(f), "       5 ");
    fclose(f);
}

TEST(SetIntParam, RefusesNonIntegersAndOverflow)
{
    int v = 3;
    CaptureStderr();
    CaptureStdout();
    // The message quotes the first 20 of the 23 characters. The unchanged value is printed even
    // after a refusal, so standard output shows 3.
    SetIntParam(&v, "12x45678901234567890123", nullptr);
    EXPECT_EQ(GetCapturedStdout(), "       3 ");
    EXPECT_EQ(GetCapturedStderr(),
              "Noninteger value for integer parameter (\"12x45678901234567890\") ignored.\n");
    EXPECT_EQ(v, 3);

    // The first two are one step outside the range of a 32-bit int, at its upper and lower end;
    // the third is too large for 64 bits as well. The largest accepted value follows below.
    for (const char *big : {"2147483648", "-2147483649", "99999999999999999999999"}) {
        CaptureStderr();
        CaptureStdout();
        SetIntParam(&v, big, nullptr);
        GetCapturedStdout();
        EXPECT_NE(GetCapturedStderr().find("out of range"), std::string::npos) << big;
        EXPECT_EQ(v, 3) << big;
    }
    CaptureStdout();
    SetIntParam(&v, "2147483647", nullptr);
    GetCapturedStdout();
    EXPECT_EQ(v, 2147483647);
}

TEST(SetBoolParam, WordsAmbiguityAndErrors)
{
    struct {
        const char *word;
        int value;
    } cases[] = {{"yes", 1}, {"NO", 0}, {"t", 1}, {"f", 0}, {"1", 1}, {"0", 0}, {"on", 1},
                 {"off", 0}, {"y", 1}, {"n", 0}};
    for (auto &c : cases) {
        // v starts as the opposite value, so a setter that left it alone would fail here.
        int v = 1 - c.value;
        CaptureStdout();
        SetBoolParam(&v, c.word, nullptr);
        EXPECT_EQ(GetCapturedStdout(), c.value ? "     YES " : "      NO ") << c.word;
        EXPECT_EQ(v, c.value) << c.word;
    }

    int v = 1;
    CaptureStderr();
    CaptureStdout();
    // "o" begins both "on" and "off", so no choice is made, while "t" and "n" above begin a single
    // valid word. v keeps its 1 and is printed as YES.
    SetBoolParam(&v, "o", nullptr);
    EXPECT_EQ(GetCapturedStdout(), "     YES ");
    EXPECT_EQ(GetCapturedStderr(), "Ambiguous boolean value: \"o\"\n");
    EXPECT_EQ(v, 1);

    v = 0;
    CaptureStderr();
    CaptureStdout();
    SetBoolParam(&v, "maybe", nullptr);
    GetCapturedStdout();
    EXPECT_EQ(GetCapturedStderr(),
              "Unrecognized boolean value: \"maybe\"\n"
              "Valid values are:   yes no true false 1 0 on off\n");
    EXPECT_EQ(v, 0);
}

TEST(SetDoubleIntParam, NegativeKeepsItsUnsignedValue)
{
    DoubleInt d = {5, 0};
    CaptureStdout();
    // The value is held as 31 low bits plus a high part in units of 2147483648: -1 read as
    // 4294967295 is 1 * 2147483648 + 2147483647.
    SetDoubleIntParam(&d, "-1", nullptr);
    EXPECT_EQ(GetCapturedStdout(), "4294967295 ");
    EXPECT_EQ(d.dl_low, 0x7fffffffu);
    EXPECT_EQ(d.dl_high, 1u);

    CaptureStdout();
    SetDoubleIntParam(&d, "1000", nullptr);
    EXPECT_EQ(GetCapturedStdout(), "1000 ");
    EXPECT_EQ(d.dl_low, 1000u);
    EXPECT_EQ(d.dl_high, 0u);

    CaptureStderr();
    CaptureStdout();
    SetDoubleIntParam(&d, "1e5", nullptr);
    EXPECT_EQ(GetCapturedStdout(), "1000 ");
    EXPECT_NE(GetCapturedStderr().find("Noninteger value"), std::string::npos);

    CaptureStderr();
    CaptureStdout();
    // This is one more than the 4294967295 reached above; it no longer fits, so the 1000 stays.
    SetDoubleIntParam(&d, "4294967296", nullptr);
    EXPECT_EQ(GetCapturedStdout(), "1000 ");
    EXPECT_NE(GetCapturedStderr().find("out of range"), std::string::npos);
}

TEST(GetRect, ReadsOneLine)
{
    struct {
        const char *text;
        // Characters to pass over before the first number. It is 4 for "ect 1 2 3 4", the case
        // where the caller has already read the "r".
        int skip;
        bool ok;
        Rect r;
        // What must be left in the stream afterwards. A refused line is consumed as well, up to
        // and including its newline, so the caller can go on with the next one.
        const char *rest;
    } cases[] = {
        {"1 2 3 4\nnext", 0, true, {{1, 2}, {3, 4}}, "next"},
        {"-5 -6 7 8\nnext", 0, true, {{-5, -6}, {7, 8}}, "next"},
        {"1   2\t\t3 \t 4\nnext", 0, true, {{1, 2}, {3, 4}}, "next"},
        {"rect 10 20 30 40 trailing words\nnext", 5, true, {{10, 20}, {30, 40}}, "next"},
        {"ect 1 2 3 4\n", 4, true, {{1, 2}, {3, 4}}, ""},
        {"1 2 3 4", 0, true, {{1, 2}, {3, 4}}, ""},
        {"1 2 3 4\r\nnext", 0, true, {{1, 2}, {3, 4}}, "next"},
        {"1 2 x 4\nnext", 0, false, {}, "next"},
        {"1,2 3 4\nnext", 0, false, {}, "next"},
        {"1 2 3\n4 5 6 7\n", 0, false, {}, "4 5 6 7\n"},  // never runs into the next line
        {"", 0, false, {}, ""},
        {"67108858 -67108858 0 1\n", 0, true, {{0x3fffffa, -0x3fffffa}, {0, 1}}, ""},
    };
    for (auto &c : cases) {
        FILE *f = textStream(c.text);
        // No case expects -99, so a field that GetRect reported as read but did not store would
        // show.
        Rect r = {{-99, -99}, {-99, -99}};
        EXPECT_EQ(GetRect(f, c.skip, &r), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(r.r_xbot, c.r.r_xbot) << c.text;
            EXPECT_EQ(r.r_ybot, c.r.r_ybot) << c.text;
            EXPECT_EQ(r.r_xtop, c.r.r_xtop) << c.text;
            EXPECT_EQ(r.r_ytop, c.r.r_ytop) << c.text;
        }
        EXPECT_EQ(restOfStream(f), c.rest) << c.text;
        fclose(f);
    }
}

TEST(GetRect, RefusesCoordinatesOutsideThePlanes)
{
    const char *lines[] = {
        "67108859 0 1 1\nnext",            // one beyond the searchable extent
        "0 -67108860 1 1\nnext",           // a boundary tile's coordinate
        "0 0 1 99999999999999999999\nnext" // would overflow an int
    };
    for (const char *text : lines) {
        FILE *f = textStream(text);
        Rect r;
        CaptureStderr();
        EXPECT_FALSE(GetRect(f, 0, &r)) << text;
        EXPECT_NE(GetCapturedStderr().find("out of range"), std::string::npos) << text;
        EXPECT_EQ(restOfStream(f), "next") << text;
        fclose(f);
    }
}

TEST(GetRect, ManyLinesFromTheStreamBufferKeepTheStreamInStep)
{
    std::string text;
    for (int i = 0; i < 3000; i++)
        text += "rect " + std::to_string(i) + " " + std::to_string(-i) + " " +
                std::to_string(i + 1) + " " + std::to_string(2 * i) + "\n";
    text += "<< end >>\n";
    // The lines come to more than 50,000 characters, well past a usual stdio buffer, so some of
    // them straddle two fills. getc, GetRect and fgets take turns on this one stream, which works
    // only if GetRect leaves it exactly behind the newline.
    FILE *f = textStream(text);
    for (int i = 0; i < 3000; i++) {
        // A stream one character out of step would give something other than "r" here. The "ect "
        // that remains accounts for the skip of 4.
        ASSERT_EQ(getc(f), 'r');
        Rect r;
        ASSERT_TRUE(GetRect(f, 4, &r)) << i;
        ASSERT_EQ(r.r_xbot, i);
        ASSERT_EQ(r.r_ybot, -i);
        ASSERT_EQ(r.r_xtop, i + 1);
        ASSERT_EQ(r.r_ytop, 2 * i);
    }
    char line[100];
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "<< end >>\n");
    fclose(f);
}

TEST(PortAtof, Conversions)
{
    EXPECT_DOUBLE_EQ(PortAtof("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(PortAtof("  -1e2x"), -100.0);
    EXPECT_DOUBLE_EQ(PortAtof("abc"), 0.0);
    EXPECT_DOUBLE_EQ(PortAtof(""), 0.0);
}

TEST(ArgGetValue, AttachedOrNextWord)
{
    char w0[] = "-Tscmos", w1[] = "-T", w2[] = "nmos", w3[] = "-d";
    char *argv[] = {w0, w1, w2, w3, nullptr};

    char **pos = &argv[0];
    // count is the number of words after the one pos points to. An attached value uses up no
    // further word, so neither of them changes.
    int count = 3;
    EXPECT_STREQ(ArgGetValue(&count, &pos, "technology"), "scmos");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(pos, &argv[0]);

    pos = &argv[1];
    count = 2;
    // The value is the next word: pos moves onto it and count drops from 2 to 1, for the "-d"
    // still to come.
    EXPECT_STREQ(ArgGetValue(&count, &pos, "technology"), "nmos");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(pos, &argv[2]);

    pos = &argv[3];
    count = 0;
    CaptureStderr();
    // count is lowered even though no word is left, hence the -1 below, while pos stays on "-d".
    EXPECT_EQ(ArgGetValue(&count, &pos, "display type"), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "-d requires a following display type\n");
    EXPECT_EQ(count, -1);
    EXPECT_EQ(pos, &argv[3]);
}

}  // namespace
