// textio: terminal input and output, input events, commands and the main
// command loop.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <sys/select.h>

#include "utils/utils.h"

// ---- terminal output ----

// Formatted output to the terminal, keeping the prompt intact: TxPrintf on
// standard output, TxError on standard error (flushed).  Both go into the
// pager while paging.  Their entry points are the foundation's (utils), for
// code below this module; TxInit registers this module's form of them.
void TxFprintf(FILE *f, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
bool TxPrintOn();       // TxPrintf prints again; returns the previous state
bool TxPrintOff();      // TxPrintf is silent (TxError never is)
void TxFlush();         // standard output, then standard error

// The one-character prompt.  It is drawn only when standard input and
// standard output are both terminals.
void TxSetPrompt(char ch);
void TxPrompt();
void TxUnPrompt();
void TxRestorePrompt();
// A newline, the prompt and the line being typed again (after the process
// was suspended).  Safe to call from a signal handler.
void TxReprint();

// Paging of long listings through an external program.
void TxUseMore();
void TxStopMore();

// Whether standard input and standard output are terminals (set by TxInit).
extern bool TxStdinIsatty;
extern bool TxStdoutIsatty;

// ---- terminal input ----

// Once, first in the early start-up: the terminal's form of TxPrintf and
// TxError, the terminal's part in suspending the process, the event queues.
void TxInit();
void TxSetTerminal();   // single-character mode (when standard input is a terminal)
void TxResetTerminal(); // the terminal's own settings again

int TxGetChar();        // next character typed (sign-extended), -1 at end of input
// A line read with line editing and history (prompt NULL: ":"); the preset
// text stands editable after the prompt.  The buffer, or NULL at end of
// input.
char *TxGetLinePreset(char *buf, int len, const char *prompt, const char *preset);
char *TxGetLinePrompt(char *buf, int len, const char *prompt);
// A line read in single-character mode, starting from the prefix.
char *TxGetLinePfix(char *buf, int len, const char *prefix);
char *TxGetLine(char *buf, int len);
// Shows text with " --more-- (Hit <RETURN> to continue)" and waits for a line.
void TxMore(const char *text);

// ---- input events and commands ----

#define TX_MAXARGS 50       // word slots of a command (the splitter fills at most 49)
#define TX_MAX_CMDLEN 1000  // bytes of a command's text buffer
#define TX_MAX_INPUT_DEVICES 20

// Buttons of events and commands.
#define TX_NO_BUTTON 0      // a key, or a typed (text) command
#define TX_LEFT_BUTTON 1
#define TX_MIDDLE_BUTTON 2
#define TX_RIGHT_BUTTON 4
#define TX_EOF 8            // end of input

// Button actions.
#define TX_BUTTON_DOWN 0
#define TX_BUTTON_UP 1

// Window identifiers of events and commands that name no window.
#define WIND_UNKNOWN_WINDOW (-2)  // to be found from the point
#define WIND_NO_WINDOW (-3)

// One raw input event.
struct TxInputEvent {
    Point txe_p;            // screen point of the cursor
    int txe_wid;            // window 0..31, or one of the two above
    int txe_button;         // TX_NO_BUTTON for a key
    int txe_buttonAction;   // button: TX_BUTTON_DOWN/UP; key: extended key code
    char txe_ch;            // the character of a key
};

// One command: typed words or a mouse button.
struct TxCommand {
    Point tx_p;
    int tx_button;          // TX_NO_BUTTON for a typed command
    int tx_buttonAction;
    int tx_argc;
    char *tx_argv[TX_MAXARGS];
    int tx_wid;
    char tx_argstring[TX_MAX_CMDLEN];
};

// Reads the input that is ready on fd and appends events with TxAddEvent.
typedef void (*TxInputProc)(int fd, ClientData cdata);

// Commands executed so far.
extern int TxCommandCount;

void TxCommandsInit();
TxInputEvent *TxNewEvent();     // set to the defaults (point 100,100, window -2, ...)
void TxAddEvent(TxInputEvent *event);
void TxFreeEvent(TxInputEvent *event);
TxCommand *TxNewCommand();
void TxFreeCommand(TxCommand *cmd);

// Input devices: descriptors whose input a handler turns into events.
void TxAddInputDevice(const fd_set *fds, TxInputProc proc, ClientData cdata);
void TxAdd1InputDevice(int fd, TxInputProc proc, ClientData cdata);
void TxDeleteInputDevice(const fd_set *fds);
void TxDelete1InputDevice(int fd);
// Waits (block) or polls for input and runs the handlers; TRUE when an
// event was added.  With stopOnResize a window-size change ends the wait.
// A descriptor that is not open is dropped from the devices; with no device
// left, an end-of-input event is added.
bool TxGetInputEvent(bool block, bool stopOnResize);

// Forces the point and window of the next command(s).
void TxSetPoint(int x, int y, int wid);
void TxClearPoint();

// Splits a line into commands and appends them to the queue, with the
// point and window of event (NULL: the last input event).
void TxParseString(const char *line, DQueue *queue, TxInputEvent *event);

// The main loop (file NULL: the terminal; it then never returns), or the
// reading of one command file.
void TxDispatch(FILE *f);
// Runs one editor command for the command interpreter; the result of
// WindSendCommand (0: not found or ambiguous).
int TxLispDispatch(int argc, char **argv, bool trace, bool fileMode);
// The typed command the interpreter is evaluating, or NULL.
TxCommand *TxCurrentCommand();

// The command log (name NULL: stop logging).
void TxLogCommands(const char *fileName, bool update);

void TxPrintEvent(TxInputEvent *event);
void TxPrintCommand(TxCommand *cmd);
// Removes buttons from the mask of buttons the text layer sees held down.
void TxReleaseButtons(int buttons);

// ---- what the main loop asks of the modules above it ----
//
// Each of them registers its part when it initialises (the registration is
// copied); until then, and with NULL, the main loop does without it as said.

// The command interpreter (LispInit): evaluates the words of a typed
// command.  None: they go straight to TxLispDispatch.
typedef void (*TxEvaluateProc)(int argc, char **argv, bool fromCommandFile, ClientData cd);
void TxSetInterpreter(TxEvaluateProc proc, ClientData cd);

// The window manager (WindInit): sends a command to its window's client
// (WindSendCommand with no client: 0 when not found) and redraws what is
// damaged (WindUpdate).  None: no command is found and nothing is redrawn.
struct TxWindowProcs {
    int (*txw_sendCommand)(TxCommand *cmd, ClientData cd);
    void (*txw_update)(ClientData cd);
};
void TxSetWindowProcs(const TxWindowProcs *procs, ClientData cd);

// The display driver (GrSetDisplay): its start-input, stop-input and flush
// entries around each wait for input, and its print hook, which every
// formatted print of this module goes through.  Any entry may be NULL (for
// the print hook: vfprintf).
struct TxDisplayProcs {
    void (*txd_startInput)(ClientData cd);
    void (*txd_stopInput)(ClientData cd);
    void (*txd_flush)(ClientData cd);
    int (*txd_print)(FILE *f, const char *fmt, va_list args, ClientData cd);
};
void TxSetDisplayProcs(const TxDisplayProcs *procs, ClientData cd);

// The background design-rule checker (DRCInit): whether it has pending work
// and is switched on, and the check itself, which returns when no work is
// left or an interrupt is pending.  None: there is never work.
struct TxCheckerProcs {
    bool (*txc_pending)(ClientData cd);
    void (*txc_run)(ClientData cd);
};
void TxSetCheckerProcs(const TxCheckerProcs *procs, ClientData cd);

// The program's exit at the end of input (MainExit, registered by start-up).
// None, or when it returns: the terminal gets its settings back, the output
// is flushed and the process exits with the status.
typedef void (*TxExitProc)(int status, ClientData cd);
void TxSetExitProc(TxExitProc proc, ClientData cd);

// Back to the state right after TxInit, for the tests: no event queued or
// kept for reuse, no input device, buttons up, no forced point, no command
// log, and none of the registrations above.
void TxReset();
