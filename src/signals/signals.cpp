// Signal handlers and the interrupt flag.
//
// The handlers only store to flags, with two exceptions that must act at
// once: the suspend handler gives the terminal back before the process stops
// and takes it again afterwards (only async-signal-safe calls), and the
// terminate handler, which cannot safely allocate or write files itself,
// asks for the emergency save that SigCheckTerminate performs from the main
// flow.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <fcntl.h>
#include <unistd.h>

#include "signals/signals.h"

volatile sig_atomic_t SigInterruptPending = 0;
volatile sig_atomic_t SigInputArrived = 0;
volatile sig_atomic_t SigWindowResized = 0;
volatile sig_atomic_t SigInterruptOnInput = 0;
volatile sig_atomic_t SigTerminatePending = 0;

// Nesting of SigDisableInterrupts; changed only by the main flow.
static volatile sig_atomic_t sigDisableDepth = 0;
// An interrupt that arrived, or was pending, while interrupts were disabled.
static volatile sig_atomic_t sigDeferredInterrupt = 0;
// One record reused for every installation (empty flags and mask: a wait
// that a signal ends returns EINTR rather than being restarted).
static struct sigaction sigAction;
// Set while SigCheckTerminate runs, so that a second terminate signal
// cannot start a second save.
static bool sigSaving = false;

static SigSuspendProcs sigTerminal = {};
static ClientData sigTerminalCd = nullptr;
static SigSuspendProcs sigDisplay = {};
static ClientData sigDisplayCd = nullptr;
static void (*sigEmergencySave)(ClientData) = nullptr;
static ClientData sigEmergencySaveCd = nullptr;
static bool sigDebugMode = false;

void SigSetTerminalProcs(const SigSuspendProcs *procs, ClientData cd)
{
    RegisterProcs(&sigTerminal, &sigTerminalCd, procs, cd);
}

void SigSetDisplayProcs(const SigSuspendProcs *procs, ClientData cd)
{
    RegisterProcs(&sigDisplay, &sigDisplayCd, procs, cd);
}

void SigSetEmergencySave(void (*proc)(ClientData cd), ClientData cd)
{
    sigEmergencySave = proc;
    sigEmergencySaveCd = cd;
}

void SigSetDebugMode(bool on)
{
    sigDebugMode = on;
}

static void sigSetAction(int sig, void (*handler)(int))
{
    sigAction.sa_handler = handler;
    sigAction.sa_flags = 0;
    sigemptyset(&sigAction.sa_mask);
    sigaction(sig, &sigAction, nullptr);
}

static void sigInterrupt()
{
    if (sigDisableDepth != 0)
        sigDeferredInterrupt = 1;
    else
        SigInterruptPending = 1;
}

void sigOnInterrupt(int)
{
    sigInterrupt();
    sigSetAction(SIGINT, sigOnInterrupt);
}

void sigOnIO(int)
{
    SigInputArrived = 1;
    if (SigInterruptOnInput)
        sigInterrupt();
    sigSetAction(SIGIO, sigOnIO);
}

void sigOnWinch(int)
{
    SigWindowResized = 1;
}

void sigOnTerm(int)
{
    SigTerminatePending = 1;
    // Long operations stop at their next poll and control returns to the
    // main loop, which performs the save.
    sigInterrupt();
}

