// Input events, devices, commands, command files and the main loop, with
// the interpreter and the window manager replaced by recorders.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "macros/macros.h"
#include "signals/signals.h"
#include "textio/test/txDoubles.h"
#include "textio/textio.h"
#include "textio/txInt.h"

using Words = std::vector<std::string>;

namespace {

// Exercises the input and command layer without a terminal: helpers put hand-made events on
// txInputEvents, while pipes and temporary files supply bytes, and the tests compare the commands
// that come out. Commands taken straight from a queue become plain Cmd values. Tests that go
// through TxDispatch or TxLispDispatch instead read txdEvaluated and txdSent, filled by the
// recorders, and play the interpreter through txdEvaluateHook. The event queue, held buttons,
// forced point and signal flags are shared by the whole process, so the fixture clears them before
// each test. Tests in which the main loop ends the program run it in a child process.
void pushKey(char c, int code = 0, int x = 100, int y = 100, int wid = WIND_UNKNOWN_WINDOW)
{
    TxInputEvent *e = TxNewEvent();
    e->txe_button = TX_NO_BUTTON;
    // For a key this field carries the key code, such as MACRO_CONTROL | 0x26 in the macro test.
    // It must be set, because a new event starts with 1 here, not 0.
    e->txe_buttonAction = code;
    e->txe_ch = c;
    e->txe_p = {x, y};
    e->txe_wid = wid;
    TxAddEvent(e);
}

// Queues one event per character, each with code 0 and an unknown window. The loop stops at the
// terminating NUL, so a NUL key can't be sent this way.
void pushKeys(const char *s, int x = 100, int y = 100)
{
    for (; *s; s++) pushKey(*s, 0, x, y);
}

// The character is left at the '\0' that TxNewEvent puts there.
void pushButton(int button, int action, int x = 10, int y = 20, int wid = 3)
{
    TxInputEvent *e = TxNewEvent();
    e->txe_button = button;
    e->txe_buttonAction = action;
    e->txe_p = {x, y};
    e->txe_wid = wid;
    TxAddEvent(e);
}

void pushEof()
{
    TxInputEvent *e = TxNewEvent();
    e->txe_button = TX_EOF;
    TxAddEvent(e);
}

void drainEvents()
{
    while (TxInputEvent *e = (TxInputEvent *) DQueuePopFront(&txInputEvents)) TxFreeEvent(e);
}

// A copy by value of what the tests check in a TxCommand. The record itself can't be kept: once
// freed it is handed out again by TxNewCommand, and its argument pointers may lead into its own
// text buffer.
struct Cmd {
    Words words;
    int button;
    int action;
    Point p;
    int wid;
};

// Takes every command off the queue (and frees them).
std::vector<Cmd> takeAll(DQueue *q)
{
    std::vector<Cmd> out;
    while (TxCommand *cmd = (TxCommand *) DQueuePopFront(q)) {
        Cmd c;
        for (int i = 0; i < cmd->tx_argc; i++) c.words.push_back(cmd->tx_argv[i]);
        c.button = cmd->tx_button;
        c.action = cmd->tx_buttonAction;
        c.p = cmd->tx_p;
        c.wid = cmd->tx_wid;
        out.push_back(c);
        TxFreeCommand(cmd);
    }
    return out;
}

// Runs txGetInteractiveCommand until the input queue is empty.
std::vector<Cmd> interactive()
{
    DQueue q;
    DQueueInit(&q, 4);
    while (txInputEvents.dq_size > 0) txGetInteractiveCommand(false, &q);
    std::vector<Cmd> out = takeAll(&q);
    DQueueFree(&q);
    return out;
}

class TxCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: txdInit runs TxInit at most once per process, and txdReset then
        // resets that state and installs the recorders.
        txdInit();
        txdReset();
        drainEvents();
        // A test may end with a button still down, as ButtonsYieldOneCommandPerChange does with
        // the right one. Left held, it would add a synthetic release before the next test's first
        // key.
        TxReleaseButtons(TX_LEFT_BUTTON | TX_MIDDLE_BUTTON | TX_RIGHT_BUTTON);
        TxClearPoint();
        SigInterruptPending = 0;
        SigWindowResized = 0;
        // The std::string matters: looping over the bare literal would also visit its terminating
        // NUL and delete a macro for that character.
        for (char c : std::string("xyzq.\n")) MacroDelete(c, 0);
    }
};

