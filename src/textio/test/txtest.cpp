// txtest: the text layer's main loop on the terminal, as the editor runs
// it on the null display, with a tiny command interpreter in place of the
// real one.  Used by test_txpty.py to test the terminal, the prompt and the
// signals on a real process.
//
//   txtest [-D]
//
// Commands (typed after ':' or bound to keys):
//   echo words...      print the words
//   err words...       print them as an error
//   spin seconds       a long operation that polls the interrupt flag
//   getline            read a line with the program's own editor
//   more               print through the pager
//   drc units          queue background-check work (10 ms a unit)
//   macro c text...    bind a key; imacro binds an interactive macro
//   later seconds text print text from an input handler while idle
//   resizes            how often a window-size change was redrawn
//   history            the lines kept for recall, and at most how many
//   quit               end with status 0
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <readline/history.h>

#include "macros/macros.h"
#include "signals/signals.h"
#include "textio/test/txDoubles.h"
#include "textio/textio.h"

// The program's orderly exit, as at the end of input.
[[noreturn]] static void txtExit(int status)
{
    TxResetTerminal();
    fflush(stderr);
    fflush(stdout);
    exit(status);
}

static std::string txtJoin(int argc, char **argv, int from)
{
    std::string s;
    for (int i = from; i < argc; i++) {
        if (i > from) s += ' ';
        s += argv[i];
    }
    return s;
}

// Standard input, one character per event, as the null display reads it.
static void txtReadStdin(int fd, ClientData)
{
    char c;
    TxInputEvent *event = TxNewEvent();
    if (read(fd, &c, 1) == 1) {
        event->txe_button = TX_NO_BUTTON;
        event->txe_buttonAction = 0;
        event->txe_ch = c;
    } else {
        event->txe_button = TX_EOF;
    }
    event->txe_wid = WIND_UNKNOWN_WINDOW;
    TxAddEvent(event);
}

// A pipe written by a child some time later: its handler prints while the
// prompt is shown and adds no event.
static std::string txtLaterText;
static void txtReadLater(int fd, ClientData)
{
    char buf[64];
    ssize_t n = read(fd, buf, sizeof buf);
    TxDelete1InputDevice(fd);
    close(fd);
    if (n >= 0) TxPrintf("%s\n", txtLaterText.c_str());
}

static void txtDrcUnit()
{
    usleep(10000);
    if (txdDrcUnits == 1) TxPrintf("drc done\n");
}

static void txtEvaluate(int argc, char **argv, bool)
{
    if (argc == 0) return;
    std::string cmd = argv[0];
    if (cmd == "echo") {
        TxPrintf("%s\n", txtJoin(argc, argv, 1).c_str());
    } else if (cmd == "err") {
        TxError("%s\n", txtJoin(argc, argv, 1).c_str());
    } else if (cmd == "spin" && argc == 2) {
        int ticks = atoi(argv[1]) * 100;
        TxPrintf("spinning\n");
        TxFlush();
        while (ticks-- > 0 && !SigInterruptPending) usleep(10000);
        TxPrintf(SigInterruptPending ? "spin interrupted\n" : "spin done\n");
    } else if (cmd == "getline") {
        char buf[100];
        TxPrintf("answer: ");
        TxFlush();
        if (TxGetLine(buf, sizeof buf))
            TxPrintf("got [%s]\n", buf);
        else
            TxPrintf("got nothing\n");
    } else if (cmd == "more") {
        TxUseMore();
        for (int i = 0; i < 3; i++) TxPrintf("paged line %d\n", i);
        TxStopMore();
    } else if (cmd == "drc" && argc == 2) {
        txdDrcHook = txtDrcUnit;
        txdSetDrcWork(atoi(argv[1]));
    } else if ((cmd == "macro" || cmd == "imacro") && argc >= 3) {
        std::string text = txtJoin(argc, argv, 2);
        if (cmd == "macro")
            MacroDefine(argv[1][0], 0, text.c_str());
        else
            MacroDefineInteractive(argv[1][0], 0, text.c_str());
    } else if (cmd == "later" && argc >= 3) {
        txtLaterText = txtJoin(argc, argv, 2);
        int p[2];
        if (pipe(p) != 0) return;
        int delay = atoi(argv[1]);
        fflush(stdout);
        fflush(stderr);
        if (fork() == 0) {
            close(p[0]);
            sleep(delay);
            if (write(p[1], "x", 1) < 0) _exit(1);
            _exit(0);
        }
        close(p[1]);
        TxAdd1InputDevice(p[0], txtReadLater, nullptr);
    } else if (cmd == "resizes") {
        TxPrintf("resizes %d\n", txdResizeUpdates);
    } else if (cmd == "history") {
        TxPrintf("history %d of at most %d\n", history_length,
                 history_is_stifled() ? history_max_entries : -1);
    } else if (cmd == "quit") {
        txtExit(0);
    } else {
        TxError("Unknown command: %s\n", cmd.c_str());
    }
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "-D") == 0) SigSetDebugMode(true);

    txdInit();
    TxSetTerminal();
    SigInit();
    txdReset();
    txdEvaluateHook = txtEvaluate;
    TxAdd1InputDevice(STDIN_FILENO, txtReadStdin, nullptr);
    if (TxStdinIsatty) SigWatchFile(STDIN_FILENO, "stdin");
    TxPrintf("txtest ready pid %d\n", (int) getpid());
    TxDispatch(nullptr);
    txtExit(0);
}
