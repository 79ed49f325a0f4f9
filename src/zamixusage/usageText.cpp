// The text layer of zamixusage: plain standard output and standard error
// in place of the editor's terminal code, which the shared foundation code
// reaches through TxPrintf and TxError.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/textio.h"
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
    if (size <= 0) return NULL;
    if (fgets(buf, size, stdin) == NULL) return NULL;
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

// ---- what the shared code calls ----

void TxPrintf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    usageVPrint(fmt, args);
    va_end(args);
}

void TxError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    usageVError(fmt, args);
    va_end(args);
}

void TxFlush()
{
    usageFlush();
}

// An internal error of the shared code (out of memory included) ends this
// program: a tool that only reads has nothing to save and nothing to
// recover.
void NiceAbort()
{
    usageFatal();
}
