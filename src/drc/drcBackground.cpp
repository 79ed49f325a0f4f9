// FIRST, MINIMAL FORM of the check queue and the background checker:
// nothing is queued yet, so the background checker never has work.
#include "drc/drc.h"

DRCPendingCell *DRCPendingList = nullptr;
int DRCBackgroundOn = 1;

void DRCQueueCheck(CellDef *, int, Rect *)
{
}

void DRCRunBackground(void)
{
}

void DRCFinishPending(void)
{
}

void DRCMarkTree(CellUse *, Rect *)
{
}

// FIRST, MINIMAL FORM of the interaction checks: no subcell or array
// interaction is checked yet.
int DRCInteractionArea(CellDef *, Rect *, int, Rect *)
{
    return 0;
}

int DRCCheckInteractions(CellDef *, Rect *, DRCViolationProc, ClientData)
{
    return 0;
}

int DRCArrayCheckArea(CellDef *, Rect *, DRCViolationProc, ClientData)
{
    return 0;
}

void DRCCheckFlat(CellUse *, Rect *)
{
}
