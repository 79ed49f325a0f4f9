// The result tables the paint engine's callers look rows up in, and the
// counts of types and planes; all are filled while the technology file is
// read.

#include "database/database.h"

int DBNumTypes = 0;
int DBNumPlanes = 0;

PaintResultType DBPaintTable[MAXPLANES][TT_MAXTYPES][TT_MAXTYPES];
PaintResultType DBEraseTable[MAXPLANES][TT_MAXTYPES][TT_MAXTYPES];
PaintResultType DBWriteResultTbl[TT_MAXTYPES][TT_MAXTYPES];
PlaneMask DBTypePaintPlanesTbl[TT_MAXTYPES];
PlaneMask DBTypeErasePlanesTbl[TT_MAXTYPES];
PlaneMask DBTypeEraseSkipPlanesTbl[TT_MAXTYPES];
