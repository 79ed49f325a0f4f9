// Program text in files (load-scm, save-scm) and child processes (spawn,
// wait), on real files in a scratch directory and real children.
#include "lispTest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "textio/textio.h"

namespace {

#define TRACE(name) "Stack trace:\n\tcalled from: " name "\n\tcalled from: begin\n\tcalled from: -top-level-\n"
#define TOP(name) "Stack trace:\n\tcalled from: " name "\n\tcalled from: -top-level-\n"

std::string readFile(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream f(path);
    f << text;
}

}  // namespace

class LispFilesTest : public LispTest {
protected:
    std::string dir;
    std::string oldCwd;

    void SetUp() override
    {
        LispTest::SetUp();
        char tmpl[] = "/tmp/lispfiles-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
        std::string cmd = "rm -rf " + dir;
        ASSERT_EQ(system(cmd.c_str()), 0);
        LispTest::TearDown();
    }
};

// ---- load-scm ----

struct LoadCase {
    const char *text;       // the file's text
    const char *output;     // of load-scm "f.scm" typed (nothing on success)
    const char *after;      // of (list a b c) afterwards; "" when nothing was defined
};

const LoadCase loadCases[] = {
    // Comments and strings hide parentheses; tabs and line ends are blanks.
    {"; (not code\n(define a 1)\t(define b \"x)(;\")\n\n(define c\n\t(+ 1 2))\n", "",
     "(1 \"x)(;\" 3)\n"},
    // Anything but "(" outside an expression fails before any evaluation.
    {"x (define a 1)\n", "Error reading file f.scm, line 1\n" TOP("load-scm"), ""},
    // The failing expression is reported at the line of its closing
    // parenthesis; what came before stays done.
    {"(define a 1)\n(car\n 5\n)\n(define b 2)\n",
     "Usage: (car pair)\n"
     "Stack trace:\n\tcalled from: car\n\tcalled from: load-scm\n\tcalled from: -top-level-\n"
     "Error evaluating file f.scm, line 4\n" TOP("load-scm"),
     "(1 #proc #proc)\n"},
    {"(define a 1)\n(define b\n", "Error reading file f.scm, line 3\n" TOP("load-scm"),
     "(1 #proc #proc)\n"},
    {"(define a \"open\n\n", "Error reading file f.scm, line 3\n" TOP("load-scm"), ""},
    // Strings keep their escapes, tabs and line ends (printed as ^I, ^J).
    {"(define a \"\\\")\")(define b \"t\tn\nl\")(define c (string-length b))", "",
     "(\"\\\")\" \"t^In^Jl\" 5)\n"},
    {"", "", ""},
};

// An unbound name is an editor command, shown as #proc.
TEST_F(LispFilesTest, LoadEvaluatesExpressionByExpression)
{
    for (const LoadCase &c : loadCases) {
        SCOPED_TRACE(c.text);
        LispReset();
        LispSetTech("scmos");
        writeFile("f.scm", c.text);
        EXPECT_EQ(run("load-scm \"f.scm\""), c.output);
        EXPECT_EQ(eval("(list a b c)"), *c.after ? c.after : "(#proc #proc #proc)\n");
    }
}

TEST_F(LispFilesTest, LoadEchoesValuesAndEvaluatesInTheCallingFrame)
{
    writeFile("f.scm", "(define inner 7)\n(+ inner 1)\n");
    EXPECT_EQ(eval("(load-scm \"f.scm\")"), "#t\n8\n#t\n");
    run("define inner 1");
    run("define loader (lambda () (begin (load-scm \"f.scm\") inner))");
    EXPECT_EQ(eval("(loader)"), "#t\n8\n7\n");
    EXPECT_EQ(eval("inner"), "1\n");  // the global binding stays
}

TEST_F(LispFilesTest, LoadSearchesTheLibraryPath)
{
    ASSERT_EQ(mkdir("lib", 0755), 0);
    writeFile("lib/l.scm", "(define fromlib 1)");
    // (The first look into "~cad" may note where it is.)
    std::string missing = eval("(load-scm \"l.scm\")");
    std::string expected = "load-scm: could not open file l.scm for reading\n" TRACE("load-scm");
    ASSERT_GE(missing.size(), expected.size());
    EXPECT_EQ(missing.substr(missing.size() - expected.size()), expected);
    run("define scm-library-path \"nowhere " + dir + "/lib\"");
    EXPECT_EQ(run("load-scm \"l.scm\""), "");
    EXPECT_EQ(eval("fromlib"), "1\n");
    run("define scm-library-path 5");
    EXPECT_EQ(eval("(load-scm \"l.scm\")"),
              "load-scm: scm-library-path is not a string\n" TRACE("load-scm"));
    EXPECT_EQ(eval("(load-scm 'l)"), "Usage: (load-scm string)\n" TRACE("load-scm"));
}

