// dbwind: the tools, handlers of the mouse buttons in layout windows, and
// the box tool.

#include <cstring>

#include "dbwind/dbwInt.h"

#include "graphics/graphics.h"
#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windows.h"

// Keeps a fixed table of tools and passes mouse button events in layout windows to the current
// one. DBWAddButtonHandler fills free slots, DBWChangeButtonHandler selects a tool by name or
// steps to the next, and dbwCallButtonHandler forwards events to its procedure. The box tool picks
// a corner when a button goes down, shows it through the cursor, and changes the box only when the
// last button is released.
struct DBWButtonHandler {
    char *bh_name;          // NULL: a free slot
    char *bh_help;
    DBWButtonProc bh_proc;
    int bh_cursor;
};

static DBWButtonHandler dbwHandlers[DBW_MAX_BUTTON_HANDLERS];
static int dbwCurrentHandler = 0;
// Stays null until a tool is first selected; adding one to slot 0 does not select it, and until
// then button events are dropped.
static DBWButtonProc dbwCurrentProc = nullptr;
static bool dbwFirstSwitch = true;

// The name and help are copied. A name added twice takes two slots and can then no longer be
// selected by name, as it counts as ambiguous.
void DBWAddButtonHandler(const char *name, DBWButtonProc proc, int cursor, const char *help)
{
    for (DBWButtonHandler &h : dbwHandlers) {
        if (h.bh_name != nullptr) continue;
        h.bh_name = StrDup(nullptr, name);
        h.bh_help = StrDup(nullptr, help);
        h.bh_proc = proc;
        h.bh_cursor = cursor;
        return;
    }
    TxError("Can't add tool \"%s\":  no space in button handler\n", name);
    TxError("    table.  Get your Zamix wizard to increase the size of\n");
    TxError("    MAXBUTTONHANDLERS in DBWbuttons\n");
}

static void dbwMakeCurrent(int slot)
{
    dbwCurrentHandler = slot;
    dbwCurrentProc = dbwHandlers[slot].bh_proc;
    if (GrSetCursorProc != nullptr) (*GrSetCursorProc)(dbwHandlers[slot].bh_cursor);
}

const char *DBWChangeButtonHandler(const char *name)
{
    // Fetched before the switch so that the caller can return to the former tool. The string
    // belongs to the table, and it is null if the current slot is empty.
    const char *old = dbwHandlers[dbwCurrentHandler].bh_name;
    if (name == nullptr) {
        // Counting up to and including the table size makes the current slot the last one tried:
        // with 4 slots and slot 2 current, the order is 3, 0, 1, 2. A lone tool therefore switches
        // to itself.
        for (int i = 1; i <= DBW_MAX_BUTTON_HANDLERS; i++) {
            int slot = (dbwCurrentHandler + i) % DBW_MAX_BUTTON_HANDLERS;
            if (dbwHandlers[slot].bh_name == nullptr) continue;
            dbwMakeCurrent(slot);
            if (dbwFirstSwitch) {
                dbwFirstSwitch = false;
                TxPrintf("Switching to \"%s\" tool.", dbwHandlers[slot].bh_name);
                TxPrintf("  If you didn't really want to switch,\n");
                TxPrintf("    type \":tool box\" to");
                TxPrintf(" switch back to the box tool.\n");
            } else {
                TxPrintf("Switching to \"%s\" tool.\n", dbwHandlers[slot].bh_name);
            }
            break;
        }
        return old;
    }

    int match = -1, count = 0;
    size_t length = strlen(name);
    for (int i = 0; i < DBW_MAX_BUTTON_HANDLERS; i++) {
        if (dbwHandlers[i].bh_name == nullptr) continue;
        // Any unique beginning of a name will do. A full name gets no preference: with tools "box"
        // and "boxes", "box" matches both.
        if (strncmp(dbwHandlers[i].bh_name, name, length) == 0) {
            match = i;
            count++;
        }
    }
    // Only a single match changes the tool. The return value is the former name either way, so it
    // does not tell whether the switch happened.
    if (count == 1) {
        dbwMakeCurrent(match);
        return old;
    }
    if (count > 1)
        TxError("\"%s\" is an ambiguous tool name.", name);
    else
        TxError("\"%s\" isn't a tool name.", name);
    TxError("  The legal names are:\n");
    for (DBWButtonHandler &h : dbwHandlers)
        if (h.bh_name != nullptr) TxError("    %s\n", h.bh_name);
    return old;
}

