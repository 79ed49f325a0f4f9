// windows: the global commands of the command flow: echo, macros, the
// command log, forced points and buttons, command files, send, sleep, undo
// and redo, quit and version.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "macros/macros.h"
#include "main/main.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"
#include "windows/windCmd.h"
#include "windows/windInt.h"
#include "windows/windows.h"

// Runs the global commands that feed, record, undo or end the flow of commands. The handlers take
// their words from tx_argv, where word 0 is the command name. Pushbutton and send build a new
// TxCommand and pass it to WindSendCommand, and source hands an open file to TxDispatch, so
// command handling can be entered again while a handler is still running. The two macro commands
// share windDoMacro, and undo and redo share windUndoCount. Quit leaves through MainExit only when
// no client objects.
void windEchoCmd(WindowRec *, TxCommand *cmd)
{
    bool newline = true;
    for (int i = 1; i < cmd->tx_argc; i++) {
        // Only the first word can be the option: "echo a -n" prints "a -n" and a newline.
        if (i == 1 && strcmp(cmd->tx_argv[1], "-n") == 0) {
            newline = false;
            continue;
        }
        if (i > 1) TxPrintf(" ");
        TxPrintf("%s", cmd->tx_argv[i]);
    }
    if (newline) TxPrintf("\n");
    TxFlush();
}

void windHelpCmd(WindowRec *, TxCommand *)
{
    // The dispatcher answers help itself.
    ReportBotch("windHelpCmd");
}

// ---- macros ----

static void windShowMacro(char c, int code, const char *text, bool interactive)
{
    // The name is allocated for this call and freed below; text still belongs to the caller.
    char *name = MacroName(c, code);
    if (interactive)
        TxPrintf("Interactive macro '%s' contains \"%s\"\n", name, text);
    else
        TxPrintf("Macro '%s' contains \"%s\"\n", name, text);
    freeZamix(name);
}

// The word count picks the action: one word lists the macros, two show a single macro, three
// define or delete one. Each text that MacroRetrieve returns is owned here and must be freed after
// it is shown.
void windDoMacro(TxCommand *cmd, bool interactive)
{
    bool inter;
    char *text;

    if (cmd->tx_argc == 1) {
        bool found = false;
        // A character without a macro of its own, so that the extended keys
        // can be asked without falling back to some character's macro.
        int spare = -1;
        for (int c = 0; c < 128; c++) {
            text = MacroRetrieve((char) c, 0, &inter);
            if (text == nullptr) {
                // Keeps the first free character. Character 0 may well be the one, so "none found"
                // has to be -1 and not 0.
                if (spare < 0) spare = c;
                continue;
            }
            windShowMacro((char) c, 0, text, inter);
            freeZamix(text);
            found = true;
        }
        // Code 0 stands for the plain characters listed above, so this starts at 1. If all 128
        // characters have macros, spare is still -1 and the loop does not run.
        for (int code = 1; code < 2048 && spare >= 0; code++) {
            text = MacroRetrieve((char) spare, code, &inter);
            if (text == nullptr) continue;
            windShowMacro((char) spare, code, text, inter);
            freeZamix(text);
            found = true;
        }
        if (!found) TxPrintf("No macros are defined.\n");
        return;
    }
    if (cmd->tx_argc > 3) {
        TxError("Usage: %s [macro_name [string]]\n", cmd->tx_argv[0]);
        return;
    }

    int code = 0;
    char c = MacroKey(cmd->tx_argv[1], &code);
    // Only both values being zero means an unknown name; a key with either one set is accepted.
    if (c == 0 && code == 0) {
        TxError("Unrecognized macro name %s\n", cmd->tx_argv[1]);
        return;
    }
    if (cmd->tx_argc == 2) {
        text = MacroRetrieve(c, code, &inter);
        // Asking for a key that has no macro prints nothing.
        if (text != nullptr) {
            windShowMacro(c, code, text, inter);
            freeZamix(text);
        }
        return;
    }
    // An empty string deletes the macro, whichever of the two commands was used.
    if (cmd->tx_argv[2][0] == '\0')
        MacroDelete(c, code);
    else if (interactive)
        MacroDefineInteractive(c, code, cmd->tx_argv[2]);
    else
        MacroDefine(c, code, cmd->tx_argv[2]);
}

void windMacroCmd(WindowRec *, TxCommand *cmd)
{
    windDoMacro(cmd, false);
}

void windIMacroCmd(WindowRec *, TxCommand *cmd)
{
    windDoMacro(cmd, true);
}

// ---- the command log, points and buttons ----

void windLogCommandsCmd(WindowRec *, TxCommand *cmd)
{
    static const char *const updateWord[] = {"update", nullptr};
    // The accepted forms return from inside the switch. A third word that Lookup does not find, or
    // too many words, ends at the usage message below.
    switch (cmd->tx_argc) {
        case 1: TxLogCommands(nullptr, false); return;
        case 2: TxLogCommands(cmd->tx_argv[1], false); return;
        case 3:
            if (Lookup(cmd->tx_argv[2], updateWord) >= 0) {
                TxLogCommands(cmd->tx_argv[1], true);
                return;
            }
            break;
    }
    TxError("Usage: %s [filename [update]]\n", cmd->tx_argv[0]);
}

