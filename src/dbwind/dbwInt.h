// dbwind: what the files of the layout window module share.
#pragma once

#include "dbwind/dbwind.h"

// The bits held by open layout windows.
extern int dbwWindowBits;

// What the command module registered, each doing nothing (leaving: going
// on) until it did.
const char *const *dbwCommandTable();
void dbwCommandDispatch(int row, WindowRec *w, TxCommand *cmd);
void dbwSetCaptions(CellUse *editUse, CellDef *rootDef);
bool dbwWarnWrite();
void dbwPaintButton(WindowRec *w, TxCommand *cmd);

// What the layout windows register with the modules below them.
void dbwRegisterClients();

// The window's client data, or NULL for a window of another client.
inline LayoutWinData *dbwData(WindowRec *w)
{
    if (w == nullptr || DBWclientID == nullptr || w->w_client != DBWclientID) return nullptr;
    return (LayoutWinData *) w->w_clientData;
}

// The root definition a layout window shows, or NULL.
inline CellDef *dbwRootDef(WindowRec *w)
{
    CellUse *root = (CellUse *) w->w_surface;
    return root != nullptr ? root->cu_def : nullptr;
}

// Records an area in a highlight plane: every tile it covers becomes
// non-space.
void dbwRecordArea(Plane *plane, const Rect *area);

// Box and tools.
void dbwBoxHighlight(WindowRec *w, Plane *redrawAreas);
void dbwBoxButtonProc(WindowRec *w, TxCommand *cmd);
extern const char dbwBoxToolHelp[];
void dbwBoxUndoInit();
void dbwCallButtonHandler(WindowRec *w, TxCommand *cmd);

// The edit cell's undo clients.
void dbwEditUndoInit();

// Each window's label margin: where label text may reach around a label.
void dbwLabelExtent(LayoutWinData *data, Rect *ext);
