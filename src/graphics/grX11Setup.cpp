// The X11 display: opening it, choosing the number of colour planes and the
// X visual, obtaining colours, and turning colour indices and style write
// masks into X pixels and plane masks.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <X11/XKBlib.h>

#include "graphics/grX11Int.h"
#include "macros/macros.h"
#include "signals/signals.h"
#include "textio/textio.h"

Display *grXdpy = nullptr;
int grXscreen = 0;
Window grCurrentXWindow = 0;
WindowRec *grCurrentWindow = nullptr;

int grXplanes = 0;
int grXrequestedPlanes = 0;
Visual *grXvisual = nullptr;
int grXvisualClass = 0;
int grXvisualDepth = 0;
unsigned long grXredMask = 0, grXgreenMask = 0, grXblueMask = 0;
int grXcmapSize = 0;
Colormap grXcolormap = 0;
int grXcolorCount = 0;
int grXavailCount = 0;
unsigned long grXplaneMasks[8];
unsigned long grXbasePixel = 0;
unsigned long grXpixels[GR_NUM_COLORS];
unsigned long grXwriteMasks[GR_NUM_COLORS];
unsigned long grXnonStylePlanes = 0;
bool grXfirstLoad = true;
HashTable grXwindowTable;
static bool grXwindowTableMade = false;

// What GrStyleType and GrCMapType point to: "%dbit" or "bw".
static char grXstyleType[16];
static char grXcmapType[16];

static const char *const grXclassNames[] = {"StaticGrey",  "GreyScale", "StaticColor",
                                            "PseudoColor", "TrueColor", "DirectColor"};

static const char *grXdisplayName()
{
    const char *name = getenv("DISPLAY");
    return name != nullptr ? name : "";
}

// ---- X errors ----

static int grx11XError(Display *dpy, XErrorEvent *e)
{
    char text[200];
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    TxError("X11 error: %s (request %d.%d, resource 0x%lx)\n", text, e->request_code, e->minor_code,
            e->resourceid);
    return 0;
}

// Xlib ends the program when this returns, so it never does: the changed
// cells are written as on the terminate signal, and the program ends.
static int grx11XIOError(Display *dpy)
{
    // Nothing may touch the dead connection any more.
    TxDelete1InputDevice(ConnectionNumber(dpy));
    grXdpy = nullptr;
    TxError("Lost the connection to the X display \"%s\".\n", grXdisplayName());
    grx11StopRelay();
    TxResetTerminal();
    SigTerminatePending = 1;
    SigCheckTerminate();
    exit(1);
}

void grx11InstallErrorHandlers()
{
    XSetErrorHandler(grx11XError);
    XSetIOErrorHandler(grx11XIOError);
}

// ---- key names for the extended macros ----

static const char *grx11KeyName(int keycode)
{
    if (grXdpy == nullptr)
        return nullptr;
    KeySym ks = XkbKeycodeToKeysym(grXdpy, (KeyCode)keycode, 0, 0);
    return ks == NoSymbol ? nullptr : XKeysymToString(ks);
}

static int grx11KeyCode(const char *name)
{
    if (grXdpy == nullptr)
        return -1;
    KeySym ks = XStringToKeysym(name);
    if (ks == NoSymbol)
        return -1;
    return XKeysymToKeycode(grXdpy, ks);
}

// The relay reads the windows' events; what the server sends this
// connection unasked (keyboard mapping changes) must not pile up. Reading
// is also what notices a server that has gone.
static void grx11DrainEvents()
{
    while (grXdpy != nullptr && XPending(grXdpy) > 0) {
        XEvent e;
        XNextEvent(grXdpy, &e);
        if (e.type == MappingNotify)
            XRefreshKeyboardMapping(&e.xmapping);
    }
}

static void grx11ReadDisplay(int, ClientData)
{
    grx11DrainEvents();
}

// ---- opening the display ----

