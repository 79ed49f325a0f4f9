// Hierarchical searches over a small hierarchy built in code: a leaf cell,
// a middle cell holding one leaf and a 10 x 10 array of leaves, and a top
// cell holding the middle one turned a quarter.

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "database/test/cellTestSupport.h"

using namespace celltest;

namespace {

using RectKey = std::tuple<int, int, int, int>;
RectKey Key(const Rect &r)
{
    return {r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop};
}

class SearchTest : public CellTest {
protected:
    CellDef *leaf, *mid, *top;
    CellUse *single, *arr, *midUse, *root;
    Transform midTrans;

    void SetUp() override
    {
        CellTest::SetUp();
        leaf = NewDef("leaf");
        mid = NewDef("mid");
        top = NewDef("top");
        Paint(leaf, R(0, 0, 10, 10), "metal1");
        Rect edge = R(10, 5, 10, 5);
        DBPutLabel(leaf, &edge, GEO_EAST, "out", Type("metal1"));
        single = Place(leaf, mid, Translate(-50, 0), "one");
        arr = DBCellCreateUse(leaf, "arr");
        DBMakeArray(arr, &GeoIdentityTransform, 0, 0, 9, 9, 20, 20);
        Transform at = Translate(100, 0);
        DBSetTrans(arr, &at);
        DBLinkUseId(arr, mid);
        DBPlaceCell(arr, mid);
        DBRecomputeCellBbox(mid);
        Paint(top, R(-1000, -1000, -990, -990), "metal2");
        midTrans = Orient(Geo90Transform, 0, 1000);
        midUse = Place(mid, top, midTrans, "m");
        DBRecomputeCellBbox(top);
        single->cu_expandMask = arr->cu_expandMask = midUse->cu_expandMask = 1;
        root = Root(top);
        ResetRecords();
    }

    // The leaf's metal in root coordinates, every element of the array.
    std::set<RectKey> ExpectedMetal()
    {
        std::set<RectKey> want;
        Rect r, m;
        GeoTransRect(&single->cu_transform, &leaf->cd_bbox, &r);
        GeoTransRect(&midTrans, &r, &m);
        want.insert(Key(m));
        for (int y = 0; y <= 9; y++)
            for (int x = 0; x <= 9; x++) {
                Rect e;
                DBArrayElementArea(&leaf->cd_bbox, arr, x, y, &e);
                GeoTransRect(&arr->cu_transform, &e, &r);
                GeoTransRect(&midTrans, &r, &m);
                want.insert(Key(m));
            }
        return want;
    }
};

struct TileHits {
    std::set<RectKey> rects;
    int stopAfter = 0;  // stop at this hit; 0 never
    int hits = 0;
};

int CollectTile(Tile *tile, TreeContext *cxp)
{
    TileHits *h = (TileHits *)cxp->tc_filter->tf_arg;
    Rect r, root;
    TiToRect(tile, &r);
    GeoTransRect(&cxp->tc_scx->scx_trans, &r, &root);
    h->rects.insert(Key(root));
    return ++h->hits == h->stopAfter;
}

struct Visit {
    std::string id;
    int x, y;
    Rect area;
};

int CollectUse(HierContext *scx, ClientData cd)
{
    ((std::vector<Visit> *)cd)->push_back(
        {scx->scx_use->cu_id ? scx->scx_use->cu_id : "", scx->scx_x, scx->scx_y, scx->scx_area});
    return 0;
}

}  // namespace

