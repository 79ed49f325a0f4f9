// Jog reduction.

#include "plow/plowInt.h"
#include "textio/textio.h"

// Straightening comes with jog reduction.
void PlowStraighten(CellDef *, Rect *, int)
{
    TxError("Straightening is not available in this version.\n");
}