void windPushbuttonCmd(WindowRec *, TxCommand *cmd)
{
    static const char *const buttons[] = {"left", "middle", "right", nullptr};
    static const char *const actions[] = {"down", "up", nullptr};
    static const int buttonCode[] = {TX_LEFT_BUTTON, TX_MIDDLE_BUTTON, TX_RIGHT_BUTTON};
    // Static, so the record still exists if something keeps a pointer to it after this call.
    // windSendCmd uses a local copy and has to restore the current command instead.
    static TxCommand pushed;

    // Preset to a negative value, so that a wrong word count fails the same test as a word that
    // Lookup does not find.
    int b = -2, a = -2;
    if (cmd->tx_argc == 3) {
        b = Lookup(cmd->tx_argv[1], buttons);
        a = Lookup(cmd->tx_argv[2], actions);
    }
    if (b < 0 || a < 0) {
        TxError("Usage: %s button action\n", cmd->tx_argv[0]);
        return;
    }
    // buttonCode runs parallel to buttons: "middle" is index 1 and gives TX_MIDDLE_BUTTON. Keep
    // both in the same order.
    pushed.tx_button = buttonCode[b];
    pushed.tx_buttonAction = (a == 0) ? TX_BUTTON_DOWN : TX_BUTTON_UP;
    // A button event carries no words. The point and window are taken from the pushbutton command,
    // so the push happens where that command was given.
    pushed.tx_argc = 0;
    pushed.tx_argv[0] = nullptr;
    pushed.tx_p = cmd->tx_p;
    pushed.tx_wid = cmd->tx_wid;
    WindSendCommand(nullptr, &pushed);
}

void windSetpointCmd(WindowRec *w, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    // Coordinates come in pairs: no words, x and y, or x, y and a window ID. With x alone argc is
    // 2, which is refused.
    bool ok = (argc == 1 || argc == 3 || argc == 4);
    for (int i = 1; ok && i < argc; i++)
        if (!StrIsInt(cmd->tx_argv[i])) ok = false;
    if (!ok) {
        TxError("Usage: %s [x y [window ID]]\n", cmd->tx_argv[0]);
        return;
    }
    if (argc == 1) {
        if (w != nullptr)
            TxPrintf("Point is at screen coordinates (%d, %d) in window %d.\n", cmd->tx_p.p_x,
                     cmd->tx_p.p_y, w->w_id);
        else
            TxPrintf("Point is at screen coordinates (%d, %d).\n", cmd->tx_p.p_x,
                     cmd->tx_p.p_y);
        return;
    }
    // Without a third word the point is not tied to a given window.
    int wid = (argc == 4) ? StrToIntClamped(cmd->tx_argv[3]) : WIND_UNKNOWN_WINDOW;
    TxSetPoint(windScreenCoord(cmd->tx_argv[1]), windScreenCoord(cmd->tx_argv[2]), wid);
}

// ---- command files and other clients ----

void windSourceCmd(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 2) {
        TxError("Usage: %s filename\n", cmd->tx_argv[0]);
        return;
    }
    FILE *f = PathOpen(cmd->tx_argv[1], "r", nullptr, ".", MainSystemPath, nullptr);
    // A directory opens, but has no commands to read.
    struct stat st;
    // A directory is closed and treated like a file that did not open, so both end in the same
    // message. If fstat itself fails, the stream is kept.
    if (f != nullptr && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(f);
        f = nullptr;
    }
    if (f == nullptr) {
        TxError("Couldn't read from %s.\n", cmd->tx_argv[1]);
        return;
    }
    // The stream stays owned here: it must remain open until TxDispatch is done with it, and is
    // closed only then.
    TxDispatch(f);
    fclose(f);
}

// Stores the window's ID through cd, which must point to an int. The return value of 1 is there to
// end the search at the first window.
static int windFirstWindowFunc(WindowRec *w, ClientData cd)
{
    *(int *) cd = w->w_id;
    return 1;
}

