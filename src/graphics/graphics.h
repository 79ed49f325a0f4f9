// graphics: device-independent drawing. The display is reached only through
// the driver table below, which the selected display driver fills in;
// everything is drawn in a numbered display style read from the
// display-styles file, colours come from the colour-map file, and cursors
// and window-border pictures are glyphs read from glyph files. Drawing is
// allowed only into the one locked window (or the whole screen); every
// primitive is clipped to it and kept off the parts other windows cover.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "graphics/grWindow.h"
#include "utils/utils.h"

// ---- records ----

// One display style: what a drawing in this style writes.
struct GrDisplayStyle {
    int mask;       // bit planes written, already ANDed with grBitPlaneMask
    int color;      // colour index written, ANDed with grBitPlaneMask
    int outline;    // 8-bit dash pattern, most significant bit first; 0 none
    int fill;       // GR_FILL_*
    int stipple;    // stipple number, 0 for none
};

// Fill kinds, in the order of their names in the display-styles file.
#define GR_FILL_SOLID 0
#define GR_FILL_CROSS 1
#define GR_FILL_OUTLINE 2
#define GR_FILL_STIPPLE 3
#define GR_FILL_GRID 4

// A small picture whose pixels are display-style numbers: cursors, the
// arrows and zoom box of window borders, window icons.
struct GrGlyph {
    Point gr_origin;            // hot spot: the pixel that marks the cursor point
    int gr_xsize, gr_ysize;     // width and height in pixels
    ClientData gr_cache;        // the driver's own form of the glyph, or NULL
    void (*gr_free)(ClientData);  // frees gr_cache when the glyph goes; may be NULL
    int *gr_pixels;             // gr_xsize x gr_ysize styles, bottom row first
};
#define GR_GLYPH_PIXEL(g, x, y) ((g)->gr_pixels[(y) * (g)->gr_xsize + (x)])

struct GrGlyphs {
    int gr_num;
    GrGlyph **gr_glyph;         // gr_num glyphs
};

// ---- fixed display style numbers ----

#define GR_NUM_STYLES 256
#define GR_LAYER_STYLES 64          // 0..63: layers, named by the technology
#define GR_OUTSIDE_EDIT 64          // added for paint outside the edit cell
#define GR_STYLE_SOLID 160          // highlights and feedback
#define GR_STYLE_MEDIUM 161
#define GR_STYLE_PALE 162
#define GR_STYLE_OUTLINE 165
#define GR_STYLE_DOTTED 166
#define GR_STYLE_ERASE_HIGHLIGHTS 168
#define GR_STYLE_LAYOUT_PLANES 170  // its write mask: the planes layout uses
#define GR_STYLE_CLEAR 169          // clearing, icon background
#define GR_STYLE_LABEL 171
#define GR_STYLE_CELL 172           // subcell outlines and names
#define GR_STYLE_GRID 173
#define GR_STYLE_ORIGIN 175         // edit-cell origin
#define GR_STYLE_WATCH 176          // watched plane
#define GR_STYLE_BORDER 177         // frames and icon text
#define GR_STYLE_ELEVATOR 178       // scroll-bar elevators
#define GR_STYLE_CAPTION 179        // caption text, scroll-bar background
#define GR_STYLE_BACKGROUND 180     // screen background
#define GR_STYLE_COLOR_BOX 181      // the colour window's sample box

// Text sizes.
#define GR_TEXT_SMALL 0
#define GR_TEXT_MEDIUM 1
#define GR_TEXT_LARGE 2
#define GR_TEXT_XLARGE 3
#define GR_TEXT_DEFAULT 4

// Locking this instead of a window locks the whole screen.
#define GR_LOCK_SCREEN ((WindowRec *) (-1))

// ---- the display driver table ----

