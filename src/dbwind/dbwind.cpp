// dbwind: the layout window client, first form (see dbwind.h).

#include "dbwind/dbwind.h"

#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"
#include "windows/windows.h"

WindClientRec *DBWclientID = nullptr;

// The bits held by open layout windows.
static int dbwWindowBits = 0;

// The layout commands are not here yet.
static const char *const dbwCommandTable[] = {nullptr};

// The bounding box of the empty unnamed cell every window shows.
static Rect dbwUnnamedBox = {{0, 0}, {1, 1}};

static bool dbwCreateWindow(WindowRec *w, int, char *[])
{
    // The lowest clear bit: b | (b + 1) sets exactly that bit.
    int bits = dbwWindowBits | (dbwWindowBits + 1);
    if (bits > 0xffff) return false;
    LayoutWinData *data = (LayoutWinData *) mallocZamix(sizeof(LayoutWinData));
    data->windowMask = bits & ~dbwWindowBits;
    dbwWindowBits = bits;
    w->w_clientData = (ClientData) data;
    w->w_bbox = &dbwUnnamedBox;

    // A small cell is shown in about 60 units.
    Rect view = dbwUnnamedBox;
    int wx = view.r_xtop - view.r_xbot, wy = view.r_ytop - view.r_ybot;
    int mx = ((60 - wx) / 2 > 0 ? (60 - wx) / 2 : 0) + (wx + 1) / 10;
    int my = ((60 - wy) / 2 > 0 ? (60 - wy) / 2 : 0) + (wy + 1) / 10;
    view.r_xbot -= mx;
    view.r_xtop += mx;
    view.r_ybot -= my;
    view.r_ytop += my;
    WindMove(w, &view);
    return true;
}

static bool dbwDeleteWindow(WindowRec *w)
{
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    dbwWindowBits &= ~data->windowMask;
    freeZamix(data);
    w->w_clientData = nullptr;
    return true;
}

static void DBWcommands(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_button == TX_NO_BUTTON && cmd->tx_argc > 0 &&
        Lookup(cmd->tx_argv[0], dbwCommandTable) < 0)
        ReportBotch("DBWcommands");
    UndoCloseGroup();
}

static bool dbwExitProc()
{
    return true;
}

void dbwRegisterClients();   // dbwClients.cpp

void DBWinit()
{
    dbwRegisterClients();
    DBWclientID = WindAddClient("layout", dbwCreateWindow, dbwDeleteWindow, nullptr, DBWcommands,
                                nullptr, dbwExitProc, nullptr, dbwCommandTable, nullptr);
    UndoDisable();
    if (WindMaxWindows > 16) WindMaxWindows = 16;
    if (WindCreate(DBWclientID, nullptr, true, 0, nullptr) == nullptr) ReportBotch("DBWinit");
    UndoEnable();
}
