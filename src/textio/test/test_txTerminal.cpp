// Terminal output and line reading without a terminal (standard input and
// output are not terminals here; the terminal itself is tested in a
// pseudo-terminal by test_txpty.py).
#include <gtest/gtest.h>

#include <string>

#include <readline/history.h>

#include "signals/signals.h"
#include "textio/test/txDoubles.h"
#include "textio/textio.h"
#include "textio/txInt.h"

namespace {

void pushKeys(const std::string &s)
{
    for (char c : s) {
        TxInputEvent *e = TxNewEvent();
        e->txe_ch = c;
        e->txe_buttonAction = 0;
        TxAddEvent(e);
    }
}

void pushEof()
{
    TxInputEvent *e = TxNewEvent();
    e->txe_button = TX_EOF;
    TxAddEvent(e);
}

class TxTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        txdInit();
        while (TxInputEvent *e = (TxInputEvent *) DQueuePopFront(&txInputEvents))
            TxFreeEvent(e);
    }
};

TEST_F(TxTerminal, PrintOffSilencesOnlyTxPrintf)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(TxPrintOff());
    TxPrintf("hidden\n");
    TxError("shown\n");
    EXPECT_FALSE(TxPrintOn());
    TxPrintf("back\n");
    TxFlush();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "back\n");
}

TEST_F(TxTerminal, NoPromptCharactersWithoutATerminal)
{
    testing::internal::CaptureStdout();
    TxSetPrompt('>');
    TxPrompt();
    TxPrintf("message\n");
    TxRestorePrompt();
    TxUnPrompt();
    TxSetPrompt(']');
    TxPrompt();
    TxPrompt();
    TxUnPrompt();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "message\n");
}

TEST_F(TxTerminal, CharNames)
{
    struct {
        char c;
        const char *name;
    } cases[] = {{'a', "a"}, {'\001', "^A"}, {'\0', "^@"}, {'\037', "^_"},
                 {127, "<del>"}, {' ', " "}, {'~', "~"}};
    for (const auto &c : cases) {
        char buf[8];
        EXPECT_STREQ(TxCharName(buf, c.c), c.name);
    }
}

struct LineCase {
    const char *keys;
    const char *prefix;
    int len;
    const char *line;     // NULL: end of input
    const char *echo;
};

TEST_F(TxTerminal, OwnLineEditor)
{
    LineCase cases[] = {
        {"abc\n", nullptr, 20, "abc", "abc\n"},
        {"ab\tc\n", nullptr, 20, "ab      c", "ab      c\n"},
        {"\tx\n", nullptr, 20, "        x", "        x\n"},
        {"12345678\t\n", nullptr, 20, "12345678        ", "12345678        \n"},
        {"def\n", "abc ", 20, "abc def", "abc def\n"},
        {"abcdefgh", nullptr, 5, "abcd", "abcd\n"},           // stops when full
        {"", "prefix-too-long", 4, "pre", "pre\n"},
    };
    for (const LineCase &c : cases) {
        pushKeys(c.keys);
        char buf[64];
        testing::internal::CaptureStdout();
        char *r = TxGetLinePfix(buf, c.len, c.prefix);
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(r, buf) << c.keys;
        EXPECT_STREQ(buf, c.line) << c.keys;
        EXPECT_EQ(out, c.echo) << c.keys;
        while (TxInputEvent *e = (TxInputEvent *) DQueuePopFront(&txInputEvents))
            TxFreeEvent(e);
    }

    // End of input.
    pushKeys("ab");
    pushEof();
    char buf[16];
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(TxGetLine(buf, sizeof buf), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nEOF encountered on input stream.\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ab\n");

    // A zero length leaves the buffer alone.
    buf[0] = 'k';
    EXPECT_EQ(TxGetLine(buf, 0), buf);
    EXPECT_EQ(buf[0], 'k');
}

TEST_F(TxTerminal, ReadlineLines)
{
    // A line longer than the buffer holds is cut, with a warning on a line
    // of its own; exactly the buffer's length is cut too; one less fits.
    struct {
        const char *typed;
        const char *kept;
        const char *out;
    } cases[] = {
        {"abcdefghij\n", "abcdefg", "WARNING: input string too long; truncated\n"},
        {"12345678\n", "1234567", "WARNING: input string too long; truncated\n"},
        {"1234567\n", "1234567", ""},
    };
    char buf[8];
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        pushKeys(c.typed);
        EXPECT_EQ(TxGetLinePrompt(buf, 8, ":"), buf);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.typed;
        EXPECT_STREQ(buf, c.kept);
    }

    char line[100];
    testing::internal::CaptureStdout();
    pushKeys("m1\n");
    EXPECT_EQ(TxGetLinePreset(line, sizeof line, ":", "paint "), line);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(line, "paint m1");

    // A line piped in is taken as it comes: tabs and control characters are
    // not editing keys, and a last line without a newline still counts.
    testing::internal::CaptureStdout();
    pushKeys("a\tb\001c\x7f\bd\n" "tail");
    pushEof();
    EXPECT_EQ(TxGetLinePrompt(line, sizeof line, ":"), line);
    EXPECT_STREQ(line, "a\tb\001c\x7f\bd");
    EXPECT_EQ(TxGetLinePrompt(line, sizeof line, ":"), line);
    EXPECT_STREQ(line, "tail");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    pushEof();
    EXPECT_EQ(TxGetLinePrompt(line, sizeof line, ":"), nullptr);
    testing::internal::GetCapturedStdout();

    // Lines that did not come from a terminal are not kept for recall: a
    // long script would fill the history without bound.
    EXPECT_EQ(history_length, 0);
}

// The rest of an over-long piped line is dropped without being kept, and
// an interrupt stops the dropping (a line without end must not hold the
// program): then no line is returned.
TEST_F(TxTerminal, OverlongPipedLineIsDroppedUntilAnInterrupt)
{
    char line[100];
    testing::internal::CaptureStdout();
    pushKeys(std::string(5000, 'x') + "\nnext\n");
    EXPECT_EQ(TxGetLinePrompt(line, sizeof line, ":"), line);
    EXPECT_EQ(std::string(line), std::string(99, 'x'));
    EXPECT_EQ(TxGetLinePrompt(line, sizeof line, ":"), line);
    EXPECT_STREQ(line, "next");

    pushKeys(std::string(5000, 'y') + "\n");
    SigInterruptPending = 1;
    EXPECT_EQ(TxGetLinePrompt(line, sizeof line, ":"), nullptr);
    SigInterruptPending = 0;
    testing::internal::GetCapturedStdout();
    while (TxInputEvent *e = (TxInputEvent *) DQueuePopFront(&txInputEvents)) TxFreeEvent(e);
}

TEST_F(TxTerminal, MoreWaitsForALine)
{
    std::string text(700, 't');
    testing::internal::CaptureStdout();
    pushKeys("ignored\nnext");
    TxMore(text.c_str());
    // Without a terminal neither the prompt nor the echo is shown.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(txInputEvents.dq_size, 4);
}

TEST_F(TxTerminal, MissingPagerLeavesOutputUnpagedAndSaysSoOnce)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    TxUseMore();
    TxPrintf("line 1\n");
    TxStopMore();
    TxUseMore();
    TxPrintf("line 2\n");
    TxStopMore();
    TxStopMore();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Couldn't execute /usr/vorn/more to filter output.\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "line 1\nline 2\n");
    EXPECT_EQ(txMoreFile, nullptr);
}

}  // namespace