bool grx11OpenDisplay()
{
    grXdpy = XOpenDisplay(nullptr);
    if (grXdpy == nullptr) {
        TxError("Couldn't open display; check DISPLAY variable\n");
        return false;
    }
    grx11InstallErrorHandlers();
    // A lost connection is found when the editor waits for input, not only
    // at its next drawing.
    TxAdd1InputDevice(ConnectionNumber(grXdpy), grx11ReadDisplay, nullptr);
    grXscreen = DefaultScreen(grXdpy);
    grCurrentXWindow = RootWindow(grXdpy, grXscreen);
    grCurrentWindow = nullptr;
    MacroSetKeyNames(grx11KeyName, grx11KeyCode);
    if (!grXwindowTableMade) {
        HashInit(&grXwindowTable, 8, HT_WORDKEYS);
        grXwindowTableMade = true;
    }
    return true;
}

void grx11CloseDisplay()
{
    if (grXdpy == nullptr)
        return;
    MacroSetKeyNames(nullptr, nullptr);
    TxDelete1InputDevice(ConnectionNumber(grXdpy));
    XCloseDisplay(grXdpy);
    grXdpy = nullptr;
    grCurrentXWindow = 0;
    grCurrentWindow = nullptr;
    if (grXwindowTableMade) {
        HashKill(&grXwindowTable);
        grXwindowTableMade = false;
    }
}

bool GrX11Init()
{
    if (!grx11OpenDisplay())
        return false;
    int depth = DefaultDepth(grXdpy, grXscreen);
    grXvisual = DefaultVisual(grXdpy, grXscreen);
    grXvisualDepth = depth;
    grXcolormap = DefaultColormap(grXdpy, grXscreen);

    if (grXrequestedPlanes > depth) {
        TxError("You cannot specify more planes (%d) than the display has (%d).\n",
                grXrequestedPlanes, depth);
        grx11CloseDisplay();
        return false;
    }
    if (grXrequestedPlanes == 1)
        grXplanes = 0;
    else if (grXrequestedPlanes != 0)
        grXplanes = grXrequestedPlanes;
    else if (depth <= 3)
        grXplanes = 0;
    else if (depth <= 5)
        grXplanes = 4;
    else if (depth == 6)
        grXplanes = 6;
    else
        grXplanes = 7;

    if (grXplanes != 0) {
        snprintf(grXstyleType, sizeof grXstyleType, "%dbit", grXplanes);
        snprintf(grXcmapType, sizeof grXcmapType, "%dbit", grXplanes);
        GrStyleType = grXstyleType;
        GrCMapType = grXcmapType;
    } else {
        snprintf(grXstyleType, sizeof grXstyleType, "bw");
        GrStyleType = grXstyleType;
        GrCMapType = nullptr;
        GrX11SetCMap(nullptr);
    }
    return grx11LoadFonts();
}

void GrX11Flush()
{
    if (grXdpy == nullptr)
        return;
    XFlush(grXdpy);
    grx11DrainEvents();
}

void GrX11Close()
{
    grx11StopRelay();
    if (grXdpy == nullptr)
        return;
    grx11FreeDrawing();
    grx11CloseDisplay();
    // A display opened again starts afresh.
    grXfirstLoad = true;
}

// ---- the visual ----

// Ends the program after a colour failure, with the display closed.
[[noreturn]] static void grx11ColorFailure()
{
    GrX11Close();
    exit(1);
}

