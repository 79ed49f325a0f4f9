// windows: the window manager. Screen windows belong to window clients;
// every command reaches its client through WindSendCommand. Redisplay is
// requested by marking damage (WindAreaChanged) and done by WindUpdate.
// Windows map between screen pixels and the surface a client shows with
// fixed-point arithmetic (12 fraction bits).
#pragma once

#include "graphics/graphics.h"
#include "textio/textio.h"
#include "utils/utils.h"

struct CellDef;   // database: a cell definition
struct Plane;     // tiles: a corner-stitched plane

// WindowRec, LinkedRect and the bits of w_flags are with the display
// drivers, which draw into the windows (graphics/grWindow.h).

// Fixed point of the view arithmetic: 4096 per screen pixel.
#define WIND_SCALE_ONE 4096
#define WIND_SCALE_SHIFT 12

// Procedures of a window client.
typedef bool (*WindCreateProc)(WindowRec *w, int argc, char *argv[]);
typedef bool (*WindDeleteProc)(WindowRec *w);
typedef void (*WindRedisplayProc)(WindowRec *w, Rect *surfaceArea, Rect *screenClip);
typedef void (*WindCommandProc)(WindowRec *w, TxCommand *cmd);
typedef void (*WindUpdateProc)();
typedef bool (*WindExitProc)();
typedef void (*WindRepositionProc)(WindowRec *w, Rect *newFrame, bool final);

// One window client.
struct WindClientRec {
    char *w_clientName;           // looked up by unique prefix
    WindCreateProc w_create;      // may be NULL; FALSE refuses the window
    WindDeleteProc w_delete;      // may be NULL; FALSE refuses the deletion
    WindRedisplayProc w_redisplay;  // may be NULL
    WindCommandProc w_command;    // required
    WindUpdateProc w_update;      // after every redisplay pass; may be NULL
    WindExitProc w_exit;          // asked by quit; may be NULL
    WindRepositionProc w_reposition;  // frame changes; may be NULL
    GrGlyph *w_icon;              // icon of iconified windows, or NULL
    const char *const *w_commandTable;  // NULL-ended: "name args\tdescription"
    WindClientRec *w_nextClient;
};


// ---- clients, windows and command routing ----

extern int WindButtonsDown;       // buttons held (1 left, 2 middle, 4 right)
extern int WindButtonsBefore;     // buttons held before the current command
extern TxCommand *WindCurrentCommand;  // the command being dispatched
extern WindowRec *WindCurrentWindow;   // the window it was found in, or NULL

// 0 shared screen (frames drawn by the program), 1 separate windows that the
// program never touches, 2 separate system windows (the X11 driver).
extern int WindPackageType;
#define WIND_SHARED_SCREEN 0
#define WIND_UNTOUCHED_WINDOWS 1
#define WIND_SEPARATE_WINDOWS 2
extern int WindScrollBarWidth;    // pixels; 7, or 14 under X11

void WindInit();
WindClientRec *WindAddClient(const char *name, WindCreateProc create, WindDeleteProc del,
                             WindRedisplayProc redisplay, WindCommandProc command,
                             WindUpdateProc update, WindExitProc exitProc,
                             WindRepositionProc reposition,
                             const char *const *commandTable, GrGlyph *icon);
WindClientRec *WindGetClient(const char *name);
void WindPrintClientList(bool all);
int WindSendCommand(WindClientRec *client, TxCommand *cmd);
void WindGrabInput(WindClientRec *client);
WindClientRec *WindReleaseInput(WindClientRec *client);
WindowRec *WindSearchPoint(Point *p, bool *inside);
WindowRec *WindSearchWid(int wid);
typedef int (*WindSearchProc)(WindowRec *w, ClientData cd);
int WindSearch(WindClientRec *client, ClientData surface, Rect *surfaceArea,
               WindSearchProc proc, ClientData cd);

// ---- display and damage ----

extern bool windUpdateAgain;      // set by a client whose update needs another pass

void WindAreaChanged(WindowRec *w, Rect *area);
void WindUpdate();
void WindRedisplay(WindowRec *w);
void WindCaption(WindowRec *w, const char *caption);
void WindIconChanged(WindowRec *w);
void WindSeparateRedisplay(WindowRec *w);
void WindCheckOnlyWindow(WindowRec **w);

// ---- placement, transforms and views ----

extern int WindMaxWindows;        // 32; the layout client lowers it to 16
extern bool WindNewWindowsHaveScrollBars;

WindowRec *WindCreate(WindClientRec *client, Rect *frame, bool flag, int argc, char *argv[]);
bool WindDelete(WindowRec *w);
void WindOver(WindowRec *w);
void WindUnder(WindowRec *w);
void WindReframe(WindowRec *w, Rect *r, bool inside, bool move);
void WindFullScreen(WindowRec *w);
void WindSetWindowAreas(WindowRec *w);
void WindOutToIn(WindowRec *w, Rect *out, Rect *in);
void WindInToOut(WindowRec *w, Rect *in, Rect *out);

void WindPointToSurface(WindowRec *w, Point *screen, Point *surfacePoint, Rect *surfaceBox);
void WindScreenToSurface(WindowRec *w, Rect *screen, Rect *surface);
void WindSurfaceToScreen(WindowRec *w, Rect *surface, Rect *screen);
void WindSurfaceToScreenPoint(WindowRec *w, Point *surface, Point *screen);

bool WindLoad(WindowRec *w, WindClientRec *client, ClientData surface, Rect *surfaceArea);
void WindMove(WindowRec *w, Rect *surfaceArea);
void WindZoom(WindowRec *w, float factor);
void WindView(WindowRec *w);
void WindScroll(WindowRec *w, Point *surfaceOffset, Point *screenOffset);

// ---- what the window commands ask of the layout windows ----
//
// The layout window client registers these (copied) when it initialises
// (DBWinit); until then, and with NULL, no window is a layout window and
// reset reads the display styles "std".
struct WindLayoutProcs {
    // The window's own expansion bit when it is a layout window showing a
    // cell (the root use in w_surface), else 0 (xview).
    int (*wl_windowMask)(WindowRec *w, ClientData cd);
    // DBWAreaChanged: an area of a cell is to be redrawn in the windows of
    // the mask, whatever its layers.
    void (*wl_areaChanged)(CellDef *def, Rect *area, int windowMask, ClientData cd);
    // The display styles' name the technology chose (DBWStyleType).
    const char *(*wl_styleType)(ClientData cd);
};
void WindSetLayoutProcs(const WindLayoutProcs *procs, ClientData cd);
// The display styles' name the layout windows registered ("std" without).
const char *WindStyleType();

// For the tests: every window deleted (as far as its client lets it), no
// grab, buttons up, the settings of the window commands and the package at
// their start values, no layout registration; damage redrawn.  The clients
// stay registered.
void WindReset();
