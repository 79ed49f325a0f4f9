// Search paths, tilde expansion, opening files along paths, keyword files
// and the "displays" table.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "utils/pathInt.h"
#include "utils/test/scratchDir.h"
#include "utils/utils.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace fs = std::filesystem;

namespace {

// Each test runs in an empty directory with its own HOME and CAD_HOME and
// an empty "~" cache.
class PathTest : public ScratchDirTest {
  protected:
    void SetUp() override
    {
        // MakeScratch comes first because root is used right below, and a fatal failure inside it
        // ends SetUp here. The cache is emptied after HOME and CAD_HOME have their new values, so
        // the first "~" of a test is looked up in the scratch directories.
        ASSERT_NO_FATAL_FAILURE(
            MakeScratch("zamix-path", {"HOME", "CAD_HOME"}, {"home", "cad/lib"}));
        home = (root / "home").string();
        cad = (root / "cad").string();
        setenv("HOME", home.c_str(), 1);
        setenv("CAD_HOME", cad.c_str(), 1);
        pathTildeCacheForget();
        flock_reset();
    }

    void TearDown() override
    {
        RemoveScratch();
        // Expansions cached during the test name directories that are now gone, so they must not
        // reach the next test in this process.
        pathTildeCacheForget();
    }

    static void write(const fs::path &p, const std::string &text)
    {
        fs::create_directories(p.parent_path().empty() ? fs::path(".") : p.parent_path());
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the code under test opens the file.
        std::ofstream(p) << text;
    }

    static std::string contents(FILE *f)
    {
        std::string s;
        int c;
        while ((c = getc(f)) != EOF) s += (char)c;
        return s;
    }

    // Expands one element; the expansion, or "FAIL".
    static std::string expand(const char *text, int size = 200, const char **rest = nullptr)
    {
        char buf[1200];
        const char *src = text;
        char *dst = buf;
        // PathExpand moves src past the element and dst to the terminating zero, and returns the
        // room left after text and terminator. With size 6, "abcde" gives 6 - 1 - 5 = 0, which is
        // still a success; a negative result is a failure.
        int room = PathExpand(&src, &dst, size);
        if (rest != nullptr) *rest = src;
        if (room < 0) return "FAIL";
        EXPECT_EQ(*dst, '\0');
        EXPECT_EQ(room, size - 1 - (int)(dst - buf));
        return std::string(buf, dst);
    }