// Chooses the visual on the first colour-map load (the default one when the
// server gives no list of visuals); the plane count becomes its depth.
static void grx11ChooseVisual()
{
    XVisualInfo templ;
    int n = 0;
    XVisualInfo *list = XGetVisualInfo(grXdpy, VisualNoMask, &templ, &n);
    Visual *defVisual = DefaultVisual(grXdpy, grXscreen);
    if (list == nullptr || n == 0) {
        if (list != nullptr)
            XFree(list);
        TxError("Could not obtain Visual Info from Server %s. Will attempt default.\n",
                grXdisplayName());
        // What the default visual says of itself.
        grXvisual = defVisual;
        grXvisualClass = defVisual->c_class;
        grXvisualDepth = DefaultDepth(grXdpy, grXscreen);
        grXredMask = defVisual->red_mask;
        grXgreenMask = defVisual->green_mask;
        grXblueMask = defVisual->blue_mask;
        grXcmapSize = defVisual->map_entries;
        grXplanes = grXvisualDepth;
        return;
    }

    bool defaultIsPseudo = false;
    XVisualInfo *pseudo = nullptr, *true15 = nullptr, *true16 = nullptr, *true24 = nullptr;
    for (int i = 0; i < n; i++) {
        XVisualInfo *v = &list[i];
        if (v->c_class < 0 || v->c_class > 5)
            TxError("Unknown visual class index: %d\n", v->c_class);
        if (v->visual == defVisual && v->c_class == PseudoColor)
            defaultIsPseudo = true;
    }
    for (int i = 0; i < n; i++) {
        XVisualInfo *v = &list[i];
        // A pseudo-colour default is the one, whatever its depth.
        bool pseudoMatch =
            defaultIsPseudo ? v->visual == defVisual : v->c_class == PseudoColor && v->depth == 8;
        if (pseudoMatch && pseudo == nullptr)
            pseudo = v;
        if (v->c_class != TrueColor)
            continue;
        if (v->depth == 15 && true15 == nullptr)
            true15 = v;
        if (v->depth == 16 && true16 == nullptr)
            true16 = v;
        if (v->depth == 24 && true24 == nullptr)
            true24 = v;
    }

    XVisualInfo *chosen = nullptr;
    const char *want = getenv("ZAMIX_COLOR");
    if (want != nullptr) {
        if (strncmp(want, "8bit", 4) == 0)
            chosen = pseudo;
        else if (strncmp(want, "15bit", 5) == 0)
            chosen = true15;
        else if (strncmp(want, "16bit", 5) == 0)
            chosen = true16;
        else if (strncmp(want, "24bit", 5) == 0)
            chosen = true24;
        if (chosen == nullptr) {
            TxPrintf("The visual mode %s is not available. Sorry.\n", want);
            XFree(list);
            grx11ColorFailure();
        }
    } else {
        chosen = pseudo ? pseudo : true24 ? true24 : true16 ? true16 : true15;
        if (chosen == nullptr) {
            TxError("Neither TrueColor 15, 16 nor 24, nor PseudoColor 8 found. ");
            TxError("Cannot initialize DISPLAY %s\n", grXdisplayName());
            XFree(list);
            grx11ColorFailure();
        }
    }

    const char *className =
        chosen->c_class >= 0 && chosen->c_class <= 5 ? grXclassNames[chosen->c_class] : "UNKNOWN";
    TxPrintf("Using %s, VisualID 0x%x depth %d\n", className, (unsigned)chosen->visualid,
             chosen->depth);
    grXvisual = chosen->visual;
    grXvisualClass = chosen->c_class;
    grXvisualDepth = chosen->depth;
    grXredMask = chosen->red_mask;
    grXgreenMask = chosen->green_mask;
    grXblueMask = chosen->blue_mask;
    grXcmapSize = chosen->colormap_size;
    grXplanes = chosen->depth;
    XFree(list);
}

// ---- the colour tables ----

