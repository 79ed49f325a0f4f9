// The technology-file reader: line and word syntax, and whole loads of the
// fixture files with recording section clients.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "signals/signals.h"
#include "tech/techInt.h"

// The system path the reader searches after "." (start-up's setting,
// handed to the reader); the test points it at the fixtures.
static char *systemPath = nullptr;

namespace {

// Serves twice: as the system path given to the reader, and as the front of the file name expected
// in its messages.
const std::string fixtures = ZAMIX_SOURCE_DIR "/src/tech/test/fixtures";

// ---- line and word syntax ----

struct TokenCase {
    // Becomes the last part of the test's name, where the test framework takes only letters,
    // digits and underscores.
    const char *name;
    const char *text;
    // Each line read: its last physical line number and its words.
    std::vector<std::pair<int, std::vector<std::string>>> lines;
};

// Needs no registered sections, because techGetTokens never looks at the section table.
class TechTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TechTokens, SplitsAsWritten)
{
    const TokenCase &tc = GetParam();
    // The length leaves out the closing NUL, so the stream ends right after the last character of
    // the text. This is what makes cases such as "word\\" end without a newline.
    FILE *f = fmemopen((void *)tc.text, strlen(tc.text), "r");
    ASSERT_NE(f, nullptr);
    // techGetTokens only ever adds to this global count; without the reset the expected line
    // numbers would depend on the tests run before.
    techLineNumber = 0;
    char line[TECH_LINESIZE];
    char *argv[TECH_MAXWORDS];
    for (auto &expected : tc.lines) {
        int argc = techGetTokens(line, sizeof line, f, argv);
        // This has to stop the test on a mismatch, since argc then indexes the expected words.
        ASSERT_EQ(argc, (int)expected.second.size());
        EXPECT_EQ(techLineNumber, expected.first);
        for (int i = 0; i < argc; i++)
            EXPECT_EQ(argv[i], expected.second[i]) << "word " << i;
    }
    // Asked twice, because the end of the file must be reported again and again, not just once.
    EXPECT_EQ(techGetTokens(line, sizeof line, f, argv), -1);
    EXPECT_EQ(techGetTokens(line, sizeof line, f, argv), -1);
    fclose(f);
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, TechTokens,
    ::testing::Values(
        TokenCase{"blanks", "  a b\tc  \n", {{1, {"a", "b", "c"}}}},
        TokenCase{"commentsAndBlankLines", "# comment\n\n   \t\nx\n", {{4, {"x"}}}},
        TokenCase{"hashAfterFirstColumn", " #a b#c\n", {{1, {"#a", "b#c"}}}},
        TokenCase{"quotedKeepsBlanks", "\"quoted  word\" x\n", {{1, {"quoted  word", "x"}}}},
        TokenCase{"emptyQuoted", "\"\" x\n", {{1, {"", "x"}}}},
        TokenCase{"quoteEndsWord", "\"ab\"cd\n", {{1, {"ab", "cd"}}}},
        TokenCase{"unterminatedQuote", "\"a b\n", {{1, {"a b"}}}},
        TokenCase{"quoteInsideWord", "ab\"c d\"\n", {{1, {"ab\"c", "d\""}}}},
        TokenCase{"backslashQuote", "\\\"q a\\ b\n", {{1, {"\"q", "a b"}}}},
        TokenCase{"backslashInQuotes", "\"a\\\"b c\"\n", {{1, {"a\"b c"}}}},
        TokenCase{"doubleBackslash", "a\\\\b\n", {{1, {"a\\b"}}}},
        TokenCase{"continuation", "one \\\ntwo\nthree\n", {{2, {"one", "two"}}, {3, {"three"}}}},
        TokenCase{"continuationJoinsWords", "abc\\\ndef\n", {{2, {"abcdef"}}}},
        TokenCase{"continuedComment", "#x \\\nstill comment\ny\n", {{3, {"y"}}}},
        TokenCase{"backslashAtEndOfFile", "word\\", {{1, {"word"}}}},
        TokenCase{"continuationAtEndOfFile", "a \\\n", {{1, {"a"}}}},
        TokenCase{"noFinalNewline", "a\nb c", {{1, {"a"}}, {2, {"b", "c"}}}},
        TokenCase{"carriageReturns", "a b\r\nc\r\n", {{1, {"a", "b"}}, {2, {"c"}}}},
        TokenCase{"onlyComments", "#a\n\n#b\n", {}}),
    [](const ::testing::TestParamInfo<TokenCase> &info) { return std::string(info.param.name); });

