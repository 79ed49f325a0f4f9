// Plowing the selection, and the "plow selection" option of the plow
// command.
//
// The selection of this version holds nothing (select.h has no enumerators
// yet): a selection plow finds nothing to move.

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "plow/plowInt.h"
#include "select/select.h"
#include "textio/textio.h"

bool PlowSelection(CellDef *, int *, int)
{
    return true;
}

void cmdPlowSelection(TxCommand *cmd, CellDef *, const Rect *)
{
    if (cmd->tx_argc < 3) {
        TxError("\"plow selection\" uses the box lower-left\n");
        TxError("corner as a place to pick up the selection\n");
        TxError("for plowing, but the box isn't in a window\n");
        TxError("containing the selection\n");
        return;
    }
    SelectClear();
}
