// The allocator with its delayed release, and the internal-error reports.
// NiceAbort itself is in niceabort.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "utils/utils.h"
#include "utils/mallocInt.h"

// The block most recently passed to freeZamix: it stays allocated until the
// next allocator call, so callers may still read it.
static void *freeDelayedBlock = nullptr;

char NiceAbortMessage[1024];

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

void ReportBotchText(const char *label, const char *text)
{
    niceAbortReport(label, text);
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
