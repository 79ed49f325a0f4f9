// windows: handlers of the global window commands (the "*window" client).
#pragma once

#include "windows/windows.h"

// Gives the handlers of the global window commands one common signature, so that a single table
// can hold them and a command can be run by its index. A handler gets the window the command
// applies to, which can be null, and the command with its words, and it returns nothing, so
// failures show up only as messages to the user. windDoMacro has a different signature and is no
// table entry: it is the body that the two macro commands share.
typedef void (*windCmdProc)(WindowRec *w, TxCommand *cmd);

// Runs parallel to windCommandTable: entry i handles the command whose help string is entry i
// there. The size is left open here, so sizeof works only where the array is defined.
extern const windCmdProc windCommandProcs[];

// Window commands.
void windCenterCmd(WindowRec *w, TxCommand *cmd);
void windCloseCmd(WindowRec *w, TxCommand *cmd);
void windGrowCmd(WindowRec *w, TxCommand *cmd);
void windOverCmd(WindowRec *w, TxCommand *cmd);
void windUnderCmd(WindowRec *w, TxCommand *cmd);
void windOpenCmd(WindowRec *w, TxCommand *cmd);
void windSpecialOpenCmd(WindowRec *w, TxCommand *cmd);
void windPositionsCmd(WindowRec *w, TxCommand *cmd);
void windScrollBarsCmd(WindowRec *w, TxCommand *cmd);
void windScrollCmd(WindowRec *w, TxCommand *cmd);
void windZoomCmd(WindowRec *w, TxCommand *cmd);
void windViewCmd(WindowRec *w, TxCommand *cmd);
void windXviewCmd(WindowRec *w, TxCommand *cmd);
void windRedrawCmd(WindowRec *w, TxCommand *cmd);
void windUpdateCmd(WindowRec *w, TxCommand *cmd);
void windResetCmd(WindowRec *w, TxCommand *cmd);

// Command-flow commands.
void windEchoCmd(WindowRec *w, TxCommand *cmd);
void windHelpCmd(WindowRec *w, TxCommand *cmd);
void windMacroCmd(WindowRec *w, TxCommand *cmd);
void windIMacroCmd(WindowRec *w, TxCommand *cmd);
// With interactive set, a new macro is defined as an interactive one; listing, showing and
// deleting do not depend on it.
void windDoMacro(TxCommand *cmd, bool interactive);
void windLogCommandsCmd(WindowRec *w, TxCommand *cmd);
void windPushbuttonCmd(WindowRec *w, TxCommand *cmd);
void windSetpointCmd(WindowRec *w, TxCommand *cmd);
void windSourceCmd(WindowRec *w, TxCommand *cmd);
void windSendCmd(WindowRec *w, TxCommand *cmd);
void windSleepCmd(WindowRec *w, TxCommand *cmd);
void windUndoCmd(WindowRec *w, TxCommand *cmd);
void windRedoCmd(WindowRec *w, TxCommand *cmd);
void windQuitCmd(WindowRec *w, TxCommand *cmd);
void windVersionCmd(WindowRec *w, TxCommand *cmd);

// Wizard commands.
void windCrashCmd(WindowRec *w, TxCommand *cmd);
void windFilesCmd(WindowRec *w, TxCommand *cmd);
void windGrstatsCmd(WindowRec *w, TxCommand *cmd);
void windMallocCmd(WindowRec *w, TxCommand *cmd);
void windMemstatsCmd(WindowRec *w, TxCommand *cmd);
void windPauseCmd(WindowRec *w, TxCommand *cmd);
void windProfileCmd(WindowRec *w, TxCommand *cmd);
void windRunstatsCmd(WindowRec *w, TxCommand *cmd);
void windDebugCmd(WindowRec *w, TxCommand *cmd);
void windDumpCmd(WindowRec *w, TxCommand *cmd);
