// The common internal-error reporter.
#include <cstdio>
#include <unistd.h>

#include "utils/utils.h"
#include "utils/mallocInt.h"

int niceAbortCount = 0;
unsigned niceAbortSleepSeconds = 36000;
void (*NiceAbortWakeProc)() = nullptr;

static void (*niceAbortProc)(ClientData) = nullptr;
static ClientData niceAbortCd = nullptr;

void NiceAbortSetProc(void (*proc)(ClientData cd), ClientData cd)
{
    niceAbortProc = proc;
    niceAbortCd = cd;
}

void NiceAbortGetProc(void (**proc)(ClientData cd), ClientData *cd)
{
    *proc = niceAbortProc;
    *cd = niceAbortCd;
}

void NiceAbort()
{
    if (niceAbortProc != nullptr) {
        (*niceAbortProc)(niceAbortCd);
        return;
    }
    niceAbortCount++;
    TxPrintf("-------------------- Error #%d\n", niceAbortCount);
    if (niceAbortCount > 10) {
        TxPrintf("\nAbort called more than 10 times -- things are really hosed!\n");
        TxPrintf("Recommendation:\n");
        TxPrintf("  1) Copy all your files to another directory.\n");
        TxPrintf("  2) Send zamix a SIGTERM signal and it will ATTEMPT to write out your files.\n");
        TxPrintf("     (It might trash them, though.)\n");
        TxPrintf("Zamix going to sleep now for 10 hours -- please kill me.\n");
        fflush(stdout);
        // Sleep the whole time even when a caught signal cuts a sleep
        // short; a terminate signal, also one that came while the advice
        // was printed, ends the program through the wake procedure.
        unsigned left = niceAbortSleepSeconds;
        while (left > 0) {
            if (NiceAbortWakeProc != nullptr) (*NiceAbortWakeProc)();
            left = sleep(left);
        }
    }
    TxPrintf("Zamix has encountered a major internal inconsistency:\n\n");
    TxPrintf("     %s\n", NiceAbortMessage);
    TxPrintf("It will try to recover, but you should save all your\n");
    TxPrintf("files as soon as possible and quit zamix.\n\n");
    TxPrintf("--------------------\n");
}