TEST_F(TxCommands, NewEventHasDefaultsAndRecordsAreReused)
{
    TxInputEvent *e = TxNewEvent();
    EXPECT_EQ(e->txe_p.p_x, 100);
    EXPECT_EQ(e->txe_p.p_y, 100);
    EXPECT_EQ(e->txe_wid, WIND_UNKNOWN_WINDOW);
    EXPECT_EQ(e->txe_button, TX_NO_BUTTON);
    EXPECT_EQ(e->txe_buttonAction, 1);
    EXPECT_EQ(e->txe_ch, '\0');
    // Dirties the record, so that the '\0' read after the next TxNewEvent proves that a reused
    // record gets its defaults back.
    e->txe_ch = 'k';
    TxFreeEvent(e);
    TxInputEvent *again = TxNewEvent();
    EXPECT_EQ(again, e);
    EXPECT_EQ(again->txe_ch, '\0');
    TxFreeEvent(again);

    TxCommand *cmd = TxNewCommand();
    cmd->tx_button = TX_LEFT_BUTTON;
    TxFreeCommand(cmd);
    TxCommand *cmd2 = TxNewCommand();
    EXPECT_EQ(cmd2, cmd);
    EXPECT_EQ(cmd2->tx_button, TX_NO_BUTTON);
    TxFreeCommand(cmd2);
}

TEST_F(TxCommands, ButtonsYieldOneCommandPerChange)
{
    pushButton(TX_LEFT_BUTTON, TX_BUTTON_DOWN);
    pushButton(TX_LEFT_BUTTON, TX_BUTTON_DOWN);     // held already: dropped
    pushButton(TX_LEFT_BUTTON, TX_BUTTON_UP);
    pushButton(TX_LEFT_BUTTON, TX_BUTTON_UP);       // not held: dropped
    pushButton(TX_RIGHT_BUTTON, TX_BUTTON_DOWN, 7, 8, 2);
    std::vector<Cmd> cmds = interactive();
    // Five events, two of them dropped, leave left down, left up and right down.
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].button, TX_LEFT_BUTTON);
    EXPECT_EQ(cmds[0].action, TX_BUTTON_DOWN);
    EXPECT_EQ(cmds[1].action, TX_BUTTON_UP);
    EXPECT_EQ(cmds[2].button, TX_RIGHT_BUTTON);
    EXPECT_EQ(cmds[2].p.p_x, 7);
    EXPECT_EQ(cmds[2].wid, 2);
    // A button command carries no words; this is what sets it apart from a text command.
    EXPECT_TRUE(cmds[2].words.empty());
}

TEST_F(TxCommands, KeyWhileButtonHeldReleasesTheButtonFirst)
{
    MacroDefine('x', 0, "zoom 2");
    pushButton(TX_MIDDLE_BUTTON, TX_BUTTON_DOWN);
    pushButton(TX_LEFT_BUTTON, TX_BUTTON_DOWN);
    pushKey('x', 0, 55, 66, 1);
    std::vector<Cmd> cmds = interactive();
    ASSERT_EQ(cmds.size(), 5u);
    // The two presses, then synthetic releases at the key's point, then the key.
    EXPECT_EQ(cmds[2].action, TX_BUTTON_UP);
    EXPECT_EQ(cmds[3].action, TX_BUTTON_UP);
    // The order of the two releases is left open. OR-ing the buttons checks that both were
    // released, whichever came first.
    EXPECT_EQ(cmds[2].button | cmds[3].button, TX_LEFT_BUTTON | TX_MIDDLE_BUTTON);
    EXPECT_EQ(cmds[2].p.p_x, 55);
    EXPECT_EQ(cmds[3].wid, 1);
    EXPECT_EQ(cmds[4].words, (Words{"zoom", "2"}));
    EXPECT_EQ(cmds[4].p.p_x, 55);
}

TEST_F(TxCommands, ColonLineSplitsIntoCommandsAndBecomesTheDotMacro)
{
    testing::internal::CaptureStdout();
    pushKey(':', 0, 31, 41, 4);
    // The semicolons cut this into "paint m1", "box" and a last piece of blanks only, which still
    // arrives as a command, with no words.
    pushKeys("paint m1; box  ;  \n", 31, 41);
    std::vector<Cmd> cmds = interactive();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].words, (Words{"paint", "m1"}));
    EXPECT_EQ(cmds[1].words, (Words{"box"}));
    EXPECT_TRUE(cmds[2].words.empty());
    for (const Cmd &c : cmds) {
        EXPECT_EQ(c.p.p_x, 31);
        EXPECT_EQ(c.p.p_y, 41);
        EXPECT_EQ(c.button, TX_NO_BUTTON);
    }
    // Starts as true so that the false checked below must have been written by MacroRetrieve.
    bool interactiveFlag = true;
    char *dot = MacroRetrieve('.', 0, &interactiveFlag);
    ASSERT_NE(dot, nullptr);
    // The macro keeps the line as typed, with its semicolons and blanks, but without the leading
    // colon and the final newline.
    EXPECT_STREQ(dot, "paint m1; box  ;  ");
    EXPECT_FALSE(interactiveFlag);
    // The text returned by MacroRetrieve belongs to the caller, who must release it with
    // freeZamix.
    freeZamix(dot);
}

