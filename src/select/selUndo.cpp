// select: the undo client "selection redisplay".  The contents of the
// selection cell come back through the database's own undo records; these
// events bring back which root the selection belongs to and redraw it.

#include <cstdio>

#include "select/selInt.h"

#include "dbwind/dbwind.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

namespace {

struct SelectionUndoEvent {
    CellDef *sue_root;
    Rect sue_area;
    int sue_isBefore;
};

int selUndoClient = -1;
// The before-record of the change in progress, completed by its after-record.
SelectionUndoEvent *selPendingBefore = nullptr;

// A record missing from the bracket: an internal error with its text.
void selUndoBotch(const char *text)
{
    ReportBotchText("SelRememberForUndo", text);
}

void selUndoAct(SelectionUndoEvent *ev)
{
    if (ev->sue_root == nullptr) return;
    SelSetDisplay(SelectUse, ev->sue_root);
    SelectRootDef = ev->sue_root;
    DBRecomputeCellBbox(SelectDef);
    Rect area = ev->sue_area;
    if (area.r_xtop >= area.r_xbot) DBWHLRedraw(ev->sue_root, &area, true);
    DBWAreaChanged(SelectDef, &area, -1, nullptr);
}

void selUndoForw(void *data)
{
    SelectionUndoEvent *ev = (SelectionUndoEvent *) data;
    if (!ev->sue_isBefore) selUndoAct(ev);
}

void selUndoBack(void *data)
{
    SelectionUndoEvent *ev = (SelectionUndoEvent *) data;
    if (ev->sue_isBefore) selUndoAct(ev);
}

} // namespace

void selUndoInit()
{
    if (selUndoClient >= 0) return;
    selUndoClient = UndoAddClient(nullptr, nullptr, nullptr, nullptr, selUndoForw, selUndoBack,
                                  "selection redisplay");
    if (selUndoClient < 0) TxError("Couldn't add selection as an undo client!\n");
}

void SelRememberForUndo(bool before, CellDef *root, const Rect *area)
{
    if (selUndoClient < 0) return;
    SelectionUndoEvent *ev =
        (SelectionUndoEvent *) UndoNewEvent(selUndoClient, sizeof(SelectionUndoEvent));
    if (ev == nullptr) return;
    if (before) {
        ev->sue_isBefore = 1;
        ev->sue_root = nullptr;
        ev->sue_area = selNoArea();
        if (selPendingBefore != nullptr)
            selUndoBotch("Forgot to call SelRememberForUndo after");
        selPendingBefore = ev;
        return;
    }
    Rect a = area != nullptr ? *area : selNoArea();
    ev->sue_root = root;
    ev->sue_area = a;
    ev->sue_isBefore = 0;
    if (selPendingBefore == nullptr) {
        selUndoBotch("Forgot to call SelRememberForUndo before");
        return;
    }
    selPendingBefore->sue_root = root;
    selPendingBefore->sue_area = a;
    selPendingBefore = nullptr;
}