TEST_F(LispFilesTest, SaveAppendsOneEntryACallAndLoadReadsItBack)
{
    EXPECT_EQ(eval("(save-scm \"s.scm\" (list 'define 'saved (list 'quote (list 1 \"a\" 'b))))"),
              "#t\n");
    EXPECT_EQ(eval("(save-scm \"s.scm\" 5)"), "#t\n");
    EXPECT_EQ(readFile("s.scm"), ";\n(define saved (quote (1 \"a\" b)))\n;\n5\n");
    // The lone number is refused by load-scm, after the first entry ran.
    EXPECT_EQ(run("load-scm \"s.scm\""), "Error reading file s.scm, line 4\n" TOP("load-scm"));
    EXPECT_EQ(eval("saved"), "(1 \"a\" b)\n");

    EXPECT_EQ(eval("(save-scm \"s.scm\")"), "Usage: (save-scm str obj)\n" TRACE("save-scm"));
    EXPECT_EQ(eval("(save-scm 's 1)"), "Usage: (save-scm str obj)\n" TRACE("save-scm"));
    EXPECT_EQ(eval("(save-scm \"no/such/dir/s.scm\" 1)"),
              "save-scm: could not open file no/such/dir/s.scm for writing\n" TRACE("save-scm"));
    // A full device is a failure, not a saved entry.
    EXPECT_EQ(eval("(save-scm \"/dev/full\" 1)"),
              "save-scm: could not write file /dev/full\n" TRACE("save-scm"));
}

// ---- spawn and wait ----

TEST_F(LispFilesTest, WaitReturnsTheStatusWord)
{
    EXPECT_EQ(eval("(wait (spawn \"/bin/sh\" \"-c\" \"exit 3\"))"), "768\n");
    // Looked up along the executable search path.
    EXPECT_EQ(eval("(wait (spawn \"sh\" \"-c\" \"exit 0\"))"), "0\n");
    EXPECT_EQ(eval("(wait (spawn \"sh\" \"-c\" \"kill -9 $$\"))"), "9\n");
    EXPECT_EQ(eval("(wait 1)"), "wait: waiting for an invalid pid\n" TRACE("wait"));
    EXPECT_EQ(eval("(wait \"1\")"), "Usage: (wait pid)\n" TRACE("wait"));
    EXPECT_EQ(eval("(spawn)"), "Usage: (spawn string-list)\n" TRACE("spawn"));
    EXPECT_EQ(eval("(spawn \"sh\" 1)"), "Usage: (spawn string-list)\n" TRACE("spawn"));
}

TEST_F(LispFilesTest, AProgramThatCannotStartIsReportedAndEndsWithCode1000)
{
    fflush(stderr);
    testing::internal::CaptureStderr();
    std::string out = eval("(wait (spawn \"/no/such/program\" \"x\"))");
    TxFlush();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, std::to_string((1000 & 0xff) << 8) + "\n");
    EXPECT_EQ(err, "spawn: could not run /no/such/program: No such file or directory\n");
}

TEST_F(LispFilesTest, ChildrenGetOnlyTheStandardDescriptorsAndDefaultSignals)
{
    // A descriptor the editor holds open without close-on-exec.
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(dup2(fd, 9), 9);
    close(fd);
    EXPECT_EQ(eval("(wait (spawn \"sh\" \"-c\" \"test ! -e /proc/$$/fd/9\"))"), "0\n");
    close(9);
    // The editor ignores broken pipes; its children must not.
    struct sigaction ignore = {}, old;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    EXPECT_EQ(eval("(wait (spawn \"sh\" \"-c\" \"kill -PIPE $$\"))"), "13\n");
    sigaction(SIGPIPE, &old, nullptr);
}

TEST_F(LispFilesTest, AChildNobodyWaitsForIsReapedByTheMainLoop)
{
    std::string out = eval("(spawn \"sh\" \"-c\" \"exit 5\")");
    int pid = atoi(out.c_str());
    ASSERT_GT(pid, 0);
    siginfo_t info;
    ASSERT_EQ(waitid(P_PID, (id_t) pid, &info, WEXITED | WNOWAIT), 0);  // a zombie now
    // The main loop's wait for input reaps it.
    for (int i = 0; i < 100; i++) {
        TxGetInputEvent(false, false);
        info.si_pid = 0;
        if (waitid(P_PID, (id_t) pid, &info, WEXITED | WNOWAIT | WNOHANG) != 0)
            break;
        usleep(10000);
    }
    info.si_pid = 0;
    EXPECT_NE(waitid(P_PID, (id_t) pid, &info, WEXITED | WNOWAIT | WNOHANG), 0);
    // Its status is kept for the wait that comes later.
    EXPECT_EQ(eval("(wait " + std::to_string(pid) + ")"), "1280\n");
}