// Filled by the display type's initialisation procedure. Entries marked
// "may be NULL" are tested by their callers; the others are always set.
extern void (*GrLockProc)(WindowRec *w, bool inside);
extern void (*GrUnlockProc)(WindowRec *w);
extern bool (*GrInitProc)();
extern void (*GrCloseProc)();
extern void (*GrSetCMapProc)(unsigned char *colors);  // 256 x red, green, blue
extern void (*GrStartInputProc)();
extern void (*GrStopInputProc)();
extern void (*GrSetCursorProc)(int cursor);
extern void (*GrTextSizeProc)(const char *text, int size, Rect *r);
extern void (*GrDrawGlyphProc)(GrGlyph *g, Point *lowerLeft);
extern void (*GrBitBltProc)(Rect *src, Point *dest);
extern int (*GrReadPixelProc)(WindowRec *w, int x, int y);
extern void (*GrFlushProc)();
extern bool (*GrCreateWindowProc)(WindowRec *w);       // may be NULL
extern void (*GrDeleteWindowProc)(WindowRec *w);       // may be NULL
extern void (*GrConfigureWindowProc)(WindowRec *w);    // may be NULL
extern void (*GrRaiseWindowProc)(WindowRec *w);        // may be NULL
extern void (*GrLowerWindowProc)(WindowRec *w);        // may be NULL
extern void (*GrDamagedProc)();                        // may be NULL
extern void (*GrWindowNameProc)(WindowRec *w, const char *name);  // may be NULL
extern void (*GrPutTextProc)(const char *text, Point *origin, Rect *clip,
                             LinkedRect *obscure);
extern void (*GrDefineStippleProc)(int number, int rows[8]);  // may be NULL
extern void (*GrDefineCursorProc)(GrGlyphs *cursors);         // may be NULL
// The grid cell is in 1/4096 pixel; TRUE when the driver drew the grid.
extern bool (*GrDrawGridProc)(Rect *cell, int outline, Rect *clip);
extern void (*GrDrawLineProc)(int x1, int y1, int x2, int y2);
extern void (*GrSetWMandCProc)(int mask, int color);
extern void (*GrFillRectProc)(Rect *r);
extern void (*GrSetStippleProc)(int stipple);
extern void (*GrSetLineStyleProc)(int pattern);
extern void (*GrSetCharSizeProc)(int size);

// Data words after the entry points.
extern const char *GrStyleType;     // type part of the display-styles name
extern const char *GrCMapType;      // type part of the colour-map name; NULL: none
extern const char *GrCursorType;    // glyph file of the cursors
extern int GrNumStipples;
// Every formatted print of the terminal output goes through this.
extern int (*GrPrintProc)(FILE *f, const char *fmt, va_list args);
extern void (*GrStopProc)();        // before the process stops itself
extern void (*GrResumeProc)();      // after it continues

extern Rect GrScreenRect;           // all 0 until a driver sets it

// ---- what a driver asks of the window package ----

// Set by the display type's initialisation and taken over by the window
// package when it starts: every window is a system window of its own, and
// the width of scroll bars in pixels (0: the package's default).
extern bool GrSeparateWindows;
extern int GrScrollBarWidth;

// The window package's procedures that a driver calls on the events of its
// windows (exposure, resizing). The window package lies above graphics and
// registers them (copied) when it starts; an entry left NULL is skipped.
struct GrWindowProcs {
    void (*grw_areaChanged)(WindowRec *w, Rect *area, ClientData cd);  // mark damage
    void (*grw_update)(ClientData cd);                                 // redraw the damage
    void (*grw_reframe)(WindowRec *w, Rect *frame, ClientData cd);     // a new frame
    void (*grw_redisplay)(WindowRec *w, ClientData cd);                // damage all of it
    void (*grw_view)(WindowRec *w, ClientData cd);                     // show the whole surface
    void (*grw_separateRedisplay)(WindowRec *w, ClientData cd);        // own damage plane
};
void GrSetWindowProcs(const GrWindowProcs *procs, ClientData cd);

// ---- display selection and the drawing lock ----

