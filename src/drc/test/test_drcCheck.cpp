// The edge-rule checker and the area, maxwidth and rectangle checks: random
// layouts checked against a raster reference of the rules written here, and
// the particular cases of each check.

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drc/drc.h"
#include "drc/drcInt.h"
#include "drc/test/drcTestSupport.h"
#include "signals/signals.h"

using namespace drctest;

namespace {

// ---- the raster reference ----

typedef std::bitset<TT_MAXTYPES> Types;
// Each unit square goes by its lower left corner. Being a set, it forgets how often a square was
// reported and in what order, so the checker may cut its areas differently from the reference.
typedef std::set<std::pair<int, int>> Pixels;

// One plane of a layout as unit squares, over an extent that reaches far
// enough beyond the layout for every rule; outside it everything is space.
struct Raster {
    int x0, y0, w, h;
    // Row after row from the bottom. In the extent used below, x0 = y0 = -10 and w = 44, so the
    // square at (0, 0) has index 10 * 44 + 10 = 450.
    std::vector<int> type;

    // Answers for any coordinates, so the code below can look past the border without a test of
    // its own.
    int at(int x, int y) const
    {
        if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h)
            return TT_SPACE;
        return type[(y - y0) * w + (x - x0)];
    }
};

Raster ReadPlane(CellDef *def, int plane, const Rect &extent)
{
    Raster r{extent.r_xbot, extent.r_ybot, extent.r_xtop - extent.r_xbot,
             extent.r_ytop - extent.r_ybot, {}};
    r.type.assign((size_t)r.w * r.h, TT_SPACE);
    // The search takes a plain function, so the lambda cannot capture; what it needs travels
    // through the client data.
    struct Fill {
        Raster *r;
        const Rect *extent;
    } fill = {&r, &extent};
    DBSrPaintArea(
        nullptr, def->cd_planes[plane], &extent, &DBAllTypeBits,
        [](Tile *tile, ClientData cd) -> int {
            Fill *f = (Fill *)cd;
            Rect t;
            TiToRect(tile, &t);
            // Tiles, those of space above all, can reach far beyond the extent. Unclipped, the
            // loops would write outside the vector.
            GeoClip(&t, f->extent);
            for (int y = t.r_ybot; y < t.r_ytop; y++)
                for (int x = t.r_xbot; x < t.r_xtop; x++)
                    f->r->type[(y - f->r->y0) * f->r->w + (x - f->r->x0)] = TiGetType(tile);
            return 0;
        },
        (ClientData)&fill);
    return r;
}

Types Of(std::initializer_list<const char *> names)
{
    Types t;
    for (const char *n : names)
        t.set(n[0] == '\0' ? TT_SPACE : Type(n));
    return t;
}

Types OnPlane(int plane)
{
    Types t;
    for (TileType i = 0; i < DBNumTypes; i++)
        if (i == TT_SPACE || DBTypePlaneTbl[i] == plane)
            t.set(i);
    return t;
}

// An edge rule in raster terms: along every stretch of edge with a type of
// `first` on its left (below) and one of `second` on its right (above), the
// constraint area `d` deep on the second side (the first, when reverse),
// reaching `c` past an end where the unit square beyond that end, on the
// side away from the constraint area, holds a corner type (always at the
// leading end, at both with `both`), must hold only OK types of `con`.
struct EdgeRule {
    Types first, second, ok, corner;
    int d, c;
    bool both, reverse;
    const Raster *con;      // the plane the constraint area is read on
};

void Constrain(const EdgeRule &r, int xbot, int ybot, int xtop, int ytop, Pixels *bad)
{
    // The area is read on the rule's own plane, which need not be the one the edge was found on.
    // The set swallows squares that several edges report.
    for (int y = ybot; y < ytop; y++)
        for (int x = xbot; x < xtop; x++)
            if (!r.ok[r.con->at(x, y)])
                bad->insert({x, y});
}

