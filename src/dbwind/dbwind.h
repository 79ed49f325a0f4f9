// dbwind: the layout window client "layout". In this first form it
// registers the client, gives every layout window one of the 16 window bits
// and a view of the empty unnamed cell, and opens the first window; showing
// and editing cells comes with the cell database and the layout commands.
#pragma once

#include "windows/windows.h"

// The client data of every layout window.
struct LayoutWinData {
    int windowMask;   // the window's own bit, one of 0x0001..0x8000
};

extern WindClientRec *DBWclientID;

// Name of the display styles and colour maps ("std" unless the technology
// names another).
extern char DBWStyleType[50];

// Registers the client and opens the first window.
void DBWinit();
