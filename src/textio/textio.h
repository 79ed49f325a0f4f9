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
// pager while paging.
void TxPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void TxError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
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

// Printable form of a character: ^X below 32, <del> for 127; buf holds 6.
char *TxCharName(char *buf, char ch);

// Whether standard input and standard output are terminals (set by TxInit).
extern bool TxStdinIsatty;
extern bool TxStdoutIsatty;

// ---- terminal input ----

void TxInit();          // once, first in the early start-up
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

// The command log (name NULL: stop logging).
void TxLogCommands(const char *fileName, bool update);

void TxPrintEvent(TxInputEvent *event);
void TxPrintCommand(TxCommand *cmd);
// Removes buttons from the mask of buttons the text layer sees held down.
void TxReleaseButtons(int buttons);
