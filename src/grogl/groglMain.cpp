// The OpenGL display: its display type, opening and closing, the rendering
// context, colours, line styles and stipples, the fonts' display lists and
// the cursors.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grogl/groglInt.h"
#include "textio/textio.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Mesa unloads its driver with the display, after which the leak check
// can no longer tell what the driver still holds from what was lost: in
// the sanitizer build the check is made before the display closes.
static void groglCheckLeaksNow()
{
    __lsan_do_leak_check();
}
#else
static void groglCheckLeaksNow() {}
#endif

GLXContext groglContext = nullptr;
XVisualInfo groglVisual;
Colormap groglColormap = 0;
bool groglFirstWindow = true;

int groglLastMask = -1, groglLastColor = -1, groglLastLine = -1, groglLastStipple = -1;
GroglFontLists groglFontLists[4];

// The state last set, given to the context whenever it is bound.
static GroglColor groglColor = {1.0f, 1.0f, 1.0f, 0.5f, false};
static unsigned char groglStipples[GROGL_STIPPLES + 1][128];
static bool groglStippleDefined[GROGL_STIPPLES + 1];
static bool groglStippleReported[GROGL_STIPPLES + 1];
// Until the first colour map is in, a styles file that cannot be read again
// ends the program; afterwards the styles read stay.
static bool groglFirstCMap = true;

// ---- the display types ----

static const GrDisplayType groglDisplayTypes[] = {
    {"OPEN_GL", GrOGLSetDisplay},
    {"OGL", GrOGLSetDisplay},
    {"OPENGL", GrOGLSetDisplay},
    {"NULL", nullInit},
};

void GrOGLUseDisplayTypes()
{
    GrSetDisplayTypes(groglDisplayTypes, sizeof groglDisplayTypes / sizeof groglDisplayTypes[0]);
}

bool GrOGLSetDisplay(char *, char *, char *)
{
    GrSeparateWindows = true;
    GrCursorType = "bw";
    GrScrollBarWidth = 14;
    return grx11StartDisplay(groglFillDriverTable, GrOGLInit);
}

void groglFillDriverTable()
{
    GrLockProc = GrOGLLock;
    GrUnlockProc = GrOGLUnlock;
    GrInitProc = GrOGLInit;
    GrCloseProc = GrOGLClose;
    GrSetCMapProc = GrOGLSetCMap;
    GrStartInputProc = GrX11StartInput;
    GrStopInputProc = GrX11StopInput;
    GrSetCursorProc = GrX11SetCursor;
    GrTextSizeProc = GrX11TextSize;
    GrDrawGlyphProc = GrOGLDrawGlyph;
    GrBitBltProc = GrOGLBitBlt;
    GrReadPixelProc = GrOGLReadPixel;
    GrFlushProc = GrOGLFlush;
    GrCreateWindowProc = GrOGLCreateWindow;
    GrDeleteWindowProc = GrOGLDeleteWindow;
    GrConfigureWindowProc = GrX11ConfigureWindow;
    GrRaiseWindowProc = GrX11RaiseWindow;
    GrLowerWindowProc = GrX11LowerWindow;
    GrDamagedProc = nullptr;
    GrWindowNameProc = GrX11SetWindowName;
    GrPutTextProc = GrOGLPutText;
    GrDefineStippleProc = groglDefineStipple;
    GrDefineCursorProc = GrOGLDefineCursor;
    GrDrawGridProc = GrOGLDrawGrid;
    GrDrawLineProc = GrOGLDrawLine;
    GrSetWMandCProc = groglSetWMandC;
    GrFillRectProc = GrOGLFillRect;
    GrSetStippleProc = groglSetStipple;
    GrSetLineStyleProc = groglSetLineStyle;
    GrSetCharSizeProc = grx11SetCharSize;
    GrStyleType = "OpenGL";
    GrCMapType = "OpenGL";
    GrNumStipples = 32;
    grx11ConfigureHook = groglConfigure;
}

// ---- opening and closing ----

bool GrOGLInit()
{
    GrCMapType = "OpenGL";
    if (!grx11OpenDisplay())
        return false;
    int attributes[] = {GLX_RGBA, None};
    XVisualInfo *vi = glXChooseVisual(grXdpy, grXscreen, attributes);
    if (vi == nullptr) {
        TxError("No suitable visual!\n");
        GrOGLClose();
        exit(1);
    }
    groglVisual = *vi;
    groglContext = glXCreateContext(grXdpy, vi, nullptr, True);
    XFree(vi);
    if (groglContext == nullptr) {
        // Nothing could be drawn at all.
        TxError("Couldn't make an OpenGL rendering context.\n");
        grx11CloseDisplay();
        return false;
    }
    return grx11LoadFonts();
}

void GrOGLClose()
{
    grx11StopRelay();
    grx11ConfigureHook = nullptr;
    if (grXdpy == nullptr)
        return;
    if (groglContext != nullptr) {
        if (groglBound != 0) {
            groglDrawBatches();
            groglFreeFontLists();
        }
        groglDropWindowContexts();
        glXDestroyContext(grXdpy, groglContext);
        groglContext = nullptr;
    }
    grx11FreeCursors();
    grx11FreeFonts();
    if (groglColormap != 0)
        XFreeColormap(grXdpy, groglColormap);
    groglColormap = 0;
    groglCheckLeaksNow();
    grx11CloseDisplay();
    // A display opened again starts afresh.
    memset(groglFontLists, 0, sizeof groglFontLists);
    groglFirstWindow = true;
    groglFirstCMap = true;
    groglLastMask = groglLastColor = groglLastLine = groglLastStipple = -1;
}

