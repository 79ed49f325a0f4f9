// What the command language's layout queries read of the layout editor:
// the box, the edit cell, the layout windows, the cursor point of the
// command being evaluated, layer lists and the selection.
#include "commands/cmdInt.h"

#include "dbwind/dbwind.h"
#include "lisp/lisp.h"
#include "select/select.h"
#include "windows/windows.h"

static void cmdLispState(LispEditorState *state, ClientData)
{
    state->ls_editUse = EditCellUse;
    state->ls_editRoot = EditRootDef;
    state->ls_rootToEdit = RootToEditTransform;
    state->ls_boxRoot = nullptr;
    DBWGetBox(&state->ls_boxRoot, &state->ls_box);
    state->ls_selectUse = SelectUse;
}

static void cmdLispWindow(WindowRec *w, LispLayoutWindow *win)
{
    win->lw_rootUse = (CellUse *) w->w_surface;
    win->lw_windowMask = ((LayoutWinData *) w->w_clientData)->windowMask;
}

static bool cmdLispBoxWindow(LispLayoutWindow *win, int *mask, ClientData)
{
    WindowRec *w = DBWGetBoxWindow(nullptr, mask);
    if (w == nullptr) return false;
    cmdLispWindow(w, win);
    return true;
}

// The point is that of the typed command being evaluated (the window
// manager's current command is the last one it dispatched, which may be
// long gone); a command from elsewhere keeps the window manager's.
static bool cmdLispPointWindow(LispLayoutWindow *win, Point *point, Point *screen, bool complain,
                               ClientData)
{
    TxCommand *typed = TxCurrentCommand();
    TxCommand *savedCommand = WindCurrentCommand;
    TxCommand probe;
    if (typed != nullptr) {
        probe.tx_p = typed->tx_p;
        probe.tx_button = TX_NO_BUTTON;
        probe.tx_buttonAction = 0;
        probe.tx_argc = 0;
        probe.tx_wid = typed->tx_wid;
        if (probe.tx_wid == WIND_UNKNOWN_WINDOW) {
            bool inside;
            WindowRec *under = WindSearchPoint(&probe.tx_p, &inside);
            probe.tx_wid = under != nullptr ? under->w_id : WIND_NO_WINDOW;
        }
        WindCurrentCommand = &probe;
    }
    Point p;
    Rect square;
    WindowRec *w = complain ? CmdGetRootPoint(&p, &square) : DBWGetPoint(&p, &square);
    if (WindCurrentCommand != nullptr) *screen = WindCurrentCommand->tx_p;
    WindCurrentCommand = savedCommand;
    if (w == nullptr) return false;
    cmdLispWindow(w, win);
    *point = square.r_ll;
    return true;
}

static bool cmdLispParseLayers(const char *text, TileTypeBitMask *mask, ClientData)
{
    return CmdParseLayers(text, mask);
}

void cmdLispInit()
{
    static const LispEditorProcs procs = {cmdLispState, cmdLispBoxWindow, cmdLispPointWindow,
                                          cmdLispParseLayers};
    LispSetEditorProcs(&procs, nullptr);
}