TEST_F(TxCommands, MacrosRunTheirTextAndUnknownKeysAreReported)
{
    MacroDefine('x', 0, "zoom 2");
    MacroDefineInteractive('y', 0, "paint ");
    // A known starting value for the dot macro. Had the plain macro 'x' redefined it as well, the
    // last redefinition would still have to be the interactive one for the final check to hold.
    MacroDefine('.', 0, "old");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    pushKey('x');
    pushKey('x', MACRO_CONTROL | 0x26);     // no macro of its own: the character's
    // An interactive macro only starts a line: its text "paint " is completed by the keys "m2" and
    // run at the newline, giving "paint m2".
    pushKey('y');
    pushKeys("m2\n");
    pushKey('q');
    pushKey('\001');
    pushKey('\n');                          // not a terminal: nothing at all
    std::vector<Cmd> cmds = interactive();
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();

    // Two from 'x' and one from 'y' with its typed ending; 'q' and control-A give only error
    // messages, and the bare newline gives neither.
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].words, (Words{"zoom", "2"}));
    EXPECT_EQ(cmds[1].words, (Words{"zoom", "2"}));
    EXPECT_EQ(cmds[2].words, (Words{"paint", "m2"}));
    EXPECT_EQ(err, "Unknown macro or short command: 'q'\n"
                   "Unknown macro or short command: '^A'\n");
    char *dot = MacroRetrieve('.', 0, nullptr);
    EXPECT_STREQ(dot, "paint m2");   // only the interactive macro redefined it
    freeZamix(dot);
}

TEST_F(TxCommands, EndOfInputIsACommandOnlyWhenBlocking)
{
    DQueue q;
    DQueueInit(&q, 4);
    // The same event is tried in both modes. Without blocking it adds nothing to the queue; with
    // blocking it becomes a command whose button is TX_EOF.
    pushEof();
    txGetInteractiveCommand(false, &q);
    EXPECT_EQ(q.dq_size, 0);
    pushEof();
    txGetInteractiveCommand(true, &q);
    std::vector<Cmd> cmds = takeAll(&q);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].button, TX_EOF);
    DQueueFree(&q);
}

TEST_F(TxCommands, ParseStringQueuesWhatParsedBeforeAFailure)
{
    // The fields are point, window, button, action and character. Parsed commands take their point
    // and window from this event, hence the 5 and 7 checked below.
    TxInputEvent where = {{5, 6}, 7, 0, 0, 0};
    DQueue q;
    DQueueInit(&q, 4);
    testing::internal::CaptureStderr();
    // "one" is complete before the quote opens. The quote is never closed, so the semicolon after
    // "three" lies inside it and "four" doesn't become a command either.
    TxParseString("one; two \"three; four", &q, &where);
    std::string err = testing::internal::GetCapturedStderr();
    std::vector<Cmd> cmds = takeAll(&q);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].words, (Words{"one"}));
    EXPECT_EQ(cmds[0].p.p_x, 5);
    EXPECT_EQ(cmds[0].wid, 7);
    EXPECT_EQ(err, "Unmatched \" in string.\n"
                   "Unable to completely parse command line 'one; two \"three; four'\n");

    // Text beyond the command buffer is cut, not overrun.
    std::string longLine(3000, 'a');
    TxParseString(longLine.c_str(), &q, &where);
    cmds = takeAll(&q);
    ASSERT_EQ(cmds.size(), 1u);
    // One byte of the buffer is needed for the terminating NUL, so of the 3000 letters
    // TX_MAX_CMDLEN - 1 are kept.
    EXPECT_EQ(cmds[0].words[0].size(), (size_t) TX_MAX_CMDLEN - 1);
    DQueueFree(&q);
}

