// Choosing the display type, the null driver's table, the drawing lock and
// the reading of a serial display port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <unistd.h>

#include <fcntl.h>

#include "grRecorder.h"
#include "signals/signals.h"
#include "textio/test/txDoubles.h"
#include "textio/textio.h"

namespace {

// The null driver registers standard input with the real input layer; the
// test feeds the registered handler itself and reads back what it queued.
// Before the display is set (the graphics module reset too), no device is
// registered and stdin is not watched; the handlers are in place for the
// input-ready signal.
void resetInput()
{
    GrReset();
    txdInit();
    TxReset();
    SigInit();
    SigUnWatchFile(0);
}

std::string errorsOf(std::function<void()> f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

TEST(SetDisplay, PortsMustBeGiven)
{
    // The names are writable arrays because GrSetDisplay puts the type in upper case in the
    // caller's buffer.
    char type[] = "NULL", port[] = "/dev/null";
    // Starting from true shows that the false comes from the call. The graphics port is checked
    // before the mouse port, so with both null only the first message appears.
    bool ok = true;
    EXPECT_EQ(errorsOf([&] { ok = GrSetDisplay(type, nullptr, nullptr); }),
              "No graphics device specified.\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(errorsOf([&] { ok = GrSetDisplay(type, port, nullptr); }), "No mouse specified.\n");
    EXPECT_FALSE(ok);
}

TEST(SetDisplay, UnknownTypeListsTheKnownOnes)
{
    char type[] = "sun", port[] = "/dev/null";
    bool ok = true;
    std::string err = errorsOf([&] { ok = GrSetDisplay(type, port, port); });
    EXPECT_FALSE(ok);
    // The type is changed to upper case even when it is then refused, and the message shows the
    // changed form.
    EXPECT_STREQ(type, "SUN");
    EXPECT_EQ(err,
              "Unknown display type:  SUN\n"
              "These display types are available in this version of Zamix:\n"
              "        XWIND\n"
              "        X11\n"
              "        NULL\n"
              "Use '-d NULL' if you don't need graphics.\n");
}

// A type has to begin with a known name, not equal it: "nullish" becomes "NULLISH" and still
// selects the NULL driver.
TEST(SetDisplay, NullInLowerCaseSelectsTheNullDriver)
{
    resetInput();
    char type[] = "nullish", port[] = "/dev/null";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(GrSetDisplay(type, port, port));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Using NULL graphics device.\n");
    EXPECT_STREQ(type, "NULLISH");

    EXPECT_EQ(GrLockProc, grSimpleLock);
    EXPECT_EQ(GrUnlockProc, grSimpleUnlock);
    // The casts to void * let procedures of different types be checked in one loop. These entries
    // must be filled in because drawing code calls through them even without a display.
    for (void *entry : {(void *) GrCloseProc, (void *) GrSetCMapProc, (void *) GrFlushProc,
                        (void *) GrDefineCursorProc, (void *) GrDefineStippleProc,
                        (void *) GrPutTextProc, (void *) GrFillRectProc, (void *) GrDrawLineProc,
                        (void *) GrSetCursorProc, (void *) GrDrawGlyphProc})
        EXPECT_NE(entry, nullptr);
    // The window entries stay null with this driver, so code that uses them has to test them
    // before a call.
    for (void *entry : {(void *) GrCreateWindowProc, (void *) GrDeleteWindowProc,
                        (void *) GrConfigureWindowProc, (void *) GrRaiseWindowProc,
                        (void *) GrLowerWindowProc, (void *) GrDamagedProc,
                        (void *) GrWindowNameProc})
        EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(GrScreenRect.r_xtop, 511);
    EXPECT_EQ(GrScreenRect.r_ytop, 483);
    EXPECT_STREQ(GrStyleType, "7bit");
    EXPECT_STREQ(GrCMapType, "7bit");
    EXPECT_STREQ(GrCursorType, "bw");
    EXPECT_EQ(GrNumStipples, 32);

    // Text measures one pixel a character and one high, at every size.
    for (int size = 0; size <= 4; size++) {
        Rect r;
        (*GrTextSizeProc)("abc", size, &r);
        EXPECT_EQ(r.r_xbot, 0);
        EXPECT_EQ(r.r_ybot, 0);
        EXPECT_EQ(r.r_xtop, 3);
        EXPECT_EQ(r.r_ytop, 1);
    }
    // The grid procedure reports false, for nothing was drawn, and a pixel reads as 0.
    Rect cell = {{0, 0}, {4096, 4096}}, clip = {{0, 0}, {10, 10}};
    EXPECT_FALSE((*GrDrawGridProc)(&cell, 0377, &clip));
    EXPECT_EQ((*GrReadPixelProc)(nullptr, 5, 5), 0);

    // Standard input is its only input device, watched when it is a terminal.
    EXPECT_NE(txdDeviceProc(0), nullptr);
    for (int fd = 1; fd < TX_MAX_INPUT_DEVICES; fd++) EXPECT_EQ(txdDeviceProc(fd), nullptr) << fd;
    // O_ASYNC on descriptor 0 is the sign that it is watched. Comparing with isatty lets the test
    // hold both from a terminal and with input redirected.
    EXPECT_EQ((fcntl(0, F_GETFL) & O_ASYNC) != 0, isatty(0) != 0);
    // Ends the watch again, so that input at a terminal does not signal the tests that follow.
    SigUnWatchFile(0);
}

TEST(NullDriver, InputIsOneEventPerCharacterThenEndOfInput)
{
    resetInput();
    char type[] = "NULL", port[] = "/dev/null";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(GrSetDisplay(type, port, port));
    testing::internal::GetCapturedStdout();
    // From here on the handler is called directly, so real input must not trigger it as well.
    SigUnWatchFile(0);
    TxInputProc registeredProc = txdDeviceProc(0);
    ASSERT_NE(registeredProc, nullptr);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "q", 1), 1);
    // With one byte in the pipe and the write end closed, the first call of the handler reads 'q'
    // and the second meets end of file. Left open, the pipe could block the second read.
    close(fds[1]);
    (*registeredProc)(fds[0], nullptr);
    (*registeredProc)(fds[0], nullptr);
    close(fds[0]);
    std::vector<TxInputEvent> queuedEvents = txdTakeEvents();
    ASSERT_EQ(queuedEvents.size(), 2u);
    // Both events carry the same fixed place (100, 100) and no known window, since this driver has
    // no pointer to ask.
    for (const TxInputEvent &e : queuedEvents) {
        EXPECT_EQ(e.txe_p.p_x, 100);
        EXPECT_EQ(e.txe_p.p_y, 100);
        EXPECT_EQ(e.txe_wid, WIND_UNKNOWN_WINDOW);
        EXPECT_EQ(e.txe_buttonAction, 0);
    }
    // A typed character is marked by TX_NO_BUTTON with the character in txe_ch, while the end of
    // input is marked in the button field itself.
    EXPECT_EQ(queuedEvents[0].txe_button, TX_NO_BUTTON);
    EXPECT_EQ(queuedEvents[0].txe_ch, 'q');
    EXPECT_EQ(queuedEvents[1].txe_button, TX_EOF);
}

TEST(GuessDisplay, FromTheEnvironment)
{
    char *graphics, *mouse, *display, *monitor;
    unsetenv("DISPLAY");
    GrGuessDisplayType(&graphics, &mouse, &display, &monitor);
    // Where /dev/win0 exists the guess may differ, so these three results are checked only on
    // machines without it.
    if (access("/dev/win0", F_OK) != 0) {
        EXPECT_STREQ(display, "NULL");
        EXPECT_EQ(graphics, nullptr);
        EXPECT_EQ(mouse, nullptr);
    }
    EXPECT_STREQ(monitor, "std");

    // A set DISPLAY is enough to choose XWIND, and no graphics port is named for it.
    setenv("DISPLAY", ":0", 1);
    GrGuessDisplayType(&graphics, &mouse, &display, &monitor);
    EXPECT_STREQ(display, "XWIND");
    EXPECT_EQ(graphics, nullptr);
    unsetenv("DISPLAY");
}

// Two windows for the lock tests: the first lies wholly on the 512 x 484 screen, the second
// reaches past its right edge, to 600 inside and 605 with its frame. The recorder is installed
// anew before each test, which also resets the module's lock state.
class LockTest : public ::testing::Test {
protected:
    GrTestWindow a{{{10, 10}, {100, 100}}, {{5, 5}, {105, 120}}, "alpha"};
    GrTestWindow b{{{200, 10}, {600, 100}}, {{195, 5}, {605, 120}}, "beta"};
    LinkedRect cover{{{50, 50}, {60, 60}}, nullptr};
    void SetUp() override { grUseRecorder(); }
};

TEST_F(LockTest, InsideFrameAndScreen)
{
    a.w.w_obscuredBy = &cover;
    EXPECT_FALSE(GrHaveLock());
    // True locks the inside, so the clip area is the screen area 10 to 100, not the frame 5 to
    // 105. The window's list of covers becomes the current one.
    grSimpleLock(&a.w, true);
    EXPECT_TRUE(GrHaveLock());
    EXPECT_EQ(grCurClip.r_xbot, 10);
    EXPECT_EQ(grCurClip.r_ytop, 100);
    EXPECT_EQ(grCurObscure, &cover);
    grSimpleUnlock(&a.w);
    EXPECT_FALSE(GrHaveLock());

    // With its frame, and cut to the screen.
    grSimpleLock(&b.w, false);
    EXPECT_EQ(grCurClip.r_xbot, 195);
    // The frame ends at 605, but the clip area stops at the last screen column, 511.
    EXPECT_EQ(grCurClip.r_xtop, 511);
    EXPECT_EQ(grCurClip.r_ytop, 120);
    Rect wide = {{0, 0}, {1000, 1000}};
    // A larger rectangle cannot widen the clip area beyond what the lock allows.
    GrClipTo(&wide);
    EXPECT_EQ(grCurClip.r_xbot, 195);  // the frame is the base
    EXPECT_EQ(grCurClip.r_xtop, 511);
    grSimpleUnlock(&b.w);

    // The full-screen lock stands for no window, so there are no covers and the clip area is the
    // whole screen.
    grSimpleLock(GR_LOCK_SCREEN, true);
    EXPECT_EQ(grCurObscure, nullptr);
    EXPECT_EQ(grCurClip.r_xtop, 511);
    EXPECT_EQ(grCurClip.r_ytop, 483);
    Rect part = {{100, 100}, {1000, 200}};
    GrClipTo(&part);
    EXPECT_EQ(grCurClip.r_xbot, 100);
    EXPECT_EQ(grCurClip.r_xtop, 511);
    grSimpleUnlock(GR_LOCK_SCREEN);

    // Without a lock, clipping does nothing.
    Rect before = grCurClip;
    GrClipTo(&wide);
    EXPECT_EQ(grCurClip.r_xtop, before.r_xtop);
}

TEST_F(LockTest, SecondLockReplacesTheFirst)
{
    grSimpleLock(&a.w, true);
    std::string err = errorsOf([&] { grSimpleLock(&b.w, true); });
    // The comparison stops before the "botched" text, so what follows the three lines may change
    // freely.
    EXPECT_EQ(err.substr(0, err.find("grSimpleLock botched")),
              "Zamix error: Attempt to lock more than one window!\n"
              "Currently locked window is: 'alpha'\n"
              "Window to be locked is: 'beta'\n");
    // The complaint does not refuse the second lock: window and clip area are now those of "beta".
    EXPECT_EQ(grLockedWindow, &b.w);
    EXPECT_EQ(grCurClip.r_xbot, 200);

    err = errorsOf([&] { grSimpleUnlock(&a.w); });
    EXPECT_EQ(err.substr(0, err.find("grSimpleUnlock botched")),
              "Zamix error: Attempt to unlock a window that wasn't locked\n"
              "Currently locked window is: 'beta'\n"
              "Window to be unlocked is: 'alpha'\n");
    // An unlock with the wrong window also complains and still leaves nothing locked.
    EXPECT_EQ(grLockedWindow, nullptr);
    EXPECT_STREQ(grWindName(nullptr), "<NULL>");
    EXPECT_STREQ(grWindName(GR_LOCK_SCREEN), "<FULL-SCREEN>");
}

TEST(PortLine, ReadsOneLineAtATime)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char text[] = "hello\nworld";
    // The text is short enough to fit in the pipe, so the write finishes before anyone reads.
    ASSERT_EQ(write(fds[1], text, strlen(text)), (ssize_t) strlen(text));
    FILE *port = fdopen(fds[0], "r");
    char buf[20];
    EXPECT_STREQ(grReadPortLine(buf, sizeof buf, port, "tablet"), "hello\n");
    // The size includes the terminator: 3 leaves room for "wo" of "world". The first read ended at
    // its newline, which it keeps, though the buffer had room for more.
    EXPECT_STREQ(grReadPortLine(buf, 3, port, "tablet"), "wo");
    EXPECT_EQ(grReadPortLine(buf, 0, port, "tablet"), nullptr);
    // fclose also closes fds[0], so only the write end is left to close.
    fclose(port);
    close(fds[1]);
}

}  // namespace
