// misc: small routines: the run statistics of the timing wizard commands,
// the load-image stub, the descriptor copy routines, a rectangle shown in
// the layout windows of a cell and the layer types under a point.
#pragma once

#include <sys/times.h>

#include "utils/utils.h"

struct CellDef;          // database
struct CellUse;          // database
struct TileTypeBitMask;  // database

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

// Draws r (in def's coordinates) in the display style in every layout
// window whose root use is a use of def and whose view touches r.
void ShowRect(CellDef *def, Rect *r, int style);

// The types numbered 6 or more whose tiles touch the point (inside or on an
// edge or corner) in rootUse's definition and in the uses below it that are
// expanded in expansionMask; the point is in rootUse's coordinates. Bit
// L_CELL (191) is set too when the point touches the box of an unexpanded
// use (of a direct child when expansionMask is 0), so callers that read
// layer types alone are not disturbed.
TileTypeBitMask TouchingTypes(CellUse *rootUse, int expansionMask, Point *point);