    std::string home, cad;
};

TEST_F(PathTest, CadHomeSetIsAnnouncedOnceThenCached)
{
    CaptureStdout();
    EXPECT_EQ(expand("~cad/lib"), cad + "/lib");
    EXPECT_EQ(expand("~cad"), cad);
    EXPECT_EQ(GetCapturedStdout(), "CAD_HOME sets \"~cad\" to \"" + cad + "\".\n");

    // The cache keeps the first value for the whole run.
    setenv("CAD_HOME", "/elsewhere", 1);
    EXPECT_EQ(expand("~cad/x"), cad + "/x");
}

TEST_F(PathTest, CadHomeUnsetMeansTheHomeOfUserCad)
{
    unsetenv("CAD_HOME");
    // The outcome depends on the machine: with a user "cad" that home directory is used, otherwise
    // the element fails. Nothing is announced in either case.
    struct passwd *pw = getpwnam("cad");
    CaptureStdout();
    std::string got = expand("~cad/lib");
    EXPECT_EQ(GetCapturedStdout(), "");
    if (pw != nullptr)
        EXPECT_EQ(got, std::string(pw->pw_dir) + "/lib");
    else
        EXPECT_EQ(got, "FAIL");
}

TEST_F(PathTest, HomeAndUserNames)
{
    EXPECT_EQ(expand("~"), home);
    EXPECT_EQ(expand("~/cells"), home + "/cells");

    struct passwd *pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    // getpwuid may return static storage that a later lookup overwrites, so the strings are copied
    // before expand looks the name up.
    std::string user = pw->pw_name, dir = pw->pw_dir;
    EXPECT_EQ(expand(("~" + user + "/lib").c_str()), dir + "/lib");

    // An unknown user fails the element silently and skips it.
    const char *rest;
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(expand("~nosuchuserzamix/a/b:next", 200, &rest), "FAIL");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_STREQ(rest, ":next");

    // A failure is not cached: once HOME exists it expands.
    unsetenv("HOME");
    // "~" is already cached from the lines above, so without this call the unset HOME would go
    // unnoticed.
    pathTildeCacheForget();
    EXPECT_EQ(expand("~/x"), "FAIL");
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(expand("~/x"), home + "/x");
}

TEST_F(PathTest, DotsAndSeparators)
{
    // A leading "./" is dropped, even when repeated, and "." alone becomes empty, while ".." and
    // ".x" stay as they are. A blank, tab or colon ends the element and is left in place as the
    // start of rest.
    struct {
        const char *text, *expanded, *rest;
    } cases[] = {
        {"./x", "x", ""},          {"././x y", "x", " y"}, {".", "", ""},
        {". next", "", " next"},   {".:next", "", ":next"}, {"..", "..", ""},
        {"../x", "../x", ""},      {".x", ".x", ""},       {"a/b\tc", "a/b", "\tc"},
        {"/abs/dir:x", "/abs/dir", ":x"},
    };
    for (auto &c : cases) {
        const char *rest;
        EXPECT_EQ(expand(c.text, 200, &rest), c.expanded) << c.text;
        EXPECT_STREQ(rest, c.rest) << c.text;
    }
}

TEST_F(PathTest, ExpansionThatDoesNotFitIsRefused)
{
    CaptureStderr();
    const char *rest;
    // Size 6 takes five characters and the terminator. Ten are refused, yet the scan still goes on
    // to the end of the element, so a caller can try the next one. "abcde" below fits exactly.
    EXPECT_EQ(expand("abcdefghij next", 6, &rest), "FAIL");
    EXPECT_NE(GetCapturedStderr().find("too long"), std::string::npos);
    EXPECT_STREQ(rest, " next");
    EXPECT_EQ(expand("abcde", 6), "abcde");

    CaptureStderr();
    EXPECT_EQ(expand("~cad/lib", (int)cad.size() + 2), "FAIL");
    EXPECT_NE(GetCapturedStderr().find("too long"), std::string::npos);
}

TEST_F(PathTest, OpenWithExtension)
{
    write("cell.zmx", "local");
    char *full = nullptr;
    FILE *f = PathOpen("cell", "r", ".zmx", ".", nullptr, &full);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(full, "cell.zmx");
    EXPECT_EQ(contents(f), "local");
    fclose(f);

    f = PathOpen("cell.zmx", "r", ".zmx", ".", nullptr, &full);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(full, "cell.zmx");
    fclose(f);

    EXPECT_EQ(PathOpen("", "r", nullptr, ".", nullptr, &full), nullptr);
    EXPECT_EQ(PathOpen(nullptr, "r", nullptr, ".", nullptr, nullptr), nullptr);
}

TEST_F(PathTest, SearchPathThenLibraryPath)
{
    write(cad + "/lib/cell.zmx", "lib");
    write(cad + "/lib/libcell.zmx", "library");
    char *full = nullptr;

    CaptureStdout();
    FILE *f = PathOpen("cell", "r", ".zmx", ". ~cad/lib", nullptr, &full);
    GetCapturedStdout();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(full), cad + "/lib/cell.zmx");
    EXPECT_EQ(contents(f), "lib");
    fclose(f);

    // Colons and tabs separate too; a failing "~" element is skipped.
    f = PathOpen("libcell", "r", ".zmx", "~nosuchuserzamix:nowhere", "\t~cad/lib/", &full);
    ASSERT_NE(f, nullptr);
    // The library path is reached after both elements of the search path have failed, and the
    // slash that ends "~cad/lib/" is not doubled.
    EXPECT_EQ(std::string(full), cad + "/lib/libcell.zmx");
    fclose(f);

    // Nothing found: the buffer holds the last name tried.
    EXPECT_EQ(PathOpen("absent", "r", ".zmx", ". ~cad/lib", "lib2", &full), nullptr);
    EXPECT_STREQ(full, "lib2/absent.zmx");
}