// Of the 1500 x only 1017 fit after "first ", since the buffer holds 1023 characters and the NUL.
// The backslash-newline lies in the dropped part but still continues the line, so "lost too" is
// dropped with it and "next" is the following logical line.
TEST(TechTokensLong, LongLineIsTruncatedAndTheRestDropped)
{
    std::string text = "first " + std::string(1500, 'x') + " lost\\\nlost too\nnext\n";
    FILE *f = fmemopen((void *)text.data(), text.size(), "r");
    techLineNumber = 0;
    char line[TECH_LINESIZE];
    char *argv[TECH_MAXWORDS];
    testing::internal::CaptureStderr();
    int argc = techGetTokens(line, sizeof line, f, argv);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[0], "first");
    EXPECT_EQ(strlen(argv[1]), (size_t)(TECH_LINESIZE - 1 - 6));
    EXPECT_NE(err.find(": line 1: section (none):\n\tlong line truncated\n"), std::string::npos)
        << err;
    argc = techGetTokens(line, sizeof line, f, argv);
    ASSERT_EQ(argc, 1);
    EXPECT_STREQ(argv[0], "next");
    // Dropped physical lines are still counted: two for the cut line and one for "next".
    EXPECT_EQ(techLineNumber, 3);
    fclose(f);
}

TEST(TechTokensLong, ContinuationFillingTheBufferIsTruncated)
{
    // Two physical lines that fit only when joined up to the last byte.
    std::string a(TECH_LINESIZE - 10, 'a');
    // The first part is 1014 characters. Its backslash is stored and then taken back at the
    // newline, so 9 of the 20 b still fit and the word ends at 1023 characters.
    std::string text = a + "\\\n" + std::string(20, 'b') + "\nz\n";
    FILE *f = fmemopen((void *)text.data(), text.size(), "r");
    techLineNumber = 0;
    char line[TECH_LINESIZE];
    char *argv[TECH_MAXWORDS];
    testing::internal::CaptureStderr();
    ASSERT_EQ(techGetTokens(line, sizeof line, f, argv), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(strlen(argv[0]), (size_t)(TECH_LINESIZE - 1));
    // Here the buffer fills up only after the join, so the complaint names the second physical
    // line.
    EXPECT_NE(err.find(": line 2: section (none):\n\tlong line truncated\n"), std::string::npos)
        << err;
    ASSERT_EQ(techGetTokens(line, sizeof line, f, argv), 1);
    EXPECT_STREQ(argv[0], "z");
    fclose(f);
}

// ---- loading ----

std::vector<std::string> callLog;

// The bar between words keeps a quoted word with blanks apart from two words: "m 2" is logged as m
// 2, while m and 2 would give m|2.
std::string joinWords(int argc, char *argv[])
{
    std::string s;
    for (int i = 0; i < argc; i++)
        (s += i ? "|" : "") += argv[i];
    return s;
}

// A line client that rejects every line holding the word "bad".
bool recLine(const char *section, int argc, char *argv[])
{
    // Logged before the words are checked, so a rejected line shows up in the log as well.
    callLog.push_back((std::string(section) += ":") += joinWords(argc, argv));
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "bad") == 0) {
            TechError("Bad line with %d words\n", argc);
            return false;
        }
    }
    return true;
}