// Reads every command of a command file.
std::vector<Words> fileCommands(const std::string &text)
{
    FILE *f = tmpfile();
    // The length is passed explicitly because some cases contain NUL bytes, at which fputs would
    // stop.
    fwrite(text.data(), 1, text.size(), f);
    // Besides going back to the start, this is the repositioning that C requires between writing
    // and reading the same stream.
    rewind(f);
    DQueue q;
    DQueueInit(&q, 4);
    std::vector<Words> out;
    // feof turns true only after a read has met the end, so a last call may find no command at
    // all; takeAll then returns an empty list and nothing is added.
    while (!feof(f)) {
        txGetFileCommand(f, &q);
        for (const Cmd &c : takeAll(&q)) out.push_back(c.words);
    }
    DQueueFree(&q);
    fclose(f);
    return out;
}

// A colon or semicolon is dropped only as the very first character: after a blank, ":paint" stays
// one word. A backslash before the newline joins the lines before comments are looked for, so a
// joined "#" is ordinary text, and a continuation cut off by the end of the file yields no
// command. The cases with a NUL byte give their lengths, 26 and 7, because a std::string built
// from a plain literal would end at the NUL.
TEST_F(TxCommands, CommandFileLines)
{
    struct {
        std::string text;
        std::vector<Words> expect;
    } cases[] = {
        {"paint m1\nbox 0 0 1 1\n", {{"paint", "m1"}, {"box", "0", "0", "1", "1"}}},
        {":paint m1\n;box\n", {{"paint", "m1"}, {"box"}}},
        {" :paint m1\n", {{":paint", "m1"}}},
        {"# comment\n   \n\n  # indented comment\nzoom\n", {{"zoom"}}},
        {"paint \\\nm1\n", {{"paint", "m1"}}},
        {"echo a\\\n# not a comment\n", {{"echo", "a#", "not", "a", "comment"}}},
        {"a; b\n", {{"a"}, {"b"}}},
        {"last line without newline", {{"last", "line", "without", "newline"}}},
        {"half \\\n", {}},
        // A NUL byte ends what the command sees, not the line.
        {std::string("echo nul\0byte\necho second\n", 26), {{"echo", "nul"}, {"echo", "second"}}},
        {std::string("\0\nzoom\n", 7), {{"zoom"}}},
    };
    for (const auto &c : cases) EXPECT_EQ(fileCommands(c.text), c.expect) << c.text;

    // 999 characters fit the buffer: no warning; nor for a long comment.
    testing::internal::CaptureStderr();
    // "echo " takes 5 characters, so 994 letters bring the line to exactly 999, the longest that
    // fits.
    std::vector<Words> got =
        fileCommands("echo " + std::string(994, 'a') + "\n#" + std::string(3000, 'c') + "\nzoom\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(got, (std::vector<Words>{{"echo", std::string(994, 'a')}, {"zoom"}}));

    // A line beyond 999 characters (a continued one too) is cut there; the
    // rest of it is not run as a command of its own.
    for (const char *head : {"echo ", "ec\\\nho "}) {
        testing::internal::CaptureStderr();
        // Joined, "ec" and "ho " also make the 5 characters of "echo ". Of the 1200 letters 994
        // are kept and 206 dropped, and "zoom" must still run as the next line.
        std::vector<Words> got = fileCommands(head + std::string(1200, 'a') + "\nzoom\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "WARNING: input string too long; truncated\n");
        std::vector<Words> expect = {{"echo", std::string(994, 'a')}, {"zoom"}};
        EXPECT_EQ(got, expect) << head;
    }
}

// The caller owns the returned stream and closes it, which also removes the temporary file.
FILE *commandFile(const char *text)
{
    FILE *f = tmpfile();
    fputs(text, f);
    rewind(f);
    return f;
}

TEST_F(TxCommands, FileModeDispatchAndTheForcedPoint)
{
    FILE *f = commandFile("one\nsetp\ntwo\nthree\n");
    // The hook is a plain function pointer, so the lambda can't capture anything. It plays the
    // interpreter: "setp" is handled here, and other words are handed back through TxLispDispatch
    // to reach the window manager's recorder.
    txdEvaluateHook = [](int argc, char **argv, bool fileMode) {
        if (strcmp(argv[0], "setp") == 0)
            TxSetPoint(1, 2, 3);
        else
            TxLispDispatch(argc, argv, false, fileMode);
    };
    TxDispatch(f);
    fclose(f);
    ASSERT_EQ(txdEvaluated.size(), 4u);
    EXPECT_TRUE(txdEvaluated[0].fileMode);
    EXPECT_EQ(txdEvaluated[3].words, (Words{"three"}));
    // One fewer than was evaluated, because "setp" never goes on to the window manager.
    ASSERT_EQ(txdSent.size(), 3u);
    // "one" ran before the point was forced, so it must carry a different one.
    EXPECT_NE(txdSent[0].p.p_x, 1);
    // Forced for every later command of the file...
    EXPECT_EQ(txdSent[1].p.p_x, 1);
    EXPECT_EQ(txdSent[2].p.p_y, 2);
    EXPECT_EQ(txdSent[2].wid, 3);

    // ... and for the next command from the terminal, which clears it.
    txdEvaluateHook = nullptr;
    char w0[] = "four";
    char *argv[] = {w0};
    // File mode is false here, and that is what uses up the forced point: this call still gets x =
    // 1, while the identical call after it no longer does.
    EXPECT_EQ(TxLispDispatch(1, argv, false, false), 1);
    EXPECT_EQ(txdSent[3].p.p_x, 1);
    EXPECT_EQ(TxLispDispatch(1, argv, false, false), 1);
    EXPECT_NE(txdSent[4].p.p_x, 1);
}

TEST_F(TxCommands, InterruptAbortsACommandFile)
{
    FILE *f = commandFile("one; stop\ntwo\n");
    txdEvaluateHook = [](int, char **argv, bool) {
        // Raised by the second command of the first line, so "one" and "stop" are evaluated while
        // "two", on a line not yet read, is not.
        if (strcmp(argv[0], "stop") == 0) SigInterruptPending = 1;
    };
    testing::internal::CaptureStdout();
    TxDispatch(f);
    std::string out = testing::internal::GetCapturedStdout();
    fclose(f);
    // The commands of the line already read have all run.
    ASSERT_EQ(txdEvaluated.size(), 2u);
    EXPECT_EQ(out, "[Read-in of command file aborted]\n");
    SigInterruptPending = 0;
}

TEST_F(TxCommands, UnreadableCommandFileEnds)
{
    // A directory opens, but every read fails without reaching the end.
    FILE *f = fopen("/", "r");
    ASSERT_NE(f, nullptr);
    // Returning from here is the main thing tested: a loop that waited only for feof would never
    // end on this stream.
    TxDispatch(f);
    fclose(f);
    EXPECT_TRUE(txdEvaluated.empty());
}

TEST_F(TxCommands, NestedDispatchPutsBackTheOuterCommand)
{
    // Static because the hook can't capture locals but can still use a static variable.
    static FILE *inner;
    inner = commandFile("inner\n");
    FILE *outer = commandFile("outer\n");
    txdEvaluateHook = [](int, char **argv, bool) {
        if (strcmp(argv[0], "outer") == 0) {
            // Runs a whole second file while "outer" is still being evaluated. The command in
            // progress must be put back afterwards, or the TxLispDispatch below would work on the
            // wrong one.
            TxDispatch(inner);
            // The interpreter now hands the outer command's words back.
            char w[] = "outer-cmd";
            char *words[] = {w};
            TxLispDispatch(1, words, false, true);
        }
    };
    TxDispatch(outer);
    fclose(outer);
    fclose(inner);
    // "outer" is recorded before its hook runs, then "inner". Only one command is sent, because
    // the hook does nothing for "inner".
    ASSERT_EQ(txdEvaluated.size(), 2u);
    ASSERT_EQ(txdSent.size(), 1u);
    EXPECT_EQ(txdSent[0].words, (Words{"outer-cmd"}));
}

TEST_F(TxCommands, LispDispatchCopiesWordsAndRestoresThePoint)
{
    FILE *f = commandFile("first\n");
    txdEvaluateHook = [](int, char **, bool fileMode) {
        char a[] = "paint", b[] = "m1";
        char *words[] = {a, b};
        TxSetPoint(9, 8, 7);
        int before = TxCommandCount;
        testing::internal::CaptureStderr();
        // The recorder returns this value for the command, and TxLispDispatch is expected to pass
        // it on: 0 here, 1 in the second call.
        txdSendResult = 0;
        // The third argument asks for the trace on standard error that is checked below.
        EXPECT_EQ(TxLispDispatch(2, words, true, fileMode), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Text command with 2 words:  \"paint\" \"m1\" at (9, 8)\n"
                           "    Window: 7\n"), std::string::npos) << err;
        // The command counts even though the window manager's answer was 0.
        EXPECT_EQ(TxCommandCount, before + 1);
        // In file mode the forced point stays.
        txdSendResult = 1;
        EXPECT_EQ(TxLispDispatch(2, words, false, fileMode), 1);
    };
    TxDispatch(f);
    fclose(f);
    ASSERT_EQ(txdSent.size(), 2u);
    EXPECT_EQ(txdSent[0].words, (Words{"paint", "m1"}));
    EXPECT_EQ(txdSent[1].p.p_x, 9);
    // Dispatching in file mode keeps the forced point, so it has to be cleared by hand before the
    // calls outside file mode.
    TxClearPoint();

    // Too many words for one command are refused, not overrun.
    std::vector<std::string> many(TX_MAXARGS + 1, "w");
    std::vector<char *> ptrs;
    // The pointers lead into the strings of many, which must not grow or shrink while they are in
    // use.
    for (auto &s : many) ptrs.push_back(s.data());
    testing::internal::CaptureStderr();
    EXPECT_EQ(TxLispDispatch((int) ptrs.size(), ptrs.data(), false, false), 0);
    // This single word has as many characters as the whole buffer, leaving no room for the
    // terminating NUL.
    std::string big(TX_MAX_CMDLEN, 'x');
    char *one[] = {big.data()};
    EXPECT_EQ(TxLispDispatch(1, one, false, false), 0);
    testing::internal::GetCapturedStderr();
}

TEST_F(TxCommands, CommandLogFormat)
{
    char path[] = "/tmp/txlogXXXXXX";
    // mkstemp writes the chosen name into path, which is why it is an array and not a pointer to a
    // literal. The descriptor isn't needed, since logging opens the file by name.
    int fd = mkstemp(path);
    close(fd);
    TxLogCommands(path, true);
    TxCommand *cmd = TxNewCommand();
    cmd->tx_p = {10, 20};
    cmd->tx_wid = 2;
    strcpy(cmd->tx_argstring, "paint");
    // Offset 6 is the 5 letters of "paint" plus its NUL: the words lie one after the other in the
    // buffer, and the argument pointers lead into it.
    strcpy(cmd->tx_argstring + 6, "m1");
    cmd->tx_argv[0] = cmd->tx_argstring;
    cmd->tx_argv[1] = cmd->tx_argstring + 6;
    cmd->tx_argc = 2;
    txLogCommand(cmd);
    // With no words left, the same record is logged as a button command. The unknown window makes
    // the setpoint line end after the two coordinates.
    cmd->tx_argc = 0;
    cmd->tx_wid = WIND_UNKNOWN_WINDOW;
    cmd->tx_button = TX_RIGHT_BUTTON;
    cmd->tx_buttonAction = TX_BUTTON_UP;
    txLogCommand(cmd);
    TxLogCommands(nullptr, false);
    TxFreeCommand(cmd);

    FILE *f = fopen(path, "r");
    char buf[512] = "";
    // Leaves one byte for the NUL, as fread doesn't add one.
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    buf[n] = '\0';
    fclose(f);
    unlink(path);
    EXPECT_STREQ(buf, ":setpoint 10 20 2\n:paint m1\n:updatedisplay\n"
                      ":setpoint 10 20\n:pushbutton right up\n:updatedisplay\n");

    testing::internal::CaptureStderr();
    TxLogCommands("/nonexistent-dir/log", false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Could not open file '/nonexistent-dir/log' for writing.\n");
}

TEST_F(TxCommands, DebuggingPrints)
{
    // Escape is character 27, shown as a caret and the character 64 places higher, 91, which is
    // '['.
    TxInputEvent e = {{3, 4}, WIND_NO_WINDOW, TX_NO_BUTTON, 0, '\033'};
    testing::internal::CaptureStderr();
    TxPrintEvent(&e);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\n    Character '^[' at (3, 4)\n    Window: none\n"), std::string::npos)
        << err;
    e.txe_button = TX_MIDDLE_BUTTON;
    // Neither a press nor a release, to reach the fallback text for the action.
    e.txe_buttonAction = 5;
    e.txe_wid = WIND_UNKNOWN_WINDOW;
    testing::internal::CaptureStderr();
    TxPrintEvent(&e);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Middle button UNKNOWN-ACTION at (3, 4)\n    Window: unknown\n"),
              std::string::npos) << err;
}

// A device on a pipe that turns each byte into a key and the end of the
// pipe into end of input, as the null display does with standard input.
void pipeKeys(int fd, ClientData)
{
    char c;
    TxInputEvent *e = TxNewEvent();
    // Takes one byte per call; further bytes stay in the pipe and make the device ready again at
    // the next wait. A closed write end gives 0, and a failed read gives -1: both count as end of
    // input.
    if (read(fd, &c, 1) == 1) {
        e->txe_ch = c;
        // Marks a plain key, since a new event would otherwise keep its default of 1.
        e->txe_buttonAction = 0;
    } else {
        e->txe_button = TX_EOF;
    }
    TxAddEvent(e);
}

int txtHandlerCalls = 0;
// Reads up to 16 bytes at once but queues a single event, and none at end of input or on an error.
// The call is counted in every case, so the tests can tell how often the device was served.
void countCalls(int fd, ClientData)
{
    char buf[16];
    txtHandlerCalls++;
    if (read(fd, buf, sizeof buf) > 0) TxAddEvent(TxNewEvent());
}

TEST_F(TxCommands, InputDevicesTable)
{
    // One pipe more than the table has room for, to provoke the overflow message.
    int fds[TX_MAX_INPUT_DEVICES + 1][2];
    for (auto &p : fds) ASSERT_EQ(pipe(p), 0);
    for (int i = 0; i < TX_MAX_INPUT_DEVICES; i++) TxAdd1InputDevice(fds[i][0], countCalls, nullptr);
    testing::internal::CaptureStderr();
    TxAdd1InputDevice(fds[TX_MAX_INPUT_DEVICES][0], countCalls, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Too many input devices.\n");

    // Deleting one makes room; re-adding a descriptor moves it.
    TxDelete1InputDevice(fds[3][0]);
    TxAdd1InputDevice(fds[TX_MAX_INPUT_DEVICES][0], countCalls, nullptr);
    // The table is full again at this point, so a descriptor already in it must not be taken for a
    // new one.
    TxAdd1InputDevice(fds[5][0], countCalls, nullptr);

    txtHandlerCalls = 0;
    ASSERT_EQ(write(fds[TX_MAX_INPUT_DEVICES][1], "a", 1), 1);
    ASSERT_EQ(write(fds[5][1], "b", 1), 1);
    ASSERT_EQ(write(fds[3][1], "c", 1), 1);      // no longer a device
    EXPECT_TRUE(TxGetInputEvent(false, false));
    // Three pipes hold data, but only two of them are still devices, and each is served once.
    EXPECT_EQ(txtHandlerCalls, 2);
    // The handlers have emptied both pipes. The byte left in the deleted device's pipe must not
    // count as input.
    EXPECT_FALSE(TxGetInputEvent(false, false));
    drainEvents();

    for (auto &p : fds) {
        // Goes before the close: a descriptor left in the table would fail later waits, or refer
        // to whatever is opened next under the same number.
        TxDelete1InputDevice(p[0]);
        close(p[0]);
        close(p[1]);
    }
}

// A descriptor that is not open (standard input closed) fails every wait
// at once: it is dropped, the other devices go on, and with none left the
// input ends as it does at the end of a file.
TEST_F(TxCommands, ClosedDescriptorsAreDroppedAndTheLastOneEndsTheInput)
{
    // Nothing may open a descriptor between the closes and the waits, or it
    // would take the closed number: the capture opens its file first.
    testing::internal::CaptureStderr();
    int good[2], bad[2];
    ASSERT_EQ(pipe(good), 0);
    ASSERT_EQ(pipe(bad), 0);
    TxAdd1InputDevice(good[0], countCalls, nullptr);
    TxAdd1InputDevice(bad[0], countCalls, nullptr);
    close(bad[0]);
    close(bad[1]);
    ASSERT_EQ(write(good[1], "a", 1), 1);
    txtHandlerCalls = 0;
    // This wait may block, and one call must both drop the closed descriptor and serve the open
    // one.
    EXPECT_TRUE(TxGetInputEvent(true, false));
    EXPECT_EQ(txtHandlerCalls, 1);
    EXPECT_EQ(txDeviceProc(bad[0]), nullptr);
    EXPECT_NE(txDeviceProc(good[0]), nullptr);
    drainEvents();

    // Closed without being deleted, so that the next wait finds the last device gone.
    close(good[0]);
    close(good[1]);
    // True although nothing was read: the end of input is itself queued as an event.
    EXPECT_TRUE(TxGetInputEvent(true, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::vector<TxInputEvent> events = txdTakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].txe_button, TX_EOF);
    // With the table empty there is no highest descriptor.
    EXPECT_EQ(txMaxFd, -1);
}

TEST_F(TxCommands, HighDescriptorsArePolled)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    int high = 60;
    // dup2 gives the pipe a second descriptor at exactly 60, leaving a gap in the numbers below.
    // Only this copy is registered, so a handler call can only come through it.
    ASSERT_EQ(dup2(p[0], high), high);
    TxAdd1InputDevice(high, countCalls, nullptr);
    txtHandlerCalls = 0;
    ASSERT_EQ(write(p[1], "z", 1), 1);
    EXPECT_TRUE(TxGetInputEvent(true, false));
    EXPECT_EQ(txtHandlerCalls, 1);
    drainEvents();
    TxDelete1InputDevice(high);
    close(high);
    close(p[0]);
    close(p[1]);
}

TEST_F(TxCommands, ResizeEndsABlockingWait)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    TxAdd1InputDevice(p[0], countCalls, nullptr);
    // Set before the wait because nothing is ever written to the pipe; without the flag the
    // blocking call would not return.
    SigWindowResized = 1;
    EXPECT_FALSE(TxGetInputEvent(true, true));
    SigWindowResized = 0;
    TxDelete1InputDevice(p[0]);
    close(p[0]);
    close(p[1]);
}

