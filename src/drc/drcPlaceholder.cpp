// FIRST, MINIMAL FORM of the design-rule checker: nothing is ever queued,
// so the background checker never has work.
#include "drc/drc.h"

DRCPendingCell *DRCPendingList = nullptr;
int DRCBackgroundOn = 1;

void DRCRunBackground()
{
}

void drcRegisterClients();   // drcClients.cpp

void DRCInit()
{
    drcRegisterClients();
}

void DRCQueueCheck(CellDef *, int, Rect *)
{
    // Without rules there is nothing to check.
}
