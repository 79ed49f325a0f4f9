// The display driver table, selection of the display type, and the drawing
// lock that every driver uses.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/select.h>
#include <unistd.h>

#include "graphics/grInt.h"
#include "signals/signals.h"
#include "textio/textio.h"

// ---- the driver table: empty until a display type's initialisation ----

void (*GrLockProc)(WindowRec *, bool) = nullptr;
void (*GrUnlockProc)(WindowRec *) = nullptr;
bool (*GrInitProc)() = nullptr;
void (*GrCloseProc)() = nullptr;
void (*GrSetCMapProc)(unsigned char *) = nullptr;
void (*GrStartInputProc)() = nullptr;
void (*GrStopInputProc)() = nullptr;
void (*GrSetCursorProc)(int) = nullptr;
void (*GrTextSizeProc)(const char *, int, Rect *) = nullptr;
void (*GrDrawGlyphProc)(GrGlyph *, Point *) = nullptr;
void (*GrBitBltProc)(Rect *, Point *) = nullptr;
int (*GrReadPixelProc)(WindowRec *, int, int) = nullptr;
void (*GrFlushProc)() = nullptr;
// The null display leaves this entry and the other window entries below null, so a caller has to
// test them before a call even after a successful GrSetDisplay.
bool (*GrCreateWindowProc)(WindowRec *) = nullptr;
void (*GrDeleteWindowProc)(WindowRec *) = nullptr;
void (*GrConfigureWindowProc)(WindowRec *) = nullptr;
void (*GrRaiseWindowProc)(WindowRec *) = nullptr;
void (*GrLowerWindowProc)(WindowRec *) = nullptr;
void (*GrDamagedProc)() = nullptr;
void (*GrWindowNameProc)(WindowRec *, const char *) = nullptr;
void (*GrPutTextProc)(const char *, Point *, Rect *, LinkedRect *) = nullptr;
void (*GrDefineStippleProc)(int, int[8]) = nullptr;
void (*GrDefineCursorProc)(GrGlyphs *) = nullptr;
bool (*GrDrawGridProc)(Rect *, int, Rect *) = nullptr;
void (*GrDrawLineProc)(int, int, int, int) = nullptr;
void (*GrSetWMandCProc)(int, int) = nullptr;
void (*GrFillRectProc)(Rect *) = nullptr;
void (*GrSetStippleProc)(int) = nullptr;
void (*GrSetLineStyleProc)(int) = nullptr;
void (*GrSetCharSizeProc)(int) = nullptr;

// Middle part of the styles file name that GrLoadStyles builds: techStyle "std" with this default
// gives "std.7bit.dstyle5". A driver that changes it must do so before the styles are loaded.
const char *GrStyleType = "7bit";
// Used by GrReadCMap and GrSaveCMap when their caller passes no display type. Null here means that
// the display has no colour map, and both then succeed without touching a file.
const char *GrCMapType = "7bit";
const char *GrCursorType = "bw";
// Stipple numbers from 0 up to one less than this are accepted in a styles file, as far as the
// stipple table itself has room.
int GrNumStipples = 32;
int (*GrPrintProc)(FILE *, const char *, va_list) = vfprintf;
void (*GrStopProc)() = grDoNothing;
void (*GrResumeProc)() = grDoNothing;

// Empty until a display type's initialisation sets it. Locks and clips are cut to this rectangle,
// so with the start value nothing would be visible.
Rect GrScreenRect = {{0, 0}, {0, 0}};

bool GrSeparateWindows = false;
int GrScrollBarWidth = 0;
GrWindowProcs grWindowProcs = {};
ClientData grWindowCD = nullptr;

// Copies the whole table, so the caller's structure need not outlive the call. A null pointer
// clears every entry.
void GrSetWindowProcs(const GrWindowProcs *procs, ClientData cd)
{
    grWindowProcs = procs != nullptr ? *procs : GrWindowProcs{};
    grWindowCD = cd;
}

// ---- lock state ----

WindowRec *grLockedWindow = nullptr;
// Tells GrClipTo to start from the screen rectangle. It must agree with grLockedWindow, because
// GR_LOCK_SCREEN is a marker whose window fields are not to be read.
bool grLockScreen = false;
bool grLockedWholeWindow = false;
// The area that drawing may touch under the present lock. grSimpleLock sets it and GrClipTo
// replaces it; unlocking leaves the old value, so it means something only while GrHaveLock is
// true.
Rect grCurClip = {{0, 0}, {0, 0}};
LinkedRect *grCurObscure = nullptr;

// ---- display types, tried in this order as prefixes of the requested type ----