void sigOnStop(int)
{
    int saved = errno;

    if (sigTerminal.sig_stop) (*sigTerminal.sig_stop)(sigTerminalCd);
    if (sigDisplay.sig_stop) (*sigDisplay.sig_stop)(sigDisplayCd);

    // Stop for real: the default action, with the signal unblocked (it is
    // blocked while this handler runs).
    sigSetAction(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    kill(getpid(), SIGTSTP);

    // Continued.
    if (sigDisplay.sig_resume) (*sigDisplay.sig_resume)(sigDisplayCd);
    if (sigTerminal.sig_resume) (*sigTerminal.sig_resume)(sigTerminalCd);
    sigSetAction(SIGTSTP, sigOnStop);
    errno = saved;
}

void SigInit()
{
    // The terminate signal must still get the cells written while the
    // internal-error reporter pauses.
    NiceAbortWakeProc = SigCheckTerminate;
    sigSetAction(SIGTSTP, sigOnStop);
    sigSetAction(SIGINT, sigOnInterrupt);
    sigSetAction(SIGTERM, sigOnTerm);
    sigSetAction(SIGWINCH, sigOnWinch);
    if (!sigDebugMode) {
        sigSetAction(SIGIO, sigOnIO);
        sigSetAction(SIGALRM, SIG_IGN);
        sigSetAction(SIGPIPE, SIG_IGN);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void SigDisableInterrupts()
{
    if (sigDisableDepth == 0) {
        // From here on the handler defers; then move what is pending.
        sigDisableDepth = 1;
        if (SigInterruptPending) {
            sigDeferredInterrupt = 1;
            SigInterruptPending = 0;
        }
        return;
    }
    sigDisableDepth = sigDisableDepth + 1;
}

void SigEnableInterrupts()
{
    if (sigDisableDepth == 1) {
        SigInterruptPending = sigDeferredInterrupt;
        sigDeferredInterrupt = 0;
        sigDisableDepth = 0;
        // One that the handler deferred just before the depth dropped.
        if (sigDeferredInterrupt) {
            sigDeferredInterrupt = 0;
            SigInterruptPending = 1;
        }
        return;
    }
    if (sigDisableDepth > 0)
        sigDisableDepth = sigDisableDepth - 1;
}

void SigWatchFile(int fd, const char *)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags == -1) {
        perror("(Zamix) SigWatchFile1");
        return;
    }
    if (sigDebugMode) {
        if (fcntl(fd, F_SETFL, flags & ~O_ASYNC) == -1)
            perror("(Zamix) SigWatchFile4");
        return;
    }
    // The input-ready signal goes to the descriptor's owner.
    if (fcntl(fd, F_SETOWN, getpid()) == -1)
        perror("(Zamix) SigWatchFile2");
    if (fcntl(fd, F_SETFL, flags | O_ASYNC) == -1)
        perror("(Zamix) SigWatchFile3");
}

void SigUnWatchFile(int fd)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags == -1) {
        perror("(Zamix) SigUnWatchFile1");
        return;
    }
    if (fcntl(fd, F_SETFL, flags & ~O_ASYNC) == -1)
        perror("(Zamix) SigUnWatchFile4");
}

void SigCheckTerminate()
{
    if (!SigTerminatePending || sigSaving)
        return;
    sigSaving = true;
    // The interrupt that the handler raised only brought control back here;
    // the save itself must run whole.
    SigInterruptPending = 0;
    if (sigEmergencySave) (*sigEmergencySave)(sigEmergencySaveCd);
    fflush(stderr);
    fflush(stdout);
    // At once, not through MainExit: the terminal settings and the file
    // locks are left as they are.
    _exit(1);
}

void SigReset()
{
    for (int sig : {SIGTSTP, SIGINT, SIGTERM, SIGWINCH, SIGIO, SIGALRM, SIGPIPE})
        sigSetAction(sig, SIG_DFL);
    if (NiceAbortWakeProc == SigCheckTerminate) NiceAbortWakeProc = nullptr;
    SigInterruptPending = 0;
    SigInputArrived = 0;
    SigWindowResized = 0;
    SigInterruptOnInput = 0;
    SigTerminatePending = 0;
    sigDisableDepth = 0;
    sigDeferredInterrupt = 0;
    sigSaving = false;
    SigSetTerminalProcs(nullptr, nullptr);
    SigSetDisplayProcs(nullptr, nullptr);
    SigSetEmergencySave(nullptr, nullptr);
    sigDebugMode = false;
}
