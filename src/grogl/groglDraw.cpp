// OpenGL windows and drawing: the X windows of the OpenGL visual, the
// lock that binds the rendering context to one of them, the batches of
// lines and rectangles, the grid, text from the fonts' display lists,
// glyphs drawn pixel by pixel, and area copies. Coordinates are the
// window's own pixels from its lower-left corner, as OpenGL has them.
#include <cstdio>
#include <cstring>
#include <map>

#include "grogl/groglInt.h"
#include "textio/textio.h"

// ---- batches ----

static GLint groglLines[GROGL_BATCH][4];
static int groglNumLines = 0;
static GLint groglRects[GROGL_BATCH][4];
static int groglNumRects = 0;

int groglLineCount()
{
    return groglNumLines;
}

int groglRectCount()
{
    return groglNumRects;
}

static void groglDrawLines()
{
    if (groglNumLines > 0 && groglBound != 0) {
        glBegin(GL_LINES);
        for (int i = 0; i < groglNumLines; i++) {
            glVertex2i(groglLines[i][0], groglLines[i][1]);
            glVertex2i(groglLines[i][2], groglLines[i][3]);
        }
        glEnd();
    }
    groglNumLines = 0;
}

static void groglDrawRects()
{
    if (groglNumRects > 0 && groglBound != 0)
        for (int i = 0; i < groglNumRects; i++)
            glRecti(groglRects[i][0], groglRects[i][1], groglRects[i][2], groglRects[i][3]);
    groglNumRects = 0;
}

void groglDrawBatches()
{
    groglDrawLines();
    groglDrawRects();
}

void GrOGLDrawLine(int x1, int y1, int x2, int y2)
{
    if (groglNumLines == GROGL_BATCH)
        groglDrawLines();
    GLint *l = groglLines[groglNumLines++];
    l[0] = x1;
    l[1] = y1;
    l[2] = x2;
    l[3] = y2;
}

void GrOGLFillRect(Rect *r)
{
    if (groglNumRects == GROGL_BATCH)
        groglDrawRects();
    GLint *b = groglRects[groglNumRects++];
    b[0] = r->r_xbot;
    b[1] = r->r_ybot;
    b[2] = r->r_xtop;
    b[3] = r->r_ytop;
}

// ---- the windows' contexts ----

struct GroglWindow {
    GLXContext context;
    int width, height;  // of the drawing state set; -1 none yet
};
static std::map<Window, GroglWindow> groglWindows;
Window groglBound = 0;

