// dbwind: the layout window client "layout". It turns a screen window into
// a view of a cell hierarchy, owns the edit cell and the box, routes mouse
// buttons to the current tool and typed words to the layout command table,
// redraws layout (paint, labels, cells, grid) and the highlights laid over
// it (box, feedback, selection), and tells every window that shows a cell
// when part of it changed.
#pragma once

#include "database/database.h"
#include "windows/windows.h"

// ---- the client and its windows ----

// Bits of LayoutWinData.flags.
#define DBW_GRID 1          // grid shown (and with it the edit cell's origin)
#define DBW_WATCHDEMO 2     // watched plane drawn with arrows for stitches
#define DBW_ALLSAME 4       // the paint of every cell in its normal style
#define DBW_SEELABELS 8     // labels shown
#define DBW_WATCHTYPES 0x10 // watched plane's tiles named by their types

#define DBW_MAX_WINDOWS 16  // one expansion bit each

// The client data of every layout window.
struct LayoutWinData {
    int windowMask;                 // the window's own bit, one of 0x0001..0x8000
    int flags;                      // DBW_* bits
    int watchPlane;                 // plane drawn for inspection, -1 none
    CellDef *watchDef;              // the definition owning it
    Transform watchTrans;           // watchDef -> the window's root
    Rect labelMargin;               // pixels label text reaches around its point
    TileTypeBitMask visibleTypes;   // layers drawn in this window
    Plane *hlErasePlane;            // screen areas whose highlights must go
    Plane *hlRedrawPlane;           // root areas whose highlights must be drawn
    Rect gridRect;                  // one grid cell: origin and spacings
    int labelSize;                  // text size of labels, -1 no text
    Rect viewArea;                  // the view labelSize and labelMargin were made for
    Point viewOrigin;
    int viewScale;
};

extern WindClientRec *DBWclientID;

// Registers the client, the box highlight and tool, the undo clients, and
// opens the first window.  After the command module's CmdInit.
void DBWinit();

// What the layout command module gives the layout windows, registered by
// CmdInit before DBWinit runs (copied; NULL: none, and then there are no
// commands, nothing to ask before leaving and no paint button).
struct DBWCommandProcs {
    // The command table: rows "name args\thelp", NULL-ended.
    const char *const *cp_table;
    // Runs the handler of a row of the table.
    void (*cp_dispatch)(int row, WindowRec *w, TxCommand *cmd, ClientData cd);
    // The captions of every layout window for a new edit cell.
    void (*cp_setCaption)(CellUse *editUse, CellDef *rootDef, ClientData cd);
    // Whether leaving the program may go on (asks about modified cells).
    bool (*cp_warnWrite)(ClientData cd);
    // The box tool's paint button.
    void (*cp_paintButton)(WindowRec *w, TxCommand *cmd, ClientData cd);
};
void DBWSetCommandProcs(const DBWCommandProcs *procs, ClientData cd);

// ---- the edit cell and loading cells ----

extern CellUse *EditCellUse;            // NULL before the first window is loaded
extern CellDef *EditRootDef;            // root of the window it was chosen in
extern Transform EditToRootTransform;
extern Transform RootToEditTransform;

// Makes the named cell (NULL: "(UNNAMED)") the root of one window, or of
// every layout window; the unexpanded form also closes its subcells there.
void DBWLoadCellInWindow(WindowRec *w, const char *name);
void DBWLoadCellUnexpanded(WindowRec *w, const char *name);
void DBWLoadAllWindows(const char *name);

// Record the edit cell before and after a change, for undo and redo.
void DBWUndoOldEdit(CellUse *use, CellDef *rootDef, const Transform *editToRoot,
                    const Transform *rootToEdit);
void DBWUndoNewEdit(CellUse *use, CellDef *rootDef, const Transform *editToRoot,
                    const Transform *rootToEdit);

// ---- announcing changes ----

// An area of a definition changed (types: the changed layers, NULL meaning
// anything: labels, cells, unnamed layers), or a label appeared, vanished
// or moved; every window showing it through expanded uses redraws it.
void DBWAreaChanged(CellDef *def, Rect *area, int windowMask, TileTypeBitMask *types);
void DBWLabelChanged(CellDef *def, char *text, Rect *rect, int position, int windowMask);

// Above this many array elements touched by one change, the change is
// announced once as the rectangle spanning them.
#define DBW_MAX_ELEMENT_AREAS 256

// ---- redisplay and the technology's styles section ----

