// The recording display driver shared by the graphics tests.
#include "grRecorder.h"

#include <cstdio>
#include <cstring>

std::vector<std::string> grCalls;

static void grRecord(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void grRecord(const char *fmt, ...)
{
    // A longer line is cut to 299 characters and the terminator, which matters for texts with long
    // labels.
    char buf[300];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    grCalls.push_back(buf);
}

static void recFill(Rect *r) { grRecord("fill %d %d %d %d", r->r_xbot, r->r_ybot, r->r_xtop, r->r_ytop); }
static void recLine(int x1, int y1, int x2, int y2) { grRecord("line %d %d %d %d", x1, y1, x2, y2); }
// Mask and colour are written in octal, so a mask of 0177 appears as "wmc 177 ...".
static void recWMandC(int mask, int color) { grRecord("wmc %o %o", mask, color); }
static void recLineStyle(int p) { grRecord("ls %o", p); }
static void recStipple(int s) { grRecord("stip %d", s); }
static void recCharSize(int s) { grRecord("size %d", s); }
static bool recGrid(Rect *cell, int outline, Rect *clip)
{
    grRecord("grid %d %d %d %d %o %d %d %d %d", cell->r_xbot, cell->r_ybot, cell->r_xtop,
             cell->r_ytop, outline, clip->r_xbot, clip->r_ybot, clip->r_xtop, clip->r_ytop);
    return true;
}
// The list of covering rectangles is dropped; a test sees the clip rectangle alone.
static void recPutText(const char *text, Point *p, Rect *clip, LinkedRect *)
{
    grRecord("text %s %d %d clip %d %d %d %d", text, p->p_x, p->p_y, clip->r_xbot, clip->r_ybot,
             clip->r_xtop, clip->r_ytop);
}
static void recTextSize(const char *text, int size, Rect *r)
{
    // Sizes above 3 count as 3. At size 2 a character takes 8 - 2 * 1 = 6 pixels, so "abc" is 18
    // wide.
    int per = 8 - 2 * (3 - (size > 3 ? 3 : size));  // 8, 6, 4, 2 for sizes 3..0
    r->r_xbot = 0;
    r->r_ybot = -2;
    r->r_xtop = per * (int) strlen(text);
    r->r_ytop = 8;
}
static void recDefineStipple(int n, int rows[8]) { grRecord("stipple %d %o %o", n, rows[0], rows[7]); }
static void recDefineCursor(GrGlyphs *g) { grRecord("cursors %d", g->gr_num); }
static void recSetCMap(unsigned char *c) { grRecord("cmap %d %d %d", c[0], c[1], c[2]); }

void grUseRecorder()
{
    // The reset comes first so that it cannot undo the entries set below.
    GrReset();
    grCalls.clear();
    // The lock entries are the module's own, so clip area and covers are worked out by the real
    // code and leave no line in grCalls.
    GrLockProc = grSimpleLock;
    GrUnlockProc = grSimpleUnlock;
    GrFillRectProc = recFill;
    GrDrawLineProc = recLine;
    GrSetWMandCProc = recWMandC;
    GrSetLineStyleProc = recLineStyle;
    GrSetStippleProc = recStipple;
    GrSetCharSizeProc = recCharSize;
    GrDrawGridProc = recGrid;
    GrPutTextProc = recPutText;
    GrTextSizeProc = recTextSize;
    GrDefineStippleProc = recDefineStipple;
    GrDefineCursorProc = recDefineCursor;
    GrSetCMapProc = recSetCMap;
    GrScreenRect = {{0, 0}, {511, 483}};
}

std::vector<std::string> grCallsOf(std::initializer_list<const char *> words)
{
    std::vector<std::string> out;
    // A word has to match up to a space or the end of the line: "stip" finds "stip 5" but not
    // "stipple 5 ...". The break keeps a call from being listed twice when two words match it, and
    // the result stays in call order.
    for (const std::string &c : grCalls)
        for (const char *w : words)
            if (c.compare(0, strlen(w), w) == 0 && (c.size() == strlen(w) || c[strlen(w)] == ' ')) {
                out.push_back(c);
                break;
            }
    return out;
}

GrTestWindow::GrTestWindow(Rect screen, Rect all, const char *caption)
{
    w.w_screenArea = screen;
    w.w_allArea = all;
    // The frame is the same as the all area, so a lock that includes the frame clips to that
    // rectangle.
    w.w_frameArea = all;
    w.w_caption = const_cast<char *>(caption);
}