// The X11 build's; another build installs its own (GrSetDisplayTypes).
static const GrDisplayType grX11DisplayTypes[] = {
    {"XWIND", GrX11SetDisplay},
    {"X11", GrX11SetDisplay},
    {"NULL", nullInit},
};
static const GrDisplayType *grDisplayTypes = grX11DisplayTypes;
static int grNumDisplayTypes = sizeof grX11DisplayTypes / sizeof grX11DisplayTypes[0];

// Keeps the pointer and not a copy, so the caller's array must stay valid as long as it is
// installed. A null or empty list brings back the X11 types, which keeps entry 0 present for
// GrGuessDisplayType.
void GrSetDisplayTypes(const GrDisplayType *types, int count)
{
    if (types == nullptr || count <= 0) {
        types = grX11DisplayTypes;
        count = sizeof grX11DisplayTypes / sizeof grX11DisplayTypes[0];
    }
    grDisplayTypes = types;
    grNumDisplayTypes = count;
}

void grDoNothing() {}

// ---- what the main loop and the suspend handler reach of the driver ----

static void grStartInput(ClientData)
{
    if (GrStartInputProc != nullptr) (*GrStartInputProc)();
}

static void grStopInput(ClientData)
{
    if (GrStopInputProc != nullptr) (*GrStopInputProc)();
}

static void grFlush(ClientData)
{
    if (GrFlushProc != nullptr) (*GrFlushProc)();
}

// Falls back to vfprintf, so that messages still come out when a driver has cleared its print
// procedure.
static int grPrint(FILE *f, const char *fmt, va_list args, ClientData)
{
    return GrPrintProc != nullptr ? (*GrPrintProc)(f, fmt, args) : vfprintf(f, fmt, args);
}

static void grStop(ClientData)
{
    if (GrStopProc != nullptr) (*GrStopProc)();
}

static void grResume(ClientData)
{
    if (GrResumeProc != nullptr) (*GrResumeProc)();
}

// Every display type is reached through the driver table, so one
// registration serves whichever driver GrSetDisplay chooses.
static void grRegisterDriver()
{
    // The wrappers look up the driver table at each call, so this may run before a driver has
    // filled it. Both structures are static and so remain valid after the return.
    static const TxDisplayProcs display = {grStartInput, grStopInput, grFlush, grPrint};
    TxSetDisplayProcs(&display, nullptr);
    static const SigSuspendProcs suspend = {grStop, grResume};
    SigSetDisplayProcs(&suspend, nullptr);
}

// Chooses the driver and runs its initialisation; true means the display is ready. Both device
// names must be non-null, even for a type such as NULL that ignores them.
bool GrSetDisplay(char *type, char *outputTty, char *mouseTty)
{
    grRegisterDriver();
    if (outputTty == nullptr) {
        TxError("No graphics device specified.\n");
        return false;
    }
    if (mouseTty == nullptr) {
        TxError("No mouse specified.\n");
        return false;
    }
    // Changes the caller's string in place, so type must be writable: a string literal would not
    // do.
    for (char *cp = type; *cp != '\0'; cp++)
        if (islower((unsigned char) *cp)) *cp = (char) toupper((unsigned char) *cp);

    for (int i = 0; i < grNumDisplayTypes; i++) {
        const char *name = grDisplayTypes[i].name;
        // Compares just the length of the table name, so "x11r6", by now "X11R6", selects "X11". A
        // name that is a prefix of another must come after it in the table, or it would take the
        // other's requests.
        if (strncmp(type, name, strlen(name)) != 0) continue;
        // The first match decides. When its initialisation fails, the later types are not tried.
        bool ok = (*grDisplayTypes[i].init)(type, outputTty, mouseTty);
        if (!ok) {
            TxError("The graphics display couldn't be correctly initialized.\n");
            TxError("Use '-d NULL' if you don't need graphics.\n");
        }
        return ok;
    }
    TxError("Unknown display type:  %s\n", type);
    TxError("These display types are available in this version of Zamix:\n");
    for (int i = 0; i < grNumDisplayTypes; i++) TxError("        %s\n", grDisplayTypes[i].name);
    TxError("Use '-d NULL' if you don't need graphics.\n");
    return false;
}

int grProbeFrameBuffer(const char *) { return 0; }

// Writable copies, so that a caller may hand them on to GrSetDisplay,
// which upper-cases its type in place.
static char *grGuessed(int slot, const char *value)
{
    // One slot for each result: 0 graphics, 1 mouse, 2 display, 3 monitor. The next call
    // overwrites them, and a value of more than 15 characters is cut.
    static char buf[4][16];
    snprintf(buf[slot], sizeof buf[slot], "%s", value);
    return buf[slot];
}