// Stands second in the "types" section. It leaves out the words, as its entry only has to show
// that the line reached this client too, right after recLine.
bool secondLine(const char *section, int, char *[])
{
    callLog.push_back(std::string("+") + section);
    return true;
}

// Start and end procedures that say which section they belong to.
#define REC_PROCS(s)                                        \
    void s##Init() { callLog.push_back("init " #s); }       \
    void s##Final() { callLog.push_back("final " #s); }
// Each use defines two whole functions, here techInit and techFinal, and so takes no semicolon.
REC_PROCS(tech)
REC_PROCS(version)
REC_PROCS(planes)
REC_PROCS(types)
REC_PROCS(drc)
REC_PROCS(plot)
void types2Init() { callLog.push_back("init types 2"); }
// This pair is written by hand because its log text holds a blank, which the macro could not make
// from one function name.
void types2Final() { callLog.push_back("final types 2"); }

// A case with no messages demands that nothing at all is printed on standard error.
struct LoadCase {
    const char *name;           // fixture file without ".tech27"
    bool result;
    std::vector<std::string> messages;   // each must appear in order
};

// Holds the registered sections for the fixture loads. The parameterized tests and the TEST_F
// tests count as separate suites to the framework, so the set-up and tear-down run for each of
// them. The TEST_F tests have no parameter and must not call GetParam.
class TechLoadTest : public ::testing::TestWithParam<LoadCase> {
protected:
    static void SetUpTestSuite()
    {
        systemPath = strdup(fixtures.c_str());
        // The reader gets the address of the variable and reads its value at every load.
        TechSetSystemPath(&systemPath);
        TechInit();
        int techBit, planesBit, typesBit, mzBit, bit;
        // Bits follow the order of first registration: tech 1, version 2, planes 4, types 8,
        // mzrouter 16, drc 32, plot 64. A section must be registered before its bit can be named
        // as a prerequisite.
        TechAddClient("tech", techInit, recLine, techFinal, 0, &techBit, false);
        TechAddClient("version", versionInit, recLine, versionFinal, techBit, nullptr, true);
        TechAddClient("planes", planesInit, recLine, planesFinal, techBit, &planesBit, false);
        TechAddClient("types", typesInit, recLine, typesFinal, planesBit, &typesBit, false);
        // The 0 takes nothing away: prerequisites are ORed, so types still needs planes from the
        // call before.
        TechAddClient("types", types2Init, secondLine, types2Final, 0, &bit, false);
        EXPECT_EQ(bit, typesBit);
        // Without procedures its lines are accepted unseen and leave nothing in the log, yet the
        // section must be in the file and come before drc.
        TechAddClient("mzrouter", nullptr, nullptr, nullptr, 0, &mzBit, false);
        TechAddClient("drc", drcInit, recLine, drcFinal, typesBit, nullptr, false);
        // Adds mzrouter to what drc already needs, giving 8 | 16 = 24.
        TechAddClient("drc", nullptr, nullptr, nullptr, mzBit, nullptr, false);
        TechAddClient("plot", plotInit, recLine, plotFinal, 0, nullptr, false);
        EXPECT_EQ(techBit, 1);
        EXPECT_EQ(typesBit, 8);
        // Nine calls make seven sections, as types and drc are each registered twice.
        EXPECT_EQ(techSectionNum, 7);
    }
    static void TearDownTestSuite()
    {
        TechInit();
        free(systemPath);
        // The reader still holds the address of this variable, so it must not be left pointing at
        // freed memory; with null a load searches "." alone.
        systemPath = nullptr;
    }
};

