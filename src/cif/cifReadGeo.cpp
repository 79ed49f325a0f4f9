// cif: the pieces of a CIF file: characters, numbers, points and paths,
// and the geometry commands L, B, R, W and P, which add material to the
// read plane of the current CIF layer in read units.

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <vector>

#include "cif/cifReadInt.h"

#include "textio/textio.h"
#include "utils/utils.h"

FILE *cifInputFile = nullptr;
int cifParseLaChar = EOF;
bool cifParseLaAvail = false;
int cifLineNumber = 1;
int cifReadScale1 = 1;
int cifReadScale2 = 1;
Plane *cifReadPlane = nullptr;
TileType cifCurLabelType = TT_SPACE;

void CIFReadError(const char *fmt, ...)
{
    TxError("Error at line %d of CIF file: ", cifLineNumber);
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    TxError("%s", buf);
}

void cifSkipBlanks()
{
    while (cifIsBlank(cifPeek()))
        if (cifTake() == '\n') cifLineNumber++;
}

void cifSkipSep()
{
    while (cifIsSep(cifPeek()))
        if (cifTake() == '\n') cifLineNumber++;
}

void cifSkipToSemi()
{
    for (int c = cifPeek(); c != ';' && c != EOF; c = cifPeek())
        if (cifTake() == '\n') cifLineNumber++;
}

void cifSkipSemi()
{
    cifSkipBlanks();
    if (cifPeek() != ';') {
        CIFReadError("`;' expected.\n");
        return;
    }
    cifTake();
    cifSkipBlanks();
}

bool cifParseInteger(int *value)
{
    cifSkipSep();
    bool negative = false;
    if (cifPeek() == '-') {
        cifTake();
        negative = true;
    }
    int c = cifPeek();
    if (c < '0' || c > '9') return false;
    // A run of digits of any length: the value stops growing far beyond
    // any coordinate instead of overflowing.
    long long v = 0;
    while (c >= '0' && c <= '9') {
        cifTake();
        if (v < CIF_COORD_LIMIT) v = v * 10 + (c - '0');
        c = cifPeek();
    }
    if (v > CIF_COORD_LIMIT) v = CIF_COORD_LIMIT;
    *value = (int)(negative ? -v : v);
    return true;
}

bool cifParseUnsigned(int *value)
{
    if (!cifParseInteger(value)) return false;
    if (*value < 0) CIFReadError("negative integer not permitted.\n");
    return true;
}

int cifScaleLength(int value, int m)
{
    int divider = CIFCurReadStyle != nullptr ? CIFCurReadStyle->crs_multiplier : 1;
    long long v = (long long)value * cifReadScale1 * m * divider / cifReadScale2;
    if (v > CIF_COORD_LIMIT) v = CIF_COORD_LIMIT;
    if (v < -CIF_COORD_LIMIT) v = -CIF_COORD_LIMIT;
    return (int)v;
}

int CIFScaleCoord(int v)
{
    int s = CIFCurReadStyle != nullptr ? CIFCurReadStyle->crs_scaleFactor : 1;
    if (s <= 1) return v;
    int q = v >= 0 ? (v + (s - 1) / 2) / s : (v - s / 2) / s;
    int r = v % s;
    if (r != 0) {
        // Euclid's remainder form: the signs of v and s do not matter.
        int a = v, b = s;
        while (b != 0) {
            int t = a % b;
            a = b;
            b = t;
        }
        int g = abs(a);
        CIFReadError("Input off lambda grid by %d/%d; snapped to grid.\n", abs(r / g), abs(s / g));
    }
    return q;
}

bool CIFParsePoint(Point *point, int m)
{
    int x, y;
    if (!cifParseInteger(&x)) return false;
    if (!cifParseInteger(&y)) return false;
    point->p_x = cifScaleLength(x, m);
    point->p_y = cifScaleLength(y, m);
    return true;
}

bool CIFParsePath(CIFPath **pathp, int m)
{
    CIFPath *head = nullptr, *tail = nullptr;
    bool manhattan = true;
    *pathp = nullptr;
    for (;;) {
        cifSkipSep();
        if (cifPeek() == ';') break;
        Point p;
        if (!CIFParsePoint(&p, m)) {
            CIFFreePath(head);
            return false;
        }
        CIFPath *node = (CIFPath *)mallocZamix(sizeof(CIFPath));
        node->cifp_point = p;
        node->cifp_next = nullptr;
        if (tail != nullptr && tail->cifp_point.p_x != p.p_x && tail->cifp_point.p_y != p.p_y &&
            manhattan) {
            CIFReadError("non-Manhattan path; using stairstep.\n");
            manhattan = false;
        }
        if (tail == nullptr)
            head = node;
        else
            tail->cifp_next = node;
        tail = node;
    }
    if (!manhattan && !CIFMakeManhattanPath(head)) {
        CIFFreePath(head);
        return false;
    }
    *pathp = head;
    return head != nullptr;
}