void DBWPrintButtonDoc()
{
    const char *help = dbwHandlers[dbwCurrentHandler].bh_help;
    if (help != nullptr) TxPrintf("%s", help);
}

void dbwCallButtonHandler(WindowRec *w, TxCommand *cmd)
{
    if (dbwCurrentProc != nullptr) (*dbwCurrentProc)(w, cmd);
}

// ---- the box tool ----

const char dbwBoxToolHelp[] =
    "You are currently using the \"box\" tool.  The button actions are:\n"
    "   left    - move the box so its lower-left corner is at cursor position\n"
    "   right   - resize box by moving upper-right corner to cursor position\n"
    "   middle  - paint box area with material underneath cursor\n"
    "You can move or resize the box by different corners by pressing left\n"
    "    or right, holding it down, moving the cursor near a different corner\n"
    "    and clicking the other (left or right) button down then up without\n"
    "    releasing the initial button.\n";

// The corner chosen at the last press.
static int dbwBoxCorner = -1;

// Painting happens on the press of the middle button, and its release is ignored. The other
// buttons go to DBWBoxButtons, with cursor 0 to be set once the box has changed.
void dbwBoxButtonProc(WindowRec *w, TxCommand *cmd)
{
    if (cmd->tx_button == TX_MIDDLE_BUTTON) {
        if (cmd->tx_buttonAction == TX_BUTTON_DOWN) dbwPaintButton(w, cmd);
        return;
    }
    DBWBoxButtons(cmd, 0);
}

void DBWBoxButtons(TxCommand *cmd, int cursor)
{
    // While two buttons are in play, this is the one still held, whose action the cursor should
    // show.
    int other = (cmd->tx_button == TX_LEFT_BUTTON) ? TX_RIGHT_BUTTON : TX_LEFT_BUTTON;
    if (cmd->tx_buttonAction == TX_BUTTON_DOWN) {
        int both = TX_LEFT_BUTTON | TX_RIGHT_BUTTON;
        // Holding left and clicking right arrives here with right as the button, so the cursor
        // keeps the left action with the newly picked corner. Releasing right only sets that
        // cursor again, and releasing left then moves the box by that corner.
        if ((WindButtonsDown & both) == both) {
            // A click of the other button picks the corner nearest the cursor.
            dbwBoxCorner = DBWGetBoxCorner(cmd);
            DBWSetBoxCursor(other, dbwBoxCorner);
        } else {
            // A single press starts from the usual corner, discarding one picked in an earlier
            // drag.
            dbwBoxCorner = (cmd->tx_button == TX_LEFT_BUTTON) ? DBW_LOWER_LEFT : DBW_UPPER_RIGHT;
            DBWSetBoxCursor(cmd->tx_button, dbwBoxCorner);
        }
        return;
    }
    // A button is still held, so the drag goes on and the box is not touched yet.
    if (WindButtonsDown != 0) {
        DBWSetBoxCursor(other, dbwBoxCorner);
        return;
    }
    if (GrSetCursorProc != nullptr) (*GrSetCursorProc)(cursor);
    // The button released last decides: left moves the whole box, right moves just the chosen
    // corner.
    if (cmd->tx_button == TX_LEFT_BUTTON)
        DBWMoveBox(dbwBoxCorner, cmd, true, nullptr);
    else if (cmd->tx_button == TX_RIGHT_BUTTON)
        DBWMoveBoxCorner(dbwBoxCorner, cmd, true, nullptr);
}
