// The fixture of the command interpreter's tests and its recorder of the
// editor commands, put in the dispatcher's place.
#include "lispTest.h"

#include <cstring>

#include "signals/signals.h"
#include "textio/textio.h"

// Feeds typed lines to the interpreter and records the editor commands that come out of it.
// lispTestEvaluate turns a line into an argument vector for LispEvaluate, and a command the
// interpreter passes on reaches lispTestDispatch through lispDispatchProc. SetUp installs that
// function and empties lispTestDispatched, so it has to run before a test evaluates anything;
// commands() then reads the list built since.
std::vector<DispatchedCommand> lispTestDispatched;
std::function<int(int argc, char **argv)> lispTestDispatchHook;

static int lispTestDispatch(int argc, char **argv, bool trace, bool fileMode)
{
    DispatchedCommand cmd;
    for (int i = 0; i < argc; i++)
        cmd.words.push_back(argv[i]);
    cmd.trace = trace;
    cmd.fileMode = fileMode;
    lispTestDispatched.push_back(cmd);
    // The command is recorded before the hook runs, so one the hook answers is in the list too.
    if (lispTestDispatchHook)
        return lispTestDispatchHook(argc, argv);
    if (strcmp(argv[0], "nosuch") == 0) {
        TxPrintf("Unknown command.  (%s)\n", argv[0]);
        return 0;
    }
    return 1;
}

std::vector<std::string> lispTestSplit(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, inString = false;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (inString) {
            word += c;
            // A backslash takes the next character with it, so the inner quote of "a\"b" does not
            // end the text; quotes and backslashes stay in the word.
            if (c == '\\' && i + 1 < line.size())
                word += line[++i];
            else if (c == '"')
                inString = false;
        } else if (c == ' ') {
            // inWord is false after a blank, so a run of blanks makes no empty words.
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
            if (c == '"')
                inString = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

void LispTest::SetUp()
{
    static bool started = false;
    if (!started) {
        LispInit();
        LispSetTech("scmos");
        started = true;
    }
    // Every test starts with a global frame that binds only technology.
    LispReset();
    LispSetTech("scmos");
    lispDispatchProc = lispTestDispatch;
    SigInterruptPending = 0;
    lispTestDispatched.clear();
    lispTestDispatchHook = nullptr;
}

void LispTest::TearDown()
{
    lispStressCollect = false;
    lispTestDispatchHook = nullptr;
    EXPECT_EQ(lispEvalDepth, 0);
    // Between commands the root stack holds the global frame alone.
    EXPECT_EQ(lispRootStack->lo_u.lo_pair, lispRootBase);
}

void lispTestEvaluate(const std::string &line, bool fromCommandFile)
{
    std::vector<std::string> words = lispTestSplit(line);
    std::vector<std::vector<char>> storage;
    std::vector<char *> argv;
    for (const std::string &w : words) {
        storage.emplace_back(w.begin(), w.end());
        storage.back().push_back(0);
    }
    // Pointers are taken only once storage has its final size; the copies are writable and live
    // until LispEvaluate returns.
    for (auto &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    LispEvaluate((int) words.size(), argv.data(), fromCommandFile);
}

std::string LispTest::run(const std::string &line, bool fromCommandFile)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    lispTestEvaluate(line, fromCommandFile);
    // Text still buffered here would miss the capture, just as the flush before the capture keeps
    // earlier text out of it.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string LispTest::eval(const std::string &expr)
{
    LispAddBinding(lispNewSymbol(lispSymEchoResult), lispNewBoolean(true), lispGlobalFrame);
    lispPureEval = false;
    LispCollectGarbage(lispRootStack);
    // The wrapping begin lets expr be an atom as well as a call, and puts the begin line into the
    // expected stack traces.
    std::string out = run("begin " + expr);
    LispAddBinding(lispNewSymbol(lispSymEchoResult), lispNewBoolean(false), lispGlobalFrame);
    lispPureEval = false;
    LispCollectGarbage(lispRootStack);
    return out;
}

std::vector<std::string> LispTest::commands() const
{
    std::vector<std::string> out;
    for (const DispatchedCommand &cmd : lispTestDispatched) {
        std::string s;
        for (const std::string &w : cmd.words)
            s += (s.empty() ? "" : " ") + w;
        out.push_back(s);
    }
    return out;
}
