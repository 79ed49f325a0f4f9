// Point paths, stair steps, polygons and the snapping of read units to the
// layout grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "cif/cif.h"
#include "cif/test/cifTestSupport.h"

namespace {

// Turns literal point lists into CIF paths, runs them through the polygon, stair-step and snapping
// routines, and compares the results with worked tables. The fixture reads a style with scale
// factor 10, so ten read units make one layout unit until a test reads another section. MakePath
// and PathPoints convert between vectors and linked paths. PolyRects wraps the polygon conversion:
// it captures the messages, copies the rectangles and frees both lists, while tests that call a
// path routine directly free their own path.
typedef std::tuple<int, int, int, int> R4;
typedef std::vector<std::pair<int, int>> Points;

CIFPath *MakePath(const Points &points)
{
    // tail points at the link to fill next, so the first point needs no special case and the order
    // is kept. An empty list gives nullptr.
    CIFPath *head = nullptr, **tail = &head;
    for (auto [x, y] : points) {
        CIFPath *p = (CIFPath *)mallocZamix(sizeof(CIFPath));
        p->cifp_point = Point{x, y};
        p->cifp_next = nullptr;
        *tail = p;
        tail = &p->cifp_next;
    }
    return head;
}

Points PathPoints(const CIFPath *path)
{
    Points out;
    for (; path != nullptr; path = path->cifp_next)
        out.push_back({path->cifp_point.p_x, path->cifp_point.p_y});
    return out;
}

// The rectangles of the polygon, sorted; what was reported in *err.
std::vector<R4> PolyRects(const Points &points, std::string *err)
{
    CIFPath *path = MakePath(points);
    // The capture encloses only the conversion, so *err holds nothing but its messages.
    testing::internal::CaptureStderr();
    LinkedRect *rects = CIFPolyToRects(path);
    *err = testing::internal::GetCapturedStderr();
    std::vector<R4> out;
    for (LinkedRect *r = rects; r != nullptr; r = r->r_next)
        out.push_back({r->r_r.r_xbot, r->r_r.r_ybot, r->r_r.r_xtop, r->r_r.r_ytop});
    CIFFreeRects(rects);
    CIFFreePath(path);
    // Tuples compare by left edge, then bottom, right and top, so expected lists must stand in
    // that order whatever order the conversion produces.
    std::sort(out.begin(), out.end());
    return out;
}

class CifPoly : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The technology comes first because the section names its layer type poly.
        ciftest::LoadTechnology();
        ciftest::ReadSection({"scalefactor 10", "layer poly CPG"});
    }
};

TEST_F(CifPoly, PolygonsBecomeBandRectangles)
{
    // Rectangles are horizontal bands cut where the outline changes. The U is one piece from y 0
    // to 10 and two pieces from 10 to 20.
    struct Case {
        const char *what;
        Points points;
        std::vector<R4> rects;
        const char *message;
    } cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0, 10, 10}}, ""},
        // A GDS-II boundary repeats its first point.
        {"closed square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{0, 0, 10, 10}}, ""},
        {"L shape",
         {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}},
         {{0, 0, 30, 10}, {0, 10, 10, 30}},
         ""},
        {"U shape",
         {{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}, {0, 20}},
         {{0, 0, 30, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}},
         ""},
        // The closing diagonal is stepped in layout units (10 read units).
        {"right triangle",
         {{0, 40}, {0, 0}, {40, 0}},
         {{0, 0, 30, 10}, {0, 10, 20, 20}, {0, 20, 10, 30}, {0, 30, 10, 40}},
         ""},
        // Any other diagonal must have been stepped before.
        {"diagonal inside", {{0, 0}, {40, 0}, {40, 10}, {0, 40}}, {}, "non-manhattan polygon.\n"},
        {"three points in a line", {{0, 0}, {10, 0}, {20, 0}}, {},
         "polygon with fewer than 4 points.\n"},
    };
    for (const Case &c : cases) {
        std::string err;
        std::vector<R4> got = PolyRects(c.points, &err);
        // An expected message may be surrounded by other text, but a good polygon must report
        // nothing. The rectangles are compared either way, so a refused polygon must give an empty
        // list.
        if (*c.message != '\0')
            EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        else
            EXPECT_EQ(err, "") << c.what;
        EXPECT_EQ(got, c.rects) << c.what;
    }
}

