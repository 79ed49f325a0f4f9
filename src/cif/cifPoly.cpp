// cif: point paths and polygons.  Diagonal segments become stair steps of
// one layout unit; a closed Manhattan polygon becomes the rectangles of the
// horizontal bands between its vertices.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "cif/cifReadInt.h"

#include "utils/utils.h"

#define CIF_MAX_POLY_EDGES 10000

static CIFPath *cifNewPoint(int x, int y, CIFPath *next)
{
    CIFPath *p = (CIFPath *)mallocZamix(sizeof(CIFPath));
    p->cifp_point.p_x = x;
    p->cifp_point.p_y = y;
    p->cifp_next = next;
    return p;
}

void CIFFreePath(CIFPath *path)
{
    while (path != nullptr) {
        CIFPath *next = path->cifp_next;
        freeZamix(path);
        path = next;
    }
}

void CIFFreeRects(LinkedRect *list)
{
    while (list != nullptr) {
        LinkedRect *next = list->r_next;
        freeZamix(list);
        list = next;
    }
}

// Inserts the stair steps of the segment from p to its successor, if it is
// diagonal; *points counts the points of the path.  FALSE when the steps
// would make it too long.
static bool cifStairSegment(CIFPath *p, int step, long long *points)
{
    CIFPath *q = p->cifp_next;
    long long x0 = p->cifp_point.p_x, y0 = p->cifp_point.p_y;
    long long x1 = q->cifp_point.p_x, y1 = q->cifp_point.p_y;
    long long dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 || dy == 0) return true;
    long long s = step > 0 ? step : 1;
    bool alongX = llabs(dx) > llabs(dy);
    long long run = alongX ? llabs(dy) : llabs(dx);
    if (*points + 2 * (run / s) + 1 > CIF_MAX_PATH_POINTS) {
        CIFReadError("path too long after stair steps (more than %d points); ignored.\n",
                     CIF_MAX_PATH_POINTS);
        return false;
    }
    CIFPath *tail = p;
    auto insert = [&](long long x, long long y) {
        tail->cifp_next = cifNewPoint((int)x, (int)y, q);
        tail = tail->cifp_next;
        (*points)++;
    };
    if (alongX) {
        long long h = dy > 0 ? s : -s;
        long long px = x0, ly = y0;
        for (long long y = y0 + h; dy > 0 ? y < y1 : y > y1; y += h) {
            insert(px, y);
            px = x0 + (y - y0) * dx / dy;
            insert(px, y);
            ly = y;
        }
        if (px != x1) insert(x1, ly);
    } else {
        long long h = dx > 0 ? s : -s;
        long long py = y0, lx = x0;
        for (long long x = x0 + h; dx > 0 ? x < x1 : x > x1; x += h) {
            insert(x, py);
            py = y0 + (x - x0) * dy / dx;
            insert(x, py);
            lx = x;
        }
        if (py != y1) insert(lx, y1);
    }
    return true;
}

static int cifStepSize()
{
    return CIFCurReadStyle != nullptr ? CIFCurReadStyle->crs_scaleFactor : 1;
}

bool CIFMakeManhattanPath(CIFPath *path)
{
    long long points = 0;
    for (CIFPath *p = path; p != nullptr; p = p->cifp_next) points++;
    int s = cifStepSize();
    for (CIFPath *p = path; p != nullptr && p->cifp_next != nullptr;) {
        CIFPath *next = p->cifp_next;
        if (!cifStairSegment(p, s, &points)) return false;
        p = next;
    }
    return true;
}

namespace {
struct CIFEdge {
    Point start, end;
    int dir;
};
}  // namespace