// Pixels of a true-colour visual from the colour table.
static void grx11TrueColorPixels(const unsigned char *colors)
{
    int rw = 8, gw = 8, bw = 8;
    if (grXplanes == 16) {
        rw = 5;
        gw = 6;
        bw = 5;
    } else if (grXplanes == 15) {
        rw = gw = bw = 5;
    }
    for (int i = 0; i < grXcolorCount && i < GR_NUM_COLORS; i++) {
        unsigned long r = colors != nullptr ? colors[3 * i] : 0;
        unsigned long g = colors != nullptr ? colors[3 * i + 1] : 0;
        unsigned long b = colors != nullptr ? colors[3 * i + 2] : 0;
        unsigned long pixel;
        if (grXplanes == 15 || grXplanes == 16) {
            pixel = (((r >> (8 - rw)) << (gw + bw)) & grXredMask)
                    | (((g >> (8 - gw)) << bw) & grXgreenMask) | ((b >> (8 - bw)) & grXblueMask);
        } else if (grXplanes == 24 && grXredMask == 0xff) {
            pixel = (r & grXredMask) | ((g << 8) & grXgreenMask) | ((b << 16) & grXblueMask);
        } else {
            pixel = ((r << 16) & grXredMask) | ((g << 8) & grXgreenMask) | (b & grXblueMask);
        }
        grXpixels[i] = pixel;
        grXwriteMasks[i] = AllPlanes;
    }
    grXnonStylePlanes = 0;
}

// Pixels and write masks of a visual of at most 8 planes, from the
// allocated planes.
static void grx11PlanePixels()
{
    if (grNumBitPlanes < 1 || grNumBitPlanes > 7) {
        TxError("%s\n", "display_styles must be 0 < p < 8 under X11");
        grx11ColorFailure();
    }
    if (grNumBitPlanes > grXplanes) {
        TxError("Your display_styles uses %d planes but you only have %d\n", grNumBitPlanes,
                grXplanes);
        grx11ColorFailure();
    }
    unsigned long used = 0;
    for (int j = 0; j < grNumBitPlanes; j++) used |= grXplaneMasks[j];
    grXnonStylePlanes = ~used;
    for (int i = 0; i < grXcolorCount && i < GR_NUM_COLORS; i++) {
        unsigned long m = 0;
        for (int j = 0; j < grXplanes && j < 8; j++)
            if (i & (1 << j))
                m |= grXplaneMasks[j];
        grXpixels[i] = grXbasePixel | m;
        grXwriteMasks[i] = grXnonStylePlanes | m;
    }
}

// The colour cells: planes in the default colour map, or a map of our own.
static void grx11AllocateColors(const unsigned char *colors)
{
    bool trueColor = grXvisualClass == TrueColor;
    Colormap defMap = DefaultColormap(grXdpy, grXscreen);
    bool allocated = false;
    if (!trueColor) {
        unsigned long base;
        allocated =
            XAllocColorCells(grXdpy, defMap, True, grXplaneMasks, (unsigned)grXplanes, &base, 1)
            != 0;
        if (allocated) {
            grXbasePixel = base;
            grXcolormap = defMap;
        }
    }
    if (!allocated) {
        int n = grXcmapSize - 2;
        if (n > 256)
            n = 256;
        if (!trueColor)
            TxError("Unable to allocate %d planes in default colormap; making a new one.\n",
                    grXplanes);
        grXcolormap = XCreateColormap(grXdpy, RootWindow(grXdpy, grXscreen), grXvisual,
                                      grXplanes <= 8 ? AllocAll : AllocNone);
        grXbasePixel = 0;
        for (int j = 0; j < 8; j++) grXplaneMasks[j] = 1UL << j;
        if (grXcolormap != 0 && grXplanes <= 8 && n > 0) {
            // Other programs' windows keep their look in our map.
            XColor *keep = (XColor *)mallocZamix(sizeof(XColor) * (size_t)n);
            for (int i = 0; i < n; i++) {
                keep[i].pixel = (unsigned long)i;
                keep[i].flags = DoRed | DoGreen | DoBlue;
            }
            XQueryColors(grXdpy, defMap, keep, n);
            XStoreColors(grXdpy, grXcolormap, keep, n);
            freeZamix(keep);
        }
        int avail = (int)grXbasePixel + grXcolorCount > n ? n - (int)grXbasePixel : grXcolorCount;
        grXavailCount = avail;
        if (avail != grXcolorCount && grXplanes <= 8) {
            TxError("Only %d contiguous colors were available.\n", avail);
            grXcolorCount = avail;
        }
    }
    if (grXcolormap == 0) {
        TxError("X11 setup: Unable to allocate %d planes\n", grXplanes);
        exit(1);
    }
    if (grXplanes > 8)
        grx11TrueColorPixels(colors);
    else
        grx11PlanePixels();
}