// A display type: the name a requested type must begin with, and its
// driver's initialisation.
typedef bool (*GrDisplayInit)(char *type, char *outputTty, char *mouseTty);
struct GrDisplayType {
    const char *name;
    GrDisplayInit init;
};
// The display types of this build, tried in their order; the table is
// kept, not copied. Until a build installs its own (or after NULL), the X11
// build's: "XWIND", "X11", "NULL".
void GrSetDisplayTypes(const GrDisplayType *types, int count);
// The null display's initialisation, the "NULL" type of every build.
bool nullInit(char *type, char *outputTty, char *mouseTty);

// Upper-cases type in place, selects its driver and initialises it.
bool GrSetDisplay(char *type, char *outputTty, char *mouseTty);
// Guesses from the environment; the results (or NULL) are static buffers
// that the next call overwrites.
void GrGuessDisplayType(char **graphics, char **mouse, char **display, char **monitor);
// Narrows the clip area of the current lock.
void GrClipTo(Rect *r);
bool GrHaveLock();

// ---- display styles, colour maps and glyphs ----

extern GrDisplayStyle GrDisplayStyles[GR_NUM_STYLES];
#define GR_NUM_STIPPLES 32
extern int GrStipples[GR_NUM_STIPPLES][8];  // rows top first, bit 0 leftmost
extern bool GrStippleDefined[GR_NUM_STIPPLES];
extern int GrHighestStipple;                // highest number defined so far
#define GR_NUM_COLORS 256
extern unsigned char GrColorMap[GR_NUM_COLORS * 3];  // red, green, blue per index
extern GrGlyphs *GrCursorGlyphs;            // NULL until loaded
extern int grNumBitPlanes;                  // planes the styles use, 1..8
extern int grBitPlaneMask;                  // (1 << grNumBitPlanes) - 1
extern int grStyleOfChar[128];              // style named by a glyph character

// 0 success, -1 a line in error (the whole file was read), -2 not found.
int GrLoadStyles(const char *techStyle, const char *path, const char *libPath);
// The styles again, of the current GrStyleType, with the name and paths of
// the last GrLoadStyles.
int GrReloadStyles();
void GrResetStyles();
bool GrLoadCursors(const char *path, const char *libPath);
bool GrReadCMap(const char *techStyle, const char *dispType, const char *monType,
                const char *path, const char *libPath);
bool GrSaveCMap(const char *techStyle, const char *dispType, const char *monType,
                const char *path, const char *libPath);
void GrResetCMap();
void GrGetColor(int color, int *red, int *green, int *blue);
void GrPutColor(int color, int red, int green, int blue);
void GrPutManyColors(int color, int red, int green, int blue, int opaqueBit);
bool GrReadGlyphs(const char *name, const char *path, const char *libPath,
                  GrGlyphs **result);
void GrFreeGlyphs(GrGlyphs *glyphs);

// ---- clipped drawing and text ----

extern int grNumRects;              // GrClipBox calls, for "*grstats"

void GrSetStuff(int style);
void GrClipBox(Rect *r);
void GrDrawStyledBox(Rect *r, int style);
void GrClipLine(int x1, int y1, int x2, int y2);
// Calls func on the parts of area outside box; FALSE when any call was FALSE.
bool GrDisjoint(Rect *area, Rect *box, bool (*func)(Rect *piece, ClientData cd),
                ClientData cd);
// style -1 keeps the current write mask and colour; actual (may be NULL)
// receives the box the text was drawn in.
bool GrPutText(const char *text, int style, Point *p, int pos, int size, bool adjust,
               Rect *clip, Rect *actual);
void GrLabelSize(const char *text, int pos, int size, Rect *r);

// ---- for display drivers of other modules ----
//
// The drawing lock every driver ends its lock and unlock in, and its state.
void grSimpleLock(WindowRec *w, bool inside);
void grSimpleUnlock(WindowRec *w);
void grNoLock();                    // reports drawing without a lock
extern WindowRec *grLockedWindow;   // NULL, a window or GR_LOCK_SCREEN
extern Rect grCurClip;
extern LinkedRect *grCurObscure;