// Works from the environment and the presence of a device file, without opening a display. The
// graphics and mouse results stay null except in the SunTools case, so callers must expect null
// there.
void GrGuessDisplayType(char **graphics, char **mouse, char **display, char **monitor)
{
    *graphics = nullptr;
    *mouse = nullptr;
    const char *type;
    *monitor = grGuessed(3, "std");

    bool onSun = access("/dev/win0", F_OK) == 0;
    bool inSunTools = getenv("WINDOW_PARENT") != nullptr;
    bool haveX = getenv("DISPLAY") != nullptr;

    // DISPLAY is tested first, so X wins even on a Sun that is running SunTools.
    if (haveX) {
        type = "XWIND";
    } else if (onSun && !inSunTools) {
        TxError("You are on a Sun but not running suntools or X.\n");
        type = "NULL";
    } else if (onSun) {
        *graphics = grGuessed(0, "/dev/fb");
        *mouse = grGuessed(1, "/dev/fb");
        // No frame buffer probe exists in this build, so never a colour Sun.
        (void) grProbeFrameBuffer("/dev/fb");
        type = "SUNBW";
    } else {
        type = "NULL";
    }

    // A type this build lacks falls back to its first one.
    const char *known = grDisplayTypes[0].name;
    // The whole name must match here, unlike the prefix test in GrSetDisplay. With the default
    // table "SUNBW" is not found and the result becomes "XWIND", while "NULL" is found and kept.
    for (int i = 0; i < grNumDisplayTypes; i++)
        if (strcmp(type, grDisplayTypes[i].name) == 0) known = type;
    *display = grGuessed(2, known);
}

// ---- the drawing lock ----

const char *grWindName(WindowRec *w)
{
    if (w == nullptr) return "<NULL>";
    // The marker has to be recognised before w_caption is read, since it does not stand for a real
    // window record.
    if (w == GR_LOCK_SCREEN) return "<FULL-SCREEN>";
    return w->w_caption != nullptr ? w->w_caption : "";
}

// Records the lock and works out the first clip area. With inside true the clip is the window's
// w_screenArea, otherwise its w_allArea, frame included. Drivers can use it directly as their
// GrLockProc, as the null display does.
void grSimpleLock(WindowRec *w, bool inside)
{
    if (w == nullptr) {
        ReportBotch("grSimpleLock");
        return;
    }
    if (w == GR_LOCK_SCREEN) {
        grLockScreen = true;
        grCurClip = GrScreenRect;
        grCurObscure = nullptr;
    } else {
        // A second lock is reported, but it still replaces the first one, so drawing goes on in
        // the new window.
        if (grLockedWindow != nullptr) {
            TxError("Zamix error: Attempt to lock more than one window!\n");
            TxError("Currently locked window is: '%s'\n", grWindName(grLockedWindow));
            TxError("Window to be locked is: '%s'\n", grWindName(w));
            ReportBotch("grSimpleLock");
            // The earlier lock may have been for the whole screen. Left set, the flag would make
            // GrClipTo use the screen instead of this window.
            grLockScreen = false;
        }
        grCurClip = inside ? w->w_screenArea : w->w_allArea;
        grCurObscure = w->w_obscuredBy;
    }
    grLockedWholeWindow = !inside;
    grLockedWindow = w;
    // A window may reach past the edge of the screen, so the clip is cut for both kinds of lock.
    GeoClip(&grCurClip, &GrScreenRect);
}

// Clears the lock even after a mismatch has been reported, so one wrong call does not leave every
// later lock failing.
void grSimpleUnlock(WindowRec *w)
{
    if (w == nullptr) {
        ReportBotch("grSimpleUnlock");
    } else if (w != grLockedWindow) {
        TxError("Zamix error: Attempt to unlock a window that wasn't locked\n");
        TxError("Currently locked window is: '%s'\n", grWindName(grLockedWindow));
        TxError("Window to be unlocked is: '%s'\n", grWindName(w));
        ReportBotch("grSimpleUnlock");
    }
    grLockedWindow = nullptr;
    grLockScreen = false;
}

// Starts again from the full locked area each time, so clips replace one another and do not add
// up: clipping to x 10 to 20 and then to x 50 to 60 leaves 50 to 60, not an empty area. Passing
// the screen rectangle restores the full area. Without a lock it does nothing.
void GrClipTo(Rect *r)
{
    if (grLockedWindow == nullptr) return;
    Rect base;
    if (grLockScreen)
        base = GrScreenRect;
    else if (grLockedWholeWindow)
        base = grLockedWindow->w_allArea;
    else
        base = grLockedWindow->w_screenArea;
    GeoClip(&base, r);
    GeoClip(&base, &GrScreenRect);
    grCurClip = base;
}

bool GrHaveLock() { return grLockedWindow != nullptr; }

