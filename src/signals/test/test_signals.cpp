// Signal handlers, the interrupt flag and its deferral, on this process.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "signals/signals.h"


namespace {

// The cell database's emergency save, as the handlers reach it.
int emergencySaves = 0;
void EmergencySave(ClientData)
{
    emergencySaves++;
    fprintf(stderr, "[emergency save]\n");
}

class Signals : public ::testing::Test {
protected:
    void SetUp() override
    {
        SigReset();
        SigSetEmergencySave(EmergencySave, nullptr);
        SigInit();
        emergencySaves = 0;
        SigInterruptPending = 0;
        SigInputArrived = 0;
        SigWindowResized = 0;
        SigInterruptOnInput = 0;
    }
};

// Steps: 'd' disable, 'e' enable, 'i' interrupt signal, and a digit checks
// SigInterruptPending.
void runSteps(const char *steps)
{
    for (const char *s = steps; *s; s++) {
        switch (*s) {
            case 'd': SigDisableInterrupts(); break;
            case 'e': SigEnableInterrupts(); break;
            case 'i': raise(SIGINT); break;
            case '0':
            case '1': EXPECT_EQ(SigInterruptPending, *s - '0') << steps << " at " << s - steps; break;
        }
    }
    SigInterruptPending = 0;
}

TEST_F(Signals, InterruptsAreDeferredUntilTheOutermostEnable)
{
    const char *cases[] = {
        "i1",               // plain interrupt
        "di0e1",            // inside a stretch: held back, delivered at its end
        "ddi0e0e1",         // nested: only the outermost enable delivers
        "i1d0e1",           // pending before: held back the same way, returned
        "dde0e0",           // nothing pending: nothing delivered
        "ddie0i0e1d0e1",
    };
    for (const char *c : cases) runSteps(c);
}

TEST_F(Signals, EnableReplacesWhatThePendingFlagHeld)
{
    SigDisableInterrupts();
    SigInterruptPending = 1;    // set directly inside the stretch
    SigEnableInterrupts();
    EXPECT_EQ(SigInterruptPending, 0);
}

TEST_F(Signals, InputCountsAsAnInterruptOnlyWhenAsked)
{
    raise(SIGIO);
    EXPECT_EQ(SigInputArrived, 1);
    EXPECT_EQ(SigInterruptPending, 0);
    SigInterruptOnInput = 1;
    raise(SIGIO);
    EXPECT_EQ(SigInterruptPending, 1);
    SigInterruptPending = 0;
    SigDisableInterrupts();
    raise(SIGIO);
    EXPECT_EQ(SigInterruptPending, 0);
    SigEnableInterrupts();
    EXPECT_EQ(SigInterruptPending, 1);
}

TEST_F(Signals, WindowSizeChange)
{
    raise(SIGWINCH);
    EXPECT_EQ(SigWindowResized, 1);
}

TEST_F(Signals, WatchedDescriptorRaisesInputReady)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    SigWatchFile(p[0], "pipe");
    EXPECT_TRUE(fcntl(p[0], F_GETFL) & O_ASYNC);
    ASSERT_EQ(write(p[1], "x", 1), 1);
    for (int i = 0; i < 100 && !SigInputArrived; i++) usleep(1000);
    EXPECT_EQ(SigInputArrived, 1);
    SigUnWatchFile(p[0]);
    EXPECT_FALSE(fcntl(p[0], F_GETFL) & O_ASYNC);

    // With -D watching turns notification off instead.
    SigSetDebugMode(true);
    SigWatchFile(p[0], "pipe");
    EXPECT_FALSE(fcntl(p[0], F_GETFL) & O_ASYNC);
    SigSetDebugMode(false);

    testing::internal::CaptureStderr();
    SigWatchFile(-1, "bad");
    SigUnWatchFile(-1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("(Zamix) SigWatchFile1: "), std::string::npos) << err;
    EXPECT_NE(err.find("(Zamix) SigUnWatchFile1: "), std::string::npos) << err;
    close(p[0]);
    close(p[1]);
}

TEST_F(Signals, TerminateAsksForTheEmergencySave)
{
    SigCheckTerminate();        // nothing pending: nothing happens
    EXPECT_EXIT(
        {
            raise(SIGTERM);
            // The handler only asks; the save happens at a safe point.
            if (!SigTerminatePending || !SigInterruptPending || emergencySaves != 0) _exit(3);
            SigCheckTerminate();
            _exit(4);
        },
        testing::ExitedWithCode(1), "^\\[emergency save\\]\n$");
}

TEST_F(Signals, TerminateDuringTheInternalErrorPauseStillSaves)
{
    EXPECT_EQ(NiceAbortWakeProc, &SigCheckTerminate);
    EXPECT_EXIT(
        {
            raise(SIGTERM);
            (*NiceAbortWakeProc)();     // as the pause does when cut short
            _exit(4);
        },
        testing::ExitedWithCode(1), "^\\[emergency save\\]\n$");
}

// The foundation's long waits, the internal-error reporter's pause (from
// the eleventh report on) and the wait for a child (the pager), end at once
// for a terminate signal that came just before them or comes during them.
TEST_F(Signals, TerminateEndsTheLongWaits)
{
    enum { PAUSE, CHILD };
    for (int wait : {PAUSE, CHILD}) {
        for (bool before : {true, false}) {
            EXPECT_EXIT(
                {
                    // A wait that does not end is killed here, and fails.
                    signal(SIGALRM, SIG_DFL);
                    alarm(20);
                    if (before) {
                        raise(SIGTERM);
                    } else if (fork() == 0) {
                        usleep(200000);
                        kill(getppid(), SIGTERM);
                        _exit(0);
                    }
                    if (wait == PAUSE) {
                        for (int i = 0; i < 11; i++) NiceAbort();
                    } else {
                        int pid = fork();
                        if (pid == 0) {
                            // Not holding the pipes the test reads.
                            for (int fd = 0; fd < 256; fd++) close(fd);
                            sleep(5);
                            _exit(0);
                        }
                        ChildRegister(pid);
                        ChildWait(pid, nullptr);
                    }
                    _exit(4);
                },
                testing::ExitedWithCode(1), "^\\[emergency save\\]\n$")
                << (wait == PAUSE ? "pause" : "child") << (before ? " before" : " during");
        }
    }
}

TEST_F(Signals, BrokenPipeIsIgnoredUnlessDebugging)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[0]);
    errno = 0;
    EXPECT_EQ(write(p[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(p[1]);

    EXPECT_EXIT(
        {
            SigSetDebugMode(true);
            signal(SIGPIPE, SIG_DFL);   // what SigInit leaves with -D
            SigInit();
            int q[2];
            if (pipe(q) != 0) _exit(3);
            close(q[0]);
            if (write(q[1], "x", 1) < 0) _exit(5);
            _exit(4);
        },
        testing::KilledBySignal(SIGPIPE), "");
}

}  // namespace
