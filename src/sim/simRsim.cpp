// The simulator as a child process: two pipes, the prompt learnt from its
// first output, the "has_coords" question, command lines out and reply
// lines in up to the prompt, the interrupt passed on, and the interactive
// dialogue.  A simulator that dies, hangs or talks nonsense must never
// hang the editor: every wait can be given up with a second interrupt, a
// child that will not end on the hang-up signal is killed, and no reply
// can overrun the buffers.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "sim/simInt.h"
#include "signals/signals.h"
#include "textio/textio.h"

int SimRsimRunning = 0;
int SimHasCoords = 0;

// Set when the next dialogue must first wait for the prompt.
static int simFirstContact = 1;
static pid_t simPid = -1;
static int simToSim = -1;       // the child's standard input
static int simFromSim = -1;     // its standard output and error

static char simPrompt[SIM_PROMPTSIZE];
static int simPromptLen = 0;

// Output not yet handed out as lines: simUnread bytes from simLineStart.
static char simReply[SIM_BUFSIZE];
static int simLineStart = 0;
static int simUnread = 0;

static char simCommandBuf[SIM_CMDSIZE];
static char simNodeBuf[SIM_CMDSIZE];
static char simTyped[1024];

// Interrupts passed on while the current exchange waits; a second one
// gives the exchange up.
static int simInterruptsSent = 0;

static const char simEscapeMessage[] =
    "Type \"q\" to quit simulator or \".\" to escape back to Zamix.\n";

static void simCloseAll(int fds[], int n)
{
    for (int i = 0; i < n; i++)
        if (fds[i] >= 0) close(fds[i]);
}

int SimStartSimulator(char *argv[])
{
    if (SimRsimRunning) {
        TxPrintf("Simulator already running.\n");
        return 0;
    }
    int toSim[2], fromSim[2];
    if (pipe(toSim) < 0) {
        TxPrintf("Could not create Zamix to Rsim pipe.\n");
        return 0;
    }
    if (pipe(fromSim) < 0) {
        simCloseAll(toSim, 2);
        TxPrintf("Could not create Rsim to Zamix pipe.\n");
        return 0;
    }
    int all[4] = {toSim[0], toSim[1], fromSim[0], fromSim[1]};

    char path[256];
    const char *env = getenv("RSIM");
    if (env != nullptr) {
        // A path that does not fit is refused rather than cut to another one.
        if (strlen(env) >= sizeof path) {
            simCloseAll(all, 4);
            TxPrintf("can not execute '%s'\n", env);
            return 0;
        }
        strcpy(path, env);
    } else {
        char cad[101];
        const char *src = "~cad";
        char *dst = cad;
        if (PathExpand(&src, &dst, (int)sizeof cad) < 0) {
            simCloseAll(all, 4);
            TxError("Could not find ~cad\n");
            return 0;
        }
        snprintf(path, sizeof path, "%s/bin/irsim", cad);
    }
    if (access(path, X_OK) != 0) {
        simCloseAll(all, 4);
        TxPrintf("can not execute '%s'\n", path);
        return 0;
    }

    TxFlush();
    pid_t pid = fork();
    if (pid < 0) {
        simCloseAll(all, 4);
        TxPrintf("Could not fork process.\n");
        return 0;
    }
    if (pid == 0) {
        close(toSim[1]);
        close(fromSim[0]);
        dup2(toSim[0], 0);
        dup2(fromSim[1], 1);
        dup2(fromSim[1], 2);
        for (int fd = 3; fd <= 14; fd++) close(fd);
        // The editor ignores a broken pipe; the simulator must not inherit
        // that, nor the signals the editor had blocked.
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp(path, argv);
        _exit(5);
    }
    ChildRegister((int)pid);
    close(toSim[0]);
    close(fromSim[1]);
    // Other children of the editor must not hold the simulator's pipes open.
    fcntl(toSim[1], F_SETFD, FD_CLOEXEC);
    fcntl(fromSim[0], F_SETFD, FD_CLOEXEC);
    simToSim = toSim[1];
    simFromSim = fromSim[0];
    simPid = pid;
    SimRsimRunning = 1;
    simFirstContact = 1;
    simPromptLen = 0;
    simPrompt[0] = '\0';
    simLineStart = simUnread = 0;
    simInterruptsSent = 0;
    return 0;
}