// Walks each grid line and gathers stretches of edge with the same two types. For a width of 3 and
// a strip (0,0 2,10), the left edge has another type on its left and the strip on its right, so
// the area is (0,0 3,10) and the squares with x = 2 are bad.
void ApplyEdgeRule(const Raster &g, const EdgeRule &r, Pixels *bad)
{
    auto corner = [&](int x, int y) { return r.corner[g.at(x, y)]; };
    // Vertical edges, in runs of one pair of types.
    for (int x = g.x0; x <= g.x0 + g.w; x++) {
        for (int y = g.y0; y < g.y0 + g.h;) {
            int l = g.at(x - 1, y), rt = g.at(x, y);
            // Equal types make no edge, even where a rule names the same type on both sides; the
            // checker does not look at such edges either.
            if (l == rt || !r.first[l] || !r.second[rt]) {
                y++;
                continue;
            }
            int pb = y;
            // A run ends as soon as either type changes, so the squares beyond its ends are the
            // true neighbours for the corner test. y is left at the run's end, where the next one
            // may start.
            while (y < g.y0 + g.h && g.at(x - 1, y) == l && g.at(x, y) == rt)
                y++;
            int pt = y, bot = pb, top = pt;
            if (!r.reverse) {
                // The area lies to the right, so the corner squares are those on the left. The
                // leading end is the top; the bottom counts only with both.
                if (corner(x - 1, pt))
                    top = pt + r.c;
                if (r.both && corner(x - 1, pb - 1))
                    bot = pb - r.c;
                Constrain(r, x, bot, x + r.d, top, bad);
            } else {
                // Mirrored: the area lies to the left, the corner squares are on the right, and
                // the leading end is the bottom.
                if (corner(x, pb - 1))
                    bot = pb - r.c;
                if (r.both && corner(x, pt))
                    top = pt + r.c;
                Constrain(r, x - r.d, bot, x, top, bad);
            }
        }
    }
    // Horizontal edges.
    for (int y = g.y0; y <= g.y0 + g.h; y++) {
        for (int x = g.x0; x < g.x0 + g.w;) {
            int b = g.at(x, y - 1), a = g.at(x, y);
            if (b == a || !r.first[b] || !r.second[a]) {
                x++;
                continue;
            }
            int pl = x;
            while (x < g.x0 + g.w && g.at(x, y - 1) == b && g.at(x, y) == a)
                x++;
            int pr = x, left = pl, right = pr;
            if (!r.reverse) {
                // For horizontal edges the leading end is the left one, and the corner squares lie
                // below the edge because the area lies above it.
                if (corner(pl - 1, y - 1))
                    left = pl - r.c;
                if (r.both && corner(pr, y - 1))
                    right = pr + r.c;
                Constrain(r, left, y, right, y + r.d, bad);
            } else {
                // Here the area hangs below the edge, the corner squares lie above it, and the
                // right end leads.
                if (corner(pr, y))
                    right = pr + r.c;
                if (r.both && corner(pl - 1, y))
                    left = pl - r.c;
                Constrain(r, left, y - r.d, right, y, bad);
            }
        }
    }
}

// 4-connected regions of a set of types.
std::vector<Pixels> Regions(const Raster &g, const Types &set)
{
    // The set must not contain space: everything outside the raster reads as space, so a flood of
    // it would run on without end.
    std::vector<Pixels> regions;
    Pixels seen;
    for (int y = g.y0; y < g.y0 + g.h; y++)
        for (int x = g.x0; x < g.x0 + g.w; x++) {
            if (!set[g.at(x, y)] || seen.count({x, y}))
                continue;
            Pixels region;
            std::vector<std::pair<int, int>> todo = {{x, y}};
            seen.insert({x, y});
            while (!todo.empty()) {
                auto [px, py] = todo.back();
                todo.pop_back();
                region.insert({px, py});
                // No diagonal steps, so squares that meet at a corner alone belong to two regions.
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    std::pair<int, int> n = {px + dx, py + dy};
                    if (set[g.at(n.first, n.second)] && !seen.count(n)) {
                        // Marked when put on the list and not when taken off, so no square is
                        // listed twice.
                        seen.insert(n);
                        todo.push_back(n);
                    }
                }
            }
            regions.push_back(region);
        }
    return regions;
}

