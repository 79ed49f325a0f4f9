// Showing a rectangle of a cell in the layout windows that show the cell.
#include "database/database.h"
#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "windows/windows.h"

namespace {

struct dbwShowArg {
    CellDef *def;
    Rect *rect;
    int style;
};

int dbwShowFunc(WindowRec *w, ClientData cd)
{
    dbwShowArg *arg = (dbwShowArg *) cd;
    // A layout window that has no cell loaded shows nothing to draw over.
    CellUse *root = (CellUse *) w->w_surface;
    if (root == nullptr || root->cu_def != arg->def) return 0;

    Rect screen;
    WindSurfaceToScreen(w, arg->rect, &screen);
    (*GrLockProc)(w, true);
    GrDrawStyledBox(&screen, arg->style);
    (*GrUnlockProc)(w);
    if (GrFlushProc != nullptr) (*GrFlushProc)();
    return 0;
}

}  // namespace

void ShowRect(CellDef *def, Rect *r, int style)
{
    if (DBWclientID == nullptr) return;
    dbwShowArg arg = {def, r, style};
    WindSearch(DBWclientID, nullptr, r, dbwShowFunc, (ClientData) &arg);
}