void windSendCmd(WindowRec *, TxCommand *cmd)
{
    WindClientRec *client = nullptr;
    // Too few words, a type starting with '*' and an unknown type all leave client null and get
    // the same list of types.
    if (cmd->tx_argc >= 3 && cmd->tx_argv[1][0] != '*') client = WindGetClient(cmd->tx_argv[1]);
    if (client == nullptr) {
        TxError("Usage: send type command\n");
        TxPrintf("Valid window types are:\n");
        WindPrintClientList(false);
        return;
    }

    // The copy holds its own words: the dispatcher may be entered again.
    TxCommand copy;
    copy.tx_p = cmd->tx_p;
    copy.tx_button = TX_NO_BUTTON;
    copy.tx_buttonAction = 0;
    copy.tx_argc = 0;
    size_t used = 0;
    // Packs the words end to end, each with its null byte, from word 2 on, so the sent command's
    // name becomes word 0. For "box" and "1" the words start at offsets 0 and 4, and used ends at
    // 6. A word that no longer fits ends the copying. The copy has two words fewer than cmd, which
    // leaves room for the closing null pointer.
    for (int i = 2; i < cmd->tx_argc; i++) {
        size_t len = strlen(cmd->tx_argv[i]) + 1;
        if (used + len > sizeof copy.tx_argstring) break;
        memcpy(copy.tx_argstring + used, cmd->tx_argv[i], len);
        copy.tx_argv[copy.tx_argc++] = copy.tx_argstring + used;
        used += len;
    }
    copy.tx_argv[copy.tx_argc] = nullptr;
    // Set before the search, since the search writes it only if the client has a window.
    copy.tx_wid = WIND_UNKNOWN_WINDOW;
    WindSearch(client, nullptr, nullptr, windFirstWindowFunc, (ClientData) &copy.tx_wid);

    // The copy lives only here: the outer command is current again after it.
    TxCommand *outerCommand = WindCurrentCommand;
    WindowRec *outerWindow = WindCurrentWindow;
    WindSendCommand(client, &copy);
    WindCurrentCommand = outerCommand;
    WindCurrentWindow = outerWindow;
}

void windSleepCmd(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 2) {
        TxError("Usage: %s seconds\n", cmd->tx_argv[0]);
        return;
    }
    // n - 1 seconds, measured on the clock: other signals (keys typed, the
    // window resized) cut a sleep short and must not shorten the pause;
    // only an interrupt ends it early.
    int n = StrToIntClamped(cmd->tx_argv[1]);
    // One second is taken off, so a count of 1, 0 or less does not wait at all.
    if (n <= 1) return;
    struct timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    // The end time is fixed once, so repeated wakeups cannot stretch the pause: "sleep 5" ends 4
    // seconds from here.
    end.tv_sec += n - 1;
    while (!SigInterruptPending) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        struct timespec left = {end.tv_sec - now.tv_sec, end.tv_nsec - now.tv_nsec};
        // Borrows a second, because nanosleep refuses negative nanoseconds. With the end at 14.2
        // and now at 11.7, the difference is 3 s and -500000000 ns, which becomes 2 s and
        // 500000000 ns. Once the end has passed, the seconds turn negative and the loop stops.
        if (left.tv_nsec < 0) {
            left.tv_sec--;
            left.tv_nsec += 1000000000L;
        }
        if (left.tv_sec < 0) break;
        // Zero means the whole rest was slept. After a signal the loop checks for an interrupt and
        // works out the time left anew.
        if (nanosleep(&left, nullptr) == 0) break;
    }
}

// ---- undo and redo ----

// The count of an undo or redo command; FALSE after a message.
static bool windUndoCount(TxCommand *cmd, const char *usage, int *count)
{
    *count = 1;
    if (cmd->tx_argc > 2) {
        TxError("%s", usage);
        return false;
    }
    if (cmd->tx_argc == 2) {
        if (!StrIsInt(cmd->tx_argv[1])) {
            TxError("Count must be numeric\n");
            return false;
        }
        // A count beyond the history is as good as the largest int.
        *count = StrToIntClamped(cmd->tx_argv[1]);
        // Zero passes, since both callers give it a meaning of its own.
        if (*count < 0) {
            TxError("Count must be a positive integer\n");
            return false;
        }
    }
    return true;
}

void windUndoCmd(WindowRec *, TxCommand *cmd)
{
    int count;
    if (!windUndoCount(cmd, "Usage: undo [count]\n", &count)) return;
    // A count of 0 undoes nothing but calls UndoEnable; "redo 0" is its counterpart and calls
    // UndoDisable.
    if (count == 0) {
        UndoEnable();
        return;
    }
    if (UndoBackward(count) == 0) TxPrintf("Nothing more to undo\n");
}

void windRedoCmd(WindowRec *, TxCommand *cmd)
{
    int count;
    if (!windUndoCount(cmd, "Usage: redo [count]\n", &count)) return;
    if (count == 0) {
        UndoDisable();
        return;
    }
    if (UndoForward(count) == 0) TxPrintf("Nothing more to redo\n");
}

// ---- leaving ----

void windQuitCmd(WindowRec *, TxCommand *)
{
    // Asks the clients in list order, and the first one whose w_exit returns false cancels the
    // quit. The exit procedures of clients before it have already run by then, so they must allow
    // for the program going on.
    for (WindClientRec *rc = windClientList; rc != nullptr; rc = rc->w_nextClient)
        if (rc->w_exit != nullptr && !(*rc->w_exit)()) return;
    MainExit(0);
}

void windVersionCmd(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 1) {
        TxError("Usage: %s\n", cmd->tx_argv[0]);
        return;
    }
    TxPrintf("Version %s.  Compiled on %s.\n", MainVersion, MainCompileDate);
    TxPrintf("Patch level %d.\nPatch history: %s\n", 0, MainPatchList());
}
