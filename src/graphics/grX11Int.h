// Private to the X11 driver: the display connection, the visual and colour
// tables, the drawing state, and the link to the event relay.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "graphics/grInt.h"
#include "textio/textio.h"

// ---- display, visual and colours (the connection is in graphics.h) ----

extern int grXplanes;           // 7 for an 8-bit visual, 0 for black and white
extern int grXrequestedPlanes;  // from the display type; 0 none
extern Visual *grXvisual;
extern int grXvisualClass;  // X visual class, 0..5
extern int grXvisualDepth;  // depth the windows are made with
extern unsigned long grXredMask, grXgreenMask, grXblueMask;
extern int grXcmapSize;
extern Colormap grXcolormap;
extern int grXcolorCount;  // colours the editor uses
extern int grXavailCount;  // colours actually set
extern unsigned long grXplaneMasks[8];
extern unsigned long grXbasePixel;
extern unsigned long grXpixels[GR_NUM_COLORS];      // X pixel of each colour index
extern unsigned long grXwriteMasks[GR_NUM_COLORS];  // X plane mask of each write mask
extern unsigned long grXnonStylePlanes;
extern bool grXfirstLoad;

bool GrX11Init();
void GrX11SetCMap(unsigned char *colors);
void GrX11Close();
void GrX11Flush();
// The colour index whose pixel is nearest to an X pixel value read back.
int grx11PixelToColor(unsigned long pixel);
// The X error handlers: a protocol error is reported; a lost connection
// ends the program through the emergency save.
void grx11InstallErrorHandlers();

// ---- drawing, text, glyphs, cursors and windows ----

void GrX11Lock(WindowRec *w, bool inside);
void GrX11Unlock(WindowRec *w);
void grx11SetWMandC(int mask, int color);
void grx11SetLineStyle(int pattern);
void grx11DefineStipple(int number, int rows[8]);
void grx11SetStipple(int number);
void GrX11DrawLine(int x1, int y1, int x2, int y2);
void GrX11FillRect(Rect *r);
bool GrX11DrawGrid(Rect *cell, int outline, Rect *clip);
void GrX11PutText(const char *text, Point *origin, Rect *clip, LinkedRect *obscure);
int GrX11ReadPixel(WindowRec *w, int x, int y);
void GrX11BitBlt(Rect *src, Point *dest);
void GrX11DrawGlyph(GrGlyph *g, Point *p);
void GrX11DefineCursor(GrGlyphs *glyphs);
bool GrX11CreateWindow(WindowRec *w);
bool grx11GetCursorPos(Point *p);
// Fills the driver table with the procedures above, and its data words.
void grx11FillDriverTable();
// Draws and empties both batches.
void grx11FlushBatches();
// Frees what the drawing side made on the display (before it closes).
void grx11FreeDrawing();
// The drawing contexts are made on the first window created.
extern bool grx11FirstWindow;
void grx11MakeContexts(Window xw);
GC grx11GlyphGC();

// The dash list of an 8-bit outline pattern: its lengths into dashes, the
// count as result (0 for a solid line).
int grx11DashList(int pattern, char dashes[8]);
// The X window name of an editor window's caption, into buf.
void grx11WindowName(const char *caption, char *buf, int size);

#define GRX11_MAX_CURSORS 32
#define GRX11_BATCH 10000

// The window package's procedures (GrSetWindowProcs), skipped when unset.
static inline void grx11WindAreaChanged(WindowRec *w, Rect *area)
{
    if (grWindowProcs.grw_areaChanged != nullptr)
        (*grWindowProcs.grw_areaChanged)(w, area, grWindowCD);
}
static inline void grx11WindUpdate()
{
    if (grWindowProcs.grw_update != nullptr)
        (*grWindowProcs.grw_update)(grWindowCD);
}
static inline void grx11WindReframe(WindowRec *w, Rect *frame)
{
    if (grWindowProcs.grw_reframe != nullptr)
        (*grWindowProcs.grw_reframe)(w, frame, grWindowCD);
}
static inline void grx11WindRedisplay(WindowRec *w)
{
    if (grWindowProcs.grw_redisplay != nullptr)
        (*grWindowProcs.grw_redisplay)(w, grWindowCD);
}
static inline void grx11WindView(WindowRec *w)
{
    if (grWindowProcs.grw_view != nullptr)
        (*grWindowProcs.grw_view)(w, grWindowCD);
}
static inline void grx11WindSeparateRedisplay(WindowRec *w)
{
    if (grWindowProcs.grw_separateRedisplay != nullptr)
        (*grWindowProcs.grw_separateRedisplay)(w, grWindowCD);
}

// ---- the event relay ----

bool GrX11SetDisplay(char *type, char *outputTty, char *mouseTty);
void grx11ReadRelayEvent(int fd, ClientData cdata);
void grx11ReadStdin(int fd, ClientData cdata);
// The input event of a key or button record (a key's character given
// apart); the window it happened in, or NULL (nothing filled in) when the
// table names no window for it.
WindowRec *grx11TranslateInput(const unsigned char *rec, int type, char ch, TxInputEvent *event);

extern int grx11RelayPid;  // 0 when there is no relay
// How the relay is forked; tests replace it to make the fork fail.
extern int (*grx11ForkProc)();