TEST_P(TechLoadTest, LoadsWithItsMessages)
{
    const LoadCase &lc = GetParam();
    callLog.clear();
    // The reader looks in "." first, so this name holds only if the working directory has no file
    // of that name.
    std::string file = fixtures + "/" + lc.name + ".tech27";
    testing::internal::CaptureStderr();
    bool ok = TechLoad(lc.name);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, lc.result) << err;
    if (lc.messages.empty()) {
        EXPECT_EQ(err, "");
    }
    // Moves past each message found, so that the next one must come later in the output. A missing
    // message leaves it in place, and the rest are still checked.
    size_t at = 0;
    for (const std::string &m : lc.messages) {
        std::string want = m;
        // Each search starts at the front again, so the path put in must not itself contain
        // "FILE".
        for (size_t p; (p = want.find("FILE")) != std::string::npos;)
            want.replace(p, 4, file);
        size_t found = err.find(want, at);
        EXPECT_NE(found, std::string::npos) << "missing, in order: " << want << "\n--- got:\n"
                                            << err;
        if (found != std::string::npos)
            at = found + want.size();
    }
    EXPECT_EQ(techCurrentSection, nullptr);
}

// A complaint alone does not fail a load. A bad or unknown header and a section that comes too
// early only skip to the next "end"; the result is false if a line was rejected or cut, a required
// section was never completed, or a section came again after its dependents. So "earlyagain"
// passes and "early" does not. In "againlate" only direct dependents are listed: repeating planes
// names types but not drc, whose prerequisites are types and mzrouter.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, TechLoadTest,
    ::testing::Values(
        LoadCase{"good", true, {}},
        LoadCase{"noversion", true, {}},
        LoadCase{"twice", true, {}},
        LoadCase{"noplot", false, {"Section \"plot\" was missing from FILE.\n"}},
        LoadCase{"badline",
                 false,
                 {"FILE: line 9: section types:\n\tBad line with 2 words\n",
                  "The following sections of FILE contained errors:\n    types\n"}},
        LoadCase{"unknown",
                 true,
                 {"FILE: line 4: section (none):\n\tUnrecognized section name: bogus\n"
                  "[Skipping to \"end\"]\n"}},
        // The skip after a stray "end" swallows the next section.
        LoadCase{"endbetween",
                 false,
                 {"FILE: line 4: section (none):\n\tUnrecognized section name: end\n"
                  "[Skipping to \"end\"]\n",
                  "FILE: line 8: section (none):\n\tSection types appears too early.\n",
                  "Section \"planes\" was missing from FILE.\n"}},
        LoadCase{"header",
                 true,
                 {"FILE: line 4: section (none):\n\tBad section header line\n"
                  "[Skipping to \"end\"]\n"}},
        LoadCase{"earlyagain",
                 true,
                 {"FILE: line 4: section (none):\n\tSection types appears too early.\n"
                  "\tMissing prerequisite sections:\n\t\tplanes\n[Skipping to \"end\"]\n"}},
        LoadCase{"early",
                 false,
                 {"FILE: line 4: section (none):\n\tSection drc appears too early.\n"
                  "\tMissing prerequisite sections:\n\t\ttypes\n\t\tmzrouter\n"
                  "[Skipping to \"end\"]\n",
                  "Section \"types\" was missing from FILE.\n",
                  "Section \"mzrouter\" was missing from FILE.\n",
                  "Section \"drc\" was missing from FILE.\n"}},
        // Sections read since depend on what the repeated one defined.
        LoadCase{"againlate",
                 false,
                 {"FILE: line 16: section (none):\n\tSection types appears again after sections "
                  "that depend on it:\n\t\tdrc\n[Skipping to \"end\"]\n",
                  "FILE: line 19: section (none):\n\tSection planes appears again after sections "
                  "that depend on it:\n\t\ttypes\n[Skipping to \"end\"]\n"}},
        LoadCase{"cutline",
                 false,
                 {"FILE: line 11: section types:\n\tlong line truncated\n",
                  "The following sections of FILE contained errors:\n    types\n"}},
        LoadCase{"nosuch",
                 false,
                 {"Could not find file 'nosuch.tech27' in any of these directories:\n"
                  "         " ZAMIX_SOURCE_DIR "/src/tech/test/fixtures\n"}}),
    [](const ::testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.name); });

