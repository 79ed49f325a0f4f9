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

// Back to the state before a display type was chosen, for the tests: the
// driver table empty and its data words at their defaults, no styles,
// stipples, colours or cursors, nothing locked.
void GrReset();