TEST_F(SearchTest, TilesAreFoundThroughTransformsArraysAndExpansion)
{
    TileTypeBitMask metal1;
    TTMaskSetOnlyType(&metal1, Type("metal1"));
    HierContext scx = Context(root, R(-5000, -5000, 5000, 5000));

    TileHits hits;
    EXPECT_EQ(DBTreeSrTiles(&scx, &metal1, 1, CollectTile, (ClientData)&hits), 0);
    EXPECT_EQ(hits.rects, ExpectedMetal());
    // The whole plane, carried through the turned, moved and arrayed uses.
    hits = TileHits();
    HierContext whole = Context(root, TiPlaneRect);
    EXPECT_EQ(DBTreeSrTiles(&whole, &metal1, 1, CollectTile, (ClientData)&hits), 0);
    EXPECT_EQ(hits.rects, ExpectedMetal());

    // Not expanded in window 2: only the top cell, which has no metal1.
    hits = TileHits();
    EXPECT_EQ(DBTreeSrTiles(&scx, &metal1, 2, CollectTile, (ClientData)&hits), 0);
    EXPECT_TRUE(hits.rects.empty());
    TileTypeBitMask metal2;
    TTMaskSetOnlyType(&metal2, Type("metal2"));
    EXPECT_EQ(DBTreeSrTiles(&scx, &metal2, 2, CollectTile, (ClientData)&hits), 0);
    EXPECT_EQ(hits.rects, std::set<RectKey>{Key(R(-1000, -1000, -990, -990))});

    // The top use itself must be expanded.
    root->cu_expandMask = 0;
    hits = TileHits();
    EXPECT_EQ(DBTreeSrTiles(&scx, &metal2, 1, CollectTile, (ClientData)&hits), 0);
    EXPECT_TRUE(hits.rects.empty());
    root->cu_expandMask = ~0;

    // A callback stops the search; so does an interrupt.
    hits = TileHits();
    hits.stopAfter = 3;
    EXPECT_EQ(DBTreeSrTiles(&scx, &metal1, 1, CollectTile, (ClientData)&hits), 1);
    EXPECT_EQ(hits.hits, 3);
    hits = TileHits();
    TestInterrupt();
    EXPECT_EQ(DBTreeSrTiles(&scx, &metal1, 1, CollectTile, (ClientData)&hits), 1);
    TestResetInterrupts();

    // The top cell alone.
    hits = TileHits();
    EXPECT_EQ(DBNoTreeSrTiles(&scx, &metal1, 1, CollectTile, (ClientData)&hits), 0);
    EXPECT_TRUE(hits.rects.empty());

    // Types present: space and the two metals; nothing else.
    TileTypeBitMask present;
    Rect all = R(-5000, -5000, 5000, 5000);
    DBTreeSrTypeMask(root, &all, 1, &present);
    TileTypeBitMask want;
    TTMaskZero(&want);
    TTMaskSetType(&want, TT_SPACE);
    TTMaskSetType(&want, Type("metal1"));
    TTMaskSetType(&want, Type("metal2"));
    EXPECT_TRUE(TTMaskEqual(&present, &want));
    DBTreeSrTypeMask(root, &all, 2, &present);
    TTMaskClearType(&want, Type("metal1"));
    EXPECT_TRUE(TTMaskEqual(&present, &want));
}

TEST_F(SearchTest, CellsAreReadWhenASearchFirstLooksInside)
{
    CellDef *lazy = DBCellCreateDef(N("lazy").c_str(), nullptr);   // not available
    CellDef *broken = DBCellCreateDef(N("broken").c_str(), nullptr);
    failingLoads.insert(broken);
    CellUse *lu = Place(lazy, leaf, Translate(2, 2));
    CellUse *bu = Place(broken, leaf, Translate(4, 4));
    lu->cu_expandMask = bu->cu_expandMask = ~0;
    HierContext scx = Context(root, R(-5000, -5000, 5000, 5000));
    TileHits hits;
    EXPECT_EQ(DBTreeSrTiles(&scx, &DBAllButSpaceBits, 1, CollectTile, (ClientData)&hits), 0);
    EXPECT_TRUE(lazy->cd_flags & CELL_AVAILABLE);
    EXPECT_FALSE(broken->cd_flags & CELL_AVAILABLE);
    int loads = loadCalls;
    EXPECT_GT(loads, 0);
    // Read once: the next search finds it in memory.
    EXPECT_EQ(DBTreeSrTiles(&scx, &DBAllButSpaceBits, 1, CollectTile, (ClientData)&hits), 0);
    EXPECT_EQ(loadCalls - loads, loads - 1);    // only the broken cell, once per element
}

