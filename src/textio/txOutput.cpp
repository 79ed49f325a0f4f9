// Terminal output: the terminal's form of TxPrintf and TxError (their entry
// points are the foundation's), keeping the prompt intact, the prompt
// itself, and paging through an external program.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "textio/textio.h"
#include "textio/txInt.h"

bool TxStdinIsatty = false;
bool TxStdoutIsatty = false;

char txPromptChar = '\0';
bool txPromptShown = false;
char txPromptString[2] = "";
char *txEditLine = nullptr;
FILE *txMoreFile = nullptr;
void (*txReprintReadline)() = nullptr;
TxDisplayProcs txDisplay = {};
ClientData txDisplayCd = nullptr;

static char txPromptShownChar = '\0';
static bool txPrintingOn = true;
static int txMorePid = -1;
static bool txMoreFailReported = false;

// The pager; it is not part of this system, and where it is missing output
// simply stays unpaged.
static const char txMoreProgram[] = "/usr/vorn/more";

static void txVPrint(FILE *f, const char *fmt, va_list args)
{
    if (txDisplay.txd_print != nullptr)
        (*txDisplay.txd_print)(f, fmt, args, txDisplayCd);
    else
        vfprintf(f, fmt, args);
}

static inline bool txBothTerminals()
{
    return TxStdinIsatty && TxStdoutIsatty;
}

static void txDrawPrompt(char ch)
{
    if (txBothTerminals()) fputc(ch, stdout);
    fflush(stdout);
    txPromptString[0] = ch;
    txPromptString[1] = '\0';
    txPromptShown = true;
    txPromptShownChar = ch;
}

// Prints with the prompt, when it is shown, taken down first and drawn again
// after.  flush: what is printed is on its way before the prompt comes back
// (stderr needs no flushing).
static void txPrintBesidePrompt(FILE *f, bool flush, const char *fmt, va_list ap)
{
    if (txPromptShown) {
        char shown = txPromptShownChar;
        TxUnPrompt();
        txVPrint(f, fmt, ap);
        if (flush) fflush(f);
        txDrawPrompt(shown);
    } else {
        txVPrint(f, fmt, ap);
        if (flush && f != stderr) fflush(f);
    }
}

static void txPrint(const char *fmt, va_list ap, ClientData)
{
    if (!txPrintingOn) return;
    FILE *f = txMoreFile ? txMoreFile : stdout;
    txPrintBesidePrompt(f, false, fmt, ap);
}

static void txError(const char *fmt, va_list ap, ClientData)
{
    fflush(stdout);
    FILE *f = txMoreFile ? txMoreFile : stderr;
    txPrintBesidePrompt(f, true, fmt, ap);
    fflush(stderr);
}

void txOutputInit()
{
    static const TxOutputProcs procs = {txPrint, txError};
    TxSetOutputProcs(&procs, nullptr);
}

void TxSetDisplayProcs(const TxDisplayProcs *procs, ClientData cd)
{
    RegisterProcs(&txDisplay, &txDisplayCd, procs, cd);
}

void TxFprintf(FILE *f, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    txVPrint(f, fmt, ap);
    va_end(ap);
}

bool TxPrintOn()
{
    bool old = txPrintingOn;
    txPrintingOn = true;
    return old;
}

bool TxPrintOff()
{
    bool old = txPrintingOn;
    txPrintingOn = false;
    return old;
}

void TxFlush()
{
    fflush(stdout);
    fflush(stderr);
}

void TxSetPrompt(char ch)
{
    txPromptChar = ch;
}

void TxPrompt()
{
    if (txPromptShown && txPromptShownChar == txPromptChar) return;
    fflush(stderr);
    if (txPromptShown) TxUnPrompt();
    txDrawPrompt(txPromptChar);
}

void TxUnPrompt()
{
    if (!txPromptShown) return;
    fflush(stderr);
    if (txBothTerminals()) fputs("\b \b", stdout);
    fflush(stdout);
    txPromptString[0] = '\0';
    txPromptShown = false;
}

void TxRestorePrompt()
{
    if (!txPromptShown) return;
    if (txBothTerminals()) fputc(txPromptShownChar, stdout);
    fflush(stdout);
}

// Only write(2) here: the suspend handler calls this.
void TxReprint()
{
    static const char nl = '\n';
    if (write(STDOUT_FILENO, &nl, 1) < 0) return;
    if (txPromptString[0] != '\0' && txBothTerminals()
            && write(STDOUT_FILENO, txPromptString, 1) < 0)
        return;
    if (txReprintReadline != nullptr)
        (*txReprintReadline)();
    else if (txEditLine != nullptr && txEditLine[0] != '\0'
            && write(STDOUT_FILENO, txEditLine, strlen(txEditLine)) < 0)
        return;
}

static void txMoreFailed()
{
    if (txMoreFailReported) return;
    txMoreFailReported = true;
    TxError("Couldn't execute %s to filter output.\n", txMoreProgram);
}

void TxUseMore()
{
    if (txMoreFile != nullptr) {
        ReportBotch("TxUseMore");
        return;
    }

    int data[2];
    if (pipe(data) < 0) {
        txMoreFailed();
        return;
    }
    // A second pipe, closed by a successful exec, tells whether the pager
    // could be started: the child writes its errno into it otherwise.
    int status[2];
    if (pipe2(status, O_CLOEXEC) < 0) {
        close(data[0]);
        close(data[1]);
        txMoreFailed();
        return;
    }

    fflush(stdout);
    fflush(stderr);
    int pid = fork();
    if (pid < 0) {
        close(data[0]);
        close(data[1]);
        close(status[0]);
        close(status[1]);
        txMoreFailed();
        return;
    }
    if (pid == 0) {
        close(data[1]);
        close(status[0]);
        if (data[0] != STDIN_FILENO) {
            dup2(data[0], STDIN_FILENO);
            close(data[0]);
        }
        const char *name = strrchr(txMoreProgram, '/');
        name = name ? name + 1 : txMoreProgram;
        execl(txMoreProgram, name, (char *) nullptr);
        int err = errno;
        ssize_t n = write(status[1], &err, sizeof err);
        (void) n;
        _exit(1);
    }

    ChildRegister(pid);
    close(data[0]);
    close(status[1]);
    int err = 0;
    ssize_t n;
    do {
        n = read(status[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(status[0]);
    if (n > 0) {
        close(data[1]);
        ChildWait(pid, nullptr);
        txMoreFailed();
        return;
    }
    txMoreFile = fdopen(data[1], "w");
    if (txMoreFile == nullptr) {
        close(data[1]);
        ChildWait(pid, nullptr);
        txMoreFailed();
        return;
    }
    txMorePid = pid;
}

void TxStopMore()
{
    if (txMoreFile == nullptr) return;
    fclose(txMoreFile);
    txMoreFile = nullptr;
    ChildWait(txMorePid, nullptr);
    txMorePid = -1;
}
