// zamixusage: lists the cells a layout hierarchy uses and the file each
// was found in, looking for cell files as the editor does.  The program
// shares the foundation's paths, hash tables, stacks and allocator, and
// brings its own small text layer in place of the editor's terminal code.
#pragma once

#include <cstdio>

#include "utils/utils.h"

// ---- text layer ----

// Result lines and notes: standard output, flushed after each call.
void usagePrint(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Error messages: standard error, flushed after each call.
void usageError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// One line of standard input into buf (at most size - 1 characters); the
// buffer, or NULL at the end of input.
char *usageReadLine(char *buf, int size);
void usageFlush();
[[noreturn]] void usageExit(int status);
// The end of an internal error in this program: the report waiting in
// NiceAbortMessage goes to standard error and the process aborts.
[[noreturn]] void usageFatal();
// Points the shared code's TxPrintf, TxError and internal-error report at
// this text layer; first thing in the run.
void usageInitText();

// ---- the lister ----

// What is known of one visited cell.
struct UsageCell {
    char *uc_name;      // the cell name as it was pushed
    char *uc_file;      // full name of the file it was found in; NULL: not found
};

// The whole run; returns the exit status.
int usageMain(int argc, char **argv);
// Sets *pPath from the "path" lines of the start-up files; "." when none.
void usageFindPath(char **pPath);
// Start-up-file procedure for "path" lines; cdata is the path slot.
int usagePathLine(char *line, ClientData cdata);
void usageWalk();
void usageVisitCell(char *cellName);
void usageReadCell(FILE *f);
