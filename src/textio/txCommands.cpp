// Input events, input devices, commands and the main command loop.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/select.h>

#include <algorithm>
#include <string>
#include <vector>

#include "macros/macros.h"
#include "parser/parser.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "textio/txInt.h"

int TxCommandCount = 0;

DQueue txInputEvents;
TxInputEvent txLastEvent;

struct TxInputDevice {
    fd_set tx_fdmask;
    TxInputProc tx_inputProc;
    ClientData tx_cdata;
};

static TxInputDevice txInputDevices[TX_MAX_INPUT_DEVICES];
static int txLastInputEntry = -1;
static fd_set txInputDescriptors;       // union of all devices' descriptors
int txMaxFd = -1;                       // highest descriptor in the union

static DQueue txFreeEvents;
static DQueue txFreeCommands;
static unsigned txNumEventsAdded = 0;
static int txButtonMask = 0;            // buttons held, as seen here

static bool txHaveForcedPoint = false;
static Point txForcedPoint;
static int txForcedWid;

static FILE *txLogFile = nullptr;
static bool txLogUpdate = false;

// The typed command the interpreter is evaluating, or NULL.
static TxCommand *txCurrentCommand = nullptr;

// ---- descriptor sets ----

bool txFdIsZero(const fd_set *set)
{
    for (int fd = 0; fd < FD_SETSIZE; fd++)
        if (FD_ISSET(fd, set)) return false;
    return true;
}

void txFdOr(const fd_set *a, fd_set *b)
{
    for (int fd = 0; fd < FD_SETSIZE; fd++)
        if (FD_ISSET(fd, a)) FD_SET(fd, b);
}

static void txFindMaxFd()
{
    txMaxFd = -1;
    for (int fd = FD_SETSIZE - 1; fd >= 0; fd--)
        if (FD_ISSET(fd, &txInputDescriptors)) {
            txMaxFd = fd;
            break;
        }
}

// ---- events and commands ----

void TxCommandsInit()
{
    FD_ZERO(&txInputDescriptors);
    txMaxFd = -1;
    DQueueInit(&txInputEvents, 4);
    DQueueInit(&txFreeEvents, 4);
    DQueueInit(&txFreeCommands, 4);
    txLastEvent.txe_p.p_x = 100;
    txLastEvent.txe_p.p_y = 100;
    txLastEvent.txe_wid = WIND_UNKNOWN_WINDOW;
    txLastEvent.txe_button = TX_NO_BUTTON;
    txLastEvent.txe_buttonAction = 0;
    txLastEvent.txe_ch = '\0';
}

TxInputEvent *TxNewEvent()
{
    TxInputEvent *event = (TxInputEvent *) DQueuePopFront(&txFreeEvents);
    if (event == nullptr) event = (TxInputEvent *) mallocZamix(sizeof(TxInputEvent));
    event->txe_p.p_x = 100;
    event->txe_p.p_y = 100;
    event->txe_wid = WIND_UNKNOWN_WINDOW;
    event->txe_button = TX_NO_BUTTON;
    event->txe_buttonAction = 1;
    event->txe_ch = '\0';
    return event;
}

void TxAddEvent(TxInputEvent *event)
{
    if (event == nullptr) {
        ReportBotch("TxAddEvent");
        return;
    }
    DQueuePushRear(&txInputEvents, event);
    txNumEventsAdded++;
}

void TxFreeEvent(TxInputEvent *event)
{
    if (event == nullptr) {
        ReportBotch("TxFreeEvent");
        return;
    }
    DQueuePushRear(&txFreeEvents, event);
}

TxCommand *TxNewCommand()
{
    TxCommand *cmd = (TxCommand *) DQueuePopFront(&txFreeCommands);
    if (cmd == nullptr) cmd = (TxCommand *) mallocZamix(sizeof(TxCommand));
    cmd->tx_button = TX_NO_BUTTON;
    cmd->tx_buttonAction = 0;
    cmd->tx_argc = 0;
    cmd->tx_argv[0] = nullptr;
    return cmd;
}