static void groglSetWindowState(int width, int height)
{
    int hw = width / 2 > 0 ? width / 2 : 1;
    int hh = height / 2 > 0 ? height / 2 : 1;
    glLineWidth(1.0f);
    glShadeModel(GL_FLAT);
    glViewport(0, 0, width, height);
    // Window point (x, y) to ((x - hw) / hw, (y - hh) / hh).
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 2.0 * hw, 0.0, 2.0 * hh, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void groglBind(Window xw, int width, int height)
{
    auto it = groglWindows.find(xw);
    if (it == groglWindows.end() || grXdpy == nullptr)
        return;
    GroglWindow &gw = it->second;
    if (xw != groglBound) {
        // What was batched belongs to the window bound so far.
        groglDrawBatches();
        if (!glXMakeCurrent(grXdpy, xw, gw.context)) {
            groglBound = 0;
            return;
        }
        groglBound = xw;
        groglApplyState();
    }
    if (width < 0 || height < 0)
        return;
    if (width != gw.width || height != gw.height) {
        groglSetWindowState(width, height);
        gw.width = width;
        gw.height = height;
    }
}

void groglUnbind()
{
    if (groglBound == 0)
        return;
    groglDrawBatches();
    glXMakeCurrent(grXdpy, None, nullptr);
    groglBound = 0;
}

void groglDropWindowContexts()
{
    groglUnbind();
    for (auto &kv : groglWindows) glXDestroyContext(grXdpy, kv.second.context);
    groglWindows.clear();
}

// Binds the window's context with the drawing state of its size.
static void groglUseWindow(WindowRec *w)
{
    Window xw = (Window)w->w_driverData;
    if (xw != 0)
        groglBind(xw, w->w_frameArea.r_xtop - w->w_frameArea.r_xbot,
                  w->w_frameArea.r_ytop - w->w_frameArea.r_ybot);
}

// ---- the lock, flushing ----

void GrOGLLock(WindowRec *w, bool inside)
{
    grSimpleLock(w, inside);
    if (w == nullptr || w == GR_LOCK_SCREEN)
        return;
    grCurrentWindow = w;
    grCurrentXWindow = (unsigned long)w->w_driverData;
    groglUseWindow(w);
}

void GrOGLUnlock(WindowRec *w)
{
    groglDrawBatches();
    grSimpleUnlock(w);
}

void GrOGLFlush()
{
    groglDrawBatches();
    if (groglBound != 0) {
        glFlush();
        glFinish();
    }
    if (grXdpy != nullptr)
        XFlush(grXdpy);
}

// ---- windows ----

void groglConfigure(WindowRec *w, int width, int height)
{
    Window xw = (Window)w->w_driverData;
    auto it = groglWindows.find(xw);
    if (xw == 0 || it == groglWindows.end())
        return;
    grCurrentWindow = w;
    grCurrentXWindow = xw;
    // Set again even for the size it had: the event says it is new.
    it->second.width = it->second.height = -1;
    groglBind(xw, width, height);
}

bool GrOGLCreateWindow(WindowRec *w)
{
    if (grXdpy == nullptr || groglContext == nullptr)
        return false;
    int x, y, width, height;
    XSizeHints *hints = XAllocSizeHints();
    if (hints == nullptr)
        return false;
    if (grx11NewWindowPlace(w, groglFirstWindow, &x, &y, &width, &height))
        hints->flags = USPosition | USSize;
    else
        hints->flags = PPosition | PSize;
    hints->x = x;
    hints->y = y;
    hints->width = width;
    hints->height = height;

    Window root = RootWindow(grXdpy, groglVisual.screen);
    if (groglColormap == 0)
        groglColormap = XCreateColormap(grXdpy, root, groglVisual.visual, AllocNone);
    XSetWindowAttributes attrs;
    attrs.background_pixel = WhitePixel(grXdpy, grXscreen);
    attrs.border_pixel = BlackPixel(grXdpy, grXscreen);
    attrs.colormap = groglColormap;
    Window xw = XCreateWindow(grXdpy, root, x, y, (unsigned)width, (unsigned)height, 0,
                              groglVisual.depth, InputOutput, groglVisual.visual,
                              CWBackPixel | CWBorderPixel | CWColormap, &attrs);
    GLXContext context =
        xw != 0 ? glXCreateContext(grXdpy, &groglVisual, groglContext, True) : nullptr;
    if (context == nullptr) {
        TxError("Could not open new X window\n");
        if (xw != 0)
            XDestroyWindow(grXdpy, xw);
        XFree(hints);
        return false;
    }
    groglWindows[xw] = GroglWindow{context, -1, -1};
    XSetStandardProperties(grXdpy, xw, "zamix", "zamix", None, nullptr, 0, hints);
    XFree(hints);
    XMapWindow(grXdpy, xw);
    groglBind(xw, width, height);
    // Drawn into at once: Mesa's software renderer draws nothing into a
    // window that was resized before its context ever finished drawing
    // there. The window package draws the whole window next.
    if (groglBound == xw) {
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
    }
    grx11AdoptWindow(w, xw);
    groglFirstWindow = false;
    grx11AnnounceWindow(xw, 600);
    // The relay hands this back, and the window's drawing state is set
    // then; it is set now too, should the relay not watch the window yet.
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xconfigure.type = ConfigureNotify;
    ev.xconfigure.display = grXdpy;
    ev.xconfigure.event = xw;
    ev.xconfigure.window = xw;
    ev.xconfigure.x = x;
    ev.xconfigure.y = y;
    ev.xconfigure.width = width;
    ev.xconfigure.height = height;
    ev.xconfigure.above = None;
    XSendEvent(grXdpy, xw, False, StructureNotifyMask, &ev);

    if (!groglMakeFontLists()) {
        // The window package forgets a window whose creation failed: its
        // X window must not outlive it.
        GrOGLDeleteWindow(w);
        return false;
    }
    return true;
}

void GrOGLDeleteWindow(WindowRec *w)
{
    Window xw = (Window)w->w_driverData;
    auto it = groglWindows.find(xw);
    if (it != groglWindows.end()) {
        if (xw == groglBound)
            groglUnbind();
        glXDestroyContext(grXdpy, it->second.context);
        groglWindows.erase(it);
    }
    GrX11DeleteWindow(w);
}

// ---- the grid ----

bool GrOGLDrawGrid(Rect *grid, int outline, Rect *clip)
{
    if (!groglGridWanted(grid, &GrScreenRect))
        return false;
    long long sx = (long long)grid->r_xtop - grid->r_xbot;
    long long sy = (long long)grid->r_ytop - grid->r_ybot;
    long long x = grid->r_xbot % sx;
    while (x < (long long)clip->r_xbot * 4096) x += sx;
    long long y = grid->r_ybot % sy;
    while (y < (long long)clip->r_ybot * 4096) y += sy;

    groglSetLineStyle(outline);
    // Drawn at once: what is batched lies underneath.
    groglDrawBatches();
    if (groglBound == 0)
        return true;
    glBegin(GL_LINES);
    for (; x < ((long long)clip->r_xtop + 1) * 4096; x += sx) {
        glVertex2i((GLint)(x >> 12), clip->r_ybot);
        glVertex2i((GLint)(x >> 12), clip->r_ytop);
    }
    for (; y < ((long long)clip->r_ytop + 1) * 4096; y += sy) {
        glVertex2i(clip->r_xbot, (GLint)(y >> 12));
        glVertex2i(clip->r_xtop, (GLint)(y >> 12));
    }
    glEnd();
    return true;
}

// ---- text ----

void GrOGLPutText(const char *text, Point *origin, Rect *clip, LinkedRect *obscure)
{
    Rect area;
    if (!grx11TextArea(text, origin, clip, obscure, &area))
        return;
    int slot = groglFontSlot(grx11CharSize());
    if (slot < 0 || groglFontLists[slot].base == 0)
        return;
    const GroglFontLists &f = groglFontLists[slot];
    groglDrawBatches();
    if (groglBound == 0)
        return;
    // Opaque until the next write mask and colour.
    glDisable(GL_BLEND);
    glRasterPos2i(origin->p_x, origin->p_y);
    glListBase(f.base);
    // Only the font's own characters: other codes would reach the lists of
    // another font.
    unsigned char codes[256];
    int n = 0;
    for (const unsigned char *c = (const unsigned char *)text; *c != '\0'; c++) {
        if (*c >= f.first && *c <= f.last)
            codes[n++] = *c;
        if (n == (int)sizeof codes) {
            glCallLists(n, GL_UNSIGNED_BYTE, codes);
            n = 0;
        }
    }
    if (n > 0)
        glCallLists(n, GL_UNSIGNED_BYTE, codes);
}

// ---- glyphs, pixels, copies ----

static void groglGlyphPixel(GrGlyph *g, int c, int r, int x, int y)
{
    int style = GR_GLYPH_PIXEL(g, c, r) & (GR_NUM_STYLES - 1);
    int red, green, blue;
    GrGetColor(GrDisplayStyles[style].color, &red, &green, &blue);
    glColor4ub((GLubyte)red, (GLubyte)green, (GLubyte)blue, 255);
    glVertex2i(x, y);
}

void GrOGLDrawGlyph(GrGlyph *g, Point *p)
{
    if (grLockedWindow == nullptr)
        grNoLock();
    groglDrawBatches();
    if (groglBound == 0)
        return;
    Rect area = {{p->p_x, p->p_y}, {p->p_x + g->gr_xsize - 1, p->p_y + g->gr_ysize - 1}};
    bool touches = false;
    for (LinkedRect *ob = grCurObscure; ob != nullptr; ob = ob->r_next)
        if (grShare(&ob->r_r, &area))
            touches = true;

    glBegin(GL_POINTS);
    if (!touches && grInside(&area, &grCurClip)) {
        for (int r = 0; r < g->gr_ysize; r++)
            for (int c = 0; c < g->gr_xsize; c++) groglGlyphPixel(g, c, r, p->p_x + c, p->p_y + r);
    } else {
        for (int r = 0; r < g->gr_ysize; r++) {
            int y = p->p_y + r;
            if (y < grCurClip.r_ybot || y > grCurClip.r_ytop)
                continue;
            int right = area.r_xtop < grCurClip.r_xtop ? area.r_xtop : grCurClip.r_xtop;
            int x = p->p_x > grCurClip.r_xbot ? p->p_x : grCurClip.r_xbot;
            while (x <= right) {
                // Past every obscuring rectangle of this row that covers x.
                bool covered = false;
                for (LinkedRect *ob = grCurObscure; ob != nullptr; ob = ob->r_next) {
                    const Rect &o = ob->r_r;
                    if (y >= o.r_ybot && y <= o.r_ytop && x >= o.r_xbot && x <= o.r_xtop) {
                        x = o.r_xtop + 1;
                        covered = true;
                    }
                }
                if (covered)
                    continue;
                groglGlyphPixel(g, x - p->p_x, r, x, y);
                x++;
            }
        }
    }
    glEnd();
    // The glyph's colours replaced the style's: the next style is set anew.
    groglLastMask = groglLastColor = -1;
}

void GrOGLBitBlt(Rect *src, Point *)
{
    groglDrawBatches();
    if (groglBound == 0)
        return;
    // To the current raster position: callers redraw what they need.
    glCopyPixels(src->r_xbot, src->r_ybot, src->r_xtop - src->r_xbot + 1,
                 src->r_ytop - src->r_ybot + 1, GL_COLOR);
}

int GrOGLReadPixel(WindowRec *, int, int)
{
    return 0;
}
