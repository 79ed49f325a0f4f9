// windows: the window manager. Screen windows belong to window clients;
// every command reaches its client through WindSendCommand. Redisplay is
// requested by marking damage (WindAreaChanged) and done by WindUpdate.
// Windows map between screen pixels and the surface a client shows with
// fixed-point arithmetic (12 fraction bits).
#pragma once

#include "textio/textio.h"
#include "utils/utils.h"

// Records of other modules that windows only point at.
struct GrGlyph;   // graphics: a glyph (icon of a client)
struct GrGlyphs;  // graphics: a list of glyphs
struct Plane;     // tiles: a corner-stitched plane

struct WindowRec;
struct WindClientRec;

// A rectangle with a link to the next: the form of a window's list of
// areas covered by windows above it.
struct LinkedRect {
    Rect r_r;
    LinkedRect *r_next;
};

// Bits of w_flags.
#define WIND_FULLSCREEN 1   // made full-screen by the grow command
#define WIND_SCROLLABLE 2   // may be scrolled, zoomed and centred
#define WIND_SCROLLBARS 4   // has scroll bars
#define WIND_ICONIC 8       // shown as an icon
#define WIND_ICONCHANGED 16 // icon must be redrawn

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

// One screen window. Areas are screen pixels (inclusive) unless said.
struct WindowRec {
    WindowRec *w_next;            // next window below in the stacking order
    WindowRec *w_prev;            // next window above
    ClientData w_clientData;      // made and owned by the client
    WindClientRec *w_client;
    char *w_caption;              // title-bar text, or NULL
    ClientData w_surface;         // what the window shows (layout: root use)
    Rect w_allArea;               // drawable area, frame included
    Rect w_frameArea;             // outer rectangle on the screen
    Rect w_screenArea;            // inside drawing area
    Rect w_surfaceArea;           // part of the surface shown (surface units)
    Point w_origin;               // screen position of surface lower-left, x4096
    int w_scale;                  // screen pixels per surface unit x4096
    LinkedRect *w_obscuredBy;     // parts covered by windows above
    int w_flags;                  // WIND_* bits
    Rect w_savedFrame;            // frame before full-screen
    int w_savedDepth;             // windows above it before full-screen
    Rect *w_bbox;                 // surface extent kept by the client, or NULL
    int w_id;                     // 0..31
    ClientData w_driverData;      // the display driver's handle
    char *w_iconName;             // name under the icon, or NULL
    Plane *w_updatePlane;         // own damage plane, or NULL for the shared one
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
