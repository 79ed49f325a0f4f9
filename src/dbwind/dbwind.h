// dbwind: the layout window client "layout". In this first form it
// registers the client, gives every layout window one of the 16 window bits
// and a view of the empty unnamed cell, and opens the first window; showing
// and editing cells comes with the cell database and the layout commands.
#pragma once

#include "database/database.h"
#include "windows/windows.h"

// The client data of every layout window.
struct LayoutWinData {
    int windowMask;   // the window's own bit, one of 0x0001..0x8000
};

extern WindClientRec *DBWclientID;

// Registers the client and opens the first window.
void DBWinit();

// ---- the technology's styles section ----

// Name of the display styles and colour maps ("std" unless the technology
// names another; at most 49 characters).
extern char DBWStyleType[50];

// The layers drawn in each of the 64 layer display styles; a layer may be
// in several and is then drawn once in each.
#define DBW_NUM_LAYER_STYLES 64
extern TileTypeBitMask DBWStyleToTypes[DBW_NUM_LAYER_STYLES];

// The section's start and line procedures, registered by start-up.
void dbwStyleInit(void);
bool dbwStyleLine(const char *sectionName, int argc, char *argv[]);

// ---- first, minimal form of the edit cell, the box and cell loading ----

// The edit cell; none until cells can be loaded.
extern CellUse *EditCellUse;

// Makes the named cell the root of every layout window.
void DBWLoadAllWindows(const char *name);

// The one place where the box changes.
void DBWSetBox(CellDef *rootDef, Rect *rect);

// Draws r (in def's coordinates) in the display style in every layout
// window whose root use is a use of def and whose view touches r.
void ShowRect(CellDef *def, Rect *r, int style);

// Announce that an area of a cell (types: the changed layers, none meaning
// anything) or a label changed, so that the windows showing it redraw it.
void DBWAreaChanged(CellDef *def, Rect *area, int windowMask, TileTypeBitMask *types);
void DBWLabelChanged(CellDef *def, char *text, Rect *rect, int position, int windowMask);
