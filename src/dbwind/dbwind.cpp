// dbwind: the "layout" window client: its windows, their commands and the
// update after every redisplay pass.

#include "dbwind/dbwInt.h"

#include "database/database.h"
#include "textio/textio.h"
#include "tiles/tiles.h"
#include "undo/undo.h"
#include "utils/utils.h"
#include "windows/windows.h"

// Runs the layout client: it opens and closes layout windows, passes on their commands and button
// events, and refreshes the highlights after redisplay. DBWinit registers the static procedures
// with the window manager, which calls them back from then on. The command module is reached only
// through the table kept by DBWSetCommandProcs, and each forwarder copes with a missing procedure.
// A window owns one bit of dbwWindowBits from its creation to its deletion.
WindClientRec *DBWclientID = nullptr;
int dbwWindowBits = 0;

static DBWCommandProcs dbwCommands = {};
static ClientData dbwCommandsCd = nullptr;
static const char *const dbwNoCommands[] = {nullptr};

void DBWSetCommandProcs(const DBWCommandProcs *procs, ClientData cd)
{
    RegisterProcs(&dbwCommands, &dbwCommandsCd, procs, cd);
    // A client registered before keeps pointing at the current table.
    if (DBWclientID != nullptr) DBWclientID->w_commandTable = dbwCommandTable();
}

const char *const *dbwCommandTable()
{
    // The fallback holds just the closing NULL, so Lookup still has a table to walk when no
    // commands are registered.
    return dbwCommands.cp_table != nullptr ? dbwCommands.cp_table : dbwNoCommands;
}

void dbwCommandDispatch(int row, WindowRec *w, TxCommand *cmd)
{
    if (dbwCommands.cp_dispatch != nullptr) (*dbwCommands.cp_dispatch)(row, w, cmd, dbwCommandsCd);
}

void dbwSetCaptions(CellUse *editUse, CellDef *rootDef)
{
    if (dbwCommands.cp_setCaption != nullptr)
        (*dbwCommands.cp_setCaption)(editUse, rootDef, dbwCommandsCd);
}

bool dbwWarnWrite()
{
    // With no procedure the answer is true, so leaving is not held up.
    return dbwCommands.cp_warnWrite == nullptr || (*dbwCommands.cp_warnWrite)(dbwCommandsCd);
}

void dbwPaintButton(WindowRec *w, TxCommand *cmd)
{
    if (dbwCommands.cp_paintButton != nullptr) (*dbwCommands.cp_paintButton)(w, cmd, dbwCommandsCd);
}

// ---- windows ----

static Plane *dbwNewHLPlane()
{
    return DBPlaneCreate((ClientData) TT_SPACE);
}

static void dbwFreeHLPlane(Plane *plane)
{
    DBPlaneFreeTiles(plane);
    TiFreePlane(plane);
}