void grNoLock() { TxError("Zamix error: Attempt to draw graphics without a window lock.\n"); }

// ---- serial display ports ----

// Waits up to the given seconds for the port; the result of select().
static int grWaitPort(FILE *port, int seconds)
{
    int fd = fileno(port);
    if (fd < 0 || fd >= 20) return 1;  // beyond what is polled: just read
    fd_set readers;
    FD_ZERO(&readers);
    FD_SET(fd, &readers);
    // Built afresh for each call, because select() may change the time it is given.
    struct timeval tv = {seconds, 0};
    return select(20, &readers, nullptr, nullptr, &tv);
}

// Reads up to and including a newline and returns buf, or null on a timeout or a failed wait.
// After null the buffer is not terminated and must not be used as a string.
char *grReadPortLine(char *buf, int size, FILE *port, const char *name)
{
    if (size < 1) return nullptr;
    int n = 0;
    // Keeps one place for the terminator: with size 10 at most 9 characters are stored, and the
    // rest of a longer line waits for the next call.
    while (n < size - 1) {
        int ready;
        // A signal during the short wait just starts it again, while one during the 20 second wait
        // below gives up, so the user can break off.
        do {
            ready = grWaitPort(port, 3);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            if (ready == 0) {
                TxError("The %s is responding slowly, or not at all.\n", name);
                TxError("I'll wait for 20 seconds and then give up.\n");
                TxError("On AEDs, typing return on the AED keyboard may help.\n");
                ready = grWaitPort(port, 20);
            }
            if (ready == 0) {
                TxError("The %s did not respond.\n", name);
                return nullptr;
            }
            if (ready < 0) {
                if (errno == EINTR) {
                    TxError("Timeout aborted.\n");
                } else {
                    perror("zamix");
                    TxError("Error in reading the %s\n", name);
                }
                return nullptr;
            }
            TxError("The %s finally responded.\n", name);
        }
        // Straight from the descriptor: a stdio buffer would hold input
        // that select() no longer sees.
        char c;
        ssize_t got = read(fileno(port), &c, 1);
        // Goes back to the wait rather than straight to read(), so the timeouts still apply.
        if (got < 0 && errno == EINTR) continue;
        // End of input or a read error ends the line with what has arrived, which may be an empty
        // string and not null.
        if (got <= 0) break;
        buf[n++] = c;
        if (c == '\n') break;
    }
    buf[n] = '\0';
    return buf;
}

// ---- for the tests ----

void GrReset()
{
    // The entries are dropped without being called, so a display that needs closing must be closed
    // before this.
    GrCloseProc = nullptr;
    GrStartInputProc = nullptr;
    GrStopInputProc = nullptr;
    GrFlushProc = nullptr;
    GrDamagedProc = nullptr;
    GrLockProc = nullptr;
    GrUnlockProc = nullptr;
    GrInitProc = nullptr;
    GrSetCMapProc = nullptr;
    GrSetCursorProc = nullptr;
    GrTextSizeProc = nullptr;
    GrDrawGlyphProc = nullptr;
    GrBitBltProc = nullptr;
    GrReadPixelProc = nullptr;
    GrCreateWindowProc = nullptr;
    GrDeleteWindowProc = nullptr;
    GrConfigureWindowProc = nullptr;
    GrRaiseWindowProc = nullptr;
    GrLowerWindowProc = nullptr;
    GrWindowNameProc = nullptr;
    GrPutTextProc = nullptr;
    GrDefineStippleProc = nullptr;
    GrDefineCursorProc = nullptr;
    GrDrawGridProc = nullptr;
    GrDrawLineProc = nullptr;
    GrSetWMandCProc = nullptr;
    GrFillRectProc = nullptr;
    GrSetStippleProc = nullptr;
    GrSetLineStyleProc = nullptr;
    GrSetCharSizeProc = nullptr;
    GrStyleType = "7bit";
    GrCMapType = "7bit";
    GrCursorType = "bw";
    GrNumStipples = 32;
    GrPrintProc = vfprintf;
    GrStopProc = grDoNothing;
    GrResumeProc = grDoNothing;
    GrScreenRect = {{0, 0}, {0, 0}};
    GrSeparateWindows = false;
    GrScrollBarWidth = 0;
    // Two null arguments clear the window package's procedures as well as their client data.
    GrSetWindowProcs(nullptr, nullptr);
    grLockedWindow = nullptr;
    grLockScreen = false;
    grLockedWholeWindow = false;
    grCurClip = {{0, 0}, {0, 0}};
    grCurObscure = nullptr;
    // Last, the tables in grStyle.cpp, which also frees the cursor glyphs.
    grResetStyleTables();
}
