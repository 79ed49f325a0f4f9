// main: the steps of start-up, for the module's own files and its tests.
#pragma once

#include "utils/utils.h"

// The cells named on the command line, the most recently named first (each
// a private copy), and the first one named.
extern List *mainCellList;
extern char *mainFirstCellName;

// Set when -F asked for a load image.
extern bool mainSaveImage;

// Makes sure the file locks are removed and the terminal given back however
// the process exits (the allocator exits directly when memory runs out).
void mainSetExitHandler();

void mainInitBeforeArgs(int argc, char **argv);
void mainDoArgs(int argc, char **argv);
void mainInitAfterArgs();
void mainFinished();

// The value of the current one-letter option: the rest of the word, or the
// next word; NULL after a message when there is none or it begins with '-'.
char *mainArgValue(int *pargc, char ***pargv, const char *what);

void mainFindCad();
void mainScanProfileOption(int argc, char **argv);