Rect Bounds(const Pixels &p)
{
    // Starts inside out, so that the first square sets all four sides. The upper sides take x + 1
    // and y + 1, since a square covers the unit from its corner onwards: one at (3, 5) gives (3,5
    // 4,6).
    Rect b = R(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (auto [x, y] : p) {
        b.r_xbot = std::min(b.r_xbot, x);
        b.r_ybot = std::min(b.r_ybot, y);
        b.r_xtop = std::max(b.r_xtop, x + 1);
        b.r_ytop = std::max(b.r_ytop, y + 1);
    }
    return b;
}

// The tiles of a plane kept in maximal horizontal strips: the runs of one
// type in a row, stacked while the rows above repeat the run exactly.
std::vector<std::pair<int, Rect>> Strips(const Raster &g)
{
    std::vector<std::pair<int, Rect>> strips;
    for (int y = g.y0; y < g.y0 + g.h; y++)
        for (int x = g.x0; x < g.x0 + g.w;) {
            int t = g.at(x, y), xl = x;
            while (x < g.x0 + g.w && g.at(x, y) == t)
                x++;
            // Uses x after it has moved to the end of the run. A row repeats the run only if the
            // squares just outside it, on both sides, are of another type; a longer run there is a
            // strip of its own.
            auto sameRun = [&](int row) {
                if (g.at(xl - 1, row) == t || g.at(x, row) == t)
                    return false;
                for (int i = xl; i < x; i++)
                    if (g.at(i, row) != t)
                        return false;
                return true;
            };
            // Runs that touch the raster's border are not joined to the row below. With the margin
            // around the layouts these are runs of space, which the maxwidth reference passes
            // over.
            if (xl > g.x0 && x < g.x0 + g.w && y > g.y0 && sameRun(y - 1))
                continue;   // this run continues a strip from below
            int top = y + 1;
            while (top < g.y0 + g.h && sameRun(top))
                top++;
            strips.push_back({t, R(xl, y, x, top)});
        }
    return strips;
}

// Upper bounds are left out, so a rectangle without area, such as (0,0 0,0), adds nothing.
void AddRect(Pixels *p, const Rect &r)
{
    for (int y = r.r_ybot; y < r.r_ytop; y++)
        for (int x = r.r_xbot; x < r.r_xtop; x++)
            p->insert({x, y});
}

// ---- layouts ----

// splitmix64, so that the layouts are the same on every run.
struct Random {
    uint64_t s;
    // Gives a number from 0 to n - 1; n must be above 0. The state moves on with every call, so
    // adding, dropping or reordering a draw changes all layouts that follow it.
    int below(int n)
    {
        uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return (int)((z ^ (z >> 31)) % (uint64_t)n);
    }
};

constexpr int kSide = 24;           // layouts lie in (0, 0)-(24, 24)
// The edge rules of the reference reach no more than 3 from an edge, so their areas stay well
// inside this margin.
constexpr int kMargin = 10;         // the reference reaches this far beyond

// From (-10,-10) to (34,34), which makes rasters of 44 by 44 squares.
const Rect kExtent = R(-kMargin, -kMargin, kSide + kMargin, kSide + kMargin);

class DrcCheck : public DrcTest {
protected:
    // Plane numbers come from the technology, so they can be looked up only after the base class
    // has loaded it in SetUp.
    int active = -1, metal1 = -1;

    void SetUp() override
    {
        DrcTest::SetUp();
        active = DBPlaneFind("active");
        metal1 = DBPlaneFind("metal1");
    }

    // A cell of `count` random rectangles of the types, sides 1 to maxSide.
    CellDef *RandomLayout(Random &rnd, const char *name, std::vector<const char *> types,
                          int count, int maxSide)
    {
        CellDef *def = NewDef(name);
        for (int i = 0; i < count; i++) {
            int w = 1 + rnd.below(maxSide), h = 1 + rnd.below(maxSide);
            // The range leaves room for the whole rectangle: with a width of 6, x runs from 0 to
            // 18 and the right side is at most 24.
            int x = rnd.below(kSide - w + 1), y = rnd.below(kSide - h + 1);
            // A type listed twice is drawn twice as often: "ndiff", "ndiff", "pdiff" gives ndiff
            // two times in three. Rectangles may overlap, and what results is up to the
            // technology's paint rules.
            Paint(def, R(x, y, x + w, y + h), types[rnd.below((int)types.size())]);
        }
        return def;
    }

    // What the checker reports over the whole extent, as unit squares.
    Pixels Checked(CellDef *def)
    {
        Pixels p;
        for (const Violation &v : CheckAll(def, kExtent))
            AddRect(&p, v.area);
        return p;
    }
};

std::string Show(const Pixels &p)
{
    std::string s;
    for (auto [x, y] : p)
        s += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
    return s;
}

// The reference of one rule line over the layout's rasters.
typedef std::function<Pixels(const Raster &activeR, const Raster &metalR)> Reference;

struct RandomCase {
    const char *name;
    std::vector<std::string> lines;
    std::vector<const char *> activeTypes;  // painted on active
    std::vector<const char *> metalTypes;   // painted on metal1
    int maxSide;
    std::function<Reference(DrcCheck *)> reference;
};

// The rules of a spacing line in raster terms.
Pixels SpacingRef(const Raster &g, const Types &s1, const Types &s2, int sep, bool touchingOk)
{
    // Gathers the bad squares of all passes in one set. With one list, two squares of ndiff at 0
    // to 4 and 5 to 9, and a separation of 2, the edge at x = 4 looks at 4 to 6 and finds ndiff
    // from 5 to 6.
    Pixels bad;
    Types all = OnPlane(DBPlaneFind("active"));
    bool differ = s1 != s2;
    // When touching is allowed, an edge where the two lists meet directly is left out. Otherwise
    // it counts as an edge like any other, so the material just across it is a violation.
    Types c1 = touchingOk ? all & ~(s1 | s2) : all & ~s1;
    Types c2 = touchingOk ? c1 : all & ~s2;
    // Two lists that may touch are looked at from both ends of an edge and from both of its sides;
    // the other forms need the forward pass alone.
    bool both = touchingOk && differ;
    auto side = [&](const Types &from, const Types &beyond, const Types &other) {
        // The area starts at an edge of the material and must be free of the other list. It
        // reaches round a corner where the square past the end is not the material itself.
        EdgeRule r{from, beyond, all & ~other, beyond, sep, sep, both, false, &g};
        ApplyEdgeRule(g, r, &bad);
        if (both) {
            // The same rule with the sides exchanged: the material is now on the right or above,
            // and the area looks left or down.
            EdgeRule twin{beyond, from, all & ~other, beyond, sep, sep, true, true, &g};
            ApplyEdgeRule(g, twin, &bad);
        }
    };
    side(s1, c1, s2);
    // With one list the second pass would repeat the first.
    if (differ)
        side(s2, c2, s1);
    return bad;
}

TEST_F(DrcCheck, RandomLayoutsAgreeWithTheRasterReference)
{
    const RandomCase cases[] = {
        {"width", {"width ndiff,pdiff 3 \"w\""}, {"ndiff", "pdiff", "poly"}, {}, 6,
         [](DrcCheck *) -> Reference {
             return [](const Raster &g, const Raster &) {
                 Types s = Of({"ndiff", "pdiff"}), all = OnPlane(DBPlaneFind("active"));
                 Pixels bad;
                 // Set types are on the second side and must fill 3 units from there. The corner
                 // types are the set as well, so the area is lengthened only where the material
                 // goes on diagonally past the end.
                 ApplyEdgeRule(g, {all & ~s, s, s, s, 3, 3, false, false, &g}, &bad);
                 return bad;
             };
         }},
        {"spacing of one list, touching ok", {"spacing ndiff ndiff 2 touching_ok \"s\""},
         {"ndiff", "pdiff", "poly"}, {}, 5,
         [](DrcCheck *) -> Reference {
             return [](const Raster &g, const Raster &) {
                 return SpacingRef(g, Of({"ndiff"}), Of({"ndiff"}), 2, true);
             };
         }},
        {"spacing of two lists, touching ok", {"spacing ndiff poly 2 touching_ok \"s\""},
         {"ndiff", "pdiff", "poly"}, {}, 5,
         [](DrcCheck *) -> Reference {
             return [](const Raster &g, const Raster &) {
                 return SpacingRef(g, Of({"ndiff"}), Of({"poly"}), 2, true);
             };
         }},
        {"spacing, touching illegal", {"spacing ndiff pdiff 2 touching_illegal \"s\""},
         {"ndiff", "pdiff", "poly"}, {}, 5,
         [](DrcCheck *) -> Reference {
             return [](const Raster &g, const Raster &) {
                 return SpacingRef(g, Of({"ndiff"}), Of({"pdiff"}), 2, false);
             };
         }},
        {"spacing across planes, touching illegal",
         {"spacing ndiff metal1 2 touching_illegal \"s\""}, {"ndiff", "pdiff"}, {"metal1"}, 5,
         [](DrcCheck *) -> Reference {
             return [](const Raster &a, const Raster &m) {
                 Types onA = OnPlane(DBPlaneFind("active")), onM = OnPlane(DBPlaneFind("metal1"));
                 Types nd = Of({"ndiff"}), m1 = Of({"metal1"});
                 Pixels bad;
                 // Edges of ndiff see no metal1 within 2 on metal1; edges of
                 // metal1 see no ndiff within 2 on active; the border of
                 // ndiff has no metal1 under it.
                 ApplyEdgeRule(a, {nd, onA & ~nd, onM & ~m1, onM & ~nd, 2, 2, false, false, &m},
                               &bad);
                 ApplyEdgeRule(m, {m1, onM & ~m1, onA & ~nd, onA & ~m1, 2, 2, false, false, &a},
                               &bad);
                 // One unit deep on ndiff's own side of the edge, with no corner types, so it does
                 // not reach past the ends.
                 ApplyEdgeRule(a, {onA & ~nd, nd, onM & ~m1, Types(), 1, 2, false, false, &m}, &bad);
                 return bad;
             };
         }},
        {"edge4way", {"edge4way ndiff,pdiff space 2 space,pdiff space 1 \"e\""},
         {"ndiff", "pdiff", "poly"}, {}, 5,
         [](DrcCheck *) -> Reference {
             return [](const Raster &g, const Raster &) {
                 Types l1 = Of({"ndiff", "pdiff"}), sp = Of({""}), ok = Of({"", "pdiff"});
                 Pixels bad;
                 // Forward covers the edges with the list on the left or below, and the reversed
                 // rule on the next line those with it on the right or above: four directions in
                 // all. The area is 2 deep and goes 1 past a corner.
                 ApplyEdgeRule(g, {l1, sp, ok, sp, 2, 1, true, false, &g}, &bad);
                 ApplyEdgeRule(g, {sp, l1, ok, sp, 2, 1, true, true, &g}, &bad);
                 return bad;
             };
         }},
        {"minimum area", {"area ndiff 12 3 \"a\""}, {"ndiff", "pdiff"}, {}, 4,
         [](DrcCheck *) -> Reference {
             return [](const Raster &g, const Raster &) {
                 Pixels bad;
                 for (const Pixels &region : Regions(g, Of({"ndiff"})))
                     if (region.size() < 12)
                         bad.insert(region.begin(), region.end());
                 return bad;
             };
         }},
        {"maxwidth, bends illegal", {"maxwidth ndiff 4 bend_illegal \"m\""},
         {"ndiff", "ndiff", "pdiff"}, {}, 6,
         [](DrcCheck *) -> Reference {
             return [](const Raster &g, const Raster &) {
                 Pixels bad;
                 for (const Pixels &region : Regions(g, Of({"ndiff"}))) {
                     Rect b = Bounds(region);
                     // The box around the whole region is measured, so an L with thin arms is bad
                     // once both its sides are longer than 4.
                     if (b.r_xtop - b.r_xbot > 4 && b.r_ytop - b.r_ybot > 4)
                         bad.insert(region.begin(), region.end());
                 }
                 return bad;
             };
         }},
        {"maxwidth, bends ok", {"maxwidth ndiff 4 bend_ok \"m\""}, {"ndiff", "ndiff", "pdiff"},
         {}, 6,
         [](DrcCheck *) -> Reference {
             return [](const Raster &g, const Raster &) {
                 Pixels bad;
                 for (auto [t, r] : Strips(g))
                     if (t == Type("ndiff") && r.r_xtop - r.r_xbot > 4 && r.r_ytop - r.r_ybot > 4)
                         AddRect(&bad, r);
                 return bad;
             };
         }},
    };

    int caseNumber = 0;
    size_t total = 0;
    for (const RandomCase &c : cases) {
        SCOPED_TRACE(c.name);
        caseNumber++;
        // The rules must be read without a complaint; otherwise the comparison would run against a
        // rule set that is not the one meant.
        ASSERT_EQ(ReadRules(c.lines), "");
        Reference ref = c.reference(this);
        // Seeded afresh for every case, so its layouts do not depend on the cases before it, and a
        // failing layout keeps its number when others are added.
        Random rnd{0x5eed};
        for (int i = 0; i < 60; i++) {
            // The case number is part of the name because the cells of all cases stay in one cell
            // table.
            std::string name = "c" + std::to_string(caseNumber) + "_" + std::to_string(i);
            CellDef *def = RandomLayout(rnd, name.c_str(), c.activeTypes, 7, c.maxSide);
            // Metal is drawn for the cases that name it; the others take no numbers from the
            // generator here.
            for (int j = 0; j < (c.metalTypes.empty() ? 0 : 4); j++) {
                int w = 1 + rnd.below(c.maxSide), h = 1 + rnd.below(c.maxSide);
                int x = rnd.below(kSide - w + 1), y = rnd.below(kSide - h + 1);
                Paint(def, R(x, y, x + w, y + h), c.metalTypes[0]);
            }
            Raster a = ReadPlane(def, active, kExtent), m = ReadPlane(def, metal1, kExtent);
            Pixels want = ref(a, m), got = Checked(def);
            total += want.size();
            EXPECT_EQ(got, want) << "layout " << i << "\nchecker:   " << Show(got)
                                 << "\nreference: " << Show(want);
        }
        // The layouts do break the rule.
        EXPECT_GT(total, 0u);
        total = 0;
    }
}

// Rectangles apart from each other: the size and parity of each.
TEST_F(DrcCheck, RectangleSizeAndParityOfRandomRectangles)
{
    struct {
        const char *line;
        // Parity is the remainder of a side divided by 2 that the rule wants; -1 accepts both.
        int max, parity;
    } rules[] = {{"rectangle ndiff 5 even \"r\"", 5, 0},
                 {"rectangle ndiff 5 odd \"r\"", 5, 1},
                 {"rectangle ndiff 4 any \"r\"", 4, -1}};
    int ruleNumber = 0;
    for (const auto &rule : rules) {
        SCOPED_TRACE(rule.line);
        ruleNumber++;
        ASSERT_EQ(ReadRules({rule.line}), "");
        Random rnd{42};
        for (int i = 0; i < 30; i++) {
            CellDef *def = NewDef(("r" + std::to_string(ruleNumber) + "_" + std::to_string(i)).c_str());
            Pixels want;
            // One rectangle in each 8 x 8 cell of a 3 x 3 grid, apart from
            // the others; some cells hold pdiff beside it.
            for (int cy = 0; cy < 3; cy++)
                for (int cx = 0; cx < 3; cx++) {
                    int w = 1 + rnd.below(7), h = 1 + rnd.below(7);
                    // The offset runs from 0 to 7 - w, so the right side is at most 7 within its
                    // cell and one unit stays free. Rectangles of neighbouring cells therefore
                    // cannot touch and merge.
                    int x = cx * 8 + rnd.below(8 - w), y = cy * 8 + rnd.below(8 - h);
                    Paint(def, R(x, y, x + w, y + h), "ndiff");
                    // The pdiff begins one unit to the right of the rectangle, and only where
                    // there is room for it, so the shape of the ndiff is not changed.
                    if (rnd.below(3) == 0 && x + w + 1 < cx * 8 + 8)
                        Paint(def, R(x + w + 1, y, cx * 8 + 8, y + 1), "pdiff");
                    Rect bad = R(0, 0, 0, 0);
                    // One fault per rectangle is expected, in this order: width too large, height
                    // too large, then the parity of width and of height. With a limit of 5, a 7 by
                    // 6 rectangle gives its left 2 columns and nothing for the height.
                    if (w > rule.max)
                        bad = R(x, y, x + w - rule.max, y + h);
                    else if (h > rule.max)
                        bad = R(x, y, x + w, y + h - rule.max);
                    else if (rule.parity >= 0 && w % 2 != rule.parity)
                        bad = R(x, y, x + 1, y + h);
                    else if (rule.parity >= 0 && h % 2 != rule.parity)
                        bad = R(x, y, x + w, y + 1);
                    // For a correct rectangle bad is still empty and adds no squares.
                    AddRect(&want, bad);
                }
            Pixels got = Checked(def);
            EXPECT_EQ(got, want) << "layout " << i << "\nchecker:   " << Show(got)
                                 << "\nreference: " << Show(want);
        }
    }
}

}  // namespace

