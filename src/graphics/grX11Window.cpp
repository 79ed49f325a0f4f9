// X11 windows: every editor window is a top-level X window of its own,
// created, destroyed, moved, stacked and named here; and the driver table
// of the X11 display.
#include <cstdio>
#include <cstring>

#include "graphics/grX11Int.h"
#include "textio/textio.h"

// Turns window records into top-level X windows and keeps the two in step. Creation works out a
// place, makes and maps the X window, adopts it and only then announces it to the event relay.
// Adoption stores the X id in w_driverData and the record in grXwindowTable, and the later
// operations read the id back from w_driverData, doing nothing when it is 0. Frames have y growing
// upwards while X counts down from the top, so places are converted through the screen height: on
// a 1000-pixel screen a frame top of 900 becomes X row 100.
static int grScreenHeight()
{
    return DisplayHeight(grXdpy, grXscreen);
}

bool grx11NewWindowPlace(WindowRec *w, bool first, int *px, int *py, int *pwidth, int *pheight)
{
    const char *resource = first ? "window" : "newwindow";
    int sh = grScreenHeight();
    int x = w->w_frameArea.r_xbot;
    int y = sh - w->w_frameArea.r_ytop;
    int width = w->w_frameArea.r_xtop - w->w_frameArea.r_xbot;
    int height = w->w_frameArea.r_ytop - w->w_frameArea.r_ybot;

    grx11WindSeparateRedisplay(w);

    // Without this resource the window keeps the frame it came with, and only the conversion to X
    // coordinates remains.
    const char *geometry = XGetDefault(grXdpy, "zamix", resource);
    if (geometry != nullptr) {
        int gx = x, gy = y;
        unsigned int gw = (unsigned)width, gh = (unsigned)height;
        int mask = XParseGeometry(geometry, &gx, &gy, &gw, &gh);
        // XParseGeometry reports which parts the string held; absent ones keep the frame's values.
        // The size is settled before the place because a negative offset needs the final width and
        // height: on a 1280-pixel screen, "300x200-10+5" gives x = 1280 - 10 - 300 = 970.
        if (mask & WidthValue)
            width = (int)gw;
        if (mask & HeightValue)
            height = (int)gh;
        // A negative place counts from the right or bottom edge.
        if (mask & XValue)
            x = (mask & XNegative) ? DisplayWidth(grXdpy, grXscreen) + gx - width : gx;
        if (mask & YValue)
            y = (mask & YNegative) ? sh + gy - height : gy;
        // Back to upward y: with a screen height of 1000, y 100 and height 300 give a frame from
        // 600 to 900.
        Rect frame = {{x, sh - (y + height)}, {x + width, sh - y}};
        // The results below are read from w_frameArea again, so the X window gets the frame the
        // record really holds after this call.
        grx11WindReframe(w, &frame);
    }
    *px = w->w_frameArea.r_xbot;
    *py = sh - w->w_frameArea.r_ytop;
    *pwidth = w->w_frameArea.r_xtop - w->w_frameArea.r_xbot;
    *pheight = w->w_frameArea.r_ytop - w->w_frameArea.r_ybot;
    // X refuses a window of zero width or height.
    if (*pwidth < 1)
        *pwidth = 1;
    if (*pheight < 1)
        *pheight = 1;
    return geometry != nullptr;
}

