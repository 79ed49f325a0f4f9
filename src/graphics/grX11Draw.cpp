// X11 drawing: batched lines and rectangles, write masks and colours, dashed
// lines, stipples, the grid, fonts and text, glyphs, cursors, pixels read
// back and area copies. Editor y grows upward from the bottom of the
// window, X's downward from its top: every y is flipped with the height of
// the current editor window.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "graphics/grX11Int.h"
#include "textio/textio.h"

// ---- drawing contexts and state ----

static GC grGCFill = nullptr, grGCLine = nullptr, grGCText = nullptr, grGCCopy = nullptr,
          grGCGlyph = nullptr;

// Line segments and rectangles wait here, already in X coordinates, until a batch fills or
// grx11FlushBatches sends it. They carry no colour or style of their own: they are drawn with
// whatever the contexts hold at the flush, so a setter must flush before it changes a context.
static XSegment grSegs[GRX11_BATCH];
static int grNumSegs = 0;
static XRectangle grRects[GRX11_BATCH];
static int grNumXRects = 0;

// What was last sent; -1 so that the first setting always goes out.
static long grLastMask = -1, grLastColor = -1;
static int grLastLineStyle = -1, grLastStipple = -1;

// Dash lists, built on first use.
static char grDashes[256][8];
// Each list depends on its pattern alone, so it stays valid when the contexts are freed and made
// again.
static int grDashCount[256];
static bool grDashKnown[256];

// Pixmaps by stipple number; 0 means that none is defined.
static Pixmap grStipplePixmaps[GR_NUM_STIPPLES];
// Stipples that a style asked for without a pattern, reported once each.
static bool grStippleReported[GR_NUM_STIPPLES];

static XFontStruct *grFonts[4] = {nullptr, nullptr, nullptr, nullptr};
static XFontStruct *grCurFont = nullptr;
static int grCurTextSize = GR_TEXT_SMALL;

// Only the first grNumCursors entries are live. Freeing the cursors resets the count and leaves
// old identifiers in the array, so the count must be checked before an entry is used.
static Cursor grCursors[GRX11_MAX_CURSORS];
static int grNumCursors = 0;
static Cursor grCurCursor = 0;

bool grx11FirstWindow = true;

GC grx11GlyphGC()
{
    return grGCGlyph;
}

// The amount every y is subtracted from; a point at w_allArea.r_ytop lands on X row 0. Without a
// current window it gives 0, which does no harm to batched shapes because grCanDraw then stops
// them from being sent.
static int grHeight()
{
    return grCurrentWindow != nullptr ? grCurrentWindow->w_allArea.r_ytop : 0;
}

// Drawing goes only into an editor window, never onto the root.
static bool grCanDraw()
{
    return grXdpy != nullptr && grGCFill != nullptr && grCurrentWindow != nullptr
           && grCurrentXWindow != 0;
}

// The count returns to zero even when nothing could be drawn: segments made for one window are
// dropped rather than kept for whichever window becomes current next.
static void grFlushLines()
{
    if (grNumSegs > 0 && grCanDraw())
        XDrawSegments(grXdpy, grCurrentXWindow, grGCLine, grSegs, grNumSegs);
    grNumSegs = 0;
}

static void grFlushRects()
{
    if (grNumXRects > 0 && grCanDraw())
        XFillRectangles(grXdpy, grCurrentXWindow, grGCFill, grRects, grNumXRects);
    grNumXRects = 0;
}

// Rectangles go first, so that lines waiting in the same batch end up on top of the fills,
// whatever order they were queued in.
void grx11FlushBatches()
{
    grFlushRects();
    grFlushLines();
}

void grx11MakeContexts(Window xw)
{
    // With graphics exposures on, which is X's default, each XCopyArea would make the server send
    // an event about the copied area.
    XGCValues v;
    v.graphics_exposures = False;
    grGCFill = XCreateGC(grXdpy, xw, GCGraphicsExposures, &v);
    grGCLine = XCreateGC(grXdpy, xw, GCGraphicsExposures, &v);
    grGCText = XCreateGC(grXdpy, xw, GCGraphicsExposures, &v);
    grGCCopy = XCreateGC(grXdpy, xw, GCGraphicsExposures, &v);
    grGCGlyph = XCreateGC(grXdpy, xw, GCGraphicsExposures, &v);
    // New contexts hold X's default values. The remembered settings must be forgotten with the old
    // contexts, or a setter would find its value unchanged and leave the new context without it.
    grLastMask = grLastColor = -1;
    grLastLineStyle = grLastStipple = -1;
}