namespace {

// ---- the particular cases ----

Rect TileRectAt(CellDef *def, int plane, int x, int y)
{
    Point p = {x, y};
    Rect r;
    TiToRect(TiSrPoint(nullptr, def->cd_planes[plane], &p), &r);
    return r;
}

// Tells whether a check that marks tiles while it floods a region has put all their client fields
// back.
bool AllClientsDefault(CellDef *def, int plane)
{
    bool all = true;
    DBSrPaintArea(
        nullptr, def->cd_planes[plane], &TiPlaneRect, &DBAllTypeBits,
        [](Tile *tile, ClientData cd) -> int {
            if (tile->ti_client != CLIENTDEFAULT)
                *(bool *)cd = false;
            return 0;
        },
        (ClientData)&all);
    return all;
}

// Area and reason become one string, so a test can compare whole lists, their order included.
std::vector<std::string> Areas(const std::vector<Violation> &v)
{
    std::vector<std::string> s;
    for (const Violation &x : v)
        s.push_back(Str(x.area) + " " + x.why);
    return s;
}

TEST_F(DrcCheck, NarrowStripIsReportedOnceAtItsLeftEdgeClipped)
{
    ReadRules({"width ndiff 3 \"too narrow\""});
    CellDef *def = NewDef("strip");
    Paint(def, R(0, 0, 2, 10), "ndiff");
    // The 3 units from the left edge end at x = 3 and the paint ends at 2. The right edge gives no
    // second report of the same fault. In the check below, the clip cuts the top from 10 to 5.
    EXPECT_EQ(Areas(CheckAll(def, R(-5, -5, 20, 20))),
              (std::vector<std::string>{"(2,0 3,10) too narrow"}));
    EXPECT_EQ(Areas(CheckAll(def, R(0, 0, 10, 5))),
              (std::vector<std::string>{"(2,0 3,5) too narrow"}));
}

TEST_F(DrcCheck, DiagonalSquaresBreakSpacingInTheCornerSquares)
{
    ReadRules({"spacing ndiff pdiff 2 touching_ok \"apart\""});
    CellDef *def = NewDef("diagonal");
    // The squares meet at the point (4, 4) alone. No edge of one faces the other, so the reach
    // past the corners has to find them.
    Paint(def, R(0, 0, 4, 4), "ndiff");
    Paint(def, R(4, 4, 8, 8), "pdiff");
    std::vector<Violation> v = CheckAll(def, R(-5, -5, 15, 15));
    ASSERT_FALSE(v.empty());
    Pixels got;
    for (const Violation &x : v)
        AddRect(&got, x.area);
    // The squares of each material within the corner's reach of the other.
    Pixels want;
    // From ndiff's edges the area passes the corner by 2 up and to the right and meets pdiff. From
    // pdiff's edges the reversed rule does the same down and to the left.
    AddRect(&want, R(4, 4, 6, 6));
    AddRect(&want, R(2, 2, 4, 4));
    EXPECT_EQ(got, want) << Show(got);
}

int CollectTile(Tile *tile, ClientData cd)
{
    ((std::vector<Tile *> *)cd)->push_back(tile);
    return 0;
}

TEST_F(DrcCheck, ARuleOnAnotherPlaneLeavesThatPlanesHintOnItsOwnTiles)
{
    // A rule of metal1 edges whose constraint lies on the active plane,
    // not marked as crossing planes: the edge's tile must not start the
    // active plane's search.
    ReadRules({"width metal1 2 \"m1\""});
    // Built by hand, with all other fields zero, so no flag tells the checker that the constraint
    // is on another plane.
    DRCRule *rule = (DRCRule *)callocZamix(sizeof(DRCRule));
    rule->distance = rule->cornerDistance = 2;
    TTMaskZero(&rule->okTypes);
    TTMaskSetType(&rule->okTypes, Type("poly"));
    rule->why = (char *)"foreign";
    rule->plane = active;
    TileType m1 = Type("metal1");
    // Put in front of the rules already listed for this pair, so it can be taken out again by
    // restoring next.
    rule->next = DRCRuleTable[m1][TT_SPACE];
    DRCRuleTable[m1][TT_SPACE] = rule;
    CellDef *def = NewDef("foreign");
    Paint(def, R(0, 0, 10, 10), "metal1");
    Paint(def, R(20, 0, 24, 4), "poly");
    std::vector<Violation> v = CheckAll(def, R(-5, -5, 30, 15));
    // Taken out before it is freed: the table outlives this test. No assertion that could return
    // early stands between putting it in and this line.
    DRCRuleTable[m1][TT_SPACE] = rule->next;
    freeZamix(rule);
    // Only poly is allowed near the metal edge, and active holds space there, so the rule must
    // have been applied.
    EXPECT_FALSE(v.empty());

    Plane *plane = def->cd_planes[active];
    Tile *hint = plane->pl_hint;
    std::vector<Tile *> tiles;
    // The search starts from the plane's left border and not from its hint, because the hint is
    // what is being tested.
    DBSrPaintArea(TR(plane->pl_left), plane, &TiPlaneRect, &DBAllTypeBits, CollectTile,
                  (ClientData)&tiles);
    EXPECT_NE(std::find(tiles.begin(), tiles.end(), hint), tiles.end());
}

TEST_F(DrcCheck, EdgesBetweenTilesOfOneTypeAreNotChecked)
{
    // A rule for ndiff against ndiff, which only an edge between two
    // ndiff tiles would apply.
    ASSERT_NE(ReadRules({"edge ndiff ndiff 1 space 0 0 \"same\""}), "");
    CellDef *def = NewDef("ell");
    Paint(def, R(0, 0, 10, 5), "ndiff");
    Paint(def, R(0, 5, 5, 10), "ndiff");
    // Makes sure that the L is really split at y = 5, so that a border between two ndiff tiles
    // exists to be passed over.
    ASSERT_TRUE(SameRect(TileRectAt(def, active, 1, 6), R(0, 5, 5, 10)));
    long long pieces = drcStatEdges.recent;
    EXPECT_TRUE(CheckAll(def, R(-5, -5, 15, 15)).empty());
    // The counter must stand still: such a border is skipped before it is counted, and not merely
    // found to be correct.
    EXPECT_EQ(drcStatEdges.recent, pieces);
}

TEST_F(DrcCheck, IllegalOverlapTilesAreReportedClippedToTheSearchedArea)
{
    ReadRules({});
    CellDef *def = NewDef("overlap");
    Rect r = R(0, 0, 10, 10);
    // Paints the error type straight into the plane through the checker's own table, so no second
    // cell is needed. Of the tile (0,0 10,10) the clip leaves (5,5 10,10).
    DBPlanePaint(def->cd_planes[active], &r, DRCPaintTable[active][TT_ERROR_S], nullptr);
    EXPECT_EQ(Areas(CheckAll(def, R(5, 5, 20, 20))),
              (std::vector<std::string>{"(5,5 10,10) Can't overlap those layers"}));
}

TEST_F(DrcCheck, ConstraintWithinAnAllowedTileIsNotSearchedUnlessOnAnotherPlane)
{
    ReadRules({"width ndiff 3 \"w\""});
    CellDef *def = NewDef("wide");
    Paint(def, R(0, 0, 10, 10), "ndiff");
    long long applied = drcStatConstraints.recent, searched = drcStatMultiTile.recent;
    EXPECT_TRUE(CheckAll(def, R(-5, -5, 15, 15)).empty());
    EXPECT_GT(drcStatConstraints.recent, applied);
    // The 3 units inside each edge lie in the single 10 by 10 tile of ndiff, which answers the
    // question without a search.
    EXPECT_EQ(drcStatMultiTile.recent, searched);

    ReadRules({"edge ndiff space 1 space 0 0 \"nothing on metal1 beside ndiff\" metal1"});
    searched = drcStatMultiTile.recent;
    EXPECT_TRUE(CheckAll(def, R(-5, -5, 15, 15)).empty());
    // The tile at the edge says nothing about metal1, so here a search has to be made even when it
    // finds nothing.
    EXPECT_GT(drcStatMultiTile.recent, searched);
    Paint(def, R(10, 3, 12, 4), "metal1");
    // One unit to the right of the edge at x = 10 is 10 to 11, and the metal occupies it from y =
    // 3 to 4.
    EXPECT_EQ(Areas(CheckAll(def, R(-5, -5, 15, 15))),
              (std::vector<std::string>{"(10,3 11,4) nothing on metal1 beside ndiff"}));
}

TEST_F(DrcCheck, MinimumAreaOfRegions)
{
    ReadRules({"area ndiff 6 2 \"small\""});
    CellDef *def = NewDef("areas");
    // 2 by 2 makes 4, below the 6 required. The next rectangle, 2 by 3, has exactly 6 and is
    // allowed.
    Paint(def, R(0, 0, 2, 2), "ndiff");
    Paint(def, R(10, 0, 12, 3), "ndiff");
    EXPECT_EQ(Areas(CheckAll(def, R(-5, -5, 20, 20))),
              (std::vector<std::string>{"(0,0 2,2) small"}));
    // A region on the border of the examined area may go on beyond it.
    Rect area = R(0, 0, 20, 20);
    std::vector<Violation> v;
    // Searched without a halo, so the small square touches the border of the area. Its true size
    // is unknown there and it must not be reported.
    DRCCheckPaintArea(def, &area, &area, Collect, (ClientData)&v);
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(AllClientsDefault(def, active));
}

TEST_F(DrcCheck, MaxwidthOfABentWire)
{
    CellDef *def = NewDef("bent");
    Paint(def, R(0, 0, 10, 2), "ndiff");
    Paint(def, R(0, 0, 2, 10), "ndiff");
    ReadRules({"maxwidth ndiff 3 bend_illegal \"wide\""});
    // The box around both arms is 10 by 10, above 3 either way, although each arm is just 2 wide.
    // With bends allowed, below, the arms are measured one at a time and pass.
    EXPECT_FALSE(CheckAll(def, R(-5, -5, 20, 20)).empty());
    EXPECT_TRUE(AllClientsDefault(def, active));
    ReadRules({"maxwidth ndiff 3 bend_ok \"wide\""});
    EXPECT_TRUE(CheckAll(def, R(-5, -5, 20, 20)).empty());
}

TEST_F(DrcCheck, RectangleOfFourBySix)
{
    CellDef *def = NewDef("rect");
    Paint(def, R(0, 0, 4, 6), "ndiff");
    struct {
        const char *line;
        std::vector<std::string> want;
    } cases[] = {{"rectangle ndiff 5 any \"r\"", {"(0,0 4,1) r"}},
                 {"rectangle ndiff 6 even \"r\"", {}},
                 {"rectangle ndiff 6 odd \"r\"", {"(0,0 1,6) r"}}};
    for (const auto &c : cases) {
        ReadRules({c.line});
        EXPECT_EQ(Areas(CheckAll(def, R(-5, -5, 20, 20))), c.want) << c.line;
    }
    // An L is no rectangle.
    Paint(def, R(0, 6, 2, 8), "ndiff");
    ReadRules({"rectangle ndiff 10 any \"r\""});
    EXPECT_FALSE(CheckAll(def, R(-5, -5, 20, 20)).empty());
}

TEST_F(DrcCheck, FloodsKeepOtherModulesMarksAndTouchNothingFar)
{
    ReadRules({"area ndiff 12 3 \"small\""});
    CellDef *def = NewDef("marks");
    Paint(def, R(0, 0, 4, 2), "ndiff");
    Paint(def, R(0, 2, 2, 4), "ndiff");     // an L of 8 + 4
    Paint(def, R(1000, 0, 1002, 2), "ndiff");
    // A tile owns its lower left corner, so (0, 2) lies in the upper part of the L and not in the
    // part below it.
    Point upper = {0, 2}, far = {1000, 0};
    Tile *marked = TiSrPoint(nullptr, def->cd_planes[active], &upper);
    Tile *farTile = TiSrPoint(nullptr, def->cd_planes[active], &far);
    ClientData foreign = (ClientData)(intptr_t)1;
    marked->ti_client = foreign;
    farTile->ti_client = foreign;
    // The marked tile still counts towards the region's area.
    EXPECT_TRUE(CheckAll(def, R(-5, -5, 20, 20)).empty());
    EXPECT_EQ(marked->ti_client, foreign);
    // This tile lies far outside the area checked, so a flood has no reason to visit it, let alone
    // to reset its mark.
    EXPECT_EQ(farTile->ti_client, foreign);
}

TEST_F(DrcCheck, InterruptStopsTheCheck)
{
    ReadRules({"width ndiff 3 \"w\""});
    CellDef *def = NewDef("interrupted");
    Paint(def, R(0, 0, 2, 10), "ndiff");
    // Set before the check begins, so it must give up before it reports anything.
    SigInterruptPending = 1;
    EXPECT_TRUE(CheckAll(def, R(-5, -5, 20, 20)).empty());
    // Taken back by hand, as the checker leaves it set; the same strip then gives its one
    // violation.
    SigInterruptPending = 0;
    EXPECT_EQ(CheckAll(def, R(-5, -5, 20, 20)).size(), 1u);
}

}  // namespace
