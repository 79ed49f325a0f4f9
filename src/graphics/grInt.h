// Private to the graphics module: the lock state that the drawing routines
// and the drivers share, the current style, and the driver procedures.
#pragma once

#include "graphics/graphics.h"

// ---- lock state (the rest is in graphics.h) ----

extern bool grLockScreen;           // the whole screen is locked
extern bool grLockedWholeWindow;    // locked with its frame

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

// The X11 display types "XWIND" and "X11".
bool GrX11SetDisplay(char *type, char *outputTty, char *mouseTty);

// Resets the driver table and data words to their start-up state (no
// entries, default data words).
void grResetDriverTable();

// The tables of styles, stipples, colours and cursors as at start (GrReset).
void grResetStyleTables();
