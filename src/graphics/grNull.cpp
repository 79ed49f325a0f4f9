// The null display: no graphics at all. Drawing does nothing, text has a
// nominal size, and the only input is the terminal, one character at a time.
// The window system keeps an imaginary screen so that windows, commands and
// redisplay behave as with a display.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "graphics/grInt.h"
#include "signals/signals.h"
#include "textio/textio.h"

static void nullDoNothing() {}
static void nullDoNothingI(int) {}
static void nullDoNothingII(int, int) {}
static void nullDoNothingCMap(unsigned char *) {}
static void nullDoNothingGlyph(GrGlyph *, Point *) {}
static void nullDoNothingStipple(int, int[8]) {}
static void nullDoNothingCursors(GrGlyphs *) {}
static void nullDoNothingText(const char *, Point *, Rect *, LinkedRect *) {}
static void nullDoNothingLine(int, int, int, int) {}
static void nullDoNothingRect(Rect *) {}

static bool nullInitDisplay() { return true; }
static int nullReadPixel(WindowRec *, int, int) { return 0; }
static bool nullDrawGrid(Rect *, int, Rect *) { return false; }
static void nullBitBlt(Rect *, Point *) {}

static void nullTextSize(const char *text, int, Rect *r)
{
    if (r == nullptr) {
        ReportBotch("nullTextSize");
        return;
    }
    r->r_xbot = 0;
    r->r_ybot = 0;
    r->r_xtop = (int) strlen(text);
    r->r_ytop = 1;
}

static void nullReadInput(int fd, ClientData)
{
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;  // nothing read yet
    if (n < 0 && errno == EBADF) {
        // Not open (standard input closed): no device any more; the end of
        // input follows when none is left.
        TxDelete1InputDevice(fd);
        return;
    }
    TxInputEvent *event = TxNewEvent();
    if (n == 1) {
        event->txe_button = TX_NO_BUTTON;
        event->txe_ch = c;
    } else {
        event->txe_button = TX_EOF;
        event->txe_ch = 0;
    }
    event->txe_buttonAction = 0;
    event->txe_wid = WIND_UNKNOWN_WINDOW;
    event->txe_p.p_x = 100;
    event->txe_p.p_y = 100;
    TxAddEvent(event);
}

bool nullInit(char *, char *, char *)
{
    TxPrintf("Using NULL graphics device.\n");
    TxAdd1InputDevice(fileno(stdin), nullReadInput, nullptr);
    if (isatty(fileno(stdin))) SigWatchFile(fileno(stdin), "stdin");

    GrLockProc = grSimpleLock;
    GrUnlockProc = grSimpleUnlock;
    GrInitProc = nullInitDisplay;
    GrTextSizeProc = nullTextSize;
    GrBitBltProc = nullBitBlt;
    GrReadPixelProc = nullReadPixel;
    GrDrawGridProc = nullDrawGrid;

    GrCloseProc = nullDoNothing;
    GrSetCMapProc = nullDoNothingCMap;
    GrStartInputProc = nullDoNothing;
    GrStopInputProc = nullDoNothing;
    GrSetCursorProc = nullDoNothingI;
    GrDrawGlyphProc = nullDoNothingGlyph;
    GrFlushProc = nullDoNothing;
    GrDefineStippleProc = nullDoNothingStipple;
    GrPutTextProc = nullDoNothingText;
    GrDefineCursorProc = nullDoNothingCursors;
    GrDrawLineProc = nullDoNothingLine;
    GrSetWMandCProc = nullDoNothingII;
    GrFillRectProc = nullDoNothingRect;
    GrSetStippleProc = nullDoNothingI;
    GrSetLineStyleProc = nullDoNothingI;
    GrSetCharSizeProc = nullDoNothingI;

    GrScreenRect.r_xbot = 0;
    GrScreenRect.r_ybot = 0;
    GrScreenRect.r_xtop = 511;
    GrScreenRect.r_ytop = 483;
    return true;
}
