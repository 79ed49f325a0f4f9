// textio: terminal input and output, input events, commands and the main
// command loop.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "utils/utils.h"

// Formatted output to the terminal, keeping the prompt intact: TxPrintf on
// standard output, TxError on standard error (flushed).
void TxPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void TxError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- input events and commands ----

#define TX_MAXARGS 50       // word slots of a command (the splitter fills at most 49)
#define TX_MAX_CMDLEN 1000  // bytes of a command's text buffer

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