TEST_F(PathTest, DirectNamesAreNeverSearched)
{
    // Four files named x have different contents, so the text read tells which directory won. The
    // "parent" one lies in root, one level above the directory the test runs in.
    write("x", "here");
    write("sub/x", "sub");
    write("other/sub/x", "other");
    write(root / "x", "parent");
    char *full = nullptr;

    FILE *f = PathOpen("./x", "r", nullptr, "sub", nullptr, &full);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(contents(f), "here");
    EXPECT_STREQ(full, "./x");
    fclose(f);

    f = PathOpen("../x", "r", nullptr, "sub", nullptr, &full);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(contents(f), "parent");
    fclose(f);

    // A slash inside a name does not make it direct: "sub/x" is first tried as other/sub/x, and
    // that one wins over the sub/x here.
    f = PathOpen("sub/x", "r", nullptr, "other .", nullptr, &full);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(contents(f), "other");
    EXPECT_STREQ(full, "other/sub/x");
    fclose(f);

    std::string abs = (fs::current_path() / "sub" / "x").string();
    f = PathOpen(abs.c_str(), "r", nullptr, "other", nullptr, &full);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(contents(f), "sub");
    fclose(f);

    // Without a search path a relative name is looked for here.
    f = PathOpen("x", "r", nullptr, nullptr, nullptr, &full);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(contents(f), "here");
    fclose(f);
}

TEST_F(PathTest, TildeNamesKeepTheRestAsWritten)
{
    // A blank and a colon would end an element of a search path, but in this file name they are
    // ordinary characters.
    write(home + "/my cell:v2.txt", "spaced");
    char *full = nullptr;
    FILE *f = PathOpen("~/my cell:v2", "r", ".txt", "nowhere", nullptr, &full);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(full), home + "/my cell:v2.txt");
    EXPECT_EQ(contents(f), "spaced");
    fclose(f);

    EXPECT_EQ(PathOpen("~nosuchuserzamix/x", "r", nullptr, ".", nullptr, &full), nullptr);
}

TEST_F(PathTest, OverlongNamesAreRefusedNotCut)
{
    char *full = nullptr;
    std::string name(255, 'a');   // fits alone, not with the extension
    CaptureStderr();
    EXPECT_EQ(PathOpen(name.c_str(), "r", ".zmx", ".", nullptr, &full), nullptr);
    EXPECT_NE(GetCapturedStderr().find("too long"), std::string::npos);
    // The buffer is emptied rather than left with a shortened name, which could be that of a
    // different file.
    EXPECT_STREQ(full, "");

    // Fits by itself but not behind a directory of the path.
    std::string shorter(250, 'b');
    write(shorter, "found");
    CaptureStderr();
    // "somewhat/long/dir/" has 18 characters and makes 268 with the name, past the 259 already
    // refused above. The search goes on to ".", where the 250 characters fit.
    FILE *f = PathOpen(shorter.c_str(), "r", nullptr, "somewhat/long/dir . also/long/dir", nullptr,
                       &full);
    std::string err = GetCapturedStderr();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(contents(f), "found");
    fclose(f);
    EXPECT_NE(err.find("too long"), std::string::npos);
    EXPECT_EQ(err.find("too long"), err.rfind("too long"));  // reported once
}

// A return of 1 tells PathEnum to stop, which happens at the third name; otherwise it is 0. cdata
// must be the address of a vector of strings, because the cast is not checked.
int collectNames(const char *name, ClientData cdata)
{
    auto *names = (std::vector<std::string> *)cdata;
    names->push_back(name);
    return names->size() == 3 ? 1 : 0;
}

TEST_F(PathTest, EnumStopsWhenTheProcedureSaysSo)
{
    std::vector<std::string> names;
    CaptureStdout();
    // "4" and "5" come after the third element, so their absence from names proves the stop. The
    // result is true because the procedure ended the walk; in the second call it returns 0 for
    // both names and the result is false.
    EXPECT_TRUE(PathEnum(". a/ ~cad/lib 4 5", "f", collectNames, (ClientData)&names));
    GetCapturedStdout();
    EXPECT_EQ(names, (std::vector<std::string>{"f", "a/f", cad + "/lib/f"}));

    names.clear();
    EXPECT_FALSE(PathEnum("1:2", "f", collectNames, (ClientData)&names));
    EXPECT_EQ(names, (std::vector<std::string>{"1/f", "2/f"}));
}

