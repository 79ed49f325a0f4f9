// tech: what only the technology-file reader (and its tests) sees.
#pragma once

#include <cstdio>

#include "tech/tech.h"

extern TechSection techSectionTable[TECH_MAXSECTIONS];
extern int techSectionNum;          // sections in use
extern TechSection *techCurrentSection;   // the open section, NULL between
extern int techLineNumber;          // physical lines read so far
extern char *techFileName;          // full name of the file being read
extern bool techLineCut;            // the last line read was longer than the buffer

// The location line that heads every TechError message.
void techPrintLocation(void);

// The section of exactly that name, or NULL.
TechSection *techFindSection(const char *name);

// Reads the next line that holds words, joining continued lines, and splits
// it in place into argv (room for TECH_MAXWORDS).  Returns the word count,
// never 0, or -1 at the end of the file.
int techGetTokens(char *line, int size, FILE *file, char *argv[]);
