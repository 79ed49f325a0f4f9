// debug: switchable diagnostics and histograms.  A module registers a
// debugging client with named flags, which the wizard commands list and set
// by name and which the module's code tests directly with DebugIsSet.
// (The source tree is on the quoted include path only, so this header never
// hides the C++ library's own <debug/debug.h>.)
#pragma once

#include "utils/utils.h"

#define MAXDEBUGCLIENTS 50

struct DebugFlag {
    const char *df_name;        // the caller's string, not copied
    int df_value;               // TRUE or FALSE
};

struct DebugClient {
    const char *dc_name;        // the caller's string, not copied
    int dc_maxflags;
    int dc_nflags;
    DebugFlag *dc_flags;        // dc_maxflags entries and a spare one
};

// Read directly through DebugIsSet.
extern DebugClient debugClients[MAXDEBUGCLIENTS];
extern int debugNumClients;

// A new client with room for maxflags flags; returns its id.  With the
// table full it complains and returns the id of the last client.
int DebugNewClient(const char *name, int maxflags);

// A new flag, FALSE, of the client; returns its index.
int DebugAddFlag(int clientID, const char *name);

// Lists the client's flags with their values.
void DebugShow(int clientID);

// Sets each flag named (unique prefix, any case) in argv to value.
void DebugSet(int clientID, int argc, char *argv[], int value);

inline bool DebugIsSet(int clientID, int flag)
{
    return debugClients[clientID].dc_flags[flag].df_value != 0;
}

// ---- histograms ----

struct Histogram {
    int hi_lo;                  // low bound
    int hi_step;                // bin width
    int hi_bins;                // number of bins
    int hi_cum;                 // sum of the values added
    int hi_max;                 // largest value (starts at MINFINITY)
    int hi_min;                 // smallest value (starts at INFINITY)
    ClientData hi_title;        // a private copy of a name, or an integer id
    bool hi_ptrKeys;            // hi_title is a name
    int *hi_data;               // hi_bins + 2 counts: below, the bins, above
    Histogram *hi_next;
};

void HistCreate(ClientData key, bool ptrKeys, int low, int step, int bins);
void HistAddValue(ClientData key, bool ptrKeys, int value);
void HistWriteAll(const char *fileName);

// Back to the state at program start, for the tests: no debugging client
// and no histogram.
void DebugReset();