TEST_F(TechLoadTest, ClientsSeeEveryLineInOrder)
{
    callLog.clear();
    ASSERT_TRUE(TechLoad("good"));
    // All start procedures of a section run before its first line, and each line goes to every
    // client before the next line is read. End procedures run in the order of registration too.
    std::vector<std::string> want = {
        "init tech", "tech:format|27", "tech:testtech", "final tech",
        "init version", "version:version|1.0", "version:description|A test process",
        "final version",
        "init planes", "planes:active", "planes:metal1", "final planes",
        "init types", "init types 2",
        "types:active|ndiff,ndiffusion", "+types",
        "types:metal1|m1,metal1a", "+types",
        "types:metal1|m 2", "+types",
        "types:active|\"q\\x|a#b", "+types",
        "final types", "final types 2",
        "init drc", "drc:width|ndiff|2", "final drc",
        "init plot", "plot:style|gremlin", "final plot",
    };
    EXPECT_EQ(callLog, want);
}

TEST_F(TechLoadTest, RejectedLineDoesNotStopTheOthers)
{
    callLog.clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TechLoad("badline"));
    testing::internal::GetCapturedStderr();
    // Skips the six entries logged before types opens, then takes its two start entries and three
    // lines seen by two clients each: 2 + 3 * 2 = 8. The end entries are left out.
    std::vector<std::string> types(callLog.begin() + 6, callLog.begin() + 14);
    std::vector<std::string> want = {
        "init types", "init types 2", "types:active|ndiff", "+types",
        "types:active|bad", "+types", "types:active|pdiff", "+types",
    };
    EXPECT_EQ(types, want);
}

TEST_F(TechLoadTest, SectionReadTwiceRunsItsProceduresTwice)
{
    callLog.clear();
    ASSERT_TRUE(TechLoad("twice"));
    int inits = 0, finals = 0;
    for (auto &s : callLog) {
        // Compares the whole entry, so "init types 2" from the second client is not counted.
        inits += s == "init types";
        finals += s == "final types";
    }
    // The repeat is allowed because no section depending on types had been read by then.
    EXPECT_EQ(inits, 2);
    EXPECT_EQ(finals, 2);
}

// A cut line may still read as a valid one (a last word ndc cut to nd):
// it never reaches the clients; the long comment before it is skipped.
TEST_F(TechLoadTest, CutLineIsNeverUsed)
{
    callLog.clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TechLoad("cutline"));
    std::string err = testing::internal::GetCapturedStderr();
    // An overlong comment is cut without a complaint, as the reader reports only lines that do not
    // begin with '#'.
    EXPECT_EQ(err.find("line 9"), std::string::npos) << err;
    // Keeps only what recLine logged; entries of the second client begin with "+" and do not
    // match.
    std::vector<std::string> types;
    for (const std::string &call : callLog)
        if (call.rfind("types:", 0) == 0) types.push_back(call);
    EXPECT_EQ(types, (std::vector<std::string>{"types:active|ndiff", "types:active|pdiff"}));
}

// Loads the technology name with only the file made by place (given the
// file's path) in a fresh working directory; what it printed on standard
// error.
template <class Place> std::string loadInFreshDirectory(const char *name, bool *ok, Place place)
{
    // Must be a writable array, because mkdtemp puts the real name in place of the X characters.
    char tmpl[] = "/tmp/techtestXXXXXX";
    EXPECT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::string path = dir + "/" + name + ".tech27";
    char cwd[4096];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Runs before the change of directory, so place has to work with the full path it is given.
    place(path);
    // Makes "." the fresh directory, which the reader searches before the fixtures.
    EXPECT_EQ(chdir(dir.c_str()), 0);
    testing::internal::CaptureStderr();
    *ok = TechLoad(name);
    std::string err = testing::internal::GetCapturedStderr();
    // Goes back before the clean-up, so that later tests do not run in a removed directory.
    EXPECT_EQ(chdir(cwd), 0);
    // For a symbolic link this removes the link and not its target. The directory must be empty
    // for rmdir to succeed, hence the single file.
    remove(path.c_str());
    rmdir(dir.c_str());
    return err;
}