Transform cifDirectionToTrans(int a, int b)
{
    if (a > 0 && b == 0) return GeoIdentityTransform;
    if (a < 0 && b == 0) return Geo180Transform;
    if (a == 0 && b > 0) return Geo270Transform;
    if (a == 0 && b < 0) return Geo90Transform;
    CIFReadError("non-manhattan direction vector (%d, %d); ignored.\n", a, b);
    return GeoIdentityTransform;
}

// Reports a failed command and passes over the rest of it.
static bool cifFail(const char *message)
{
    if (message != nullptr) CIFReadError("%s", message);
    cifSkipToSemi();
    return false;
}

bool CIFParseLayer()
{
    cifTake();
    cifSkipBlanks();
    char name[6];
    int n = 0;
    for (int c = cifPeek(); n < 5 && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
         c = cifPeek())
        name[n++] = (char)cifTake();
    name[n] = '\0';
    int layer = CIFReadNameToLayer(name, false);
    if (layer < 0) {
        CIFReadError("layer %s isn't known in the current style.\n", name);
        cifReadPlane = nullptr;
        cifCurLabelType = TT_SPACE;
    } else {
        cifReadPlane = CIFCurReadPlanes[layer];
        cifCurLabelType = CIFCurReadStyle->crs_labelType[layer];
    }
    cifSkipToSemi();
    return layer >= 0;
}

bool CIFParseBox()
{
    cifTake();
    if (cifReadPlane == nullptr) return cifFail(nullptr);
    int length, width;
    if (!cifParseUnsigned(&length)) return cifFail("box, but no length; ignored.\n");
    length = cifScaleLength(length, 1);
    if (!cifParseUnsigned(&width)) return cifFail("box, but no width; ignored.\n");
    width = cifScaleLength(width, 1);
    Point centre;
    if (!CIFParsePoint(&centre, 2)) return cifFail("box, but no center; ignored.\n");
    Rect r = {{-length, -width}, {length, width}};
    int a;
    if (cifParseInteger(&a)) {
        int b;
        if (!cifParseInteger(&b)) return cifFail("box, direction botched; box ignored.\n");
        Transform t = cifDirectionToTrans(a, b);
        GeoTransRect(&t, &r, &r);
    }
    r.r_xbot = (r.r_xbot + centre.p_x) / 2;
    r.r_ybot = (r.r_ybot + centre.p_y) / 2;
    r.r_xtop = (r.r_xtop + centre.p_x) / 2;
    r.r_ytop = (r.r_ytop + centre.p_y) / 2;
    CIFPaintReadPlane(cifReadPlane, &r);
    return true;
}

bool CIFParseFlash()
{
    cifTake();
    if (cifReadPlane == nullptr) return cifFail(nullptr);
    int diameter;
    if (!cifParseUnsigned(&diameter)) return cifFail("roundflash, but no diameter; ignored.\n");
    diameter = cifScaleLength(diameter, 1);
    Point c;
    if (!CIFParsePoint(&c, 2)) return cifFail("roundflash, but no center; ignored.\n");
    Rect r = {{(c.p_x - diameter) / 2, (c.p_y - diameter) / 2},
              {(c.p_x + diameter) / 2, (c.p_y + diameter) / 2}};
    CIFPaintReadPlane(cifReadPlane, &r);
    return true;
}

// The rectangle a wire paints for the move from a to b (the path in
// doubled units).
static Rect cifWireRect(const Point &a, const Point &b, int width)
{
    return {{(std::min(a.p_x, b.p_x) - width) / 2, (std::min(a.p_y, b.p_y) - width) / 2},
            {(std::max(a.p_x, b.p_x) + width) / 2, (std::max(a.p_y, b.p_y) + width) / 2}};
}

static inline int cifSign(int v)
{
    return (v > 0) - (v < 0);
}