void TxFreeCommand(TxCommand *cmd)
{
    if (cmd == nullptr) {
        ReportBotch("TxFreeCommand");
        return;
    }
    DQueuePushRear(&txFreeCommands, cmd);
}

void TxReleaseButtons(int buttons)
{
    txButtonMask &= ~buttons;
}

// ---- input devices ----

void TxAddInputDevice(const fd_set *fds, TxInputProc proc, ClientData cdata)
{
    TxDeleteInputDevice(fds);
    if (txLastInputEntry + 1 >= TX_MAX_INPUT_DEVICES) {
        TxError("Too many input devices.\n");
        return;
    }
    TxInputDevice *dev = &txInputDevices[++txLastInputEntry];
    dev->tx_fdmask = *fds;
    dev->tx_inputProc = proc;
    dev->tx_cdata = cdata;
    txFdOr(fds, &txInputDescriptors);
    txFindMaxFd();
}

void TxAdd1InputDevice(int fd, TxInputProc proc, ClientData cdata)
{
    if (fd < 0 || fd >= FD_SETSIZE) {
        ReportBotch("TxAdd1InputDevice");
        return;
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    TxAddInputDevice(&fds, proc, cdata);
}

void TxDeleteInputDevice(const fd_set *fds)
{
    for (int fd = 0; fd < FD_SETSIZE; fd++)
        if (FD_ISSET(fd, fds)) TxDelete1InputDevice(fd);
}

void TxDelete1InputDevice(int fd)
{
    if (fd < 0 || fd >= FD_SETSIZE) return;
    for (int i = 0; i <= txLastInputEntry; i++) {
        FD_CLR(fd, &txInputDevices[i].tx_fdmask);
        if (txFdIsZero(&txInputDevices[i].tx_fdmask)) {
            for (int j = i; j < txLastInputEntry; j++)
                txInputDevices[j] = txInputDevices[j + 1];
            txLastInputEntry--;
            i--;
        }
    }
    FD_CLR(fd, &txInputDescriptors);
    txFindMaxFd();
}

// Drops every device descriptor that is no longer open (standard input
// closed before the program started, a device that went away): select would
// fail on it at once, again and again.
static bool txDropBadDescriptors()
{
    bool dropped = false;
    for (int fd = 0; fd <= txMaxFd; fd++) {
        if (FD_ISSET(fd, &txInputDescriptors) && fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            TxDelete1InputDevice(fd);
            dropped = true;
        }
    }
    return dropped;
}

// With no device left there is no more input: the end of input, as a device
// reports it.
static void txAddEndOfInput()
{
    TxInputEvent *event = TxNewEvent();
    event->txe_button = TX_EOF;
    event->txe_buttonAction = 0;
    TxAddEvent(event);
}

// Whether an input device has something to read now.
static bool txInputWaiting()
{
    if (txMaxFd < 0) return false;
    fd_set ready = txInputDescriptors;
    struct timeval zero = {0, 0};
    return select(txMaxFd + 1, &ready, nullptr, nullptr, &zero) > 0;
}

bool TxGetInputEvent(bool block, bool stopOnResize)
{
    // The terminate and window-size signals are blocked from the test of
    // their flags until the wait starts, so that neither can slip in
    // between and leave the wait sleeping.
    sigset_t waitSignals, outside, during;
    sigemptyset(&waitSignals);
    sigaddset(&waitSignals, SIGTERM);
    sigaddset(&waitSignals, SIGWINCH);

    bool gotEvent = false;
    for (;;) {
        // Also when a device's handler dropped its descriptor.
        if (txMaxFd < 0) {
            txAddEndOfInput();
            return true;
        }
        fd_set ready = txInputDescriptors;
        struct timespec zero = {0, 0};
        sigprocmask(SIG_BLOCK, &waitSignals, &outside);
        SigCheckTerminate();
        if (stopOnResize && SigWindowResized) {
            sigprocmask(SIG_SETMASK, &outside, nullptr);
            break;
        }
        during = outside;
        sigdelset(&during, SIGTERM);
        sigdelset(&during, SIGWINCH);
        int n = pselect(txMaxFd + 1, &ready, nullptr, nullptr, block ? nullptr : &zero,
                        &during);
        int err = errno;
        sigprocmask(SIG_SETMASK, &outside, nullptr);
        // A signal that came with the input has run its handler by now.
        SigCheckTerminate();
        if (n <= 0) {
            FD_ZERO(&ready);
            if (n < 0) {
                if (err == EINTR) continue;
                if (err == EBADF && txDropBadDescriptors()) continue;
                errno = err;
                perror("zamix");
            }
        }

        for (int i = 0; i <= txLastInputEntry; i++) {
            for (int fd = 0; fd <= txMaxFd; fd++) {
                if (i > txLastInputEntry) break;
                if (!FD_ISSET(fd, &ready) || !FD_ISSET(fd, &txInputDevices[i].tx_fdmask))
                    continue;
                unsigned before = txNumEventsAdded;
                TxInputDevice *dev = &txInputDevices[i];
                (*dev->tx_inputProc)(fd, dev->tx_cdata);
                FD_CLR(fd, &ready);
                if (txNumEventsAdded != before) gotEvent = true;
            }
        }

        if (!block || gotEvent) break;
    }
    return gotEvent;
}

// ---- the forced point ----

void TxSetPoint(int x, int y, int wid)
{
    txHaveForcedPoint = true;
    txForcedPoint.p_x = x;
    txForcedPoint.p_y = y;
    txForcedWid = wid;
}

void TxClearPoint()
{
    txHaveForcedPoint = false;
}

// ---- turning input into commands ----

void TxParseString(const char *line, DQueue *queue, TxInputEvent *event)
{
    if (event == nullptr) event = &txLastEvent;
    const char *text = line;
    while (text != nullptr) {
        TxCommand *cmd = TxNewCommand();
        strncpy(cmd->tx_argstring, text, TX_MAX_CMDLEN);
        cmd->tx_argstring[TX_MAX_CMDLEN - 1] = '\0';
        char *rest;
        if (!ParsSplit(cmd->tx_argstring, TX_MAXARGS, &cmd->tx_argc, cmd->tx_argv, &rest)) {
            TxError("Unable to completely parse command line '%s'\n", line);
            TxFreeCommand(cmd);
            return;
        }
        cmd->tx_button = TX_NO_BUTTON;
        cmd->tx_p = event->txe_p;
        cmd->tx_wid = event->txe_wid;
        DQueuePushRear(queue, cmd);
        // rest lies in the queued command's buffer, which stays put.
        text = rest;
    }
}

static void txQueueButtonCommand(DQueue *queue, TxInputEvent *event, int button)
{
    TxCommand *cmd = TxNewCommand();
    cmd->tx_button = button;
    cmd->tx_buttonAction = button == TX_EOF ? 0 : event->txe_buttonAction;
    cmd->tx_p = event->txe_p;
    cmd->tx_wid = event->txe_wid;
    cmd->tx_argc = 0;
    cmd->tx_argv[0] = nullptr;
    DQueuePushRear(queue, cmd);
}

void txGetInteractiveCommand(bool block, DQueue *queue)
{
    if (txInputEvents.dq_size == 0) {
        TxGetInputEvent(block, true);
        if (txInputEvents.dq_size == 0) return;
    }
    TxInputEvent *event = (TxInputEvent *) DQueuePopFront(&txInputEvents);
    if (event == nullptr) {
        ReportBotch("txGetInteractiveCommand");
        return;
    }
    txLastEvent = *event;

    if (event->txe_button == TX_EOF) {
        // A poll drops it: the device reports the end again at the next wait.
        if (block) txQueueButtonCommand(queue, event, TX_EOF);
        TxFreeEvent(event);
        return;
    }

    if (event->txe_button == TX_NO_BUTTON && txButtonMask != 0) {
        // Release the held buttons first, then handle the key.  The bits
        // stay in the mask until the releases are handled, or the mask
        // would not change then and the releases would be dropped.
        DQueuePushFront(&txInputEvents, event);
        for (int bit = 1; bit <= TX_RIGHT_BUTTON; bit <<= 1) {
            if (!(txButtonMask & bit)) continue;
            TxInputEvent *up = TxNewEvent();
            up->txe_p = event->txe_p;
            up->txe_wid = event->txe_wid;
            up->txe_button = bit;
            up->txe_buttonAction = TX_BUTTON_UP;
            up->txe_ch = '\0';
            DQueuePushFront(&txInputEvents, up);
        }
        return;
    }

    if (event->txe_button == TX_NO_BUTTON) {
        char c = event->txe_ch;
        int code = event->txe_buttonAction;
        TxFreeEvent(event);

        if (c == ':' || c == ';') {
            static char line[TX_MAX_CMDLEN];
            if (TxGetLinePrompt(line, sizeof line, ":") != nullptr) {
                if (line[0] != '\0') MacroDefine('.', 0, line);
                TxParseString(line, queue, nullptr);
            }
            return;
        }

        bool interactive;
        char *macro = MacroRetrieve(c, code, &interactive);
        if (macro == nullptr) {
            if (c == '\n') {
                if (TxStdinIsatty && TxStdoutIsatty) TxPrintf("%c\n", '>');
            } else {
                char *name = MacroName(c, code);
                TxError("Unknown macro or short command: '%s'\n", name);
                freeZamix(name);
            }
            return;
        }
        if (interactive) {
            static char line[TX_MAX_CMDLEN];
            if (TxGetLinePreset(line, sizeof line, ":", macro) != nullptr) {
                if (line[0] != '\0') MacroDefine('.', 0, line);
                TxParseString(line, queue, nullptr);
            }
        } else {
            TxParseString(macro, queue, nullptr);
        }
        freeZamix(macro);
        return;
    }

    // A mouse button.
    int oldMask = txButtonMask;
    if (event->txe_buttonAction == TX_BUTTON_UP)
        txButtonMask &= ~event->txe_button;
    else
        txButtonMask |= event->txe_button;
    if (txButtonMask != oldMask) txQueueButtonCommand(queue, event, event->txe_button);
    TxFreeEvent(event);
}

// How a physical line of a command file ended.
enum TxLineEnd {
    TX_LINE_NONE,       // end of file, nothing read
    TX_LINE_WHOLE,      // at its newline
    TX_LINE_LAST,       // at the end of the file, without a newline
    TX_LINE_CUT,        // longer than the room: the rest was read and dropped
    TX_LINE_STOPPED,    // an interrupt came while the rest was being dropped
};

// Reads one physical line into buf (room bytes; *len bytes stored, then a
// NUL, the newline taken off).  The line is measured by what was read: a
// NUL byte inside it ends the text a command sees, not the line.  Dropping
// the rest of an over-long line can take for ever (/dev/zero), so it heeds
// the interrupt and the terminate signal.
static TxLineEnd txReadFileLine(FILE *f, char *buf, int room, int *len)
{
    int n = 0;
    int c;
    while ((c = getc(f)) != EOF && c != '\n') {
        if (n == room - 1) break;
        buf[n++] = (char) c;
    }
    buf[n] = '\0';
    *len = n;
    if (c == '\n') return TX_LINE_WHOLE;
    if (c == EOF) return n == 0 ? TX_LINE_NONE : TX_LINE_LAST;
    while ((c = getc(f)) != EOF && c != '\n') {
        SigCheckTerminate();
        if (SigInterruptPending) return TX_LINE_STOPPED;
    }
    return TX_LINE_CUT;
}

void txGetFileCommand(FILE *f, DQueue *queue)
{
    char line[TX_MAX_CMDLEN];
    for (;;) {
        int used = 0;
        bool cut = false;
        for (;;) {
            int n;
            TxLineEnd end = txReadFileLine(f, line + used, (int) sizeof line - used, &n);
            if (end == TX_LINE_NONE || end == TX_LINE_STOPPED) return;
            if (end == TX_LINE_CUT) {
                cut = true;
                break;
            }
            // A backslash that ends a line joins the next line in its place.
            if (end == TX_LINE_WHOLE && n > 0 && line[used + n - 1] == '\\'
                && (int) sizeof line - (used + n - 1) > 1) {
                used += n - 1;
                continue;
            }
            break;
        }

        const char *p = line;
        while (*p == ' ' || *p == '\t') p++;
        if (*p == '\0' || *p == '#') continue;
        // The rest of the line was dropped, not run as a command of its own.
        if (cut) TxError("WARNING: input string too long; truncated\n");

        const char *start = line;
        if (line[0] == ':' || line[0] == ';') start++;
        TxParseString(start, queue, nullptr);
        return;
    }
}

// ---- the modules above the main loop ----

static TxEvaluateProc txEvaluate = nullptr;
static ClientData txEvaluateCd = nullptr;
static TxWindowProcs txWindows = {};
static ClientData txWindowsCd = nullptr;
static TxCheckerProcs txChecker = {};
static ClientData txCheckerCd = nullptr;
static TxExitProc txExit = nullptr;
static ClientData txExitCd = nullptr;

void TxSetInterpreter(TxEvaluateProc proc, ClientData cd)
{
    txEvaluate = proc;
    txEvaluateCd = cd;
}

void TxSetWindowProcs(const TxWindowProcs *procs, ClientData cd)
{
    RegisterProcs(&txWindows, &txWindowsCd, procs, cd);
}

void TxSetCheckerProcs(const TxCheckerProcs *procs, ClientData cd)
{
    RegisterProcs(&txChecker, &txCheckerCd, procs, cd);
}

void TxSetExitProc(TxExitProc proc, ClientData cd)
{
    txExit = proc;
    txExitCd = cd;
}

static int txSendCommand(TxCommand *cmd)
{
    return txWindows.txw_sendCommand != nullptr ? (*txWindows.txw_sendCommand)(cmd, txWindowsCd)
                                                : 0;
}

static void txUpdateWindows()
{
    if (txWindows.txw_update != nullptr) (*txWindows.txw_update)(txWindowsCd);
}

static bool txCheckerPending()
{
    return txChecker.txc_pending != nullptr && (*txChecker.txc_pending)(txCheckerCd);
}

[[noreturn]] static void txExitProgram(int status)
{
    if (txExit != nullptr) (*txExit)(status, txExitCd);
    TxResetTerminal();
    fflush(stderr);
    fflush(stdout);
    exit(status);
}

// ---- the main loop ----

static void txFlushDisplay()
{
    if (txDisplay.txd_flush != nullptr) (*txDisplay.txd_flush)(txDisplayCd);
}

static void txStartInput()
{
    if (txDisplay.txd_startInput != nullptr) (*txDisplay.txd_startInput)(txDisplayCd);
    txFlushDisplay();
}

static void txStopInput(bool flush)
{
    if (txDisplay.txd_stopInput != nullptr) (*txDisplay.txd_stopInput)(txDisplayCd);
    if (flush) txFlushDisplay();
}

void TxDispatch(FILE *f)
{
    bool fileMode = f != nullptr;
    TxCommand *outerCommand = txCurrentCommand;
    DQueue queue;
    DQueueInit(&queue, 4);

    for (;;) {
        SigCheckTerminate();
        if (fileMode) {
            // A read error would never reach the end of the file.
            if (feof(f) || ferror(f)) break;
            if (SigInterruptPending) {
                TxPrintf("[Read-in of command file aborted]\n");
                break;
            }
            if (!SigWindowResized) txGetFileCommand(f, &queue);
        } else {
            // An interrupt typed while idle is forgotten.
            SigInterruptOnInput = 0;
            SigInterruptPending = 0;
            txGetInteractiveCommand(false, &queue);
            if (queue.dq_size == 0) {
                txUpdateWindows();
                if (SigInterruptPending) TxPrintf("[Redisplay Interrupted]\n");
                txGetInteractiveCommand(false, &queue);
            }
            if (!SigWindowResized && queue.dq_size == 0) {
                if (txCheckerPending()) {
                    // Input must stop the checker from the moment its prompt
                    // shows, also input that came after the last look.
                    SigInputArrived = 0;
                    SigInterruptPending = 0;
                    SigInterruptOnInput = 1;
                    if (txInputWaiting()) SigInterruptPending = 1;
                    TxSetPrompt(']');
                    TxPrompt();
                    txStartInput();
                    (*txChecker.txc_run)(txCheckerCd);
                    TxUnPrompt();
                    SigInputArrived = 0;
                    SigInterruptOnInput = 0;
                    SigInterruptPending = 0;
                    txStopInput(false);
                    txUpdateWindows();
                    if (SigInterruptPending) TxPrintf("[DRC Redisplay Interrupted]\n");
                }
                TxSetPrompt('>');
                TxPrompt();
                txStartInput();
                txGetInteractiveCommand(true, &queue);
                TxUnPrompt();
                txStopInput(true);
                SigInterruptPending = 0;
                SigInputArrived = 0;
            }
        }

        if (SigWindowResized) txUpdateWindows();

        TxCommand *cmd;
        while ((cmd = (TxCommand *) DQueuePopFront(&queue)) != nullptr) {
            if (cmd->tx_button == TX_EOF) {
                TxError("EOF encountered on input stream -- Zamix exiting.\n");
                txExitProgram(1);
            }
            if (txHaveForcedPoint) {
                cmd->tx_p = txForcedPoint;
                cmd->tx_wid = txForcedWid;
                if (!fileMode) txHaveForcedPoint = false;
            }
            if (!fileMode && txLogFile != nullptr) txLogCommand(cmd);
            if (cmd->tx_button == TX_NO_BUTTON) {
                txCurrentCommand = cmd;
                if (txEvaluate != nullptr)
                    (*txEvaluate)(cmd->tx_argc, cmd->tx_argv, fileMode, txEvaluateCd);
                else
                    TxLispDispatch(cmd->tx_argc, cmd->tx_argv, false, fileMode);
                TxFreeCommand(cmd);
                txCurrentCommand = nullptr;
            } else {
                txSendCommand(cmd);
                TxFreeCommand(cmd);
                TxCommandCount++;
            }
            SigCheckTerminate();
        }
    }

    TxCommand *cmd;
    while ((cmd = (TxCommand *) DQueuePopFront(&queue)) != nullptr) TxFreeCommand(cmd);
    DQueueFree(&queue);
    txCurrentCommand = outerCommand;
}

TxCommand *TxCurrentCommand()
{
    return txCurrentCommand;
}

int TxLispDispatch(int argc, char **argv, bool trace, bool fileMode)
{
    // Without a typed command being evaluated (the interpreter called from
    // elsewhere) a spare record stands in, at the last event's point.
    static TxCommand spare;
    TxCommand *cmd = txCurrentCommand;
    if (cmd == nullptr) {
        cmd = &spare;
        cmd->tx_button = TX_NO_BUTTON;
        cmd->tx_buttonAction = 0;
        cmd->tx_p = txLastEvent.txe_p;
        cmd->tx_wid = txLastEvent.txe_wid;
    }

    // The words may come from the record itself: build the text aside.
    char text[TX_MAX_CMDLEN];
    int offsets[TX_MAXARGS];
    if (argc < 0 || argc > TX_MAXARGS) {
        TxError("Too many arguments.\n");
        return 0;
    }
    size_t used = 0;
    for (int i = 0; i < argc; i++) {
        size_t n = strlen(argv[i]) + 1;
        if (used + n > sizeof text) {
            TxError("Command too long.\n");
            return 0;
        }
        memcpy(text + used, argv[i], n);
        offsets[i] = (int) used;
        used += n;
    }
    memcpy(cmd->tx_argstring, text, used);
    cmd->tx_argc = argc;
    for (int i = 0; i < argc; i++) cmd->tx_argv[i] = cmd->tx_argstring + offsets[i];
    if (argc < TX_MAXARGS) cmd->tx_argv[argc] = nullptr;

    Point savedPoint = cmd->tx_p;
    int savedWid = cmd->tx_wid;
    if (txHaveForcedPoint) {
        cmd->tx_p = txForcedPoint;
        cmd->tx_wid = txForcedWid;
        if (!fileMode) txHaveForcedPoint = false;
    }
    if (trace) TxPrintCommand(cmd);
    int result = txSendCommand(cmd);
    cmd->tx_p = savedPoint;
    cmd->tx_wid = savedWid;
    TxCommandCount++;
    return result;
}

// ---- the command log ----

void TxLogCommands(const char *fileName, bool update)
{
    if (txLogFile != nullptr) {
        fclose(txLogFile);
        txLogFile = nullptr;
    }
    if (fileName == nullptr) return;
    txLogUpdate = update;
    txLogFile = fopen(fileName, "w");
    if (txLogFile == nullptr) TxError("Could not open file '%s' for writing.\n", fileName);
}

static const char *txButtonName(int button)
{
    switch (button) {
        case TX_LEFT_BUTTON: return "left";
        case TX_MIDDLE_BUTTON: return "middle";
        case TX_RIGHT_BUTTON: return "right";
        default: return "unknown";
    }
}

// The words as a line that the splitter cuts into the same words again, so
// that sourcing a log repeats what was typed.  The words still carry the
// double quotes they were typed with; what the splitter would take apart
// outside them (a blank, ';', a double quote that closes no string, a
// backslash that would join the next line) is written in the 'c' form.
static std::string txLogLine(int argc, char **argv)
{
    std::string text;
    std::vector<bool> bare;     // a single quote written as it is
    auto put = [&](char c, bool quote) {
        text.push_back(c);
        bare.push_back(quote);
    };
    auto putQuoted = [&](char c) {
        put('\'', false);
        put(c, false);
        put('\'', false);
    };
    for (int i = 0; i < argc; i++) {
        if (i > 0) put(' ', false);
        const char *w = argv[i];
        for (size_t k = 0; w[k] != '\0'; k++) {
            char c = w[k];
            if (c == '"') {
                // A string the splitter reads whole is written as it is.
                size_t e = k + 1;
                while (w[e] != '\0' && w[e] != '"') e += (w[e] == '\\' && w[e + 1] != '\0') ? 2 : 1;
                if (w[e] == '"') {
                    for (; k < e; k++) put(w[k], false);
                    put(w[e], false);
                } else {
                    putQuoted(c);
                }
            } else if (c == ';' || isspace((unsigned char) c)) {
                putQuoted(c);
            } else if (c == '\\' && w[k + 1] == '\0' && i == argc - 1) {
                putQuoted(c);
            } else {
                put(c, c == '\'');
            }
        }
    }

    // A single quote written as it is would be read as the start of the 'c'
    // form when the character after the next is a quote: such a quote is
    // itself written in the 'c' form.  Decided from the end of the line,
    // where what follows each quote is already known (the text is built
    // backwards).
    std::string out;
    for (size_t i = text.size(); i-- > 0;) {
        size_t n = out.size();
        if (bare[i] && n >= 2 && out[n - 2] == '\'')
            out.append("'''");
        else
            out.push_back(text[i]);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

void txLogCommand(TxCommand *cmd)
{
    if (txLogFile == nullptr) return;
    if (cmd->tx_wid >= 0)
        fprintf(txLogFile, ":setpoint %d %d %d\n", cmd->tx_p.p_x, cmd->tx_p.p_y, cmd->tx_wid);
    else
        fprintf(txLogFile, ":setpoint %d %d\n", cmd->tx_p.p_x, cmd->tx_p.p_y);
    if (cmd->tx_argc > 0) {
        std::string line = txLogLine(cmd->tx_argc, cmd->tx_argv);
        fprintf(txLogFile, ":%s\n", line.c_str());
    } else if (cmd->tx_button != TX_NO_BUTTON) {
        fprintf(txLogFile, ":pushbutton %s %s\n", txButtonName(cmd->tx_button),
                cmd->tx_buttonAction == TX_BUTTON_UP ? "up" : "down");
    } else {
        return;
    }
    if (txLogUpdate) fputs(":updatedisplay\n", txLogFile);
    fflush(txLogFile);
}

// ---- debugging prints ----

static void txPrintButton(int button, int action)
{
    switch (button) {
        case TX_LEFT_BUTTON: TxError("Left button"); break;
        case TX_MIDDLE_BUTTON: TxError("Middle button"); break;
        case TX_RIGHT_BUTTON: TxError("Right button"); break;
        default: TxError("UNKNOWN button"); break;
    }
    switch (action) {
        case TX_BUTTON_DOWN: TxError(" down"); break;
        case TX_BUTTON_UP: TxError(" up"); break;
        default: TxError(" UNKNOWN-ACTION"); break;
    }
}

static void txPrintPlace(Point p, int wid)
{
    TxError(" at (%d, %d)\n    Window: ", p.p_x, p.p_y);
    if (wid == WIND_NO_WINDOW)
        TxError("none\n");
    else if (wid == WIND_UNKNOWN_WINDOW)
        TxError("unknown\n");
    else
        TxError("%d\n", wid);
}

void TxPrintEvent(TxInputEvent *event)
{
    TxError("Input event at 0x%x\n    ", (unsigned) (uintptr_t) event);
    if (event->txe_button == TX_EOF) {
        TxError("EOF event");
    } else if (event->txe_button == TX_NO_BUTTON) {
        char name[8];
        TxError("Character '%s'", TxCharName(name, event->txe_ch));
    } else {
        txPrintButton(event->txe_button, event->txe_buttonAction);
    }
    txPrintPlace(event->txe_p, event->txe_wid);
}

void TxPrintCommand(TxCommand *cmd)
{
    TxError("Command at 0x%x\n    ", (unsigned) (uintptr_t) cmd);
    if (cmd->tx_button == TX_NO_BUTTON) {
        TxError("Text command with %d words: ", cmd->tx_argc);
        for (int i = 0; i < cmd->tx_argc; i++) {
            char word[200];
            int n = 0;
            for (const char *s = cmd->tx_argv[i]; *s && n < 199; s++)
                word[n++] = isprint((unsigned char) *s) ? *s : '*';
            word[n] = '\0';
            TxError(" \"%s\"", word);
        }
    } else if (cmd->tx_button == TX_EOF) {
        TxError("EOF event");
    } else {
        txPrintButton(cmd->tx_button, cmd->tx_buttonAction);
    }
    txPrintPlace(cmd->tx_p, cmd->tx_wid);
}

// ---- for the tests ----

TxInputProc txDeviceProc(int fd)
{
    for (int i = 0; i <= txLastInputEntry; i++)
        if (FD_ISSET(fd, &txInputDevices[i].tx_fdmask)) return txInputDevices[i].tx_inputProc;
    return nullptr;
}

void TxReset()
{
    while (TxInputEvent *e = (TxInputEvent *) DQueuePopFront(&txInputEvents)) freeZamix(e);
    while (TxInputEvent *e = (TxInputEvent *) DQueuePopFront(&txFreeEvents)) freeZamix(e);
    while (TxCommand *c = (TxCommand *) DQueuePopFront(&txFreeCommands)) freeZamix(c);
    txLastInputEntry = -1;
    FD_ZERO(&txInputDescriptors);
    txMaxFd = -1;
    txButtonMask = 0;
    txHaveForcedPoint = false;
    TxLogCommands(nullptr, false);
    txCurrentCommand = nullptr;
    TxSetInterpreter(nullptr, nullptr);
    TxSetWindowProcs(nullptr, nullptr);
    TxSetCheckerProcs(nullptr, nullptr);
    TxSetExitProc(nullptr, nullptr);
    TxSetDisplayProcs(nullptr, nullptr);
}
