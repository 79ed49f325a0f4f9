// Stand-ins for the modules around the text layer, for its tests: they
// record what the main loop hands them.  They are installed through the
// registrations of the main loop and of the signal handlers.
#pragma once

#include <string>
#include <vector>

#include "textio/textio.h"

struct TxdCall {
    std::vector<std::string> words;  // typed words, or empty for a button
    int button;
    int action;
    Point p;
    int wid;
    bool fileMode;
};

extern std::vector<TxdCall> txdEvaluated;   // LispEvaluate calls
extern std::vector<TxdCall> txdSent;        // WindSendCommand calls
extern int txdUpdates;                      // WindUpdate calls
extern int txdResizeUpdates;                // of them with a window-size change
extern int txdSendResult;                   // what WindSendCommand returns
// Run for each LispEvaluate after it is recorded (NULL: nothing).
extern void (*txdEvaluateHook)(int argc, char **argv, bool fileMode);
// Background checking: pending units of work and what they do.
extern int txdDrcUnits;
extern void (*txdDrcHook)();
extern int txdEmergencySaves;

void txdInit();    // TxInit, once per process
void txdReset();   // TxReset, the records cleared and the stand-ins installed
void txdInstall(); // the stand-ins alone
void txdSetDrcWork(int units);   // pending background-check work

// What the input devices left: the handler registered for a descriptor (or
// NULL), and the events queued, taken off the queue.
TxInputProc txdDeviceProc(int fd);
std::vector<TxInputEvent> txdTakeEvents();