// Tests on inclusive pixel rectangles. The two share at least one pixel (an inverted rectangle shares none).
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

// ---- the X11 driver's parts that the OpenGL driver takes over ----
//
// The OpenGL driver opens the display, keeps its windows, hears the event
// relay, makes its cursors and measures and places text as the X11 driver
// does, and only draws otherwise. These exist in builds with the X11
// client library.
struct _XDisplay;                       // Xlib's Display
extern struct _XDisplay *grXdpy;        // NULL while no display is open
extern int grXscreen;
extern unsigned long grCurrentXWindow;  // the X window drawn into
extern WindowRec *grCurrentWindow;      // its editor window, or NULL
extern HashTable grXwindowTable;        // X window -> WindowRec, NULL once deleted

// The display of DISPLAY, with the X11 driver's error handlers (a lost
// connection saves the changed cells and ends the program), key names and
// window table; FALSE after its message. Closing undoes all of it.
bool grx11OpenDisplay();
void grx11CloseDisplay();

// A display type of the X display: starts the event relay (FALSE when it
// cannot be found), fills the driver table, reads standard input beside
// the relay's pipe and opens the display with init; the screen rectangle
// is then the display's. The relay is told of each new X window, which it
// then watches, and is stopped (killed, reaped, its pipes closed) when the
// display closes. Its key, button, exposure and resizing events become
// input events and window operations; the hook, when set, sees each
// resizing of a window first, interrupts being disabled until its frame
// has changed.
bool grx11StartDisplay(void (*fillTable)(), bool (*init)());
void grx11AnnounceWindow(unsigned long xw, unsigned int waitMicroseconds);
void grx11StopRelay();
extern void (*grx11ConfigureHook)(WindowRec *w, int width, int height);

// The fonts of the text sizes 0 to 3 (resources "small" to "xlarge").
bool grx11LoadFonts();
void grx11FreeFonts();
void grx11SetCharSize(int size);    // the size for the text drawn next
int grx11CharSize();
// The X font of a text size (4 is the small one) and its first and last
// character codes; 0 when there is none.
unsigned long grx11FontOf(int size, int *first, int *last);
void GrX11TextSize(const char *text, int size, Rect *r);
// Where text at origin in the current size is drawn: its box trimmed off
// the obscuring rectangles and clipped; FALSE when nothing is left.
bool grx11TextArea(const char *text, Point *origin, Rect *clip, LinkedRect *obscure, Rect *area);

// The cursors: one of each 16 x 16 glyph in one colour (the glyphs up to
// the first of another size, which is reported); the one given to every
// window; the current one (0 when none).
void grx11MakeCursors(GrGlyphs *glyphs, unsigned long pixel, unsigned short intensity);
void grx11FreeCursors();
void GrX11SetCursor(int cursor);
unsigned long grx11CurrentCursor();

// A new window's place: its frame, or the geometry of the resource
// "window" (the first window) or "newwindow", which reframes it; the
// window gets its own damage plane. TRUE when the resource gave it.
bool grx11NewWindowPlace(WindowRec *w, bool first, int *x, int *y, int *width, int *height);
// A new X window becomes the editor window's and the current one, gets the
// current cursor and the caption's name.
void grx11AdoptWindow(WindowRec *w, unsigned long xw);
void GrX11DeleteWindow(WindowRec *w);
void GrX11ConfigureWindow(WindowRec *w);
void GrX11RaiseWindow(WindowRec *w);
void GrX11LowerWindow(WindowRec *w);
void GrX11SetWindowName(WindowRec *w, const char *name);
void GrX11StartInput();
void GrX11StopInput();

// Back to the state before a display type was chosen, for the tests: the
// driver table empty and its data words at their defaults, no styles,
// stipples, colours or cursors, nothing locked.
void GrReset();
