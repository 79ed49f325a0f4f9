// windows: state and helpers shared by the files of the window package only.
#pragma once

#include "windows/windows.h"

struct Stack;

// ---- clients and routing ----

extern WindClientRec *windClientList;    // newest first
extern WindClientRec *windWindowClient;  // the "*window" client
extern WindClientRec *windGrabber;       // receives all input, or NULL
extern Stack *windGrabStack;             // earlier grabbers
extern bool windPrintCommands;           // window-command debugging

// The frame operation in progress (frames drawn by the program).
extern WindowRec *windFrameWindow;
extern Rect windFrameRect;
extern int windFrameButton;
extern int windFrameCorner;

extern const char *const windCommandTable[];  // the global command table

void windClientInit();
void windCmdInterp(WindowRec *w, TxCommand *cmd);
void windClientButtons(WindowRec *w, TxCommand *cmd);
void windHelp(TxCommand *cmd, const char *clientName, const char *const *table);
void windPrintWindow(WindowRec *w);
void windDump();
void windPrintCommand(TxCommand *cmd);
void windFrameDown(WindowRec *w, TxCommand *cmd);
void windFrameUp(WindowRec *w, TxCommand *cmd);
int windCornerNearest(Point *p, Rect *frame);
void windCornerCursor(int firstButton, int corner);
void windMoveRect(bool move, int corner, Point *p, Rect *r);

// ---- display and damage ----

extern WindowRec *windTopWindow;
extern WindowRec *windBottomWindow;
extern int windCaptionHeight;
// The height of a window's top edge: its caption bar, or a plain border
// as wide as the other sides when it has none.
inline int windCaptionOf(const WindowRec *w)
{
    return (w->w_flags & WIND_CAPTION) ? windCaptionHeight : 4;
}
extern GrGlyphs *windGlyphs;             // up, down, left, right arrows, zoom box
extern Plane *windSharedUpdatePlane;
extern bool windSeparateRedisplay;

void windReClip();
void windFreeList(LinkedRect **list);
void windBarLocations(WindowRec *w, Rect *leftBar, Rect *botBar, Rect *up, Rect *down,
                      Rect *right, Rect *left, Rect *zoom);
void windRedrawScrollBars(WindowRec *w);
void windDrawBorder(WindowRec *w, Rect *clip);
void windRedrawIcon(WindowRec *w);

// The damage planes hold space and this type (the built-in error_p) only.
#define WIND_DAMAGE_TYPE 3

Plane *windNewUpdatePlane();
void windFreeUpdatePlane(Plane *plane);

// ---- placement and transforms ----

extern int windNumWindows;
extern unsigned int windIdMask;          // one bit per identifier in use

void windUnlink(WindowRec *w);
void windFree(WindowRec *w);
void windPackageHook(WindowRec *w);
void windScreenToFrame(WindowRec *w, Point *p, Point *out);
void windFixSurfaceArea(WindowRec *w);
void windUnobscuredCopy(Rect *r, Rect *out);

// Screen coordinates typed by the user are held inside this range, so that
// the fixed-point arithmetic (pixels times 4096) cannot overflow.
#define WIND_MAX_SCREEN_COORD (1 << 16)
int windScreenCoord(const char *word);

// ---- small pixel-rectangle helpers (inclusive coordinates) ----

// The two rectangles share at least one pixel.
static inline bool windTouching(const Rect *a, const Rect *b)
{
    return a->r_xbot <= b->r_xtop && b->r_xbot <= a->r_xtop && a->r_ybot <= b->r_ytop &&
           b->r_ybot <= a->r_ytop;
}

// The point lies in the rectangle, bounds included.
static inline bool windPointIn(const Point *p, const Rect *r)
{
    return p->p_x >= r->r_xbot && p->p_x <= r->r_xtop && p->p_y >= r->r_ybot &&
           p->p_y <= r->r_ytop;
}

// a is wholly inside b.
static inline bool windSurrounds(const Rect *b, const Rect *a)
{
    return a->r_xbot >= b->r_xbot && a->r_xtop <= b->r_xtop && a->r_ybot >= b->r_ybot &&
           a->r_ytop <= b->r_ytop;
}

static inline void windClip(Rect *r, const Rect *area)
{
    if (r->r_xbot < area->r_xbot) r->r_xbot = area->r_xbot;
    if (r->r_ybot < area->r_ybot) r->r_ybot = area->r_ybot;
    if (r->r_xtop > area->r_xtop) r->r_xtop = area->r_xtop;
    if (r->r_ytop > area->r_ytop) r->r_ytop = area->r_ytop;
}

static inline bool windEmpty(const Rect *r)
{
    return r->r_xbot > r->r_xtop || r->r_ybot > r->r_ytop;
}