TEST_F(SearchTest, UsesUnderAnAreaWithArrayElements)
{
    // In the middle cell: elements (1, 2) and (2, 2) only.
    HierContext scx = Context(Root(mid), R(125, 45, 145, 48));
    std::vector<Visit> seen;
    EXPECT_EQ(DBSrUsesInArea(&scx, CollectUse, (ClientData)&seen), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, "arr");
    EXPECT_EQ(seen[0].x, 1);
    EXPECT_EQ(seen[0].y, 2);
    EXPECT_EQ(seen[1].x, 2);
    EXPECT_EQ(seen[1].y, 2);
    // The area in each element's definition coordinates.
    EXPECT_TRUE(SameRect(seen[0].area, R(5, 5, 25, 8)));
    EXPECT_TRUE(SameRect(seen[1].area, R(-15, 5, 5, 8)));

    // An edge on an element's edge counts that element too.
    seen.clear();
    scx.scx_area = R(130, 45, 140, 48);
    DBSrUsesInArea(&scx, CollectUse, (ClientData)&seen);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].x, 1);
    EXPECT_EQ(seen[1].x, 2);

    // A use whose box only touches the area is not visited.
    seen.clear();
    scx.scx_area = R(-40, 0, -30, 10);      // the single use spans -50..-40
    DBSrUsesInArea(&scx, CollectUse, (ClientData)&seen);
    EXPECT_TRUE(seen.empty());

    // 2 on the first element skips the rest of the array, not the next use.
    seen.clear();
    scx.scx_area = R(-1000, -1000, 1000, 1000);
    EXPECT_EQ(DBSrUsesInArea(
                  &scx,
                  [](HierContext *c, ClientData cd) -> int {
                      CollectUse(c, cd);
                      return 2;
                  },
                  (ClientData)&seen),
              0);
    ASSERT_EQ(seen.size(), 2u);
    std::set<std::string> ids = {seen[0].id, seen[1].id};
    EXPECT_EQ(ids, (std::set<std::string>{"arr", "one"}));
    // 1 stops the search.
    seen.clear();
    EXPECT_EQ(DBSrUsesInArea(
                  &scx,
                  [](HierContext *c, ClientData cd) -> int {
                      CollectUse(c, cd);
                      return 1;
                  },
                  (ClientData)&seen),
              1);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(SearchTest, TreeUseSearchesAndEnumeration)
{
    HierContext scx = Context(root, R(-5000, -5000, 5000, 5000));
    std::vector<Visit> seen;
    // Window mask 0: the direct children, nothing below.
    EXPECT_EQ(DBTreeSrUses(&scx, 0, CollectUse, (ClientData)&seen), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, "m");
    // Expanded levels are passed through: the leaves are reported.
    single->cu_expandMask = arr->cu_expandMask = 0;
    seen.clear();
    DBTreeSrUses(&scx, 1, CollectUse, (ClientData)&seen);
    EXPECT_EQ(seen.size(), 101u);
    midUse->cu_expandMask = 0;
    seen.clear();
    DBTreeSrUses(&scx, 1, CollectUse, (ClientData)&seen);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, "m");

    // Each child once, arrays once.
    int count = 0;
    DBEnumUses(
        mid, [](CellUse *, ClientData cd) -> int { return ++*(int *)cd, 0; }, (ClientData)&count);
    EXPECT_EQ(count, 2);

    // Elements in order, y outer, with their transforms.
    std::vector<std::tuple<int, int, int>> elements;
    Rect area = R(125, 25, 145, 45);    // elements x 1..2, y 1..2
    DBArrayElementsInArea(
        arr, &area,
        [](CellUse *, Transform *t, int x, int y, ClientData cd) -> int {
            ((std::vector<std::tuple<int, int, int>> *)cd)->push_back({x, y, t->t_c + 1000 * t->t_f});
            return 0;
        },
        (ClientData)&elements);
    std::vector<std::tuple<int, int, int>> want = {
        {1, 1, 120 + 20000}, {2, 1, 140 + 20000}, {1, 2, 120 + 40000}, {2, 2, 140 + 40000}};
    EXPECT_EQ(elements, want);
}