LinkedRect *CIFPolyToRects(CIFPath *path)
{
    if (path == nullptr) {
        CIFReadError("polygon with fewer than 4 points.\n");
        return nullptr;
    }
    // Close the path; the closing segment gets its stair steps.
    CIFPath *last = path;
    long long points = 1;
    while (last->cifp_next != nullptr) {
        last = last->cifp_next;
        points++;
    }
    last->cifp_next = cifNewPoint(path->cifp_point.p_x, path->cifp_point.p_y, nullptr);
    points++;
    if (!cifStairSegment(last, cifStepSize(), &points)) return nullptr;

    static std::vector<CIFEdge> byY, byX;
    byY.clear();
    for (CIFPath *p = path; p->cifp_next != nullptr; p = p->cifp_next) {
        if (byY.size() >= CIF_MAX_POLY_EDGES) {
            CIFReadError("polygon with more than %d points.\n", CIF_MAX_POLY_EDGES);
            return nullptr;
        }
        byY.push_back({p->cifp_point, p->cifp_next->cifp_point, 0});
    }
    if (byY.size() < 4) {
        CIFReadError("polygon with fewer than 4 points.\n");
        return nullptr;
    }
    byX = byY;
    std::sort(byY.begin(), byY.end(),
              [](const CIFEdge &a, const CIFEdge &b) { return a.start.p_y < b.start.p_y; });
    std::sort(byX.begin(), byX.end(),
              [](const CIFEdge &a, const CIFEdge &b) { return a.start.p_x < b.start.p_x; });
    for (CIFEdge &e : byX) {
        if (e.start.p_y == e.end.p_y)
            e.dir = 0;
        else if (e.start.p_x != e.end.p_x) {
            CIFReadError("non-manhattan polygon.\n");
            return nullptr;
        } else
            e.dir = e.end.p_y > e.start.p_y ? 1 : -1;
    }

    // The bands from the bottom up, with the vertical edges across each kept
    // in order of x as the bands pass their ends: each band costs the edges
    // across it, not all the polygon's edges.
    struct Vertical {
        int x, dir, lo, hi;
    };
    std::vector<Vertical> verticals;
    for (const CIFEdge &e : byX)
        if (e.dir != 0)
            verticals.push_back({e.start.p_x, e.dir, std::min(e.start.p_y, e.end.p_y),
                                 std::max(e.start.p_y, e.end.p_y)});
    std::vector<size_t> byLo(verticals.size()), byHi(verticals.size());
    for (size_t i = 0; i < verticals.size(); i++) byLo[i] = byHi[i] = i;
    std::sort(byLo.begin(), byLo.end(),
              [&](size_t a, size_t b) { return verticals[a].lo < verticals[b].lo; });
    std::sort(byHi.begin(), byHi.end(),
              [&](size_t a, size_t b) { return verticals[a].hi < verticals[b].hi; });
    std::multimap<int, int> across;     // x to direction
    std::vector<std::multimap<int, int>::iterator> where(verticals.size());
    size_t nextLo = 0, nextHi = 0;

    LinkedRect *result = nullptr;
    for (size_t i = 0; i + 1 < byY.size(); i++) {
        int ybot = byY[i].start.p_y, ytop = byY[i + 1].start.p_y;
        if (ybot == ytop) continue;
        // Every end of an edge starts another, so the bands reach from one
        // end to the next: an edge is across a band from its lower end on
        // until its upper end.
        for (; nextHi < byHi.size() && verticals[byHi[nextHi]].hi <= ybot; nextHi++)
            across.erase(where[byHi[nextHi]]);
        for (; nextLo < byLo.size() && verticals[byLo[nextLo]].lo <= ybot; nextLo++) {
            const Vertical &v = verticals[byLo[nextLo]];
            if (v.hi > ybot)
                where[byLo[nextLo]] = across.emplace(v.x, v.dir);
        }
        int count = 0, left = 0;
        for (const auto &[x, dir] : across) {
            if (count == 0) left = x;
            count += dir;
            if (count == 0 && x != left) {
                LinkedRect *r = (LinkedRect *)mallocZamix(sizeof(LinkedRect));
                r->r_r = Rect{{left, ybot}, {x, ytop}};
                r->r_next = result;
                result = r;
            }
        }
    }
    return result;
}
