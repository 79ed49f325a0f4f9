// drc: the design-rule checker.
//
// FIRST, MINIMAL FORM: only what the main loop, start-up and the cell
// database call today.  No rules are read and nothing is ever queued, so
// the background checker always finds its list empty.
#pragma once

#include "utils/utils.h"

struct CellDef;

// One cell with areas waiting for the background checker.
struct DRCPendingCell;

// The cells with pending checks, most recently queued first; the main loop
// only tests whether it is empty.
extern DRCPendingCell *DRCPendingList;

// The background checker runs only while this is set (1 at start; the drc
// command's "off" and "on" clear and set it).
extern int DRCBackgroundOn;

// Checks the pending areas until none is left or an interrupt arrives.
void DRCRunBackground();

// The checker's scratch cell and planes, and its queue and background run
// registered with the cell database and the main loop; once per run, after
// the technology.
void DRCInit();

// Queues an area of a cell (and the same area in every parent) for
// checking; none: only moves the cell to the head of the list.  The
// operation is not read.
void DRCQueueCheck(CellDef *def, int operation, Rect *area);