// ---- the drawing state ----

static void groglApplyColor()
{
    if (groglBound == 0)
        return;
    if (groglColor.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glColor4f(groglColor.red, groglColor.green, groglColor.blue, groglColor.alpha);
}

static void groglApplyLine()
{
    if (groglBound == 0)
        return;
    int pattern = groglLastLine < 0 ? 0 : groglLinePattern(groglLastLine);
    if (pattern == 0) {
        glDisable(GL_LINE_STIPPLE);
    } else {
        glLineStipple(1, (GLushort)pattern);
        glEnable(GL_LINE_STIPPLE);
    }
}

static void groglApplyStipple()
{
    if (groglBound == 0)
        return;
    int n = groglLastStipple;
    if (n >= 1 && n <= GROGL_STIPPLES && groglStippleDefined[n]) {
        glPolygonStipple(groglStipples[n]);
        glEnable(GL_POLYGON_STIPPLE);
    } else {
        glDisable(GL_POLYGON_STIPPLE);
    }
}

void groglApplyState()
{
    groglApplyColor();
    groglApplyLine();
    groglApplyStipple();
}

// ---- colours, lines, stipples ----

void GrOGLSetCMap(unsigned char *)
{
    // Colours are read from the colour map whenever one is set: a colour
    // index set again must be looked up again.
    groglLastMask = groglLastColor = -1;
    GrStyleType = "OpenGL";
    if (GrReloadStyles() == 0) {
        groglFirstCMap = false;
        return;
    }
    if (groglFirstCMap) {
        GrOGLClose();
        exit(1);
    }
    // Ending here would lose the layout being edited.
    TxError("The display styles could not be read again; those read stay.\n");
}

void groglSetWMandC(int mask, int color)
{
    if (mask == groglLastMask && color == groglLastColor)
        return;
    int red, green, blue;
    GrGetColor(color, &red, &green, &blue);
    // What is batched keeps its colour.
    groglDrawBatches();
    groglColor = groglStyleColor(mask, red, green, blue);
    groglLastMask = mask;
    groglLastColor = color;
    groglApplyColor();
}

void groglSetLineStyle(int pattern)
{
    pattern &= 0377;
    if (pattern == groglLastLine)
        return;
    groglDrawBatches();
    groglLastLine = pattern;
    groglApplyLine();
}

void groglDefineStipple(int number, int rows[8])
{
    if (number < 0 || number > GROGL_STIPPLES)
        return;
    groglStipplePattern(rows, groglStipples[number]);
    groglStippleDefined[number] = true;
    groglStippleReported[number] = false;
    if (number == groglLastStipple) {
        groglDrawBatches();
        groglApplyStipple();
    }
}

void groglSetStipple(int number)
{
    if (number == groglLastStipple)
        return;
    // Batched rectangles keep the stipple they were drawn with.
    groglDrawBatches();
    groglLastStipple = number;
    if (number >= 1 && number <= GROGL_STIPPLES && !groglStippleDefined[number]) {
        // Solid rather than ending the program and the unsaved work.
        if (!groglStippleReported[number])
            TxError("Stipple %d is not defined; drawing solid instead.\n", number);
        groglStippleReported[number] = true;
    }
    groglApplyStipple();
}

// ---- the fonts' display lists ----

void groglFreeFontLists()
{
    for (GroglFontLists &f : groglFontLists) {
        if (f.base != 0 && groglBound != 0)
            glDeleteLists(f.base, (GLsizei)f.last + 1);
        f.base = 0;
    }
}

bool groglMakeFontLists()
{
    // One context serves every window: lists made for an earlier one go.
    groglFreeFontLists();
    for (int slot = 0; slot < 4; slot++) {
        GroglFontLists &f = groglFontLists[slot];
        unsigned long font = grx11FontOf(slot, &f.first, &f.last);
        if (font == 0 || groglBound == 0)
            continue;
        GLuint base = glGenLists((GLsizei)f.last + 1);
        if (base == 0) {
            TxError("Out of display lists!\n");
            return false;
        }
        f.base = base;
        glXUseXFont((Font)font, f.first, f.last - f.first + 1, (int)base + f.first);
    }
    return true;
}

// ---- cursors ----

void GrOGLDefineCursor(GrGlyphs *glyphs)
{
    if (glyphs == nullptr || glyphs->gr_num == 0 || grXdpy == nullptr)
        return;
    if (glyphs->gr_num > 32) {
        TxError("X only has room for %d cursors\n", 32);
        return;
    }
    GrOGLLock(GR_LOCK_SCREEN, false);
    Rect saved = grCurClip;
    grCurClip = GrScreenRect;
    grCurClip.r_ytop += 16;
    int red, green, blue;
    GrGetColor(GrDisplayStyles[0].color, &red, &green, &blue);
    if (groglCursorIsWhite(red, green, blue))
        grx11MakeCursors(glyphs, WhitePixel(grXdpy, grXscreen), 65535);
    else
        grx11MakeCursors(glyphs, BlackPixel(grXdpy, grXscreen), 0);
    grCurClip = saved;
    GrOGLUnlock(GR_LOCK_SCREEN);
}
