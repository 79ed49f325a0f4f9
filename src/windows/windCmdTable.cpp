// windows: the global window command table and its handlers, in parallel.
// The help command prints the strings as they stand.

#include "windows/windCmd.h"
#include "windows/windInt.h"

// Ties each global window command to its handler through two arrays that share one index. An entry
// here starts with the command's name, followed by its arguments and a synopsis, and the tabs and
// newlines inside it are the layout that help prints. Adjacent literals without a comma form one
// entry, as for help, so a comma lost between two commands would merge them and shift the ones
// after. The closing nullptr marks the end of the strings and has no handler. A new command needs
// its string and its handler at the same position in both arrays.
const char *const windCommandTable[] = {
    "*crash\t\t\tcause a core dump",
    "*files\t\t\tprint out currently open files",
    "*grstats\t\tprint out stats on graphics",
    "*malloc size\t\tgrab a chunk of size bytes of memory",
    "*memstats\t\tprint malloc statistics",
    "*pause\t[args]\t\tprint args and wait for <cr>",
    "*profile on|off\ttoggle runtime profiling",
    "*runstats\t\tprint time and memory usage statistics",
    "*winddebug\t\tset debugging mode",
    "*winddump\t\tprint out debugging info",
    "center\t\t\tcenter window on the cursor",
    "closewindow\t\tclose a window",
    "echo [-n] [strings]\tprint text on the terminal",
    "grow\t\t\tblow a window up to full-screen size or back again",
    "help [pattern]\t\tprint out synopses for all commands valid\n"
    "\t\t\tin the current window (or just those\n"
    "\t\t\tcontaining pattern)",
    "imacro [char [string]]\tdefine or print an interactive macro called char",
    "logcommands [file [update]]\n\t\t\tlog all commands into a file",
    "macro [char [string]]\tdefine or print a macro called char",
    "openwindow [cell]\topen a new window",
    "over\t\t\tmove a window over (on top of) the rest",
    "pushbutton button act\tpush a mouse button",
    "redo [count]\t\tredo commands",
    "redraw\t\t\tredraw the display",
    "reset\t\t\treset the display",
    "scroll dir [amount]\tscroll the window",
    "send type command\tsend a command to a certain window type",
    "setpoint [x y [WID]]\tforce to cursor (point) to x,y in window WID",
    "sleep seconds\t\tsleep for a number of seconds",
    "source filename\t\tread in commands from file",
    "specialopen [coords] type [args]\n\t\t\topen a special window",
    "quit\t\t\texit zamix",
    "underneath\t\tmove a window underneath the rest",
    "undo [count]\t\tundo commands",
    "updatedisplay\t\tforce the display to be updated",
    "version\t\tprint out version info",
    "view               \tzoom window out so everything is visible",
    "windowscrollbars [on|off]\n\t\t\ttoggle scroll bars for new windows",
    "windowpositions [file]\tprint out window positions",
    "xview               \tzoom window out so everything is unexpanded",
    "zoom amount\t\tzoom window by amount",
    nullptr,
};

// Matched by position alone: index 30 is "quit" in the table and windQuitCmd here. The order is
// not strictly alphabetical, with "specialopen" before "quit", so copy the table's order instead
// of sorting. The extern declaration in windCmd.h is what makes this const array visible to other
// files.
const windCmdProc windCommandProcs[] = {
    windCrashCmd,      windFilesCmd,       windGrstatsCmd,    windMallocCmd,
    windMemstatsCmd,   windPauseCmd,       windProfileCmd,    windRunstatsCmd,
    windDebugCmd,      windDumpCmd,        windCenterCmd,     windCloseCmd,
    windEchoCmd,       windGrowCmd,        windHelpCmd,       windIMacroCmd,
    windLogCommandsCmd, windMacroCmd,      windOpenCmd,       windOverCmd,
    windPushbuttonCmd, windRedoCmd,        windRedrawCmd,     windResetCmd,
    windScrollCmd,     windSendCmd,        windSetpointCmd,   windSleepCmd,
    windSourceCmd,     windSpecialOpenCmd, windQuitCmd,       windUnderCmd,
    windUndoCmd,       windUpdateCmd,      windVersionCmd,    windViewCmd,
    windScrollBarsCmd, windPositionsCmd,   windXviewCmd,      windZoomCmd,
};

// The 1 taken off is the closing nullptr: 41 table entries against 40 handlers. This stops the
// build when an entry is missing on one side, but two swapped handlers still pass, so the order
// has to be checked by hand.
static_assert(sizeof(windCommandProcs) / sizeof(windCommandProcs[0]) ==
                  sizeof(windCommandTable) / sizeof(windCommandTable[0]) - 1,
              "one handler per command");
