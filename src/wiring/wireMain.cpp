// wiring: the tool's buttons, its start-up, and the undo of its parameters.

#include "wiring/wireInt.h"

#include "dbwind/dbwind.h"
#include "textio/textio.h"
#include "undo/undo.h"

namespace {

// The parameters an undo event returns to; at start no material, width 2
// and north.
TileType wireLastType = TT_SPACE;
// These three hold the parameters as last recorded, not as they now stand, so they may lag behind
// WireType, WireWidth and WireLastDir until WireRememberForUndo runs.
int wireLastWidth = 2;
int wireLastDirection = GEO_NORTH;

// Negative means no undo client, and WireRememberForUndo then records nothing.
int wireUndoClient = -1;

struct WireUndoEvent {
    int wue_oldType, wue_newType;
    int wue_oldWidth, wue_newWidth;
    int wue_oldDir, wue_newDir;
};

// Sets the live parameters and the recorded ones together. If an undo set only the live ones, the
// next event would take its old values from a state already left.
void wireSet(TileType type, int width, int dir)
{
    WireType = wireLastType = type;
    WireWidth = wireLastWidth = width;
    WireLastDir = wireLastDirection = dir;
}

void wireUndoForw(void *data)
{
    WireUndoEvent *e = (WireUndoEvent *) data;
    wireSet(e->wue_newType, e->wue_newWidth, e->wue_newDir);
}

void wireUndoBack(void *data)
{
    WireUndoEvent *e = (WireUndoEvent *) data;
    wireSet(e->wue_oldType, e->wue_oldWidth, e->wue_oldDir);
}

void wireButtonProc(WindowRec *, TxCommand *cmd)
{
    // Acts on the press alone, so the release of the same click doesn't run the operation twice.
    if (cmd->tx_buttonAction != TX_BUTTON_DOWN) return;
    switch (cmd->tx_button) {
    case TX_LEFT_BUTTON: WirePickType(-1, 0); break;
    case TX_MIDDLE_BUTTON: WireAddContact(-1, 0); break;
    case TX_RIGHT_BUTTON: WireAddLeg(nullptr, nullptr, WIRE_CHOOSE); break;
    default: break;
    }
}

} // namespace

void wireUndoInit()
{
    wireUndoClient = UndoAddClient(nullptr, nullptr, nullptr, nullptr, wireUndoForw, wireUndoBack,
                                   "wiring parameters");
    if (wireUndoClient < 0) TxError("Couldn't add wiring as an undo client!\n");
}

void WireRememberForUndo()
{
    if (wireUndoClient < 0) return;
    WireUndoEvent *e = (WireUndoEvent *) UndoNewEvent(wireUndoClient, sizeof(WireUndoEvent));
    // With no event to fill, the recorded values stay put, and the next event made spans both
    // changes.
    if (e == nullptr) return;
    e->wue_oldType = wireLastType;
    e->wue_newType = WireType;
    e->wue_oldWidth = wireLastWidth;
    e->wue_newWidth = WireWidth;
    e->wue_oldDir = wireLastDirection;
    e->wue_newDir = WireLastDir;
    // The new values become the old ones of the next event: picks of width 4, then 6, record 2 to
    // 4, then 4 to 6.
    wireLastType = WireType;
    wireLastWidth = WireWidth;
    wireLastDirection = WireLastDir;
}

void WireInit()
{
    wireUndoInit();
    DBWAddButtonHandler("wiring", wireButtonProc, 19,
                        "You are currently using the \"wiring\" tool.  The button actions are:\n"
                        "   left    - pick a wiring layer and width (same as \":wire type\")\n"
                        "   right   - add a leg to the wire (same as \":wire leg\")\n"
                        "   middle  - place a contact to switch layers (same as \":wire switch\")\n");
}

void WireReset()
{
    WireType = TT_SPACE;
    WireWidth = 0;
    WireLastDir = 0;
    wireLastType = TT_SPACE;
    wireLastWidth = 2;
    wireLastDirection = GEO_NORTH;
    // Only the number is forgotten here; recording resumes once wireUndoInit runs again.
    wireUndoClient = -1;
    wireNumContacts = 0;
}
