// utils: the allocator with its delayed release, and internal-error reports.
#pragma once

#include <cstddef>
#include <cstdio>

#include "utils/clientData.h"

// The system's allocator. A block handed to freeZamix stays allocated, its
// contents untouched, until the next call of mallocZamix, callocZamix or
// freeZamix, so a loop may free a record and then read its link field.
// mallocZamix never returns an unusable block: when memory runs out it
// reports the failure and ends the program (exit status 1).
void *mallocZamix(size_t nbytes);
void *callocZamix(size_t nbytes);   // mallocZamix, then zero-filled
void freeZamix(void *block);        // a block must be freed once only

// The shared buffer an internal-error report is formatted into.
extern char NiceAbortMessage[1024];

// Numbers and prints the report waiting in NiceAbortMessage with advice to
// the user, and returns: the program carries on.
void NiceAbort();

// Called before and whenever a signal cuts short the foundation's long
// waits: NiceAbort's pause and the wait for a child (the pager).  Set by
// the signal module, so that a terminate signal is acted on there too.
extern void (*NiceAbortWakeProc)();

// A program with its own way of ending on an internal error (the cell-usage
// tool, which has nothing to save) registers it here: NiceAbort then calls
// it in place of its own numbered report. NULL: NiceAbort's report again.
void NiceAbortSetProc(void (*proc)(ClientData cd), ClientData cd);
// The procedure and argument registered now (none: NULL), so that an
// operation that registers its own for its run can put them back.
void NiceAbortGetProc(void (**proc)(ClientData cd), ClientData *cd);

// A failed consistency check: formats "<label> botched: ..." into
// NiceAbortMessage, writes it to standard error and calls NiceAbort, which
// numbers and reports it; the caller then carries on.
void ReportBotch(const char *label);
// The same report with a short text on the failed condition as its second
// field.
void ReportBotchText(const char *label, const char *text);

// The release name followed by a comma-separated list of patch names; a
// static buffer, rebuilt on every call.
char *MainPatchList();

// Debugging entry points of the allocator ("*malloc", "*memstats"). This
// allocator keeps no records, so they have no effect.
int mallocVerify();                                 // TRUE
void mallocTraceOn(const char *fileName);
void mallocTraceOff();
void mallocTraceOnlyWatched(int onlyWatched);
void mallocTraceWatch(void *block);
void mallocTraceUnWatch(void *block);
void mallocSizeStats(int *cumSizes, int *curSizes, int *cumTotal, int *curTotal);
void mallocPageStats(FILE *out);