void grx11FreeDrawing()
{
    // Waiting shapes are discarded, not drawn. The display must still be open here if any context
    // or pixmap exists, since freeing them sends requests to it.
    grNumSegs = grNumXRects = 0;
    // The loop goes over the addresses of the variables so that each is cleared as well as freed;
    // a null context is what the setters and grCanDraw test for.
    for (GC *gc : {&grGCFill, &grGCLine, &grGCText, &grGCCopy, &grGCGlyph}) {
        if (*gc != nullptr)
            XFreeGC(grXdpy, *gc);
        *gc = nullptr;
    }
    for (int i = 0; i < GR_NUM_STIPPLES; i++) {
        if (grStipplePixmaps[i] != 0)
            XFreePixmap(grXdpy, grStipplePixmaps[i]);
        grStipplePixmaps[i] = 0;
        grStippleReported[i] = false;
    }
    grx11FreeFonts();
    grx11FreeCursors();
    grx11FirstWindow = true;
    grLastMask = grLastColor = -1;
    grLastLineStyle = grLastStipple = -1;
}

// ---- the lock ----

void GrX11Lock(WindowRec *w, bool inside)
{
    grSimpleLock(w, inside);
    if (w == nullptr || w == GR_LOCK_SCREEN)
        return;
    // Shapes are flipped with the height of this window when queued but sent to the current window
    // when flushed, so the batches must be empty before another window becomes current. A null
    // window or the whole screen leaves the current window unchanged here.
    grCurrentWindow = w;
    grCurrentXWindow = (Window)w->w_driverData;
}

void GrX11Unlock(WindowRec *w)
{
    // The flush comes before the unlock because the waiting shapes belong to the window that is
    // still locked.
    grx11FlushBatches();
    grSimpleUnlock(w);
}

// ---- write mask, colour, line style, stipple ----

void grx11SetWMandC(int mask, int color)
{
    // The mask by GR_NUM_COLORS - 1 keeps the index inside the table, which works as a wrap only
    // while that number is a power of two.
    unsigned long pixel = grXpixels[color & (GR_NUM_COLORS - 1)];
    unsigned long planes = AllPlanes;
    // Every style plane but the highlights' writes every plane.
    if (grXplanes <= 8 && mask != 077)
        planes = grXwriteMasks[mask & (GR_NUM_COLORS - 1)];
    if ((long)planes == grLastMask && (long)pixel == grLastColor)
        return;
    // Leaving before the values are recorded means that a setting made without contexts is not
    // mistaken later for one already sent.
    if (grGCFill == nullptr)
        return;
    grx11FlushBatches();
    // The copy and glyph contexts are left out: area copies keep writing every plane, and glyphs
    // set their own colour pixel by pixel.
    for (GC gc : {grGCFill, grGCLine, grGCText}) {
        XSetPlaneMask(grXdpy, gc, planes);
        XSetForeground(grXdpy, gc, pixel);
    }
    grLastMask = (long)planes;
    grLastColor = (long)pixel;
}

// Turns an 8-bit pattern into X's alternating on and off lengths, starting with an on run, and
// returns how many there are; 0 means a solid line. For 0x3C, 00111100, the runs are 2, 4, 2; the
// last joins the first to give off 4, on 4; turned round and halved, this becomes the single
// length 4. The dashes may therefore start at another phase than the pattern's bit 7.
int grx11DashList(int pattern, char dashes[8])
{
    pattern &= 0377;
    if (pattern == 0 || pattern == 0377)
        return 0;
    // Runs of equal bits from bit 7 down.
    int runs[8], n = 0;
    // The inner loop moves bit past a whole run, so each pass of the outer loop yields one run of
    // at least one pixel; X rejects a dash length of zero.
    for (int bit = 7; bit >= 0; n++) {
        int value = (pattern >> bit) & 1;
        runs[n] = 0;
        while (bit >= 0 && ((pattern >> bit) & 1) == value) {
            runs[n]++;
            bit--;
        }
    }
    // The pattern repeats: a last run of the first run's kind continues
    // it, or X would draw an odd list at twice the pattern's length.
    bool firstOn = (pattern & 0200) != 0;
    if (n > 1 && firstOn == ((pattern & 1) != 0))
        runs[0] += runs[--n];
    // Begin with an on run; the off run that came first goes last.
    if (!firstOn) {
        // After the joining step the runs alternate and their number is even, so moving the first
        // off run to the end puts an on run at every even index.
        int off = runs[0];
        for (int i = 1; i < n; i++) runs[i - 1] = runs[i];
        runs[n - 1] = off;
    }
    // X repeats the list, so two equal halves can be cut to one. An odd list also works, as X then
    // swaps on and off at each repeat: 0xCC gives 2, 2, 2, 2, then 2, 2, then 2. A list such as 3,
    // 2, 1, 2 from 0xE4 has unequal halves and stays whole.
    while (n % 2 == 0) {
        bool halves = true;
        for (int i = 0; i < n / 2; i++)
            if (runs[i] != runs[i + n / 2])
                halves = false;
        if (!halves)
            break;
        n /= 2;
    }
    for (int i = 0; i < n; i++) dashes[i] = (char)runs[i];
    return n;
}

