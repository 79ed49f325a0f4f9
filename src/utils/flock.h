// utils: per-user locks of cell files.
#pragma once

#include <cstdio>

struct CellDef;

// The outcome of the last flock_open: 0 opened as asked; 1 locked by
// someone else, opened for reading only; 2 outside the current directory,
// opened for reading only.
extern int flock_flag;

// One lock record this process holds.
struct FlockEntry {
    char *fe_name;          // the record's file name
    FlockEntry *fe_next;
};

void flock_init();          // once at start-up, before any cell file opens
FILE *flock_open(const char *name, const char *ext, const char *mode);
FILE *flock_lock_file(const char *name, FILE *f);
void flock_remove_all();    // at exit: every held record and the run record
void flock_print_list();
void flock_close(FILE *f, CellDef *def, const char *name);
void flock_close_wlist();
FlockEntry *flock_find(const char *name);
void flock_add(char *name); // keeps the name itself, not a copy
// Back to the state at program start, for the tests (locking on, nothing
// announced, not yet set up), forgetting the held records without removing
// their files.
void flock_reset();
