// textio: state shared by the module's own files.
#pragma once

#include <cstdio>
#include <termios.h>

#include "textio/textio.h"

// ---- output (txOutput.cpp) ----

extern char txPromptChar;       // set by TxSetPrompt; NUL until then
extern bool txPromptShown;      // a prompt is on the screen
extern char txPromptString[2];  // the shown prompt, "" when none is shown
extern char *txEditLine;        // the line TxGetLinePfix is editing, or NULL
extern FILE *txMoreFile;        // the pager's pipe while paging, else NULL
// While readline reads a line: writes its prompt and line again (for
// TxReprint; async-signal-safe), else NULL.
extern void (*txReprintReadline)();
// The display driver's part (TxSetDisplayProcs).
extern TxDisplayProcs txDisplay;
extern ClientData txDisplayCd;
// Registers the terminal's form of TxPrintf and TxError.
void txOutputInit();

// ---- terminal (txInput.cpp) ----

void txGetTermState(struct termios *state);
void txSetTermState(struct termios *state);

// ---- events and commands (txCommands.cpp) ----

extern DQueue txInputEvents;        // of TxInputEvent
extern TxInputEvent txLastEvent;    // the event taken from the queue last
extern int txMaxFd;                 // highest device descriptor, -1 for none

void txGetInteractiveCommand(bool block, DQueue *queue);
// The handler of the device that reads fd, or NULL (for the tests).
TxInputProc txDeviceProc(int fd);
void txGetFileCommand(FILE *f, DQueue *queue);
void txLogCommand(TxCommand *cmd);
bool txFdIsZero(const fd_set *set);
void txFdOr(const fd_set *a, fd_set *b);
