// Child processes of the command language: spawn starts a program, wait
// waits for a child and returns its status word.
//
// A spawned child that nobody waits for must not stay a zombie: its end
// raises SIGCHLD, whose handler only writes a byte into a pipe; the main
// loop reads the pipe like any input device and reaps the ended children
// there, keeping their statuses for a later wait.  A child gets the
// terminal with the user's own settings; the editor takes its
// single-character mode back once no spawned child runs any more.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "lisp/lispInt.h"
#include "textio/textio.h"

// The exit code of a child whose program could not be started (its low
// 8 bits, 232, are what wait sees).
#define LISP_EXEC_FAILED 1000

// Spawned children not yet known to have ended.
static std::vector<int> lispRunning;

static int lispChildPipe[2] = {-1, -1};

static void lispChildSignal(int)
{
    int saved = errno;
    char c = 0;
    if (write(lispChildPipe[1], &c, 1) < 0) {
        // The pipe is full: a wake-up is pending anyway.
    }
    errno = saved;
}

// Reaps the spawned children that have ended; the terminal goes back to
// single-character mode when the last one has.
static void lispReapSpawned()
{
    bool any = !lispRunning.empty();
    for (size_t i = 0; i < lispRunning.size();) {
        if (ChildPoll(lispRunning[i]) != 0)
            lispRunning.erase(lispRunning.begin() + (long) i);
        else
            i++;
    }
    if (any && lispRunning.empty())
        TxSetTerminal();
}

static void lispChildInput(int fd, ClientData)
{
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    lispReapSpawned();
}

// The pipe and the handler, once; the input device every time, since the
// tests take input devices away.
static bool lispWatchChildren()
{
    if (lispChildPipe[0] < 0) {
        if (pipe2(lispChildPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            lispChildPipe[0] = lispChildPipe[1] = -1;
            return false;
        }
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = lispChildSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        sigaction(SIGCHLD, &sa, nullptr);
    }
    TxAdd1InputDevice(lispChildPipe[0], lispChildInput, nullptr);
    return true;
}

// In the child, before its program starts: the signals the editor ignores
// or blocks are the program's own again, and the terminal, when the child
// may touch it, has the user's settings.
static void lispPrepareChild(int keepFd)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGPIPE, SIGALRM, SIGCHLD, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU,
                    SIGIO, SIGWINCH, SIGTERM})
        sigaction(sig, &sa, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp())
        TxResetTerminal();
    for (int fd = 3; fd < 256; fd++)
        if (fd != keepFd)
            close(fd);
}

LispObject *lispFnSpawn(const char *name, LispPair *args, LispPair *)
{
    if (args == nullptr || lispChainLength(args) < 1)
        return lispFail("Usage: (%s string-list)\n", name);
    std::vector<std::string> words;
    for (LispPair *p = args; p != nullptr; p = lispNextPair(p)) {
        if (p->lp_car->lo_kind != LISP_STRING)
            return lispFail("Usage: (%s string-list)\n", name);
        words.push_back(p->lp_car->lo_u.lo_string);
    }
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    lispReapSpawned();
    bool watching = lispWatchChildren();
    // The child reports a program that cannot be started through this
    // pipe, which its program's start closes.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        report[0] = report[1] = -1;
    TxFlush();
    pid_t pid = fork();
    if (pid < 0) {
        if (report[0] >= 0) {
            close(report[0]);
            close(report[1]);
        }
        TxPrintf("Error: could not fork a process!\n");
        LispStackDisplay();
        return nullptr;
    }
    if (pid == 0) {
        lispPrepareChild(report[1]);
        execvp(argv[0], argv.data());
        int err = errno;
        if (report[1] >= 0 && write(report[1], &err, sizeof err) < 0) {
            // Nothing more can be told.
        }
        _exit(LISP_EXEC_FAILED);
    }

    ChildRegister((int) pid);
    if (watching)
        lispRunning.push_back((int) pid);
    if (report[0] >= 0) {
        close(report[1]);
        int err = 0;
        ssize_t n;
        do n = read(report[0], &err, sizeof err);
        while (n < 0 && errno == EINTR);
        close(report[0]);
        if (n == (ssize_t) sizeof err)
            TxError("%s: could not run %s: %s\n", name, argv[0], strerror(err));
    }
    return lispNewInteger((int) pid);
}

LispObject *lispFnWait(const char *name, LispPair *args, LispPair *)
{
    if (args == nullptr || args->lp_car->lo_kind != LISP_INTEGER)
        return lispFail("Usage: (%s pid)\n", name);
    int pid = args->lp_car->lo_u.lo_int;
    int status;
    if (ChildWait(pid, &status) < 0)
        return lispFail("%s: waiting for an invalid pid\n", name);
    // Its record is gone: it leaves the running ones here.
    lispReapSpawned();
    return lispNewInteger(status);
}