void grx11SetLineStyle(int pattern)
{
    // Both 0 and 0377 mean solid. They are remembered as different values, so changing between
    // them costs a flush but draws the same.
    pattern &= 0377;
    if (pattern == grLastLineStyle)
        return;
    if (grGCLine == nullptr)
        return;
    grx11FlushBatches();
    int style = LineSolid;
    if (pattern != 0 && pattern != 0377) {
        if (!grDashKnown[pattern]) {
            grDashCount[pattern] = grx11DashList(pattern, grDashes[pattern]);
            grDashKnown[pattern] = true;
        }
        XSetDashes(grXdpy, grGCLine, 0, grDashes[pattern], grDashCount[pattern]);
        style = LineOnOffDash;
    }
    // Width 0 asks for the server's own one-pixel line, and CapNotLast leaves out the final end
    // point of such a line.
    XSetLineAttributes(grXdpy, grGCLine, 0, style, CapNotLast, JoinMiter);
    grLastLineStyle = pattern;
}

void grx11DefineStipple(int number, int rows[8])
{
    if (grXdpy == nullptr || number < 0 || number >= GR_NUM_STIPPLES)
        return;
    // Bit j of row i is pixel (j, i) from the top left: the bit order of
    // X bitmap data.
    char data[8];
    for (int i = 0; i < 8; i++) data[i] = (char)(rows[i] & 0377);
    // The old pixmap may be freed while the fill context still uses it, because the server keeps
    // its contents until the context lets go. Rectangles already waiting thus still get the old
    // pattern: the next grx11SetStipple flushes them before it installs the new one.
    if (grStipplePixmaps[number] != 0)
        XFreePixmap(grXdpy, grStipplePixmaps[number]);
    grStipplePixmaps[number] =
        XCreateBitmapFromData(grXdpy, RootWindow(grXdpy, grXscreen), data, 8, 8);
    grStippleReported[number] = false;
    // The fill context may hold the old pattern.
    if (grLastStipple == number)
        grLastStipple = -1;
}

void grx11SetStipple(int number)
{
    if (number == grLastStipple)
        return;
    if (grGCFill == nullptr)
        return;
    grx11FlushBatches();
    // Recorded before the cases below, so a number drawn solid for want of a pattern is remembered
    // too. Defining that number later clears the memory, and the next call then picks up the
    // pattern.
    grLastStipple = number;
    if (number <= 0 || number >= GR_NUM_STIPPLES) {
        XSetFillStyle(grXdpy, grGCFill, FillSolid);
        return;
    }
    if (grStipplePixmaps[number] == 0) {
        // A style naming a stipple the styles file never defined is drawn
        // solid rather than ending the program and the unsaved work.
        if (!grStippleReported[number])
            TxError("Stipple %d is not defined; drawing solid instead.\n", number);
        grStippleReported[number] = true;
        XSetFillStyle(grXdpy, grGCFill, FillSolid);
        return;
    }
    // FillStippled paints only the pixels whose bit is set and leaves what lies under the others.
    XSetStipple(grXdpy, grGCFill, grStipplePixmaps[number]);
    XSetFillStyle(grXdpy, grGCFill, FillStippled);
}

// ---- lines, rectangles, grid ----