// The union of a run of rectangles that never turn back in x nor in y (a
// stair-stepped diagonal, say), rising in y.  Their sides all move one way,
// and each overlaps the next (both hold the square around the point they
// share), so in every row the rectangles over it are a run of consecutive
// ones whose union spans from the first one's side to the last one's: the
// union is found in bands, in time linear in the moves.
static void cifPaintWireRun(Plane *plane, std::vector<Rect> &rects, bool xRises)
{
    const size_t n = rects.size();
    size_t a = 0, b = 0;        // rects[a, b) lie over the band
    Rect pending = {{0, 0}, {0, 0}};
    bool havePending = false;
    auto flush = [&]() {
        if (havePending)
            CIFPaintReadPlane(plane, &pending);
        havePending = false;
    };
    while (b < n || a < n) {
        // The band starts at the next bottom or top met, whichever is lower.
        int y = b < n ? rects[b].r_ybot : rects[a].r_ytop;
        if (a < n && rects[a].r_ytop < y)
            y = rects[a].r_ytop;
        while (b < n && rects[b].r_ybot <= y) b++;
        while (a < n && rects[a].r_ytop <= y) a++;
        if (a >= b)
            continue;
        int ynext = rects[a].r_ytop;
        if (b < n && rects[b].r_ybot < ynext)
            ynext = rects[b].r_ybot;
        int xbot = xRises ? rects[a].r_xbot : rects[b - 1].r_xbot;
        int xtop = xRises ? rects[b - 1].r_xtop : rects[a].r_xtop;
        if (havePending && pending.r_ytop == y && pending.r_xbot == xbot
            && pending.r_xtop == xtop) {
            pending.r_ytop = ynext;
        } else {
            flush();
            pending = {{xbot, y}, {xtop, ynext}};
            havePending = true;
        }
    }
    flush();
    rects.clear();
}

void CIFWireRuns::add(const Point &a, const Point &b, const Rect &r)
{
    int dx = cifSign(b.p_x - a.p_x), dy = cifSign(b.p_y - a.p_y);
    // A move against the run's way in x or in y ends the run.
    if ((dx != 0 && sx_ == -dx) || (dy != 0 && sy_ == -dy))
        finish();
    if (dx != 0) sx_ = dx;
    if (dy != 0) sy_ = dy;
    run_.push_back(r);
}

void CIFWireRuns::finish()
{
    // Upward it goes: reversed, a run that fell goes the other way in x.
    if (sy_ < 0)
        std::reverse(run_.begin(), run_.end());
    cifPaintWireRun(plane_, run_, (sx_ >= 0) != (sy_ < 0));
    sx_ = sy_ = 0;
}

bool CIFParseWire()
{
    cifTake();
    if (cifReadPlane == nullptr) return cifFail(nullptr);
    int width;
    if (!cifParseUnsigned(&width)) return cifFail("wire, but no width; ignored.\n");
    width = cifScaleLength(width, 1);
    CIFPath *path;
    if (!CIFParsePath(&path, 2)) return cifFail("wire, but improper path; ignored.\n");
    if (width <= 0) {
        // Rectangles without area, which need not overlap: one by one.
        const CIFPath *prev = path;
        for (const CIFPath *p = path; p != nullptr; prev = p, p = p->cifp_next) {
            Rect r = cifWireRect(prev->cifp_point, p->cifp_point, width);
            CIFPaintReadPlane(cifReadPlane, &r);
        }
        CIFFreePath(path);
        return true;
    }
    // The first point pairs with itself; then the path goes in runs that do
    // not turn back, each ending where the next begins.
    CIFWireRuns runs(cifReadPlane);
    runs.add(path->cifp_point, path->cifp_point,
             cifWireRect(path->cifp_point, path->cifp_point, width));
    for (const CIFPath *prev = path, *p = path->cifp_next; p != nullptr;
         prev = p, p = p->cifp_next)
        runs.add(prev->cifp_point, p->cifp_point,
                 cifWireRect(prev->cifp_point, p->cifp_point, width));
    runs.finish();
    CIFFreePath(path);
    return true;
}

bool CIFParsePoly()
{
    cifTake();
    if (cifReadPlane == nullptr) return cifFail(nullptr);
    CIFPath *path;
    if (!CIFParsePath(&path, 1)) return cifFail("polygon, but improper path; ignored.\n");
    LinkedRect *rects = CIFPolyToRects(path);
    CIFFreePath(path);
    if (rects == nullptr) return cifFail("bad polygon; ignored.\n");
    for (LinkedRect *r = rects; r != nullptr; r = r->r_next) CIFPaintReadPlane(cifReadPlane, &r->r_r);
    CIFFreeRects(rects);
    return true;
}
