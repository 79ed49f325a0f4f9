// Private to the graphics module: the lock state that the drawing routines
// and the drivers share, the current style, and the driver procedures.
#pragma once

#include "graphics/graphics.h"

// ---- lock state ----

extern WindowRec *grLockedWindow;   // NULL, a window or GR_LOCK_SCREEN
extern bool grLockScreen;           // the whole screen is locked
extern bool grLockedWholeWindow;    // locked with its frame
extern Rect grCurClip;
extern LinkedRect *grCurObscure;

void grSimpleLock(WindowRec *w, bool inside);
void grSimpleUnlock(WindowRec *w);
void grNoLock();
const char *grWindName(WindowRec *w);
char *grReadPortLine(char *buf, int size, FILE *port, const char *name);
int grProbeFrameBuffer(const char *name);
void grDoNothing();

// The window package's procedures (GrSetWindowProcs).
extern GrWindowProcs grWindowProcs;
extern ClientData grWindowCD;

// The arguments of the last GrLoadStyles, so that a driver that finds a
// deeper display than it set out with can load the styles of its type.
extern char grStylesName[101];
extern char *grStylesPath;
extern char *grStylesLibPath;

// ---- the current style ----

struct GrCurrentStyle {
    int mask, color, outline, fill, stipple;
    bool sent;                      // handed to the driver since selected
};
extern GrCurrentStyle grCurStyle;
extern Rect grGridRect;             // grid cell of the last grid-fill box
void grSendStyle();

// ---- display types ----

typedef bool (*GrDisplayInit)(char *type, char *outputTty, char *mouseTty);
bool nullInit(char *type, char *outputTty, char *mouseTty);
// The X11 display types "XWIND" and "X11".
bool GrX11SetDisplay(char *type, char *outputTty, char *mouseTty);

// Resets the driver table and data words to their start-up state (no
// entries, default data words).
void grResetDriverTable();

// ---- rectangle tests on inclusive pixel rectangles ----

// The two share at least one pixel (an inverted rectangle shares none).
static inline bool grShare(const Rect *a, const Rect *b)
{
    int xbot = a->r_xbot > b->r_xbot ? a->r_xbot : b->r_xbot;
    int xtop = a->r_xtop < b->r_xtop ? a->r_xtop : b->r_xtop;
    int ybot = a->r_ybot > b->r_ybot ? a->r_ybot : b->r_ybot;
    int ytop = a->r_ytop < b->r_ytop ? a->r_ytop : b->r_ytop;
    return xbot <= xtop && ybot <= ytop;
}

// inner lies wholly inside outer.
static inline bool grInside(const Rect *inner, const Rect *outer)
{
    return inner->r_xbot >= outer->r_xbot && inner->r_xtop <= outer->r_xtop
        && inner->r_ybot >= outer->r_ybot && inner->r_ytop <= outer->r_ytop;
}

// The tables of styles, stipples, colours and cursors as at start (GrReset).
void grResetStyleTables();