TEST_F(SearchTest, LabelsWithPathsAndTouchingEdges)
{
    struct Found {
        std::vector<std::string> names;
    } found;
    auto collect = [](HierContext *, Label *lab, TerminalPath *tp, ClientData cd) -> int {
        ((Found *)cd)->names.push_back(std::string(tp ? tp->tp_first : "") + lab->lab_text);
        return 0;
    };
    char buf[200];
    TerminalPath tpath = {buf, buf, buf + sizeof buf - 1};
    buf[0] = '\0';

    // The label of element (3, 4) of the array: leaf x 10, y 5 -> mid
    // (170, 85) -> root (85, 830).  An area whose edge passes through the
    // label finds it, and no other.
    HierContext scx = Context(root, R(80, 830, 85, 840));
    EXPECT_EQ(DBTreeSrLabels(&scx, &DBAllTypeBits, 1, &tpath, collect, (ClientData)&found), 0);
    ASSERT_EQ(found.names.size(), 1u);
    EXPECT_EQ(found.names[0], "m/arr[4,3]/out");
    EXPECT_STREQ(buf, "");
    // Below the element, whose box only touches the area along the label.
    found.names.clear();
    scx.scx_area = R(80, 825, 90, 830);
    EXPECT_EQ(DBTreeSrLabels(&scx, &DBAllTypeBits, 1, &tpath, collect, (ClientData)&found), 0);
    EXPECT_EQ(found.names, std::vector<std::string>{"m/arr[4,3]/out"});

    // A label on the edge of the top cell's area is found there too.
    Rect tl = R(0, 0, 0, 10);
    DBPutLabel(top, &tl, GEO_WEST, "topedge", TT_SPACE);
    found.names.clear();
    scx.scx_area = R(0, -5, 3, 0);
    DBTreeSrLabels(&scx, &DBAllTypeBits, 1, &tpath, collect, (ClientData)&found);
    EXPECT_NE(std::find(found.names.begin(), found.names.end(), "topedge"), found.names.end());

    // Only the types of the mask; glob patterns.
    found.names.clear();
    scx.scx_area = R(-5000, -5000, 5000, 5000);
    TileTypeBitMask metal2;
    TTMaskSetOnlyType(&metal2, Type("metal2"));
    DBTreeSrLabels(&scx, &metal2, 1, &tpath, collect, (ClientData)&found);
    EXPECT_TRUE(found.names.empty());
    DBTreeSrLabelsMatching(&scx, &DBAllTypeBits, 1, "top*", collect, (ClientData)&found);
    EXPECT_EQ(found.names, std::vector<std::string>{"topedge"});
    found.names.clear();
    DBTreeSrLabelsMatching(&scx, &DBAllTypeBits, 1, "o?t", collect, (ClientData)&found);
    EXPECT_EQ(found.names.size(), 101u);
    EXPECT_NE(std::find(found.names.begin(), found.names.end(), "m/one/out"), found.names.end());
    found.names.clear();
    scx.scx_area = TiPlaneRect;
    DBTreeSrLabelsMatching(&scx, &DBAllTypeBits, 1, "o?t", collect, (ClientData)&found);
    EXPECT_EQ(found.names.size(), 101u);
}

TEST_F(SearchTest, WalkingUpToTheRootsAndAncestors)
{
    // Every element of every instance reaches the roots, in either direction.
    struct Roots {
        std::set<std::pair<int, int>> origins;
        int calls = 0;
    } roots;
    auto collect = [](CellUse *, Transform *t, ClientData cd) -> int {
        Roots *r = (Roots *)cd;
        r->calls++;
        r->origins.insert({t->t_c, t->t_f});
        return 0;
    };
    DBSrUsesRecursive(leaf, &GeoIdentityTransform, collect, (ClientData)&roots);
    EXPECT_EQ(roots.calls, 101);
    EXPECT_EQ(roots.origins.size(), 101u);
    // The leaf origin of element (1, 0): mid (120, 0) -> top (0, 880).
    EXPECT_TRUE(roots.origins.count({0, 880}));

    arr->cu_array = ArrayInfo{9, 0, 9, 0, 20, 20};
    roots = Roots();
    DBSrUsesRecursive(leaf, &GeoIdentityTransform, collect, (ClientData)&roots);
    EXPECT_EQ(roots.calls, 101);
    EXPECT_TRUE(roots.origins.count({0, 880}));
    arr->cu_array = ArrayInfo{0, 9, 0, 9, 20, 20};

    EXPECT_TRUE(DBDefIsAncestor(top, leaf));
    EXPECT_TRUE(DBDefIsAncestor(leaf, leaf));
    EXPECT_TRUE(DBDefIsAncestor(mid, leaf));
    EXPECT_FALSE(DBDefIsAncestor(leaf, top));
    EXPECT_FALSE(DBDefIsAncestor(mid, top));
}
