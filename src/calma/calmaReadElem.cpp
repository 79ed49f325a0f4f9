// calma: the geometric and text elements of a structure.  Boundaries,
// boxes and paths become material on the read planes of their CIF layers
// (in CIF units); texts become labels of the cell.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "calma/calmaReadInt.h"

#include "textio/textio.h"
#include "utils/utils.h"

// Set once the repairs of label texts have been explained.
static int calmaFixExplained = 0;

static const int calmaElementStart[] = {CALMA_ELFLAGS, CALMA_PLEX, -1};

// The layer and datatype (or box or text type) of an element.
static bool calmaReadLayerAndType(int typeRecord, int *layer, int *type)
{
    calmaSkipSet(calmaElementStart);
    return calmaReadI2Record(CALMA_LAYER, layer) && calmaReadI2Record(typeRecord, type);
}

static Plane *calmaReadPlane(int cifLayer)
{
    return cifLayer >= 0 ? CIFCurReadPlanes[cifLayer] : nullptr;
}

// The points of an XY record, scaled; FALSE (nothing read) when the record
// is missing or cut short.
static bool calmaReadPoints(std::vector<Point> *points, const char *eofMessage)
{
    points->clear();
    int nbytes;
    if (!calmaTakeHeader(CALMA_XY, eofMessage, &nbytes)) return false;
    int npoints = (nbytes - CALMA_HEADERLENGTH) / 8;
    // The record's points in one read.
    static std::vector<unsigned char> bytes;
    bytes.resize((size_t)std::max(npoints, 0) * 8);
    size_t got = fread(bytes.data(), 1, bytes.size(), calmaInputFile);
    auto i4 = [](const unsigned char *b) {
        return (int)(((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3]);
    };
    for (size_t i = 0; i < got / 8; i++) {
        int x = calmaScale(i4(&bytes[8 * i])), y = calmaScale(i4(&bytes[8 * i + 4]));
        if (abs(x) > 5000000 || abs(y) > 5000000)
            TxError("Warning:  Very large point in path:  (%d, %d)\n", x, y);
        points->push_back(Point{x, y});
    }
    if (got < bytes.size()) {
        // Cut short: nothing of it is read.
        points->clear();
        return false;
    }
    // Bytes short of a whole point still belong to the record.
    if (nbytes > CALMA_HEADERLENGTH) calmaSkipBytes((nbytes - CALMA_HEADERLENGTH) % 8);
    return true;
}

// The point list of the points; a diagonal segment is counted for the
// structure and stepped.  FALSE when there is none.
static bool calmaMakePath(const std::vector<Point> &points, CIFPath **pathp)
{
    CIFPath *head = nullptr, *tail = nullptr;
    bool diagonal = false;
    for (const Point &pt : points) {
        CIFPath *p = (CIFPath *)mallocZamix(sizeof(CIFPath));
        p->cifp_point = pt;
        p->cifp_next = nullptr;
        if (tail != nullptr && tail->cifp_point.p_x != pt.p_x && tail->cifp_point.p_y != pt.p_y &&
            !diagonal) {
            diagonal = true;
            calmaStairPaths++;
        }
        if (tail == nullptr)
            head = p;
        else
            tail->cifp_next = p;
        tail = p;
    }
    if (diagonal && !CIFMakeManhattanPath(head)) {
        CIFFreePath(head);
        head = nullptr;
    }
    *pathp = head;
    return head != nullptr;
}

bool calmaReadPath(CIFPath **pathp)
{
    static std::vector<Point> points;
    *pathp = nullptr;
    return calmaReadPoints(&points, "EOF when reading path.\n") && calmaMakePath(points, pathp);
}

// The rectangle of a boundary that is one: four corners in turn, the first
// repeated.
static bool calmaIsRectangle(const std::vector<Point> &p, Rect *r)
{
    if (p.size() != 5 || p[0].p_x != p[4].p_x || p[0].p_y != p[4].p_y) return false;
    bool xFirst = p[0].p_y == p[1].p_y;
    for (int i = 0; i < 4; i++) {
        bool horizontal = (i % 2 == 0) == xFirst;
        if (horizontal ? p[i].p_y != p[i + 1].p_y || p[i].p_x == p[i + 1].p_x
                       : p[i].p_x != p[i + 1].p_x || p[i].p_y == p[i + 1].p_y)
            return false;
    }
    *r = Rect{{std::min(p[0].p_x, p[2].p_x), std::min(p[0].p_y, p[2].p_y)},
              {std::max(p[0].p_x, p[2].p_x), std::max(p[0].p_y, p[2].p_y)}};
    return true;
}

void calmaElementBoundary()
{
    int layer, type;
    if (!calmaReadLayerAndType(CALMA_DATATYPE, &layer, &type)) {
        calmaReadError("Missing layer or datatype in boundary/box.\n");
        return;
    }
    int cifLayer = CIFCalmaLayerToCifLayer(layer, type, CIFCurReadStyle);
    if (cifLayer < 0) calmaLayerError("Unknown layer/datatype in boundary", layer, type);
    static std::vector<Point> points;
    CIFPath *path;
    if (!calmaReadPoints(&points, "EOF when reading path.\n")) {
        calmaReadError("Error while reading path for boundary/box; ignored.\n");
        return;
    }
    // Most boundaries are rectangles: the polygon's one band at once.
    Rect r;
    if (calmaIsRectangle(points, &r)) {
        if (cifLayer >= 0) CIFPaintReadPlane(calmaReadPlane(cifLayer), &r);
        return;
    }
    if (!calmaMakePath(points, &path)) {
        calmaReadError("Error while reading path for boundary/box; ignored.\n");
        return;
    }
    LinkedRect *rects = CIFPolyToRects(path);
    CIFFreePath(path);
    if (rects == nullptr) {
        calmaReadError("Can't convert boundary/box into rects; ignored.\n");
        return;
    }
    Plane *plane = calmaReadPlane(cifLayer);
    for (LinkedRect *r = rects; r != nullptr; r = r->r_next)
        if (plane != nullptr) CIFPaintReadPlane(plane, &r->r_r);
    CIFFreeRects(rects);
}

void calmaElementBox()
{
    int layer, type;
    if (!calmaReadLayerAndType(CALMA_BOXTYPE, &layer, &type)) {
        calmaReadError("Missing layer or datatype in boundary/box.\n");
        return;
    }
    int cifLayer = CIFCalmaLayerToCifLayer(layer, type, CIFCurReadStyle);
    if (cifLayer < 0) {
        calmaLayerError("Unknown layer/datatype in box", layer, type);
        return;
    }
    int nbytes;
    if (!calmaTakeHeader(CALMA_XY, "EOF when reading box.\n", &nbytes)) return;
    int npoints = (nbytes - CALMA_HEADERLENGTH) / 8;
    if (npoints != 5) {
        calmaReadError("Box doesn't have 5 points.\n");
        calmaSkipBytes(nbytes - CALMA_HEADERLENGTH);
        return;
    }
    Rect r = {{TI_INFINITY, TI_INFINITY}, {TI_MINFINITY, TI_MINFINITY}};
    for (int i = 0; i < 5; i++) {
        int x, y;
        if (!calmaReadI4(&x) || !calmaReadI4(&y)) return;
        Point p = {calmaScale(x), calmaScale(y)};
        r.r_xbot = std::min(r.r_xbot, p.p_x);
        r.r_ybot = std::min(r.r_ybot, p.p_y);
        r.r_xtop = std::max(r.r_xtop, p.p_x);
        r.r_ytop = std::max(r.r_ytop, p.p_y);
    }
    calmaSkipBytes(nbytes - CALMA_HEADERLENGTH - 40);
    CIFPaintReadPlane(calmaReadPlane(cifLayer), &r);
}

// Looks at the next header: TRUE, with the header taken, when it is a
// record of that type.
static bool calmaNextIs(int type)
{
    int nbytes, rtype;
    calmaGetHeader(&nbytes, &rtype);
    UNREADRH(nbytes, rtype);
    return nbytes > 0 && rtype == type;
}

void calmaElementPath()
{
    int layer, type;
    if (!calmaReadLayerAndType(CALMA_DATATYPE, &layer, &type)) return;
    int pathType = 0;
    if (calmaNextIs(CALMA_PATHTYPE)) {
        if (!calmaReadI2Record(CALMA_PATHTYPE, &pathType)) return;
        if (pathType == 1) calmaReadError("Warning: pathtype %d unsupported.\n", pathType);
    }
    int width = 0;
    if (calmaNextIs(CALMA_WIDTH) && !calmaReadI4Record(CALMA_WIDTH, &width)) {
        calmaReadError("Error in reading WIDTH in calmaElementPath()\n");
        return;
    }
    long long hw = (long long)width * calmaScaleMul / ((long long)calmaScaleDiv * 2);
    int h = (int)std::clamp(hw, -(long long)TI_INFINITY, (long long)TI_INFINITY);
    static const int extensions[] = {CALMA_BGNEXTN, CALMA_ENDEXTN, -1};
    calmaSkipSet(extensions);
    CIFPath *path;
    if (!calmaReadPath(&path)) {
        calmaReadError("Improper path; ignored.\n");
        return;
    }
    if (width > 0) {
        int cifLayer = CIFCalmaLayerToCifLayer(layer, type, CIFCurReadStyle);
        if (cifLayer < 0) {
            calmaLayerError("Unknown layer/datatype in path", layer, type);
        } else {
            Plane *plane = calmaReadPlane(cifLayer);
            // The rectangles of the inner segments each hold the square of
            // the half width around both their ends: their union goes in
            // runs (a stair-stepped diagonal, one rectangle a step, would
            // otherwise cost its width in tiles for every step).  The ends
            // may stop flush with their points: they are painted alone.
            CIFWireRuns runs(plane);
            for (CIFPath *p = path; p->cifp_next != nullptr; p = p->cifp_next) {
                Point a = p->cifp_point, b = p->cifp_next->cifp_point;
                if (a.p_x != b.p_x && a.p_y != b.p_y) {
                    calmaReadError("Non-orthgonal path; ignored.\n");
                    break;
                }
                bool first = p == path, last = p->cifp_next->cifp_next == nullptr;
                // Ends flush with path type 0; half a width beyond otherwise.
                long long extA = first && pathType == 0 ? 0 : h;
                long long extB = last && pathType == 0 ? 0 : h;
                long long xlo, xhi, ylo, yhi;
                if (!first && !last) {
                    xlo = std::min(a.p_x, b.p_x) - (long long)h;
                    xhi = std::max(a.p_x, b.p_x) + (long long)h;
                    ylo = std::min(a.p_y, b.p_y) - (long long)h;
                    yhi = std::max(a.p_y, b.p_y) + (long long)h;
                } else if (a.p_y != b.p_y) {
                    // Vertical.
                    xlo = a.p_x - (long long)h;
                    xhi = b.p_x + (long long)h;
                    ylo = std::min(a.p_y, b.p_y) - (a.p_y <= b.p_y ? extA : extB);
                    yhi = std::max(a.p_y, b.p_y) + (a.p_y <= b.p_y ? extB : extA);
                } else {
                    // Horizontal, or of zero length.
                    ylo = a.p_y - (long long)h;
                    yhi = b.p_y + (long long)h;
                    xlo = std::min(a.p_x, b.p_x) - (a.p_x <= b.p_x ? extA : extB);
                    xhi = std::max(a.p_x, b.p_x) + (a.p_x <= b.p_x ? extB : extA);
                }
                auto clampc = [](long long v) {
                    return (int)std::clamp(v, (long long)TI_MINFINITY, (long long)TI_INFINITY);
                };
                Rect r = {{clampc(xlo), clampc(ylo)}, {clampc(xhi), clampc(yhi)}};
                if (!first && !last && h > 0)
                    runs.add(a, b, r);
                else
                    CIFPaintReadPlane(plane, &r);
            }
            runs.finish();
        }
    }
    CIFFreePath(path);
}

// Characters a label cannot hold: a trailing carriage return goes, other
// carriage returns and blanks become '_', everything else '?'.
static bool calmaFixLabelText(std::string *text)
{
    bool changed = false;
    std::string out;
    for (size_t i = 0; i < text->size(); i++) {
        signed char c = (signed char)(*text)[i];
        if (c > ' ' && c != 0x7f) {
            out += c;
            continue;
        }
        changed = true;
        if (c == '\r' && i + 1 == text->size()) continue;
        out += c == '\r' || c == ' ' ? '_' : '?';
    }
    *text = out;
    return changed;
}

void calmaElementText()
{
    int layer, type;
    if (!calmaReadLayerAndType(CALMA_TEXTTYPE, &layer, &type)) return;
    int labelType;
    int cifLayer = CIFCalmaLayerToCifLayer(layer, type, CIFCurReadStyle);
    if (cifLayer < 0) {
        calmaLayerError("Label on unknown layer/datatype", layer, type);
        labelType = TT_SPACE;
    } else
        labelType = CIFCurReadStyle->crs_labelType[cifLayer];
    static const int ignored[] = {CALMA_PRESENTATION, CALMA_PATHTYPE, CALMA_WIDTH,
                                  CALMA_STRANS,       CALMA_MAG,      CALMA_ANGLE, -1};
    calmaSkipSet(ignored);

    int nbytes;
    if (!calmaTakeHeader(CALMA_XY, nullptr, &nbytes)) return;
    // A text without its point is not placed.
    if (nbytes - CALMA_HEADERLENGTH < 8) {
        calmaReadError("Not enough bytes in point record.\n");
        calmaSkipBytes(nbytes - CALMA_HEADERLENGTH);
        return;
    }
    int x, y;
    if (!calmaReadI4(&x) || !calmaReadI4(&y)) return;
    if (!calmaSkipBytes(nbytes - CALMA_HEADERLENGTH - 8)) return;
    int s = CIFCurReadStyle->crs_scaleFactor;
    x = calmaScale(x) / s;
    y = calmaScale(y) / s;

    std::string text;
    if (!calmaReadStringRecord(CALMA_STRING, &text)) return;
    if (calmaFixLabelText(&text)) {
        TxError("Warning:  weird characters fixed in label '%s'\n", text.c_str());
        if (!calmaFixExplained) {
            calmaFixExplained = 1;
            TxError("    (algorithm used:  trailing <CR> dropped, <CR> and ' ' changed to '_', \n"
                    "    other non-printables changed to '?')\n");
        }
    }
    // A label beyond the coordinate limit could be saved but not read back.
    Rect r = {{x, y}, {x, y}};
    if (labelType >= 0 && !GeoWideInside(GeoWiden(&r), &TiPlaneRect)) {
        calmaReadError("Text \"%s\" lies beyond the coordinate limit (%d); skipped.\n",
                       text.c_str(), TiPlaneRect.r_xtop);
        return;
    }
    if (labelType >= 0)
        DBPutLabel(CIFReadCellDef, &r, -1, text.c_str(), labelType);
}