int SimStopSimulator()
{
    if (!SimRsimRunning) return 0;
    close(simToSim);
    close(simFromSim);
    simToSim = simFromSim = -1;
    simFirstContact = 1;
    SimRsimRunning = 0;
    simLineStart = simUnread = 0;
    pid_t pid = simPid;
    simPid = -1;
    kill(pid, SIGHUP);
    // A child that ignores the hang-up is killed after a while, so that
    // waiting for it cannot hang the editor.
    int ended = 0;
    for (int i = 0; i < 100 && (ended = ChildPoll((int)pid)) == 0; i++) {
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    if (ended == 0) kill(pid, SIGKILL);
    int status;
    if (ChildWait((int)pid, &status) < 0) return -1;
    switch (status & 0xff) {
    case 0: break;
    case SIGINT: TxPrintf("Simulator interrupted.\n"); break;
    default: TxPrintf("Simulator terminated abnormally.\n"); break;
    }
    return 0;
}

// Writes all of text; FALSE on a failure.  A broken pipe must not end the
// editor even where it does not ignore that signal.
static bool simWrite(const char *text, size_t length)
{
    sigset_t pipeSet, old, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeSet, &old);
    sigpending(&pending);
    bool wasPending = sigismember(&pending, SIGPIPE);
    bool ok = true;
    while (length > 0) {
        ssize_t n = write(simToSim, text, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        text += n;
        length -= (size_t)n;
    }
    if (!ok && !wasPending) {
        struct timespec none = {0, 0};
        sigtimedwait(&pipeSet, nullptr, &none);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

static bool simWriteOrStop(const char *text, size_t length)
{
    if (simWrite(text, length)) return true;
    TxPrintf("Could not write on pipe to Rsim.\n");
    SimStopSimulator();
    return false;
}

int SimFillBuffer(char *buf, int *used)
{
    if (*used < 0 || *used > SIM_BUFSIZE - 1) {
        ReportBotch("SimFillBuffer");
        return -1;
    }
    struct pollfd pfd = {simFromSim, POLLIN | POLLPRI, 0};
    for (;;) {
        if (SigInterruptPending) {
            SigInterruptPending = 0;
            if (simInterruptsSent > 0) {
                // The simulator did not come back after the first one.
                TxPrintf("The simulator does not answer; it is stopped.\n");
                SimStopSimulator();
                return SIM_GAVE_UP;
            }
            simInterruptsSent++;
            kill(simPid, SIGINT);
        }
        // A short timeout: an interrupt just before the wait is seen soon.
        int r = poll(&pfd, 1, 100);
        if (r < 0 && errno != EINTR) return -1;
        if (r > 0) break;
    }
    ssize_t n;
    do n = read(simFromSim, buf + *used, (size_t)(SIM_BUFSIZE - 1 - *used));
    while (n < 0 && errno == EINTR);
    if (n > 0) *used += (int)n;
    return (int)n;
}

// Moves the unread bytes to the start of the reply buffer.
static void simShiftBuffer()
{
    if (simLineStart > 0 && simUnread > 0) memmove(simReply, simReply + simLineStart, (size_t)simUnread);
    simLineStart = 0;
}

// The first newline among the unread bytes, or NULL.
static char *simFindNewline()
{
    return (char *)memchr(simReply + simLineStart, '\n', (size_t)simUnread);
}

// More output after the unread bytes; FALSE after the failure is handled.
static bool simReadMore()
{
    simShiftBuffer();
    int n = SimFillBuffer(simReply, &simUnread);
    if (n > 0) return true;
    if (n == 0) {
        SimStopSimulator();
        TxPrintf("<Simulator is dead>\n");
    } else if (n != SIM_GAVE_UP) {
        TxPrintf("Error reading pipe from Rsim.\n");
    }
    return false;
}

// Whether the unread bytes begin with the prompt, once there are enough of
// them: 1 when they do (the prompt and anything after it are dropped, the
// exchange is over), 0 when not, -1 after a failure.
static int simTakePrompt()
{
    while (simUnread < simPromptLen)
        if (!simReadMore()) return -1;
    if (simPromptLen == 0 || memcmp(simReply + simLineStart, simPrompt, (size_t)simPromptLen) != 0)
        return 0;
    simLineStart = simUnread = 0;
    simInterruptsSent = 0;
    return 1;
}

// After a line too long to hand out: the rest of the reply is dropped up
// to the prompt, so that the next exchange does not start inside it (its
// first line would be too long again, for ever).
static void simDrainReply()
{
    for (;;) {
        char *nl;
        while ((nl = simFindNewline()) == nullptr) {
            simLineStart = simUnread = 0;
            if (!simReadMore()) return;
        }
        int dropped = (int)(nl - (simReply + simLineStart)) + 1;
        simLineStart += dropped;
        simUnread -= dropped;
        if (simTakePrompt() != 0) return;
    }
}

int SimGetReplyLine(char **line)
{
    *line = nullptr;
    if (!SimRsimRunning) return 0;
    switch (simTakePrompt()) {
    case -1: return 0;
    case 1: return 1;
    default: break;
    }
    char *nl = simFindNewline();
    while (nl == nullptr && simUnread <= SIM_LINESIZE) {
        if (!simReadMore()) return 0;
        nl = simFindNewline();
    }
    if (nl == nullptr) {
        TxPrintf("Error in SimGetReplyLine  -- Rsim line longer than 256 chars\n");
        simDrainReply();
        return 0;
    }
    *nl = '\0';
    *line = simReply + simLineStart;
    int length = (int)(nl - *line);
    simLineStart += length + 1;
    simUnread -= length + 1;
    if (simUnread == 0) simLineStart = 0;
    return 1;
}

// The first contact: the prompt learnt from the end of a chunk of output,
// then the coordinate question.  1 on success.
static int simWaitForPrompt(const char *message)
{
    simPromptLen = 0;
    bool first = true;
    while (simPromptLen == 0) {
        char chunk[SIM_BUFSIZE];
        int used = 0;
        int n = SimFillBuffer(chunk, &used);
        if (n <= 0) {
            if (n != SIM_GAVE_UP) {
                SimStopSimulator();
                TxPrintf("<Simulator is dead>\n");
            }
            return 0;
        }
        chunk[used] = '\0';
        if (used >= 2 && chunk[used - 2] == '>' && chunk[used - 1] == ' ') {
            int start = used - 2;
            while (start > 0 && chunk[start - 1] != '\n') start--;
            // A longer "prompt" is not taken for one: cut, it would be
            // matched against the start of every later line wrongly.
            if (used - start < SIM_PROMPTSIZE) {
                simPromptLen = used - start;
                memcpy(simPrompt, chunk + start, (size_t)simPromptLen);
                simPrompt[simPromptLen] = '\0';
                used = start;
                chunk[used] = '\0';
            }
        }
        if (first) {
            TxPrintf("Be sure your sim file matches the root cell of this window.\n");
            if (message != nullptr) TxPrintf("%s", message);
            first = false;
        }
        if (used > 0) TxPrintf("%.*s", used, chunk);
    }
    simInterruptsSent = 0;
    simLineStart = simUnread = 0;
    if (!simWriteOrStop("has_coords\n", 11)) return 0;
    SimHasCoords = 0;
    for (;;) {
        char *line;
        if (!SimGetReplyLine(&line)) return 0;
        if (line == nullptr) return 1;
        if (strncmp(line, "YES", 3) == 0) SimHasCoords = 1;
    }
}

int SimTalkToSimulator(int noInteract)
{
    if (!SimRsimRunning) {
        TxPrintf("Rsim not started.\n");
        return 0;
    }
    bool contacted = false;
    if (simFirstContact) {
        if (!simWaitForPrompt(noInteract ? nullptr : simEscapeMessage)) return 0;
        contacted = true;
    }
    if (noInteract) {
        simFirstContact = 0;
        return contacted ? 1 : 0;
    }
    if (!contacted) TxPrintf("%s", simEscapeMessage);
    while (SimRsimRunning) {
        TxPrintf("%s", simPrompt);
        TxFlush();
        if (TxGetLine(simTyped, (int)sizeof simTyped - 1) == nullptr) {
            // End of input: back to the editor, which ends there; the
            // line of the end would otherwise be sent for ever.
            simFirstContact = 0;
            return 0;
        }
        if (strcmp(simTyped, ".") == 0) {
            simFirstContact = 0;
            return 0;
        }
        if (strcmp(simTyped, "q") == 0) {
            SimStopSimulator();
            return 0;
        }
        strcat(simTyped, "\n");
        if (!simWriteOrStop(simTyped, strlen(simTyped)) || !SimPrintReply()) return 0;
    }
    return 0;
}

bool SimPrintReply()
{
    for (;;) {
        char *line;
        if (!SimGetReplyLine(&line)) return false;
        if (line == nullptr) return true;
        TxPrintf("%s\n", line);
    }
}

bool SimWriteNodeCommand(const char *command, const char *node)
{
    simCommandBuf[0] = '\0';
    if (!SimRsimRunning) {
        SimPrintStartHelp();
        return false;
    }
    snprintf(simNodeBuf, sizeof simNodeBuf, "%s", node);
    size_t n = strlen(simNodeBuf);
    if (n > 0 && simNodeBuf[n - 1] == '#') simNodeBuf[n - 1] = '\0';
    int length = snprintf(simCommandBuf, sizeof simCommandBuf, "%s %s\n", command, simNodeBuf);
    if (length < 0 || length >= (int)sizeof simCommandBuf) {
        // Cut, it would be another command; nothing is sent, so no reply
        // is waited for.
        simCommandBuf[0] = '\0';
        TxError("The simulator command for \"%s\" is too long.\n", simNodeBuf);
        return false;
    }
    return simWriteOrStop(simCommandBuf, (size_t)length);
}

void SimPrintStartHelp()
{
    TxPrintf("The simulator must be running before this command can be executed.  To do\n");
    TxPrintf("this enter the command \"rsim <options> <filename>\".  To escape back to\n");
    TxPrintf("Zamix enter \".\" in response to the simulator prompt.\n");
}