// The main loop on a pipe: commands, the background check, end of input.
TEST_F(TxCommands, TerminalLoopRunsCommandsChecksInBackgroundAndEndsAtEof)
{
    // The block runs in a child process, so its devices, hooks and exit don't reach the other
    // tests. Status 3 means the setup failed and 4 that TxDispatch returned; only 1, the loop's
    // own exit at end of input, passes.
    EXPECT_EXIT(
        {
            int p[2];
            if (pipe(p) != 0) _exit(3);
            TxAdd1InputDevice(p[0], pipeKeys, nullptr);
            static int writeEnd;
            writeEnd = p[1];
            txdSetDrcWork(2);
            // The input ends once the checks are done: an end of input
            // already waiting would keep the checker from starting.
            txdDrcHook = [] {
                static int n = 0;
                fprintf(stderr, "[check]");
                // Closing the only write end during the second check makes the next read of the
                // pipe report end of input.
                if (++n == 2) close(writeEnd);
            };
            txdEvaluateHook = [](int argc, char **argv, bool fileMode) {
                // Written to standard error, the stream that the exit test matches, so the pattern
                // also fixes the order: both commands first, then the checks.
                fprintf(stderr, "EVAL %d %s %d\n", argc, argv[0], fileMode);
            };
            const char input[] = ":paint m1;box\n";
            if (write(p[1], input, sizeof input - 1) < 0) _exit(3);
            TxDispatch(nullptr);
            _exit(4);
        },
        testing::ExitedWithCode(1),
        "^EVAL 2 paint 0\nEVAL 1 box 0\n\\[check\\]\\[check\\]"
        "EOF encountered on input stream -- Zamix exiting.\n$");
}