bool GrX11CreateWindow(WindowRec *w)
{
    if (grXdpy == nullptr)
        return false;
    int x, y, width, height;
    XSizeHints hints;
    memset(&hints, 0, sizeof hints);
    // The US flags tell the window manager that the user chose the place, the P flags that the
    // program did.
    if (grx11NewWindowPlace(w, grx11FirstWindow, &x, &y, &width, &height))
        hints.flags = USPosition | USSize;
    else
        hints.flags = PPosition | PSize;

    XSetWindowAttributes attrs;
    attrs.background_pixel = WhitePixel(grXdpy, grXscreen);
    // Border pixel and colormap are given explicitly because X reports a mismatch if they are
    // inherited by a window whose depth or visual differs from its parent's.
    attrs.border_pixel = BlackPixel(grXdpy, grXscreen);
    attrs.colormap = grXcolormap;
    Window xw = XCreateWindow(grXdpy, RootWindow(grXdpy, grXscreen), x, y, (unsigned)width,
                              (unsigned)height, 0, grXvisualDepth, InputOutput, grXvisual,
                              CWBackPixel | CWBorderPixel | CWColormap, &attrs);
    if (xw == 0) {
        TxError("Could not open new X window\n");
        return false;
    }
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    // The hints are set before mapping, so that the window manager finds them when it first places
    // the window.
    XSetStandardProperties(grXdpy, xw, "zamix", "zamix", None, nullptr, 0, &hints);
    XMapWindow(grXdpy, xw);
    XSync(grXdpy, False);

    // The contexts need an existing window, so they wait for the first one. The flag also picks
    // the resource above, and is cleared only here: after a failed creation the next attempt still
    // counts as the first.
    if (grx11FirstWindow) {
        grx11MakeContexts(xw);
        grx11FirstWindow = false;
    }
    XSetPlaneMask(grXdpy, grx11GlyphGC(), AllPlanes);
    // Adoption comes before the announcement, so that the table already knows the window when the
    // relay starts sending its events. The wait passed next is one second.
    grx11AdoptWindow(w, xw);
    grx11AnnounceWindow(xw, 1000000);
    return true;
}

void grx11AdoptWindow(WindowRec *w, unsigned long xw)
{
    grCurrentXWindow = xw;
    grCurrentWindow = w;
    // Must be set before GrX11SetWindowName below, which takes the id from here and returns early
    // on 0.
    w->w_driverData = (ClientData)xw;
    HashFind(&grXwindowTable, (const void *)xw)->h_value = (ClientData)w;

    if (grx11CurrentCursor() != 0)
        XDefineCursor(grXdpy, xw, grx11CurrentCursor());
    GrX11SetWindowName(w, w->w_caption);
    XSync(grXdpy, False);
}

void GrX11DeleteWindow(WindowRec *w)
{
    Window xw = (Window)w->w_driverData;
    if (xw == 0)
        return;
    // Late events of the window find no window in the table.
    HashEntry *h = HashLookOnly(&grXwindowTable, (const void *)xw);
    // The entry stays in the table with a null value.
    if (h != nullptr)
        h->h_value = nullptr;
    // Drawing falls back to the root window, so that the current X window is never a destroyed
    // one.
    if (grCurrentXWindow == xw) {
        grCurrentXWindow = grXdpy != nullptr ? RootWindow(grXdpy, grXscreen) : 0;
        grCurrentWindow = nullptr;
    }
    // Cleared so that a second delete, or a later move, raise or rename, returns without touching
    // the dead id.
    w->w_driverData = nullptr;
    if (grXdpy != nullptr)
        XDestroyWindow(grXdpy, xw);
}

void GrX11ConfigureWindow(WindowRec *w)
{
    Window xw = (Window)w->w_driverData;
    if (grXdpy == nullptr || xw == 0)
        return;
    int width = w->w_frameArea.r_xtop - w->w_frameArea.r_xbot;
    int height = w->w_frameArea.r_ytop - w->w_frameArea.r_ybot;
    XMoveResizeWindow(grXdpy, xw, w->w_frameArea.r_xbot, grScreenHeight() - w->w_frameArea.r_ytop,
                      (unsigned)(width > 0 ? width : 1), (unsigned)(height > 0 ? height : 1));
}

void GrX11RaiseWindow(WindowRec *w)
{
    Window xw = (Window)w->w_driverData;
    if (grXdpy != nullptr && xw != 0)
        XRaiseWindow(grXdpy, xw);
}

void GrX11LowerWindow(WindowRec *w)
{
    Window xw = (Window)w->w_driverData;
    if (grXdpy != nullptr && xw != 0)
        XLowerWindow(grXdpy, xw);
}