static bool dbwCreateWindow(WindowRec *w, int argc, char *argv[])
{
    // The lowest clear bit: b | (b + 1) sets exactly that bit.
    int bits = dbwWindowBits | (dbwWindowBits + 1);
    // With all sixteen bits taken, 0xffff gives 0x1ffff and the window is refused, before anything
    // is allocated or dbwWindowBits changes.
    if (bits > 0xffff) return false;

    LayoutWinData *data = (LayoutWinData *) mallocZamix(sizeof(LayoutWinData));
    // Needs the old dbwWindowBits, so it comes before the update: with 0x0005 in use, bits is
    // 0x0007 and the new window gets 0x0002.
    data->windowMask = bits & ~dbwWindowBits;
    dbwWindowBits = bits;
    data->flags = DBW_SEELABELS;
    data->watchPlane = -1;
    data->watchDef = nullptr;
    data->watchTrans = GeoIdentityTransform;
    data->labelMargin = Rect{{0, 0}, {0, 0}};
    data->visibleTypes = DBAllTypeBits;
    data->hlErasePlane = dbwNewHLPlane();
    data->hlRedrawPlane = dbwNewHLPlane();
    data->gridRect = Rect{{0, 0}, {1, 1}};
    data->labelSize = 0;
    // An inside-out area and a negative scale: labelSize and labelMargin have not been made for a
    // real view yet.
    data->viewArea = Rect{{0, 0}, {-1, -1}};
    data->viewOrigin = Point{0, 0};
    data->viewScale = -1;
    // Attached before the loads below, which are handed only the window.
    w->w_clientData = (ClientData) data;

    CellDef *boxRoot;
    Rect box;
    // A named cell wins, then the box's root with the view around the box, and last the unnamed
    // cell.
    if (argc > 0) {
        DBWLoadCellInWindow(w, argv[0]);
    } else if (DBWGetBox(&boxRoot, &box)) {
        DBWLoadCellInWindow(w, boxRoot->cd_name);
        // The box with a twentieth of its size around it, at least 2.
        int mx = (box.r_xtop - box.r_xbot) / 20, my = (box.r_ytop - box.r_ybot) / 20;
        // A box 100 wide and 30 high gets 5 on each side but 2 above and below, as 30 / 20 is only
        // 1. Even an empty box thus yields a view with some size.
        if (mx <= 1) mx = 2;
        if (my <= 1) my = 2;
        box.r_xbot -= mx;
        box.r_xtop += mx;
        box.r_ybot -= my;
        box.r_ytop += my;
        WindMove(w, &box);
    } else {
        DBWLoadCellInWindow(w, nullptr);
    }
    return true;
}

static bool dbwDeleteWindow(WindowRec *w)
{
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    // The bit becomes free for the next window, so it must be read before data is freed.
    dbwWindowBits &= ~data->windowMask;
    dbwFreeHLPlane(data->hlErasePlane);
    dbwFreeHLPlane(data->hlRedrawPlane);
    freeZamix(data);
    w->w_clientData = nullptr;
    return true;
}

// ---- commands ----

static void DBWcommands(WindowRec *w, TxCommand *cmd)
{
    if (cmd->tx_button != TX_NO_BUTTON) {
        dbwCallButtonHandler(w, cmd);
    } else if (cmd->tx_argc > 0) {
        int row = Lookup(cmd->tx_argv[0], dbwCommandTable());
        if (row < 0)
            ReportBotch("DBWcommands");
        else
            dbwCommandDispatch(row, w, cmd);
    }
    // Reached by button events and typed commands alike, so that one undo step takes back what one
    // command did.
    UndoCloseGroup();
    DBFixTimestamps();
}

static void dbwUpdateProc()
{
    DBWFeedbackShow();
    DBWHLRedisplayAll();
}

static bool dbwExitProc()
{
    return dbwWarnWrite();
}

void DBWinit()
{
    dbwRegisterClients();
    DBWclientID = WindAddClient("layout", dbwCreateWindow, dbwDeleteWindow, DBWRedisplay,
                                DBWcommands, dbwUpdateProc, dbwExitProc, nullptr,
                                dbwCommandTable(), nullptr);
    DBWHLAddClient(dbwBoxHighlight);
    DBWAddButtonHandler("box", dbwBoxButtonProc, 0, dbwBoxToolHelp);
    DBWChangeButtonHandler("box");

    // Undo stays off until the first window is open, so loading its cell leaves nothing to take
    // back.
    UndoDisable();
    DBCellTableInit();
    DBUndoInit();
    dbwEditUndoInit();
    dbwBoxUndoInit();
    // Lowered before the first window is created, since the window mask has only sixteen bits to
    // give out.
    if (WindMaxWindows > DBW_MAX_WINDOWS) WindMaxWindows = DBW_MAX_WINDOWS;
    if (WindCreate(DBWclientID, nullptr, true, 0, nullptr) == nullptr) ReportBotch("DBWinit");
    UndoEnable();
}