void GrX11DrawLine(int x1, int y1, int x2, int y2)
{
    if (grNumSegs == GRX11_BATCH)
        grFlushLines();
    // The values are narrowed to the 16 bits of an X coordinate, so callers must pass points
    // already clipped to about the screen.
    int h = grHeight();
    XSegment &s = grSegs[grNumSegs++];
    s.x1 = (short)x1;
    s.y1 = (short)(h - y1);
    s.x2 = (short)x2;
    s.y2 = (short)(h - y2);
}

void GrX11FillRect(Rect *r)
{
    if (grNumXRects == GRX11_BATCH)
        grFlushRects();
    XRectangle &x = grRects[grNumXRects++];
    // Editor rectangles include both edges, hence the + 1, and X wants the top left corner. With a
    // height of 100, the rectangle (10,20) to (19,29) becomes x 10, y 71, width 10, height 10.
    x.x = (short)r->r_xbot;
    x.y = (short)(grHeight() - r->r_ytop);
    x.width = (unsigned short)(r->r_xtop - r->r_xbot + 1);
    x.height = (unsigned short)(r->r_ytop - r->r_ybot + 1);
}

// Cell coordinates are pixels times 4096, while the clip is in whole pixels. FALSE means that the
// cell is empty or the grid too dense to show; TRUE is returned even if there is no window to draw
// into.
bool GrX11DrawGrid(Rect *cell, int outline, Rect *clip)
{
    long long xs = (long long)cell->r_xtop - cell->r_xbot;
    long long ys = (long long)cell->r_ytop - cell->r_ybot;
    if (xs <= 0 || ys <= 0)
        return false;
    // The limit keeps the lines of one direction within the 160 segments below. On a screen 1000
    // pixels wide, a cell of 6 pixels gives 166 and is refused, while one of 7 gives 142.
    if (((long long)(GrScreenRect.r_xtop - GrScreenRect.r_xbot) * 4096) / xs > 159)
        return false;
    if (((long long)(GrScreenRect.r_ytop - GrScreenRect.r_ybot) * 4096) / ys > 159)
        return false;
    if ((xs >> 12) <= 3 || (ys >> 12) <= 3)
        return false;

    grx11SetLineStyle(outline);
    // The grid is sent directly from its own array, so anything queued earlier must go out first
    // to lie beneath it.
    grx11FlushBatches();
    if (!grCanDraw())
        return true;
    int h = grHeight();
    XSegment segs[160];

    int n = 0;
    // The remainder finds a grid line near zero, and whole cells are then added up to the clip.
    // With 8-pixel cells, one of which starts at pixel 10, and a clip from pixel 5, x starts at
    // pixel 2 and the first line drawn is at 10. Keeping the fraction bits until the shift stops
    // rounding errors from adding up.
    long long x = cell->r_xbot % xs;
    while (x < (long long)clip->r_xbot * 4096) x += xs;
    // The bound is one pixel beyond the clip's right edge, so a line at a fraction within the last
    // pixel is still drawn.
    for (; x < ((long long)clip->r_xtop + 1) * 4096 && n < 160; x += xs) {
        segs[n].x1 = segs[n].x2 = (short)(x >> 12);
        segs[n].y1 = (short)(h - clip->r_ybot);
        segs[n].y2 = (short)(h - clip->r_ytop);
        n++;
    }
    if (n > 0)
        XDrawSegments(grXdpy, grCurrentXWindow, grGCLine, segs, n);

    n = 0;
    long long y = cell->r_ybot % ys;
    while (y < (long long)clip->r_ybot * 4096) y += ys;
    for (; y < ((long long)clip->r_ytop + 1) * 4096 && n < 160; y += ys) {
        segs[n].x1 = (short)clip->r_xbot;
        segs[n].x2 = (short)clip->r_xtop;
        segs[n].y1 = segs[n].y2 = (short)(h - (int)(y >> 12));
        n++;
    }
    if (n > 0)
        XDrawSegments(grXdpy, grCurrentXWindow, grGCLine, segs, n);
    return true;
}

// ---- fonts and text ----

static const struct {
    // The rows stand in the order of the text sizes, because a size is used directly as the index
    // of its font.
    const char *resource;
    const char *name;
} grFontDefaults[4] = {
    {"small", "-*-helvetica-medium-r-normal--10-*-75-75-p-*-iso8859-*"},
    {"medium", "-*-helvetica-medium-r-normal--14-*-75-75-p-*-iso8859-*"},
    {"large", "-*-helvetica-medium-r-normal--18-*-75-75-p-*-iso8859-*"},
    {"xlarge", "-*-helvetica-medium-r-normal--24-*-75-75-p-*-iso8859-*"},
};

