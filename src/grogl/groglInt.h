// Private to the OpenGL driver: its state, the arithmetic of its colours,
// lines and stipples, and its entries.
#pragma once

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "grogl/grogl.h"

#define GROGL_BATCH 10000
#define GROGL_STIPPLES 32       // stipples 1 to 32 (0 is solid)
#define GROGL_OPAQUE 127        // the write mask of opaque styles

// ---- what the driver computes by itself ----

// The colour a style is drawn in: opaque styles in their colour map entry,
// the others blended (source alpha over the screen) in 2c - 0.8 of each
// component c, at alpha 0.5, so that over a background of 0.8 they show
// their own colour and over each other they mix.
struct GroglColor {
    float red, green, blue, alpha;
    bool blend;
};
GroglColor groglStyleColor(int mask, int red, int green, int blue);
// The 16-bit line stipple of an 8-bit outline pattern; 0 for a solid line.
int groglLinePattern(int outline);
// The 32 x 32 polygon stipple (4 bytes a row) of 8 rows of 8 bits.
void groglStipplePattern(const int rows[8], unsigned char pattern[128]);
// The font slot (0 to 3) of a text size, -1 for none.
int groglFontSlot(int size);
// Whether a grid of that cell (in 1/4096 pixel) is wide enough to draw.
bool groglGridWanted(const Rect *cell, const Rect *screen);
// Cursors are white on a dark style 0, black on a light one.
bool groglCursorIsWhite(int red, int green, int blue);

// ---- state ----

// The rendering context made when the display opens. Each window draws
// through a context of its own that shares this one's display lists:
// Mesa's software renderer keeps a window's picture only in the context
// that last drew into it, so one context moved from window to window would
// blank each window it comes back to.
extern GLXContext groglContext;          // NULL while the display is closed
extern XVisualInfo groglVisual;          // the OpenGL visual of every window
extern Colormap groglColormap;           // made with the first window
extern bool groglFirstWindow;

// The X window whose context is current (0: none). The colour, line and
// stipple state the driver sets goes to each context as it becomes current.
extern Window groglBound;
// Makes the window's context current, with the drawing state of a window
// of that size (-1: the size it had): viewport and projection of pixel
// coordinates from its lower-left corner, line width 1, flat shading.
void groglBind(Window xw, int width, int height);
void groglUnbind();
void groglDropWindowContexts();

// The write mask and colour, line pattern and stipple last set (-1: none).
extern int groglLastMask, groglLastColor, groglLastLine, groglLastStipple;
// The GL state of the current colour, line and stipple, to the context.
void groglApplyState();

// The display lists of the fonts: base of each slot (0: none) and the
// character codes the slot's font has.
struct GroglFontLists {
    GLuint base;
    int first, last;
};
extern GroglFontLists groglFontLists[4];
bool groglMakeFontLists();
void groglFreeFontLists();

// ---- batches ----

int groglLineCount();
int groglRectCount();
// Draws and empties them, lines first.
void groglDrawBatches();

// ---- the entries ----

bool GrOGLInit();
void GrOGLClose();
void GrOGLSetCMap(unsigned char *colors);
void groglSetWMandC(int mask, int color);
void groglSetLineStyle(int pattern);
void groglDefineStipple(int number, int rows[8]);
void groglSetStipple(int number);
void GrOGLDefineCursor(GrGlyphs *glyphs);

void GrOGLLock(WindowRec *w, bool inside);
void GrOGLUnlock(WindowRec *w);
void GrOGLFlush();
bool GrOGLCreateWindow(WindowRec *w);
void GrOGLDeleteWindow(WindowRec *w);
void GrOGLDrawLine(int x1, int y1, int x2, int y2);
void GrOGLFillRect(Rect *r);
bool GrOGLDrawGrid(Rect *grid, int outline, Rect *clip);
void GrOGLPutText(const char *text, Point *origin, Rect *clip, LinkedRect *obscure);
void GrOGLDrawGlyph(GrGlyph *g, Point *p);
void GrOGLBitBlt(Rect *src, Point *dest);
int GrOGLReadPixel(WindowRec *w, int x, int y);
// A configure event of a window's X window, before its frame changes.
void groglConfigure(WindowRec *w, int width, int height);

// Fills the driver table and its data words.
void groglFillDriverTable();