TEST_F(PathTest, AppendAndPrefix)
{
    // The path grows through the pointer and is released with freeZamix, so it starts as an
    // allocated copy and not as a literal.
    char *path = StrDup(nullptr, ".");
    PathAppend(&path, "~cad/lib");
    EXPECT_STREQ(path, ". ~cad/lib");
    PathAppend(&path, "x");
    EXPECT_STREQ(path, ". ~cad/lib x");
    freeZamix(path);

    // Relative elements get the prefix, while those starting with "/" or "~" keep their text.
    // Separators come out as blanks, here the colon before "d".
    EXPECT_STREQ(PathPrefix("a /b ~c:d", "/pre/"), "/pre/a /b ~c /pre/d");
    EXPECT_STREQ(PathPrefix("", "/pre/"), "");
}

// Records the lines it receives; returns the number in its slot.
struct Visitor {
    std::string tag;
    int result;
    // Borrowed from the test and shared between visitors, so the order of lines across clients is
    // recorded too.
    std::vector<std::string> *lines;
};

// Copies the text, so the record does not depend on the buffer the line was read into. cdata has
// to be a Visitor that lives as long as the visit.
int visitLine(char *line, ClientData cdata)
{
    auto *v = (Visitor *)cdata;
    v->lines->push_back(v->tag + ":" + line);
    return v->result;
}

TEST_F(PathTest, KeywordFilesReachTheirClients)
{
    // A line reaches a client when its first word is the keyword or a beginning of it, in the same
    // case and at the start of the line: "pa" reaches "path", but "PATH", the indented line and
    // the longer "pathway" do not. A backslash before the newline joins the next line, so "tech a
    // b c" arrives as one; at the end of the file "last " arrives with nothing joined to it.
    write("one/.zamix",
          "path ~cad/lib\n"
          "pa x\n"
          "PATH x\n"
          "  path indented\n"
          "\n"
          "pathway long\n"
          "tech a \\\n"
          "b \\\n"
          "c\n"
          "other line\n"
          "last \\\n");
    std::vector<std::string> lines;
    Visitor pathV{"p", 0, &lines}, anyV{"t", 0, &lines};
    PathVisit *pv = PathVisitInit();
    EXPECT_FALSE(PathVisitFiles("one", ".zamix", pv));  // no clients: nothing read
    PathVisitAddClient(pv, "path", visitLine, (ClientData)&pathV);
    PathVisitAddClient(pv, "tech", visitLine, (ClientData)&anyV);
    PathVisitAddClient(pv, "last", visitLine, (ClientData)&anyV);
    EXPECT_FALSE(PathVisitFiles("missing one", ".zamix", pv));
    EXPECT_EQ(lines, (std::vector<std::string>{"p:path ~cad/lib", "p:pa x", "t:tech a b c",
                                               "t:last "}));
    PathVisitFree(pv);
}

TEST_F(PathTest, ClientResultsEndTheFileOrTheSearch)
{
    write("a/.zamix", "path a1\npath a2\n");
    write("b/.zamix", "path b1\npath b2\n");
    std::vector<std::string> lines;
    Visitor v{"v", 0, &lines}, second{"s", 0, &lines};
    PathVisit *pv = PathVisitInit();
    PathVisitAddClient(pv, "path", visitLine, (ClientData)&v);
    // "path" is a beginning of "pathology" as well, so this client is due the same lines, after
    // the first client has had them.
    PathVisitAddClient(pv, "pathology", visitLine, (ClientData)&second);

    // A nonzero result stops the file (and later clients); only 1 ends the
    // search along the path.
    v.result = 2;
    EXPECT_FALSE(PathVisitFiles("a b", ".zamix", pv));
    EXPECT_EQ(lines, (std::vector<std::string>{"v:path a1", "v:path b1"}));

    lines.clear();
    v.result = 1;
    EXPECT_TRUE(PathVisitFiles("a b", ".zamix", pv));
    EXPECT_EQ(lines, (std::vector<std::string>{"v:path a1"}));

    lines.clear();
    v.result = 0;
    EXPECT_FALSE(PathVisitFiles("a b", ".zamix", pv));
    EXPECT_EQ(lines.size(), 8u);  // both clients see every line
    PathVisitFree(pv);
}

