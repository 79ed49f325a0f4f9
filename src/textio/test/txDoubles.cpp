// Stand-ins for the interpreter, the window manager, the background checker
// and the cell database's emergency save, installed through the main loop's
// and the signal handlers' registrations.
#include <cstdio>
#include <cstdlib>

#include "textio/test/txDoubles.h"
#include "textio/textio.h"
#include "textio/txInt.h"
#include "signals/signals.h"

// Records what the main loop passes to the interpreter and the window manager, and simulates a
// background checker with a countdown of work units. The results lie in these globals, which tests
// read directly; the two hooks let a test act in the middle of a call. txdInit must come first,
// then txdReset before each test, which clears the records and installs the callbacks.
std::vector<TxdCall> txdEvaluated;
std::vector<TxdCall> txdSent;
int txdUpdates = 0;
int txdResizeUpdates = 0;
int txdSendResult = 1;
void (*txdEvaluateHook)(int, char **, bool) = nullptr;
int txdDrcUnits = 0;
void (*txdDrcHook)() = nullptr;
int txdEmergencySaves = 0;

void txdInit()
{
    static bool done = false;
    if (!done) {
        TxInit();
        done = true;
    }
}

void txdReset()
{
    TxReset();
    txdEvaluated.clear();
    txdSent.clear();
    txdUpdates = 0;
    txdResizeUpdates = 0;
    txdSendResult = 1;
    txdEvaluateHook = nullptr;
    txdDrcUnits = 0;
    txdDrcHook = nullptr;
    txdEmergencySaves = 0;
    txdInstall();
}

// Copies the words, so a record outlives the caller's buffers. Without a command, as for the
// interpreter, the button, action, point and window are zero.
static TxdCall txdRecord(TxCommand *cmd, int argc, char **argv, bool fileMode)
{
    TxdCall call;
    for (int i = 0; i < argc; i++) call.words.push_back(argv[i]);
    call.button = cmd ? cmd->tx_button : 0;
    call.action = cmd ? cmd->tx_buttonAction : 0;
    call.p = cmd ? cmd->tx_p : Point{0, 0};
    call.wid = cmd ? cmd->tx_wid : 0;
    call.fileMode = fileMode;
    return call;
}

// ---- the interpreter ----
static void txdEvaluate(int argc, char *argv[], bool fromCommandFile, ClientData)
{
    TxdCall call = txdRecord(nullptr, argc, argv, fromCommandFile);
    // Recorded before the hook runs, so a command comes ahead of those its hook starts.
    txdEvaluated.push_back(call);
    if (txdEvaluateHook) (*txdEvaluateHook)(argc, argv, fromCommandFile);
}

// ---- the window manager ----
static int txdSendCommand(TxCommand *cmd, ClientData)
{
    // For a button command the words are ignored, whatever tx_argc says.
    txdSent.push_back(txdRecord(cmd, cmd->tx_button ? 0 : cmd->tx_argc, cmd->tx_argv, false));
    return txdSendResult;
}

static void txdUpdate(ClientData)
{
    txdUpdates++;
    // Must be counted before the flag is cleared below.
    if (SigWindowResized) txdResizeUpdates++;
    SigWindowResized = 0;
}

// ---- the background checker ----
static bool txdDrcPending(ClientData)
{
    return txdDrcUnits > 0;
}

static void txdDrcRun(ClientData)
{
    while (txdDrcUnits > 0 && !SigInterruptPending) {
        // Runs before the unit is taken off, so an interrupt raised in the hook still completes
        // that unit.
        if (txdDrcHook) (*txdDrcHook)();
        txdDrcUnits--;
    }
}

void txdSetDrcWork(int units)
{
    txdDrcUnits = units;
}

// ---- the cell database's emergency save ----
static void txdEmergencySave(ClientData)
{
    txdEmergencySaves++;
    fprintf(stderr, "[emergency save]\n");
}

void txdInstall()
{
    TxSetInterpreter(txdEvaluate, nullptr);
    // Static, so the address passed on stays valid after this function returns.
    static const TxWindowProcs windows = {txdSendCommand, txdUpdate};
    TxSetWindowProcs(&windows, nullptr);
    static const TxCheckerProcs checker = {txdDrcPending, txdDrcRun};
    TxSetCheckerProcs(&checker, nullptr);
    SigSetEmergencySave(txdEmergencySave, nullptr);
}

// ---- what the input devices left ----
TxInputProc txdDeviceProc(int fd)
{
    return txDeviceProc(fd);
}

std::vector<TxInputEvent> txdTakeEvents()
{
    std::vector<TxInputEvent> events;
    while (TxInputEvent *e = (TxInputEvent *) DQueuePopFront(&txInputEvents)) {
        // Copied before the record is freed for reuse.
        events.push_back(*e);
        TxFreeEvent(e);
    }
    return events;
}
