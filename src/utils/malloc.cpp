// The allocator with its delayed release, and the internal-error reporter.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "utils/utils.h"
#include "utils/mallocInt.h"
#include "textio/textio.h"

// The block most recently passed to freeZamix: it stays allocated until the
// next allocator call, so callers may still read it.
static void *freeDelayedBlock = nullptr;

char NiceAbortMessage[1024];
int niceAbortCount = 0;
unsigned niceAbortSleepSeconds = 36000;

// Formats "<label> botched: <detail>\n" and reports it.
static void niceAbortReport(const char *label, const char *detail)
{
    snprintf(NiceAbortMessage, sizeof NiceAbortMessage, "%s botched: %s\n", label, detail);
    fflush(stdout);
    fputs(NiceAbortMessage, stderr);
    fflush(stderr);
    NiceAbort();
}

void ReportBotch(const char *label)
{
    niceAbortReport(label, "internal consistency check failed");
}

void mallocFatal()
{
    niceAbortReport("Can't allocate any more memory.\n", "the system allocator returned no memory");
    // No caller tests for failure, so carrying on would only crash later.
    // exit() flushes the output and runs whatever clean-up the program has
    // registered with atexit().
    exit(1);
}

void *mallocZamix(size_t nbytes)
{
    if (freeDelayedBlock != nullptr) {
        free(freeDelayedBlock);
        freeDelayedBlock = nullptr;
    }
    void *p = malloc(nbytes);
    // A null answer to a request for zero bytes is not a failure.
    if (p == nullptr && nbytes != 0)
        mallocFatal();
    return p;
}

void *callocZamix(size_t nbytes)
{
    void *p = mallocZamix(nbytes);
    if (nbytes != 0)
        memset(p, 0, nbytes);
    return p;
}

void freeZamix(void *block)
{
    if (block == nullptr)
        TxError("freeZamix called with NULL argument.\n");
    if (freeDelayedBlock != nullptr)
        free(freeDelayedBlock);
    freeDelayedBlock = block;
}

void NiceAbort()
{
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
        // short; the terminate signal's handler ends the program.
        unsigned left = niceAbortSleepSeconds;
        while (left > 0)
            left = sleep(left);
    }
    TxPrintf("Zamix has encountered a major internal inconsistency:\n\n");
    TxPrintf("     %s\n", NiceAbortMessage);
    TxPrintf("It will try to recover, but you should save all your\n");
    TxPrintf("files as soon as possible and quit zamix.\n\n");
    TxPrintf("--------------------\n");
}

char *MainPatchList()
{
    static const char *const patches[] = {"base", nullptr};
    static char release[256];
    int n = snprintf(release, sizeof release, "zamix-1.0");
    for (int i = 0; patches[i] != nullptr && n < (int) sizeof release; i++)
        n += snprintf(release + n, sizeof release - n, "%s%s", i == 0 ? " " : ",", patches[i]);
    return release;
}

// This allocator keeps no records: the debugging entry points do nothing.
int mallocVerify() { return 1; }
void mallocTraceOn(const char *) {}
void mallocTraceOff() {}
void mallocTraceOnlyWatched(int) {}
void mallocTraceWatch(void *) {}
void mallocTraceUnWatch(void *) {}
void mallocSizeStats(int *, int *, int *, int *) {}
void mallocPageStats(FILE *) {}
