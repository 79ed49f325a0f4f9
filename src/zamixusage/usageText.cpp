// The text layer of zamixusage: plain standard output and standard error
// in place of the editor's terminal code; the shared foundation code's
// TxPrintf and TxError are pointed at it.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zamixusage/zamixusage.h"

static void usageVPrint(const char *fmt, va_list args)
{
    fflush(stderr);
    fflush(stdout);
    vfprintf(stdout, fmt, args);
    fflush(stdout);
}

static void usageVError(const char *fmt, va_list args)
{
    fflush(stdout);
    fflush(stderr);
    vfprintf(stderr, fmt, args);
    fflush(stderr);
}

void usagePrint(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    usageVPrint(fmt, args);
    va_end(args);
}

void usageError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    usageVError(fmt, args);
    va_end(args);
}

char *usageReadLine(char *buf, int size)
{
    if (size <= 0) return nullptr;
    if (fgets(buf, size, stdin) == nullptr) return nullptr;
    size_t length = strlen(buf);
    if (length > 0 && buf[length - 1] == '\n') buf[length - 1] = '\0';
    return buf;
}

void usageFlush()
{
    fflush(stdout);
    fflush(stderr);
}

void usageExit(int status)
{
    exit(status);
}

void usageFatal()
{
    fflush(stdout);
    fprintf(stderr, "A major internal inconsistency has been detected:\n");
    fprintf(stderr, "        %s\n\n", NiceAbortMessage);
    fflush(stderr);
    abort();
}

// ---- what the shared code reports through ----

static void usagePrintProc(const char *fmt, va_list args, ClientData)
{
    usageVPrint(fmt, args);
}

static void usageErrorProc(const char *fmt, va_list args, ClientData)
{
    usageVError(fmt, args);
}

// An internal error of the shared code (out of memory included) ends this
// program: a tool that only reads has nothing to save and nothing to
// recover.
static void usageFatalProc(ClientData)
{
    usageFatal();
}

void usageInitText()
{
    static const TxOutputProcs output = {usagePrintProc, usageErrorProc};
    TxSetOutputProcs(&output, nullptr);
    NiceAbortSetProc(usageFatalProc, nullptr);
}