// For each size a font named in the user's X resources is preferred to the built-in name, and the
// fallback is tried if that cannot be loaded. FALSE comes only when the fallback fails too; fonts
// loaded up to then stay in the table for grx11FreeFonts. The table is overwritten without
// freeing, so old fonts must be released before a second call.
bool grx11LoadFonts()
{
    static const char fallback[] = "9x15";
    for (int i = 0; i < 4; i++) {
        const char *name = XGetDefault(grXdpy, "zamix", grFontDefaults[i].resource);
        if (name == nullptr)
            name = grFontDefaults[i].name;
        grFonts[i] = XLoadQueryFont(grXdpy, name);
        if (grFonts[i] != nullptr)
            continue;
        TxError("%s %s\n", "Unable to load font", name);
        grFonts[i] = XLoadQueryFont(grXdpy, fallback);
        if (grFonts[i] == nullptr) {
            TxError("%s %s\n", "Unable to load font", fallback);
            return false;
        }
    }
    grCurFont = grFonts[GR_TEXT_SMALL];
    grCurTextSize = GR_TEXT_SMALL;
    return true;
}

void grx11FreeFonts()
{
    for (int i = 0; i < 4; i++) {
        // The fallback font may stand for several sizes.
        for (int j = i + 1; j < 4; j++)
            if (grFonts[j] == grFonts[i])
                grFonts[j] = nullptr;
        if (grFonts[i] != nullptr && grXdpy != nullptr)
            XFreeFont(grXdpy, grFonts[i]);
        grFonts[i] = nullptr;
    }
    grCurFont = nullptr;
}

// The size indexes the table unchecked, so callers test its range first. The result is null while
// no fonts are loaded.
static XFontStruct *grFontOfSize(int size)
{
    if (size == GR_TEXT_DEFAULT)
        return grFonts[GR_TEXT_SMALL];
    return grFonts[size];
}

int grx11CharSize()
{
    return grCurTextSize;
}

// Returns 0 for an unknown size or a missing font, and then leaves first and last unset.
unsigned long grx11FontOf(int size, int *first, int *last)
{
    if (size < GR_TEXT_SMALL || size > GR_TEXT_DEFAULT)
        return 0;
    XFontStruct *font = grFontOfSize(size);
    if (font == nullptr)
        return 0;
    *first = (int)font->min_char_or_byte2;
    *last = (int)font->max_char_or_byte2;
    return font->fid;
}

void grx11SetCharSize(int size)
{
    // An unknown size is recorded although the font stays the former one. grx11TextArea measures
    // with this size, finds nothing, and so keeps text from being drawn in the wrong font.
    grCurTextSize = size;
    if (size < GR_TEXT_SMALL || size > GR_TEXT_DEFAULT) {
        TxError("%s%d\n", "grx11SetCharSize: Unknown character size ", size);
        return;
    }
    grCurFont = grFontOfSize(size);
}

// The box is relative to the text's origin on the baseline, with y upward. A left bearing of 1, a
// width of 40, an ascent of 9 and a descent of 2 give (-2,-2) to (39,9). On failure r is left
// untouched, so the caller must preset it if it needs to notice.
void GrX11TextSize(const char *text, int size, Rect *r)
{
    if (size < GR_TEXT_SMALL || size > GR_TEXT_DEFAULT) {
        TxError("%s%d\n", "GrX11TextSize: Unknown character size ", size);
        return;
    }
    XFontStruct *font = grFontOfSize(size);
    if (font == nullptr)
        return;
    int direction, ascent, descent;
    XCharStruct overall;
    XTextExtents(font, text, (int)strlen(text), &direction, &ascent, &descent, &overall);
    r->r_xbot = -overall.lbearing - 1;
    r->r_ybot = -overall.descent;
    r->r_xtop = overall.width - overall.lbearing;
    r->r_ytop = overall.ascent;
}

