// Terminal input: the terminal's modes, characters from the input queue,
// lines read with GNU readline and with the program's own small editor.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include <readline/history.h>
#include <readline/readline.h>

#include "signals/signals.h"
#include "textio/textio.h"
#include "textio/txInt.h"

static struct termios txSavedTerm;      // the terminal's own settings
static bool txHaveSavedTerm = false;
// Edit characters of the saved settings; none is known before they are read.
static int txEraseChar = -1, txKillChar = -1, txEofChar = -1;

static char txStderrBuf[BUFSIZ];

// The terminal's part in a terminal stop (called from the suspend handler).
static void txSuspendStop(ClientData)
{
    TxResetTerminal();
}

static void txSuspendResume(ClientData)
{
    TxSetTerminal();
    TxReprint();
}

void TxInit()
{
    // Messages are written in one piece when TxError flushes.
    setvbuf(stderr, txStderrBuf, _IOFBF, sizeof txStderrBuf);
    setvbuf(stdin, nullptr, _IONBF, 0);
    TxStdinIsatty = isatty(STDIN_FILENO);
    TxStdoutIsatty = isatty(STDOUT_FILENO);
    txOutputInit();
    static const SigSuspendProcs suspend = {txSuspendStop, txSuspendResume};
    SigSetTerminalProcs(&suspend, nullptr);
    TxCommandsInit();
}

void txGetTermState(struct termios *state)
{
    tcgetattr(STDIN_FILENO, state);
}

void txSetTermState(struct termios *state)
{
    tcsetattr(STDIN_FILENO, TCSANOW, state);
}

static int txEditChar(cc_t c)
{
    return c == _POSIX_VDISABLE ? -1 : (int) (signed char) c;
}

// Safe in a signal handler (the suspend handler calls it).
void TxSetTerminal()
{
    if (!TxStdinIsatty) return;
    if (!txHaveSavedTerm) {
        txGetTermState(&txSavedTerm);
        txHaveSavedTerm = true;
        txEraseChar = txEditChar(txSavedTerm.c_cc[VERASE]);
        txKillChar = txEditChar(txSavedTerm.c_cc[VKILL]);
        txEofChar = txEditChar(txSavedTerm.c_cc[VEOF]);
    }
    struct termios raw = txSavedTerm;
    raw.c_lflag = ISIG;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    txSetTermState(&raw);
}

void TxResetTerminal()
{
    if (TxStdinIsatty && txHaveSavedTerm) txSetTermState(&txSavedTerm);
}

// The next key from the input queue; *eof at end of input.  Mouse buttons
// that arrive meanwhile are dropped.
static int txNextChar(bool *eof)
{
    *eof = false;
    for (;;) {
        if (txInputEvents.dq_size == 0) TxGetInputEvent(true, false);
        TxInputEvent *event = (TxInputEvent *) DQueuePopFront(&txInputEvents);
        if (event == nullptr) {
            ReportBotch("TxGetChar");
            *eof = true;
            return -1;
        }
        txLastEvent = *event;
        int button = event->txe_button;
        char ch = event->txe_ch;
        TxFreeEvent(event);
        if (button == TX_EOF) {
            *eof = true;
            return -1;
        }
        if (button == TX_NO_BUTTON) return (int) (signed char) ch;
    }
}

int TxGetChar()
{
    bool eof;
    return txNextChar(&eof);
}

// ---- GNU readline ----

static const char *txPreset = nullptr;

static int txReadlineGetc(FILE *)
{
    bool eof;
    int c = txNextChar(&eof);
    return eof ? EOF : (unsigned char) c;
}

// Readline asks whether more of a key sequence has arrived; the keys may
// already wait in our own queue rather than on the descriptor.
static int txReadlineInputAvailable()
{
    if (txInputEvents.dq_size > 0) return 1;
    if (txMaxFd < 0) return 0;
    TxGetInputEvent(false, false);
    if (txInputEvents.dq_size > 0) return 1;
    struct timeval wait = {0, 100000};
    select(0, nullptr, nullptr, nullptr, &wait);
    TxGetInputEvent(false, false);
    return txInputEvents.dq_size > 0;
}

static int txReadlineStartup()
{
    if (txPreset != nullptr && txPreset[0] != '\0') rl_insert_text(txPreset);
    return 0;
}

// Only write(2): runs in the suspend handler.  Readline's cursor is then
// at the end of the line it thinks it shows.
static void txReadlineReprint()
{
    if (!(TxStdinIsatty && TxStdoutIsatty)) return;
    if (rl_prompt != nullptr && write(STDOUT_FILENO, rl_prompt, strlen(rl_prompt)) < 0) return;
    if (rl_line_buffer != nullptr && rl_end > 0 && write(STDOUT_FILENO, rl_line_buffer, rl_end) < 0)
        return;
}

// Lines kept for recall; only lines typed at a terminal are kept.
#define TX_HISTORY_LINES 500

