// tech: the technology-file reader.  Modules register clients for section
// names; TechLoad reads the file, splits its lines into words and hands the
// lines of each section to the section's clients.  What the lines mean
// belongs to each section's owner.
#pragma once

#include "utils/utils.h"

#define TECH_VERSION 27         // the file is "<technology>.tech27"
#define TECH_SUFFIX ".tech27"
#define TECH_MAXSECTIONS 32     // one bit each in a section mask
#define TECH_LINESIZE 1024      // bytes of one (joined) line
#define TECH_MAXWORDS (TECH_LINESIZE / 2 + 1)   // most words a line can hold

// A client's line procedure: FALSE means the line is wrong (the client has
// said why with TechError).
typedef bool (*TechLineProc)(const char *sectionName, int argc, char *argv[]);
typedef void (*TechProc)(void);

struct TechClient {
    TechLineProc tc_proc;       // each line of the section (may be NULL)
    TechProc tc_init;           // when the section opens (may be NULL)
    TechProc tc_final;          // at its "end" (may be NULL)
    TechClient *tc_next;        // next client of the same section
};

struct TechSection {
    char *ts_name;              // private copy
    TechClient *ts_clients;     // in registration order
    bool ts_read;               // read up to its "end" in the current load
    bool ts_optional;           // the file may leave it out
    int ts_thisSect;            // 1 << the section's index
    int ts_prevSects;           // sections that must be read before it
};

// Empties the section table.
void TechInit(void);

// Adds a client to the named section, creating the section on first use
// (its bit is the next free one, its optional flag comes from this call).
// The prerequisites are ORed into the section's; the section's bit is
// stored through pSectionID when that is not NULL.
void TechAddClient(const char *sectionName, TechProc init, TechLineProc proc,
                   TechProc final, int prevSections, int *pSectionID,
                   bool optional);

// Reads "<techName>.tech27" along "." and the system path.  TRUE when every
// line was accepted and every section that is not optional was read.
bool TechLoad(const char *techName);

// The system search path, which start-up owns (MainSystemPath): the setting
// itself, read at every load.  None: "." alone.
void TechSetSystemPath(char *const *systemPath);

// Reports a complaint about the line being read, headed by the file, the
// line number and the section.
void TechError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