TEST_F(CifPoly, PolygonLimits)
{
    std::string err;
    // A comb of 2501 teeth has 10004 edges.
    Points comb = {{0, 0}};
    // Four points a tooth make 10004, already over the limit of 10000. All edges are manhattan, so
    // only the size can cause the refusal.
    for (int i = 0; i < 2501; i++) {
        comb.push_back({20 * i, 10});
        comb.push_back({20 * i + 10, 10});
        comb.push_back({20 * i + 10, 0});
        comb.push_back({20 * i + 20, 0});
    }
    comb.push_back({20 * 2501, -10});
    comb.push_back({0, -10});
    EXPECT_TRUE(PolyRects(comb, &err).empty());
    EXPECT_NE(err.find("polygon with more than 10000 points.\n"), std::string::npos) << err;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(err.rfind("Error at line ", 0), 0u) << err;
}

TEST_F(CifPoly, StairSteps)
{
    // In the first case a rise of 20 makes two steps of 10. The run of 35 is split at 35 / 2 = 17,
    // truncated, and the last step runs to 35 before it rises.
    struct Case {
        Points in, out;
    } cases[] = {
        // Mostly horizontal: a vertical then a horizontal move per layout unit.
        {{{0, 0}, {35, 20}}, {{0, 0}, {0, 10}, {17, 10}, {35, 10}, {35, 20}}},
        // Mostly vertical.
        {{{0, 0}, {20, 35}}, {{0, 0}, {10, 0}, {10, 17}, {10, 35}, {20, 35}}},
        // Less than a unit of rise: one step.
        {{{0, 0}, {30, 5}}, {{0, 0}, {30, 0}, {30, 5}}},
        // Downward and to the left.
        {{{30, 30}, {0, 10}}, {{30, 30}, {30, 20}, {15, 20}, {0, 20}, {0, 10}}},
        // Manhattan segments stay as they are.
        {{{0, 0}, {0, 50}, {70, 50}}, {{0, 0}, {0, 50}, {70, 50}}},
    };
    for (const Case &c : cases) {
        CIFPath *path = MakePath(c.in);
        // The path is changed in place: the same head then leads to the inserted points, and
        // freeing it frees them too.
        EXPECT_TRUE(CIFMakeManhattanPath(path));
        EXPECT_EQ(PathPoints(path), c.out);
        CIFFreePath(path);
    }
    // A diagonal so long that its steps would exceed the bound is refused.
    ciftest::ReadSection({"scalefactor 1", "layer poly CPG"});
    // With scale factor 1 a layout unit is one read unit, so this rise would need 10000000 steps.
    CIFPath *path = MakePath({{0, 0}, {20000000, 10000000}});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CIFMakeManhattanPath(path));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("path too long after stair steps"), std::string::npos) << err;
    CIFFreePath(path);
}

TEST_F(CifPoly, SnappingToTheLayoutGrid)
{
    // Halves go to the lower grid line: 5 gives 0, -5 gives -1. The warning shows the remainder of
    // division towards zero, without sign and in lowest terms: -14 leaves 4/10, printed as 2/5.
    struct Case {
        int in, out;
        const char *warning;
    } cases[] = {
        {5, 0, "1/2"}, {-5, -1, "1/2"}, {15, 1, "1/2"}, {20, 2, nullptr},
        {-20, -2, nullptr}, {7, 1, "7/10"}, {-14, -1, "2/5"}, {0, 0, nullptr},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(CIFScaleCoord(c.in), c.out) << c.in;
        std::string err = testing::internal::GetCapturedStderr();
        if (c.warning == nullptr)
            EXPECT_EQ(err, "") << c.in;
        else
            EXPECT_NE(err.find(std::string("Input off lambda grid by ") + c.warning +
                               "; snapped to grid.\n"),
                      std::string::npos)
                << c.in << ": " << err;
    }
}

}  // namespace