// A caption "cell [NOT BEING EDITED]" names the window after the cell; one
// "root EDITING edit" after its last word.
void grx11WindowName(const char *caption, char *buf, int size)
{
    const char *bracket = strchr(caption, '[');
    size_t len;
    const char *start = caption;
    // The character before the bracket is dropped as the separating blank: in "cell [NOT BEING
    // EDITED]" the bracket is at index 5, so 4 characters remain. A bracket at index 0 or 1 leaves
    // nothing to name.
    if (bracket != nullptr && bracket - caption > 1) {
        len = (size_t)(bracket - caption - 1);
    } else if (bracket != nullptr) {
        // Nothing stands before the bracket: the whole caption.
        len = strlen(caption);
    } else {
        // "root EDITING edit" yields "edit"; a caption without a blank is used whole.
        const char *blank = strrchr(caption, ' ');
        if (blank != nullptr)
            start = blank + 1;
        len = strlen(start);
    }
    // Long names are cut to leave room for the terminator, 255 characters for a buffer of 256.
    // size must be at least 1.
    if (len >= (size_t)size)
        len = (size_t)size - 1;
    memcpy(buf, start, len);
    buf[len] = '\0';
}

void GrX11SetWindowName(WindowRec *w, const char *name)
{
    Window xw = (Window)w->w_driverData;
    if (grXdpy == nullptr || xw == 0)
        return;
    XClassHint hint;
    // A writable array, because XClassHint takes non-const pointers.
    char zamix[] = "zamix";
    hint.res_name = zamix;
    hint.res_class = zamix;
    XSetClassHint(grXdpy, xw, &hint);
    // A null name still sets the class hint, but leaves the title and icon name alone.
    if (name == nullptr)
        return;
    char buf[256];
    grx11WindowName(name, buf, sizeof buf);
    XStoreName(grXdpy, xw, buf);
    XSetIconName(grXdpy, xw, buf);
}

// Empty, but needed: these two table entries are called without a null test.
void GrX11StartInput() {}
void GrX11StopInput() {}

bool grx11GetCursorPos(Point *p)
{
    // Without a display the result is false and p is left untouched.
    if (grXdpy == nullptr)
        return false;
    Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask;
    XQueryPointer(grXdpy, RootWindow(grXdpy, grXscreen), &root, &child, &rx, &ry, &wx, &wy, &mask);
    p->p_x = rx;
    p->p_y = (grCurrentWindow != nullptr ? grCurrentWindow->w_allArea.r_ytop : 0) - ry;
    return true;
}

void grx11FillDriverTable()
{
    GrLockProc = GrX11Lock;
    GrUnlockProc = GrX11Unlock;
    GrInitProc = GrX11Init;
    GrCloseProc = GrX11Close;
    GrSetCMapProc = GrX11SetCMap;
    GrStartInputProc = GrX11StartInput;
    GrStopInputProc = GrX11StopInput;
    GrSetCursorProc = GrX11SetCursor;
    GrTextSizeProc = GrX11TextSize;
    GrDrawGlyphProc = GrX11DrawGlyph;
    GrBitBltProc = GrX11BitBlt;
    GrReadPixelProc = GrX11ReadPixel;
    GrFlushProc = GrX11Flush;
    GrCreateWindowProc = GrX11CreateWindow;
    GrDeleteWindowProc = GrX11DeleteWindow;
    GrConfigureWindowProc = GrX11ConfigureWindow;
    GrRaiseWindowProc = GrX11RaiseWindow;
    GrLowerWindowProc = GrX11LowerWindow;
    // Callers test this entry, so null is allowed; setting it also drops whatever another driver
    // had put there.
    GrDamagedProc = nullptr;
    GrWindowNameProc = GrX11SetWindowName;
    GrPutTextProc = GrX11PutText;
    GrDefineStippleProc = grx11DefineStipple;
    GrDefineCursorProc = GrX11DefineCursor;
    GrDrawGridProc = GrX11DrawGrid;
    GrDrawLineProc = GrX11DrawLine;
    GrSetWMandCProc = grx11SetWMandC;
    GrFillRectProc = GrX11FillRect;
    GrSetStippleProc = grx11SetStipple;
    GrSetLineStyleProc = grx11SetLineStyle;
    GrSetCharSizeProc = grx11SetCharSize;
    // Matches GR_NUM_STIPPLES, the size of the stipple tables.
    GrNumStipples = 32;
}