TEST_F(TxCommands, BackgroundCheckStopsWhenInputArrives)
{
    EXPECT_EXIT(
        {
            int p[2];
            if (pipe(p) != 0) _exit(3);
            TxAdd1InputDevice(p[0], pipeKeys, nullptr);
            static int writeEnd;
            writeEnd = p[1];
            txdSetDrcWork(1000);
            // Input during the check interrupts it (as the input-ready
            // signal does while SigInterruptOnInput is set).
            txdDrcHook = [] {
                static int n = 0;
                // At the third call 998 of the 1000 units are left, and the interrupted run takes
                // off one more. 997 is above 900, so the command prints "left 1".
                if (++n == 3) {
                    fprintf(stderr, "input arrives\n");
                    if (write(writeEnd, ":a\n", 3) < 0) _exit(3);
                    // The bytes already written can still be read after the close; the end of
                    // input follows them and stops the loop.
                    close(writeEnd);
                    // Depends on the main loop having set SigInterruptOnInput around the check.
                    // Otherwise the checker would use up all its units and the command would print
                    // "left 0".
                    if (SigInterruptOnInput) SigInterruptPending = 1;
                }
            };
            txdEvaluateHook = [](int, char **argv, bool) {
                fprintf(stderr, "EVAL %s left %d\n", argv[0], txdDrcUnits > 900);
            };
            TxDispatch(nullptr);
            _exit(4);
        },
        testing::ExitedWithCode(1), "^input arrives\nEVAL a left 1\nEOF encountered");
}

}  // namespace