bool grx11TextArea(const char *text, Point *origin, Rect *clip, LinkedRect *obscure, Rect *area)
{
    // A size no font has measures nothing, and nothing is drawn.
    Rect loc = {{0, 0}, {-1, -1}};
    GrX11TextSize(text, grCurTextSize, &loc);
    if (loc.r_xbot > loc.r_xtop)
        return false;
    loc.r_xbot += origin->p_x;
    loc.r_xtop += origin->p_x;
    loc.r_ybot += origin->p_y;
    loc.r_ytop += origin->p_y;

    // The visible part is kept as one rectangle, so visible text may be lost too. A cover reaching
    // the left or right edge trims that side: text from 10 to 60 under a cover from 40 to 80 ends
    // at 40. A cover in between raises the bottom to the cover's top. One spanning the whole width
    // leaves left equal to right, which the final test rejects.
    for (LinkedRect *ob = obscure; ob != nullptr; ob = ob->r_next) {
        if (!grShare(&ob->r_r, &loc))
            continue;
        Rect c = loc;
        GeoClip(&c, &ob->r_r);
        if (loc.r_xbot == c.r_xbot)
            loc.r_xbot = c.r_xtop;
        else if (loc.r_xtop == c.r_xtop)
            loc.r_xtop = c.r_xbot;
        else
            loc.r_ybot = c.r_ytop;
    }
    *area = loc;
    GeoClip(area, clip);
    return area->r_xbot < area->r_xtop && area->r_ybot <= area->r_ytop;
}

void GrX11PutText(const char *text, Point *origin, Rect *clip, LinkedRect *obscure)
{
    if (grCurFont == nullptr)
        return;
    Rect area;
    if (!grx11TextArea(text, origin, clip, obscure, &area))
        return;

    // What the batches hold lies underneath.
    grx11FlushBatches();
    if (!grCanDraw())
        return;
    int h = grHeight();
    XRectangle xr;
    xr.x = (short)area.r_xbot;
    xr.y = (short)(h - area.r_ytop);
    xr.width = (unsigned short)(area.r_xtop - area.r_xbot + 1);
    xr.height = (unsigned short)(area.r_ytop - area.r_ybot + 1);
    // Font and clip rectangle are set at each call, so neither needs to be reset afterwards; the
    // colour is the one grx11SetWMandC last gave this context.
    XSetFont(grXdpy, grGCText, grCurFont->fid);
    XSetClipRectangles(grXdpy, grGCText, 0, 0, &xr, 1, Unsorted);
    XDrawString(grXdpy, grCurrentXWindow, grGCText, origin->p_x, h - origin->p_y, text,
                (int)strlen(text));
}

// ---- pixels and area copies ----