TEST_F(PathTest, LongKeywordLinesAreCutIntoPieces)
{
    // The 5 + 1500 characters are cut at 1023, which leaves 482 x's for the second piece. That
    // piece no longer starts with "path", so it goes to the second client, whose keyword is a run
    // of x's long enough to have all 482 as its beginning.
    std::string longLine = "path " + std::string(1500, 'x') + "\n";
    write("d/.zamix", longLine);
    std::vector<std::string> lines;
    Visitor v{"", 0, &lines};
    PathVisit *pv = PathVisitInit();
    PathVisitAddClient(pv, "path", visitLine, (ClientData)&v);
    PathVisitAddClient(pv, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                           "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                           "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                           "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                           "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                           "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                           "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                           "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
                       visitLine, (ClientData)&v);
    PathVisitFiles("d", ".zamix", pv);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 1 + 1023u);       // ":" + one buffer's worth
    EXPECT_EQ(lines[1], ":" + std::string(1500 + 5 - 1023, 'x'));
    PathVisitFree(pv);
}

TEST_F(PathTest, DisplaysTable)
{
    // The words are terminal, graphics port, monitor, display type and, if present, mouse. The
    // line for ttyc lacks the display type.
    write("displays",
          "/dev/ttya /dev/fb0 std XWIND /dev/mouse\n"
          "/dev/ttyb /dev/fb1 pale X11\n"
          "/dev/ttyc /dev/fb2 std\n"
          "/dev/ttyd /dev/fb3 std NULL\n");
    char *gport = (char *)"g", *mport = (char *)"m", *dtype = (char *)"d", *mon = (char *)"n";

    FindDisplay("/dev/ttya", "displays", ".", &gport, &mport, &dtype, &mon);
    EXPECT_STREQ(gport, "/dev/fb0");
    EXPECT_STREQ(mon, "std");
    EXPECT_STREQ(dtype, "XWIND");
    EXPECT_STREQ(mport, "/dev/mouse");

    FindDisplay("/dev/ttyb", "displays", ".", &gport, &mport, &dtype, &mon);
    EXPECT_STREQ(gport, "/dev/fb1");
    EXPECT_STREQ(mport, "/dev/fb1");  // four words: the mouse is the graphics port
    EXPECT_STREQ(mon, "pale");
    EXPECT_STREQ(dtype, "X11");

    // The three-word line ends the search before ttyd's line.
    char *g2 = (char *)"g", *m2 = (char *)"m", *d2 = (char *)"d", *n2 = (char *)"n";
    FindDisplay("/dev/ttyd", "displays", ".", &g2, &m2, &d2, &n2);
    FindDisplay("/dev/none", "displays", ".", &g2, &m2, &d2, &n2);
    FindDisplay("/dev/ttya", "absent", ". ~", &g2, &m2, &d2, &n2);
    // Three lookups found no usable line: one cut off by the short line, one for a name not
    // listed, one in a missing file. The pointers still have their starting values.
    EXPECT_STREQ(g2, "g");
    EXPECT_STREQ(m2, "m");
    EXPECT_STREQ(d2, "d");
    EXPECT_STREQ(n2, "n");
}

TEST_F(PathTest, DisplaysTableForTheTerminalOfStandardInput)
{
    // Whether standard input is a terminal depends on how the test is run, so there are checks for
    // both outcomes.
    const char *tty = ttyname(STDIN_FILENO);
    char *g = (char *)"g", *m = (char *)"m", *d = (char *)"d", *n = (char *)"n";
    if (tty == nullptr) {
        write("displays", "/dev/null /dev/fb0 std XWIND\n");
        FindDisplay(nullptr, "displays", ".", &g, &m, &d, &n);
        EXPECT_STREQ(g, "g");  // no terminal: nothing changes
    } else {
        write("displays", std::string(tty) + " /dev/fb0 std XWIND\n");
        FindDisplay(nullptr, "displays", ".", &g, &m, &d, &n);
        EXPECT_STREQ(g, "/dev/fb0");
    }
}

}  // namespace