// The client's redisplay procedure: area in root coordinates.
void DBWRedisplay(WindowRec *w, Rect *area, Rect *clip);
// Draws a label's rectangle (style < 0: the current style) and, with
// size >= 0, its text; widens margin by where the text reached.
void DBWDrawLabel(const char *text, Rect *screenRect, int position, int style, int size,
                  Rect *margin);

// Writes a use's cell name and identifier into its box on the screen, as
// subcells are named (in the current style).
void DBWDrawCellNames(WindowRec *w, HierContext *scx, const Rect *screen);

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

// ---- the box, points and tools ----

extern CellDef *BoxRootDef;             // NULL while there is no box
extern Rect BoxRect;                    // in BoxRootDef coordinates
extern int DBWSnapToGrid;               // snap converted points to the grid

// Box corners.
#define DBW_LOWER_LEFT 0
#define DBW_LOWER_RIGHT 1
#define DBW_UPPER_RIGHT 2
#define DBW_UPPER_LEFT 3

bool DBWGetBox(CellDef **root, Rect *rect);
WindowRec *DBWGetBoxWindow(Rect *rect, int *mask);
bool DBWGetEditBox(Rect *rect);
void DBWSetBox(CellDef *rootDef, Rect *rect);
// A box held within the coordinate limit, side by side: TRUE when some
// side had to be held.  The box moves below are held so, silently.
bool DBWHoldRect(const GeoWideRect &r, Rect *held);
// fromScreen: the second argument is a TxCommand whose cursor gives the
// point and root; otherwise a Point in root coordinates.
void DBWMoveBox(int corner, void *pointOrCommand, bool fromScreen, CellDef *root);
void DBWMoveBoxCorner(int corner, void *pointOrCommand, bool fromScreen, CellDef *root);
int DBWGetBoxCorner(TxCommand *cmd);
void DBWSetBoxCursor(int button, int corner);
// The box tool's left and right buttons, for the tools that share them:
// move the box by a corner, or by the corner picked with the other button;
// when every button is up again the tool's cursor glyph comes back.
void DBWBoxButtons(TxCommand *cmd, int cursor);

// The current command's cursor point in its layout window's root
// coordinates (and the box of its pixel), snapped when DBWSnapToGrid; the
// window, or NULL.
WindowRec *DBWGetPoint(Point *point, Rect *rect);
WindowRec *dbwPointToWindow(TxCommand *cmd, Point *point, Rect *rect);
void dbwSnapToGrid(WindowRec *w, Point *point, Rect *rect);

typedef void (*DBWButtonProc)(WindowRec *w, TxCommand *cmd);
#define DBW_MAX_BUTTON_HANDLERS 10
void DBWAddButtonHandler(const char *name, DBWButtonProc proc, int cursor, const char *help);
// NULL: the next tool; returns the previous tool's name.
const char *DBWChangeButtonHandler(const char *name);
void DBWPrintButtonDoc();

// ---- feedback areas and highlights ----

// The router's wire widths (its first and second routing layer) and its
// contact width.  The router's technology section hands them down when it
// ends; until then they are 2 each.  Label redisplay, the plots and the
// netlist window's measurements read them here.
struct DBWRouterWidths {
    int layer1Width;
    int layer2Width;
    int contactWidth;
};
void DBWSetRouterWidths(const DBWRouterWidths *widths);
const DBWRouterWidths *DBWGetRouterWidths();

extern int DBWFeedbackCount;

// area in def's coordinates multiplied by scale (> 0).
void DBWFeedbackAdd(Rect *area, const char *text, CellDef *def, int scale, int style);
void DBWFeedbackClear();
// Entry n's rounded area, root and style (either may be NULL) and its text;
// NULL when n >= DBWFeedbackCount.
char *DBWFeedbackNth(int n, Rect *rect, CellDef **root, int *style);
void DBWFeedbackShow();

typedef void (*DBWHLClientProc)(WindowRec *w, Plane *redrawAreas);
#define DBW_MAX_HL_CLIENTS 10
void DBWHLAddClient(DBWHLClientProc proc);
void DBWHLRemoveClient(DBWHLClientProc proc);
// Every layout window showing root redraws the highlights over area
// (erase: they may have gone or moved there).
void DBWHLRedraw(CellDef *root, Rect *area, bool erase);
void DBWHLRedisplayAll();

// Draws r (in def's coordinates) in the display style in every layout
// window whose root use is a use of def and whose view touches r.
void ShowRect(CellDef *def, Rect *r, int style);