// A technology file without newlines (here /dev/zero) is read only until
// an interrupt, and does not load.
TEST_F(TechLoadTest, EndlessLineStopsAtAnInterrupt)
{
    // Can be set before the load, since the reader looks at it only once a line has overrun the
    // buffer: 1023 zero bytes are stored, and the next one ends the reading.
    SigInterruptPending = 1;
    bool ok;
    std::string err = loadInFreshDirectory("zero", &ok, [](const std::string &path) {
        EXPECT_EQ(symlink("/dev/zero", path.c_str()), 0);
    });
    // Left set, it would cut short any later test that reads an overlong line.
    SigInterruptPending = 0;
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find("Reading of zero.tech27 interrupted.\n"), std::string::npos) << err;
}

TEST_F(TechLoadTest, FileFoundInTheWorkingDirectoryFirst)
{
    callLog.clear();
    bool ok;
    // The fixtures also hold a "good" file, with every required section. The small one written
    // here can only be told apart by its line "local" and by the sections it lacks.
    std::string err = loadInFreshDirectory("good", &ok, [](const std::string &path) {
        FILE *f = fopen(path.c_str(), "w");
        fputs("tech\nlocal\nend\n", f);
        fclose(f);
    });
    EXPECT_FALSE(ok);   // only the tech section is there
    // Guards the index below: entry 0 is "init tech", entry 1 the first line.
    ASSERT_GE(callLog.size(), 2u);
    EXPECT_EQ(callLog[1], "tech:local");
    EXPECT_NE(err.find("Section \"planes\" was missing from good.tech27.\n"), std::string::npos)
        << err;
}

TEST(TechSections, ThirtyThreeSectionsDoNotFit)
{
    TechInit();
    int bit = -1;
    for (int i = 0; i < TECH_MAXSECTIONS; i++) {
        // The name is a temporary that ends with this statement, which works because the table
        // keeps its own copy.
        TechAddClient((std::string("s") += std::to_string(i)).c_str(), nullptr, nullptr, nullptr, 0, &bit,
                      false);
    }
    // The last bit is the sign bit, so this section's mask is a negative int. It still works, as
    // masks are only combined and tested bit by bit.
    EXPECT_EQ(bit, (int)(1u << 31));
    // A later registration adds prerequisites but keeps the first optional flag.
    TechAddClient("s0", nullptr, nullptr, nullptr, 6, &bit, true);
    // No place for the bit is given here, so bit keeps the 1 from the call before. The
    // prerequisites add up to 6 | 8 = 14.
    TechAddClient("s0", nullptr, nullptr, nullptr, 8, nullptr, true);
    EXPECT_EQ(bit, 1);
    EXPECT_FALSE(techSectionTable[0].ts_optional);
    EXPECT_EQ(techSectionTable[0].ts_prevSects, 14);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // The full table turns away only new names; the calls for "s0" above still succeeded with all
    // 32 places taken.
    TechAddClient("one too many", nullptr, nullptr, nullptr, 0, &bit, false);
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(techSectionNum, TECH_MAXSECTIONS);
    EXPECT_EQ(techFindSection("one too many"), nullptr);
    EXPECT_NE(err.find("TechAddClient botched"), std::string::npos);
    EXPECT_NE(techFindSection("s31"), nullptr);
    // "s3" is also the beginning of "s30" and "s31", so a search by prefix could not be told from
    // an exact one by "s31" alone.
    EXPECT_EQ(techFindSection("s3"), &techSectionTable[3]);   // exact names only
    // The table is shared by the whole program, so the 32 sections must not stay behind for other
    // tests.
    TechInit();
    EXPECT_EQ(techSectionNum, 0);
}

}  // namespace
