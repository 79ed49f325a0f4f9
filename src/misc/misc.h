// misc: small routines: the run statistics of the timing wizard commands,
// the load-image stub and the descriptor copy routines.  (ShowRect is with
// the layout windows, TouchingTypes with the cell database.)
#pragma once

#include <sys/times.h>

#include "utils/utils.h"

// Parts of the RunStats text.
#define RS_TCUM 1       // user and system time since the start
#define RS_TINCR 2      // user and system time since *lastt
#define RS_MEM 4        // memory added to the data area

// Process times in RunStats are in ticks of 1/60 second.
#define RS_TICKS_PER_SECOND 60

// A static text of the parts asked for, overwritten by the next call.
// With RS_TINCR, lastt holds the previous times; when deltat is given the
// two differences are stored there and lastt becomes the current times.
char *RunStats(int flags, struct tms *lastt, struct tms *deltat);

// A static text: the real time since the first call and since the previous
// call, each as minutes:seconds.tenths.
char *RunStatsRealTime(void);

// Saving a load image is not offered: does nothing and returns 0.
int SaveImage(const char *objectFile, const char *saveFile);

// Copies nbytes from one descriptor to another in blocks of 8192; FALSE
// after reporting a short read or write.
bool FileCopyBytes(int from, int to, long nbytes);

// Writes nbytes zero bytes to the descriptor in blocks of 8192; FALSE after
// reporting a short write.
bool FilePadZeros(int fd, long nbytes);

// The buffered-output module's flush entry; output is not buffered here.
void BufOutputFlush(void);
