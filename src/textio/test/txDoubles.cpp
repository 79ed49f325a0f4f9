// Stand-ins for the interpreter, the window manager, the display driver
// hooks, the background checker, the cell database's emergency save and
// the program's exit.
#include <cstdio>
#include <cstdlib>

#include "textio/test/txDoubles.h"
#include "textio/textio.h"
#include "signals/signals.h"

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
    txdEvaluated.clear();
    txdSent.clear();
    txdUpdates = 0;
    txdResizeUpdates = 0;
    txdSendResult = 1;
    txdEvaluateHook = nullptr;
    txdDrcUnits = 0;
    txdDrcHook = nullptr;
    txdEmergencySaves = 0;
}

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

// ---- lisp ----
void LispEvaluate(int argc, char *argv[], bool fromCommandFile)
{
    TxdCall call = txdRecord(nullptr, argc, argv, fromCommandFile);
    txdEvaluated.push_back(call);
    if (txdEvaluateHook) (*txdEvaluateHook)(argc, argv, fromCommandFile);
}

// ---- windows ----
struct WindClientRec;
int WindSendCommand(WindClientRec *, TxCommand *cmd)
{
    txdSent.push_back(txdRecord(cmd, cmd->tx_button ? 0 : cmd->tx_argc, cmd->tx_argv, false));
    return txdSendResult;
}

void WindUpdate()
{
    txdUpdates++;
    if (SigWindowResized) txdResizeUpdates++;
    SigWindowResized = 0;
}

// ---- graphics ----
void (*GrStartInputProc)() = nullptr;
void (*GrStopInputProc)() = nullptr;
void (*GrFlushProc)() = nullptr;
void (*GrStopProc)() = nullptr;
void (*GrResumeProc)() = nullptr;

// ---- drc ----
struct DRCPendingCell { int dummy; };
static DRCPendingCell txdPendingCell;
DRCPendingCell *DRCPendingList = nullptr;
int DRCBackgroundOn = 1;

void DRCRunBackground()
{
    while (txdDrcUnits > 0 && !SigInterruptPending) {
        if (txdDrcHook) (*txdDrcHook)();
        txdDrcUnits--;
    }
    if (txdDrcUnits <= 0) DRCPendingList = nullptr;
}

void txdSetDrcWork(int units)
{
    txdDrcUnits = units;
    DRCPendingList = units > 0 ? &txdPendingCell : nullptr;
}

// ---- database ----
void DBEmergencySave()
{
    txdEmergencySaves++;
    fprintf(stderr, "[emergency save]\n");
}

// ---- main ----
int MainDebugMode = 0;

[[noreturn]] void MainExit(int status)
{
    TxResetTerminal();
    fflush(stderr);
    fflush(stdout);
    exit(status);
}