void GrX11SetCMap(unsigned char *colors)
{
    if (grXdpy == nullptr)
        return;
    if (grXfirstLoad) {
        grXfirstLoad = false;
        for (int i = 0; i < GR_NUM_COLORS; i++) {
            grXpixels[i] = 0;
            grXwriteMasks[i] = AllPlanes;
        }
        if (grXplanes == 0) {
            // Black and white keeps the default visual: there is nothing
            // to choose, and a colour visual would ask for colour styles.
            grXvisual = DefaultVisual(grXdpy, grXscreen);
            grXvisualClass = grXvisual->c_class;
            grXvisualDepth = DefaultDepth(grXdpy, grXscreen);
            grXcolormap = DefaultColormap(grXdpy, grXscreen);
            grXpixels[0] = WhitePixel(grXdpy, grXscreen);
            grXpixels[1] = BlackPixel(grXdpy, grXscreen);
            grXwriteMasks[0] = 0;
            grXwriteMasks[1] = AllPlanes;
            return;
        }
        grx11ChooseVisual();
        grXcolorCount = grXavailCount = grXcmapSize;
        if (grXplanes > 8) {
            snprintf(grXstyleType, sizeof grXstyleType, "24bit");
            GrStyleType = grXstyleType;
            if (GrReloadStyles() != 0)
                grx11ColorFailure();
        }
        if (grXplanes == 8) {
            grXplanes = 7;
            grXcolorCount = grXavailCount = 128;
        }
        grx11AllocateColors(colors);
    }
    if (grXplanes == 0 || colors == nullptr || grXplanes > 8)
        return;

    // Deeper visuals keep the pixels of the first load.
    int n = grXavailCount < GR_NUM_COLORS ? grXavailCount : GR_NUM_COLORS;
    if (n <= 0)
        return;
    XColor *cells = (XColor *)mallocZamix(sizeof(XColor) * (size_t)n);
    for (int i = 0; i < n; i++) {
        cells[i].pixel = grXpixels[i];
        cells[i].red = (unsigned short)(colors[3 * i] * 256);
        cells[i].green = (unsigned short)(colors[3 * i + 1] * 256);
        cells[i].blue = (unsigned short)(colors[3 * i + 2] * 256);
        cells[i].flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(grXdpy, grXcolormap, cells, n);
    freeZamix(cells);
}

// A pixel read back from the screen names a colour through the pixel
// table; a pixel no index has (another program's, or a mixed true colour)
// gets the index whose colour is nearest.
int grx11PixelToColor(unsigned long pixel)
{
    int count = grXplanes == 0 ? 2 : grXcolorCount;
    if (count > GR_NUM_COLORS)
        count = GR_NUM_COLORS;
    for (int i = 0; i < count; i++)
        if (grXpixels[i] == pixel)
            return i;
    if (grXdpy == nullptr || count <= 0)
        return 0;

    XColor c;
    c.pixel = pixel;
    XQueryColor(grXdpy, grXcolormap, &c);
    long best = -1;
    int bestIndex = 0;
    for (int i = 0; i < count; i++) {
        long dr = (long)(c.red >> 8) - GrColorMap[3 * i];
        long dg = (long)(c.green >> 8) - GrColorMap[3 * i + 1];
        long db = (long)(c.blue >> 8) - GrColorMap[3 * i + 2];
        long d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex;
}