// Keeps a non-empty typed line in the history, copies it into the caller's
// buffer (cut to fit) and releases it; back to single-character mode.
static char *txGetLineDone(char *buf, int len, char *line)
{
    if (line != nullptr && line[0] != '\0' && TxStdinIsatty) add_history(line);

    char *result = nullptr;
    if (line != nullptr) {
        if (len > 0) {
            size_t n = strlen(line);
            if (n >= (size_t) len) {
                TxPrintf("WARNING: input string too long; truncated\n");
                n = len - 1;
            }
            memcpy(buf, line, n);
            buf[n] = '\0';
        }
        result = buf;
        free(line);
    }
    TxSetTerminal();
    return result;
}

static void txReadlineInit()
{
    static bool done = false;
    if (done) return;
    done = true;
    rl_readline_name = "zamix";
    // Our own handlers stay in charge of the signals.
    rl_catch_signals = 0;
    rl_catch_sigwinch = 0;
    using_history();
    stifle_history(TX_HISTORY_LINES);
}

// Without a terminal (a script piped in) the line is taken as it comes:
// readline would treat its tabs and control characters as editing keys.
// A malloc'd copy like readline's, or NULL at end of input.  Beyond len
// bytes (the caller's buffer, which takes len - 1) the rest of the line is
// dropped; dropping it stops at an interrupt (a line without end must not
// hold the program), and then no line is returned.
static char *txReadPlainLine(const char *preset, int len)
{
    size_t keep = len > 0 ? (size_t) len : 0;
    std::string line = preset != nullptr ? preset : "";
    if (line.size() > keep) line.resize(keep);
    for (;;) {
        bool eof;
        int c = txNextChar(&eof);
        if (eof) {
            if (line.empty()) return nullptr;
            break;
        }
        if (c == '\n') break;
        if (line.size() < keep)
            line.push_back((char) c);
        else if (SigInterruptPending)
            return nullptr;
    }
    return strdup(line.c_str());
}

char *TxGetLinePreset(char *buf, int len, const char *prompt, const char *preset)
{
    TxUnPrompt();
    if (!TxStdinIsatty) return txGetLineDone(buf, len, txReadPlainLine(preset, len));
    txReadlineInit();
    rl_getc_function = txReadlineGetc;
    rl_input_available_hook = txReadlineInputAvailable;
    rl_startup_hook = txReadlineStartup;
    // Output that goes to a file or a pipe gets neither the prompt nor the
    // echo.
    static FILE *txNowhere = nullptr;
    if (TxStdoutIsatty) {
        rl_outstream = stdout;
        // The window may have changed size since the last line.
        if (rl_instream != nullptr) rl_reset_screen_size();
    } else {
        if (txNowhere == nullptr) txNowhere = fopen("/dev/null", "w");
        rl_outstream = txNowhere ? txNowhere : stdout;
    }
    txPreset = preset;
    TxResetTerminal();

    txReprintReadline = txReadlineReprint;
    char *line = readline(prompt ? prompt : ":");
    txReprintReadline = nullptr;
    txPreset = nullptr;
    return txGetLineDone(buf, len, line);
}

char *TxGetLinePrompt(char *buf, int len, const char *prompt)
{
    return TxGetLinePreset(buf, len, prompt, nullptr);
}

// ---- the program's own line editor (single-character mode) ----

static void txRubout()
{
    fputs("\b \b", stdout);
}

char *TxGetLinePfix(char *buf, int len, const char *prefix)
{
    if (len <= 0) return buf;

    TxUnPrompt();
    buf[0] = '\0';
    txEditLine = buf;
    fflush(stderr);

    int n = 0;
    if (prefix != nullptr) {
        while (prefix[n] != '\0' && n < len - 1) {
            buf[n] = prefix[n];
            printf("%c", prefix[n]);
            n++;
        }
    }

    char *result = buf;
    for (;;) {
        buf[n] = '\0';
        if (n >= len - 1) break;
        fflush(stdout);
        bool eof;
        int c = txNextChar(&eof);
        if (eof || (txEofChar != -1 && c == txEofChar)) {
            TxError("\nEOF encountered on input stream.\n");
            result = nullptr;
            break;
        }
        if (c == '\n') break;
        if (c == '\t') {
            int promptLen = (int) strlen(txPromptString);
            do {
                buf[n++] = ' ';
                putchar(' ');
            } while ((n + promptLen) % 8 != 0 && n < len - 1);
        } else if (txEraseChar != -1 && c == txEraseChar) {
            if (n > 0) {
                n--;
                txRubout();
            }
        } else if (txKillChar != -1 && c == txKillChar) {
            while (n > 0) {
                n--;
                txRubout();
            }
        } else {
            buf[n++] = (char) c;
            printf("%c", c);
        }
    }

    putchar('\n');
    fflush(stdout);
    txPromptShown = false;
    txPromptString[0] = '\0';
    txEditLine = nullptr;
    return result;
}

char *TxGetLine(char *buf, int len)
{
    return TxGetLinePfix(buf, len, nullptr);
}

void TxMore(const char *text)
{
    static const char suffix[] = " --more-- (Hit <RETURN> to continue)";
    char prompt[512];
    char line[512];
    // A long text is cut so that the suffix always shows.
    int room = (int) (sizeof prompt - sizeof suffix);
    snprintf(prompt, sizeof prompt, "%.*s%s", room, text, suffix);
    TxGetLinePrompt(line, sizeof line, prompt);
}