int GrX11ReadPixel(WindowRec *, int x, int y)
{
    if (!grCanDraw())
        return 0;
    // Shapes still waiting must reach the window first, or the pixel read would be out of date.
    grx11FlushBatches();
    int xy = grHeight() - y;
    Window root;
    int wx, wy;
    unsigned int width, height, border, depth;
    // XGetImage fails with an X error for a point outside the window. The size is asked of the
    // server because the editor's record may lag behind a resize. A point outside reads as 0,
    // which cannot be told from colour 0.
    if (!XGetGeometry(grXdpy, grCurrentXWindow, &root, &wx, &wy, &width, &height, &border, &depth))
        return 0;
    if (x < 0 || xy < 0 || x >= (int)width || xy >= (int)height)
        return 0;
    XImage *image = XGetImage(grXdpy, grCurrentXWindow, x, xy, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // A true-colour pixel is no colour index: it maps back through the
    // pixel table to one.
    return grx11PixelToColor(pixel);
}

void GrX11BitBlt(Rect *src, Point *dest)
{
    grx11FlushBatches();
    if (!grCanDraw())
        return;
    // dest is the upper left corner of the copy, not the lower left. With a height of 100, copying
    // (10,20) to (29,39) to the point (50,80) moves 20 x 20 pixels from X position (10,61) to
    // (50,20).
    int h = grHeight();
    XCopyArea(grXdpy, grCurrentXWindow, grCurrentXWindow, grGCCopy, src->r_xbot, h - src->r_ytop,
              (unsigned)(src->r_xtop - src->r_xbot + 1), (unsigned)(src->r_ytop - src->r_ybot + 1),
              dest->p_x, h - dest->p_y);
}

// ---- glyphs ----

static void grGlyphPixel(GrGlyph *g, int i, int j, int x, int y, unsigned long *last)
{
    int style = GR_GLYPH_PIXEL(g, i, j);
    unsigned long pixel =
        grXpixels[GrDisplayStyles[style & (GR_NUM_STYLES - 1)].color & (GR_NUM_COLORS - 1)];
    // The foreground is sent only when it differs from the previous pixel's, which saves a request
    // on each run of one colour.
    if (pixel != *last) {
        XSetForeground(grXdpy, grGCGlyph, pixel);
        *last = pixel;
    }
    XDrawPoint(grXdpy, grCurrentXWindow, grGCGlyph, x, y);
}

void GrX11DrawGlyph(GrGlyph *g, Point *p)
{
    if (grLockedWindow == nullptr)
        grNoLock();
    grx11FlushBatches();
    if (!grCanDraw() || grGCGlyph == nullptr)
        return;
    if (grXplanes <= 8)
        XSetPlaneMask(grXdpy, grGCGlyph, grXwriteMasks[127]);
    int h = grHeight();
    Rect area = {{p->p_x, p->p_y}, {p->p_x + g->gr_xsize - 1, p->p_y + g->gr_ysize - 1}};
    // Starts at a value not expected of a real pixel, so the first point sets the foreground
    // whatever an earlier glyph left there.
    unsigned long last = ~0UL;

    bool touches = false;
    for (LinkedRect *ob = grCurObscure; ob != nullptr; ob = ob->r_next)
        if (grShare(&ob->r_r, &area))
            touches = true;
    // A glyph wholly inside the clip and under no cover needs no test for each pixel. Glyph row 0
    // is the bottom one.
    if (!touches && grInside(&area, &grCurClip)) {
        for (int j = 0; j < g->gr_ysize; j++)
            for (int i = 0; i < g->gr_xsize; i++)
                grGlyphPixel(g, i, j, p->p_x + i, h - (p->p_y + j), &last);
        return;
    }

    // Each row is drawn in visible stretches. For x from 10 to 25 with covers 12 to 14 and 15 to
    // 17, the first stretch is 10 to 11; start then jumps from 12 to 15 and on to 18, and the
    // second stretch is 18 to 25.
    for (int j = 0; j < g->gr_ysize; j++) {
        int y = p->p_y + j;
        if (y < grCurClip.r_ybot || y > grCurClip.r_ytop)
            continue;
        int left = p->p_x > grCurClip.r_xbot ? p->p_x : grCurClip.r_xbot;
        int right = area.r_xtop < grCurClip.r_xtop ? area.r_xtop : grCurClip.r_xtop;
        int start = left;
        while (start <= right) {
            // Past every obscuring rectangle that covers the start.
            int end = right;
            bool moved = true;
            // The covers are in no assumed order, so one passed over earlier in the list may hide
            // the new start. The search repeats until a whole pass moves nothing; it ends because
            // every move takes start further right.
            while (moved) {
                moved = false;
                for (LinkedRect *ob = grCurObscure; ob != nullptr; ob = ob->r_next) {
                    const Rect &o = ob->r_r;
                    if (y < o.r_ybot || y > o.r_ytop)
                        continue;
                    if (o.r_xbot <= start && o.r_xtop >= start) {
                        start = o.r_xtop + 1;
                        moved = true;
                    }
                }
            }
            if (start > right)
                break;
            // Ends the stretch just before the nearest cover to the right. Such a cover begins
            // beyond start, so end is never less than start and the outer loop always advances.
            for (LinkedRect *ob = grCurObscure; ob != nullptr; ob = ob->r_next) {
                const Rect &o = ob->r_r;
                if (y < o.r_ybot || y > o.r_ytop)
                    continue;
                if (o.r_xbot > start && o.r_xbot <= end)
                    end = o.r_xbot - 1;
            }
            for (int x = start; x <= end; x++) grGlyphPixel(g, x - p->p_x, j, x, h - y, &last);
            start = end + 1;
        }
    }
}

// ---- cursors ----

// A cursor of a 16 x 16 glyph, in one colour; 0 for a glyph of another size.
static Cursor grGlyphCursor(GrGlyph *g, const XColor *color)
{
    if (g->gr_xsize != 16 || g->gr_ysize != 16)
        return 0;
    // Rows from the top; the low bit of each byte is the leftmost pixel.
    char bits[32];
    memset(bits, 0, sizeof bits);
    for (int row = 0; row < 16; row++)
        for (int x = 0; x < 16; x++) {
            // Glyph rows count from the bottom, bitmap rows from the top. Each row takes two
            // bytes: x 9 in bitmap row 2 is bit 1 of byte 5.
            int style = GR_GLYPH_PIXEL(g, x, 15 - row);
            if (GrDisplayStyles[style & (GR_NUM_STYLES - 1)].color != 0)
                bits[row * 2 + x / 8] |= (char)(1 << (x % 8));
        }
    XColor c = *color;
    Pixmap bitmap = XCreateBitmapFromData(grXdpy, RootWindow(grXdpy, grXscreen), bits, 16, 16);
    // The bitmap serves as both shape and mask, so pixels of colour 0 are transparent. The hot
    // spot is flipped like the rows, an origin of (3,12) giving (3,3), and must lie within the 16
    // x 16 pixels or X refuses the cursor.
    Cursor cursor = XCreatePixmapCursor(grXdpy, bitmap, bitmap, &c, &c, (unsigned)g->gr_origin.p_x,
                                        (unsigned)(15 - g->gr_origin.p_y));
    XFreePixmap(grXdpy, bitmap);
    return cursor;
}

// The number of glyphs is not checked against the array here; the caller must keep it within
// GRX11_MAX_CURSORS. A glyph of the wrong size ends the loop, leaving the cursors before it
// replaced and those after it as they were.
void grx11MakeCursors(GrGlyphs *glyphs, unsigned long pixel, unsigned short intensity)
{
    XColor color;
    color.pixel = pixel;
    color.red = color.green = color.blue = intensity;
    color.flags = DoRed | DoGreen | DoBlue;
    for (int i = 0; i < glyphs->gr_num; i++) {
        Cursor c = grGlyphCursor(glyphs->gr_glyph[i], &color);
        if (c == 0) {
            TxError("Cursors for the X must be 16 X 16 pixels.\n");
            break;
        }
        if (i < grNumCursors && grCursors[i] != 0) {
            // The current cursor must follow its replacement, or it would name a freed one.
            // Windows showing the old cursor keep its picture until GrX11SetCursor defines it
            // again.
            if (grCurCursor == grCursors[i])
                grCurCursor = c;
            XFreeCursor(grXdpy, grCursors[i]);
        }
        grCursors[i] = c;
        if (i >= grNumCursors)
            grNumCursors = i + 1;
    }
}

void grx11FreeCursors()
{
    // Without a display the identifiers are simply forgotten.
    for (int i = 0; i < grNumCursors; i++)
        if (grCursors[i] != 0 && grXdpy != nullptr)
            XFreeCursor(grXdpy, grCursors[i]);
    grNumCursors = 0;
    grCurCursor = 0;
}

void GrX11DefineCursor(GrGlyphs *glyphs)
{
    if (glyphs == nullptr || grXdpy == nullptr)
        return;
    if (glyphs->gr_num > GRX11_MAX_CURSORS) {
        TxError("X only has room for %d cursors\n", GRX11_MAX_CURSORS);
        return;
    }
    GrLockProc(GR_LOCK_SCREEN, false);

    XColor color;
    color.pixel = grXpixels[GrDisplayStyles[0].color & (GR_NUM_COLORS - 1)];
    XQueryColor(grXdpy, grXcolormap, &color);
    // Chooses a cursor that stands out against the colour of style 0. The three parts add up to at
    // most 196605, so the limit is about half: white gets black cursors, while three parts of
    // 32768 make 98304 and get white ones.
    if ((long)color.red + color.green + color.blue >= 98305)
        grx11MakeCursors(glyphs, BlackPixel(grXdpy, grXscreen), 0);
    else
        grx11MakeCursors(glyphs, WhitePixel(grXdpy, grXscreen), 65535);
    GrUnlockProc(GR_LOCK_SCREEN);
}

void GrX11SetCursor(int cursor)
{
    if (grXdpy == nullptr || cursor < 0 || cursor >= grNumCursors)
        return;
    grCurCursor = grCursors[cursor];
    HashSearch hs;
    // The table's keys are the X window identifiers themselves; entries with no window record are
    // passed over.
    HashStartSearch(&hs);
    for (HashEntry *h; (h = HashNext(&grXwindowTable, &hs)) != nullptr;)
        if (h->h_value != nullptr)
            XDefineCursor(grXdpy, (Window)h->h_key.h_ptr, grCurCursor);
}

// Gives 0, X's value for no cursor, until one has been set and again after grx11FreeCursors.
Cursor grx11CurrentCursor()
{
    return grCurCursor;
}
