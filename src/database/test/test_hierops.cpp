// Operations on the hierarchy: expansion, reading subtrees, picking and
// counting; copying between cells; the connectivity searches.

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "database/test/fileTestSupport.h"
#include "main/main.h"
#include "signals/signals.h"
#include "textio/textio.h"

using namespace filetest;

namespace {

// Runs the hierarchy operations on small trees of cells and checks their exact results. A test
// usually paints boxes into new cells, places them in one another, recomputes bounding boxes from
// the inside outward, and passes the root use on, either directly or in a HierContext that adds an
// area. Results come back through callbacks that cast their ClientData to a collector, or as
// paint, labels and uses in a target cell that is then measured. Search callbacks return 0 to go
// on and nonzero to stop. Tests that read files write them first, all starting with the header
// text below.
const char *kTech = "zamix\ntech cells\ntimestamp 100\n";

class HierTest : public FileTest {
protected:
    // Nested cells a in b in c in top, boxes growing outward, all expanded.
    CellDef *a, *b, *c, *top;
    CellUse *ua, *ub, *uc, *root;

    // Builds the fixture that the expansion, picking and copying tests share. With every use at
    // the identity transform, a covers 0..2, b -5..5 and c -20..20, so the same coordinates hold
    // at every level. top has no paint of its own, and its box is therefore that of c.
    void Nest()
    {
        a = NewDef("a");
        b = NewDef("b");
        c = NewDef("c");
        top = NewDef("top");
        Paint(a, R(0, 0, 2, 2), "metal1");
        Paint(b, R(-5, -5, 5, 5), "metal2");
        Paint(c, R(-20, -20, 20, 20), "poly");
        ua = Place(a, b);
        ub = Place(b, c);
        uc = Place(c, top);
        // Inner cells come first, because a parent's box is computed from the boxes of its
        // children. In the other order top would be sized from an outdated c.
        DBRecomputeCellBbox(b);
        DBRecomputeCellBbox(c);
        DBRecomputeCellBbox(top);
        // Only bit 1 is set, so the three uses are open for mask 1 and closed for any other window
        // bit.
        ua->cu_expandMask = ub->cu_expandMask = uc->cu_expandMask = 1;
        root = Root(top);
        // The id becomes the first component of the path names that picking writes, as in
        // "root/...".
        StrDup(&root->cu_id, "root");
    }
};

// ---- expansion ----

TEST_F(HierTest, UnexpandInsideAChildKeepsItOpen)
{
    Nest();
    Rect inside = R(0, 0, 1, 1);
    std::vector<CellUse *> changed;
    DBExpandArea(
        root, &inside, 1, false,
        [](CellUse *use, ClientData cd) -> int {
            ((std::vector<CellUse *> *)cd)->push_back(use);
            return 0;
        },
        (ClientData)&changed);
    // The area lies well inside a, b and c: everything stays open.
    EXPECT_TRUE(changed.empty());
    EXPECT_TRUE(DBUseExpanded(uc, 1) && DBUseExpanded(ub, 1) && DBUseExpanded(ua, 1));

    // An area covering a's box but inside b's: a closes, b and c stay.
    Rect overA = R(-1, -1, 3, 3);
    // The area -1..3 contains a's box 0..2 but lies strictly within b's -5..5, so only a can
    // close. The list is not cleared beforehand: the first call must have left it empty, and a
    // stray entry would fail the comparison too.
    DBExpandArea(
        root, &overA, 1, false,
        [](CellUse *use, ClientData cd) -> int {
            ((std::vector<CellUse *> *)cd)->push_back(use);
            return 0;
        },
        (ClientData)&changed);
    EXPECT_EQ(changed, std::vector<CellUse *>{ua});
    EXPECT_TRUE(DBUseExpanded(uc, 1) && DBUseExpanded(ub, 1));
    EXPECT_FALSE(DBUseExpanded(ua, 1));

    // Expanding again opens it, once.
    changed.clear();
    DBExpandArea(
        root, &overA, 1, true,
        [](CellUse *use, ClientData cd) -> int {
            ((std::vector<CellUse *> *)cd)->push_back(use);
            return 0;
        },
        (ClientData)&changed);
    EXPECT_EQ(changed, std::vector<CellUse *>{ua});
    // Other windows' bits are left alone.
    EXPECT_EQ(ua->cu_expandMask, 1);
}

// Indices 0..4 on both axes make 25 elements, but they share one definition and so one leaf use
// inside it. The callback must therefore run twice, for the array and then for the leaf, and not
// once for each element.
TEST_F(HierTest, ExpandingAnArrayDescendsOnce)
{
    CellDef *leaf = NewDef("leaf");
    CellDef *cell = NewDef("cell");
    CellDef *top = NewDef("top");
    Paint(leaf, R(0, 0, 1, 1), "metal1");
    Paint(cell, R(0, 0, 10, 10), "metal2");
    Place(leaf, cell);
    DBRecomputeCellBbox(cell);
    // A use is turned into an array by hand: create it, give it index ranges and spacing, link its
    // id into the parent, then place it. The shape has to be settled before placing, since the
    // parent's box is then computed from the whole array.
    CellUse *arr = DBCellCreateUse(cell, "arr");
    DBMakeArray(arr, &GeoIdentityTransform, 0, 0, 4, 4, 20, 20);
    DBLinkUseId(arr, top);
    DBPlaceCell(arr, top);
    DBRecomputeCellBbox(top);
    CellUse *r = Root(top);
    std::vector<CellUse *> changed;
    Rect all = TiPlaneRect;
    DBExpandArea(
        r, &all, 2, true,
        [](CellUse *use, ClientData cd) -> int {
            ((std::vector<CellUse *> *)cd)->push_back(use);
            return 0;
        },
        (ClientData)&changed);
    // The size is asserted, not just expected, because the next lines index the vector and would
    // read past its end if an entry were lacking.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0], arr);
    EXPECT_EQ(changed[1]->cu_def, leaf);
    EXPECT_TRUE(DBUseExpanded(arr, 2));
}

TEST_F(HierTest, ExpandingAMissingCellFailsOnce)
{
    CellDef *top = NewDef("top");
    CellDef *missing = Unread("missing");
    CellUse *use = Place(missing, top);
    CellUse *r = Root(top);
    Rect all = TiPlaneRect;
    // The failed read gives two messages, one from looking for the cell and one from giving up the
    // expansion. Comparing the whole text also proves that neither is printed twice.
    std::string err = Err([&] { DBExpandArea(r, &all, 1, true, nullptr, nullptr); });
    EXPECT_EQ(err, "Cell " + N("missing") + " couldn't be found\nCell " + N("missing")
                       + " is unavailable.  It could not be expanded.\n");
    // The failed attempt must leave the use closed. It does make the definition available, which
    // is why the same call below has nothing left to read and succeeds silently.
    EXPECT_FALSE(DBUseExpanded(use, 1));
    // It now stands empty and available.
    err = Err([&] { DBExpandArea(r, &all, 1, true, nullptr, nullptr); });
    EXPECT_EQ(err, "");
    EXPECT_TRUE(DBUseExpanded(use, 1));

    // The same rule holds when a single use is opened without an area search: the first attempt
    // fails and leaves bit 4 clear, the second sets it. Clearing it again brings the whole mask
    // back to 0.
    CellDef *other = Unread("other");
    CellUse *single = DBCellCreateUse(other, nullptr);
    Err([&] { DBUseSetExpanded(single, 4, true); });
    EXPECT_FALSE(DBUseExpanded(single, 4));
    DBUseSetExpanded(single, 4, true);
    EXPECT_TRUE(DBUseExpanded(single, 4));
    DBUseSetExpanded(single, 4, false);
    EXPECT_EQ(single->cu_expandMask, 0);
}

TEST_F(HierTest, ReadCellsInAreaReadsTheSubtree)
{
    WriteFile(N("leaf") + ".zmx", std::string(kTech) + "<< metal1 >>\nrect 0 0 4 4\n<< end >>\n");
    // The array runs over indices 0..9 at a pitch of 10 on both axes. With a 4 by 4 leaf its far
    // edge is at 9 * 10 + 4 = 94, the box that the top file gives for this cell.
    WriteFile(N("mid") + ".zmx", std::string(kTech) + "use " + N("leaf")
                                     + " l\narray 0 9 10 0 9 10\ntimestamp 100\n"
                                       "transform 1 0 0 0 1 0\nbox 0 0 4 4\n<< end >>\n");
    WriteFile(N("top") + ".zmx", std::string(kTech) + "use " + N("mid")
                                     + " m\ntimestamp 100\ntransform 1 0 0 0 1 0\n"
                                       "box 0 0 94 94\n<< end >>\n");
    CellDef *top = Unread("top");
    CellUse *r = Root(top);
    Rect all = R(-1000, -1000, 1000, 1000);
    DBReadCellsInArea(r, &all);
    // The top file names only the middle cell, so the leaf can be found here only if the middle
    // cell was read in turn. Its area is 4 * 4 = 16, measured in the leaf's own definition and not
    // over the 100 elements.
    CellDef *leaf = DBCellFindDef(N("leaf").c_str());
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->cd_flags & CELL_AVAILABLE);
    EXPECT_EQ(AreaOf(leaf, Type("metal1")), 16);
    EXPECT_TRUE(DBCellFindDef(N("mid").c_str())->cd_flags & CELL_AVAILABLE);
}

TEST_F(HierTest, WholePlaneSearchesBelowMovedUses)
{
    // Moved into a translated, rotated or arrayed child, the whole plane
    // lies partly beyond the child's plane: nothing there to find, and the
    // search must stay on the plane.
    WriteFile(N("leaf") + ".zmx", std::string(kTech) + "<< metal1 >>\nrect 0 0 4 4\n<< end >>\n");
    // The three uses cover different transforms: a is moved far off, b is turned by a quarter, and
    // c is mirrored on both axes and arrayed 3 by 2 with a negative y spacing.
    WriteFile(N("top") + ".zmx",
              std::string(kTech) + "use " + N("leaf") + " a\ntimestamp 100\n"
                  "transform 1 0 1000 0 1 -2000\nbox 0 0 4 4\n"
                  "use " + N("leaf") + " b\ntimestamp 100\ntransform 0 1 -7 -1 0 9\nbox 0 0 4 4\n"
                  "use " + N("leaf") + " c\narray 0 2 10 0 1 -10\ntimestamp 100\n"
                  "transform -1 0 50 0 -1 50\nbox 0 0 4 4\n<< end >>\n");
    CellUse *r = Root(Unread("top"));
    DBReadCellsInArea(r, &TiPlaneRect);
    CellDef *leaf = DBCellFindDef(N("leaf").c_str());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(AreaOf(leaf, Type("metal1")), 16);
    HierContext scx = Context(r, TiPlaneRect);
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, Type("metal1"));
    int found = 0;
    // The expand mask of 0 asks for no window bit, so the search enters uses whether or not they
    // are open. The counter reaches the callback through the filter's tf_arg, not as an argument
    // of its own.
    DBTreeSrTiles(&scx, &mask, 0, [](Tile *, TreeContext *cxp) -> int {
        (*(int *)cxp->tc_filter->tf_arg)++;
        return 0;
    }, (ClientData)&found);
    EXPECT_EQ(found, 8);    // a, b and the six elements of c
}

TEST_F(HierTest, PartlyReadRootStillShowsItsUses)
{
    // The root's file breaks after its use block: what was read is there.
    WriteFile(N("leaf") + ".zmx", std::string(kTech) + "<< metal1 >>\nrect 0 0 4 4\n<< end >>\n");
    // The text stops after a rect line with three numbers instead of four and has no end line. The
    // use block before it is complete, so the leaf must still be placed.
    const std::string broken = std::string(kTech) + "use " + N("leaf")
                               + " l\ntimestamp 100\ntransform 1 0 0 0 1 0\n"
                                 "box 0 0 4 4\nrect 0 0 1\n";
    WriteFile(N("top") + ".zmx", broken);
    // The same broken text is stored under two names because reading a root changes its state. The
    // second half needs a root that is still unread, so that the expansion itself does the
    // reading.
    WriteFile(N("top2") + ".zmx", broken);
    Rect all = R(-1000, -1000, 1000, 1000);
    Err([&] { DBReadCellsInArea(Root(Unread("top")), &all); });
    CellDef *leaf = DBCellFindDef(N("leaf").c_str());
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->cd_flags & CELL_AVAILABLE);

    CellUse *r = Root(Unread("top2"));
    std::vector<CellUse *> changed;
    Err([&] {
        DBExpandArea(
            r, &all, 1, true,
            [](CellUse *use, ClientData cd) -> int {
                ((std::vector<CellUse *> *)cd)->push_back(use);
                return 0;
            },
            (ClientData)&changed);
    });
    // Only the leaf's use is reported. The root use given to the call does not appear among the
    // changed ones.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0]->cu_def, leaf);
}

// ---- picking ----

TEST_F(HierTest, RepeatedPicksStepOutward)
{
    Nest();
    Rect at = R(1, 1, 2, 2);
    CellUse *prev = nullptr;
    Point prevXY = {0, 0};
    std::vector<CellUse *> picks;
    std::vector<std::string> names;
    // Each round hands back the use and the array indices found before, and the pick moves on to
    // the next larger one. Five rounds are needed for this tree: four uses, then the null that
    // ends the sequence.
    for (int i = 0; i < 5; i++) {
        Transform t;
        Point xy;
        char buf[200] = "";
        // The path is built in place: the first two pointers start at the buffer's beginning, and
        // the third marks its last byte, which limits how far the name may grow.
        TerminalPath tp = {buf, buf, buf + sizeof buf - 1};
        CellUse *use = DBSelectUseAtPoint(root, prev, &prevXY, &at, 1, &t, &xy, &tp);
        picks.push_back(use);
        names.push_back(buf);
        if (use == nullptr)
            break;
        prev = use;
        prevXY = xy;
    }
    // The order follows the box areas: a has 4, b has 100 and c has 1600. The root's box is as
    // large as c's, so here the enclosing use comes after the one it contains.
    EXPECT_EQ(picks, (std::vector<CellUse *>{ua, ub, uc, root, nullptr}));
    EXPECT_EQ(names[0], "root/" + std::string(uc->cu_id) + "/" + ub->cu_id + "/" + ua->cu_id);
    EXPECT_EQ(names[3], "root");
}

TEST_F(HierTest, EqualAreasArePickedInTurn)
{
    // p is 4 by 4 and q is 2 by 8, so both have area 16 and neither comes first by size. The check
    // compares the first two picks as a set and fixes the order only for big and the root.
    CellDef *p = NewDef("p"), *q = NewDef("q"), *big = NewDef("big"), *top = NewDef("top");
    Paint(p, R(0, 0, 4, 4), "metal1");
    Paint(q, R(0, 0, 2, 8), "metal2");
    Paint(big, R(0, 0, 50, 50), "poly");
    CellUse *up = Place(p, top), *uq = Place(q, top), *ubig = Place(big, top);
    DBRecomputeCellBbox(top);
    CellUse *r = Root(top);
    Rect at = R(1, 1, 2, 2);
    std::vector<CellUse *> picks;
    CellUse *prev = nullptr;
    Point prevXY = {0, 0};
    for (int i = 0; i < 4; i++) {
        Transform t;
        Point xy;
        CellUse *use = DBSelectUseAtPoint(r, prev, &prevXY, &at, 1, &t, &xy, nullptr);
        picks.push_back(use);
        if (use == nullptr)
            break;
        prev = use;
        prevXY = xy;
    }
    ASSERT_EQ(picks.size(), 4u);
    std::set<CellUse *> firstTwo = {picks[0], picks[1]};
    EXPECT_EQ(firstTwo, (std::set<CellUse *>{up, uq}));
    EXPECT_EQ(picks[2], ubig);
    EXPECT_EQ(picks[3], r);

    // Nothing under the point.
    Rect away = R(500, 500, 501, 501);
    Transform t;
    Point xy;
    EXPECT_EQ(DBSelectUseAtPoint(r, nullptr, nullptr, &away, 1, &t, &xy, nullptr), nullptr);
}

TEST_F(HierTest, PickedArrayElementAndTransform)
{
    CellDef *leaf = NewDef("leaf"), *top = NewDef("top");
    Paint(leaf, R(0, 0, 5, 5), "metal1");
    CellUse *arr = DBCellCreateUse(leaf, "arr");
    DBMakeArray(arr, &GeoIdentityTransform, 0, 0, 3, 0, 10, 0);
    Transform at100 = Translate(100, 0);
    DBSetTrans(arr, &at100);
    DBLinkUseId(arr, top);
    DBPlaceCell(arr, top);
    DBRecomputeCellBbox(top);
    CellUse *r = Root(top);
    StrDup(&r->cu_id, "r");
    // Elements are 5 wide at a pitch of 10 and the array starts at 100, so element 2 covers
    // 120..125 and holds this point. Its transform has t_c = 100 + 2 * 10 = 120, and the name gets
    // one subscript because only x varies.
    Rect at = R(121, 1, 122, 2);
    Transform t;
    Point xy;
    char buf[100] = "";
    TerminalPath tp = {buf, buf, buf + sizeof buf - 1};
    EXPECT_EQ(DBSelectUseAtPoint(r, nullptr, nullptr, &at, 1, &t, &xy, &tp), arr);
    EXPECT_EQ(xy.p_x, 2);
    EXPECT_EQ(t.t_c, 120);
    EXPECT_STREQ(buf, "r/arr[2]");
}

// ---- counting ----

TEST_F(HierTest, CountingWalksEveryPlacement)
{
    CellDef *leaf = NewDef("leaf"), *mid = NewDef("mid"), *top = NewDef("top");
    Place(leaf, mid);
    CellUse *arr = DBCellCreateUse(leaf, "arr");
    DBMakeArray(arr, &GeoIdentityTransform, 0, 0, 2, 3, 10, 10);
    DBLinkUseId(arr, mid);
    DBPlaceCell(arr, mid);
    for (int i = 0; i < 3; i++)
        Place(mid, top, Translate(1000 * i, 0));

    // Collects what the three callbacks report. defs counts calls of the first function and defs2
    // those of the last. stopAt stays null for a full walk, and as no definition equals null,
    // nothing is pruned.
    struct Counts {
        std::map<CellDef *, int> defs, defs2;
        std::vector<std::tuple<CellDef *, int64_t, CellDef *>> uses;
        CellDef *stopAt = nullptr;
    } counts;
    DBTreeCountCells(
        top,
        [](CellDef *def, ClientData cd) -> int {
            Counts *k = (Counts *)cd;
            k->defs[def]++;
            return def == k->stopAt ? 1 : 0;
        },
        [](CellDef *parent, int64_t n, CellDef *child, ClientData cd) -> int {
            ((Counts *)cd)->uses.push_back({parent, n, child});
            return 0;
        },
        [](CellDef *def, ClientData cd) -> int {
            ((Counts *)cd)->defs2[def]++;
            return 0;
        },
        (ClientData)&counts);
    // top holds three uses of mid, and each mid holds two uses of leaf, one single and one array.
    // That gives 1, 3 and 3 * 2 = 6 visits: an array is walked once, and its size appears only in
    // the element count passed to the second function.
    EXPECT_EQ(counts.defs[top], 1);
    EXPECT_EQ(counts.defs[mid], 3);
    EXPECT_EQ(counts.defs[leaf], 6);
    EXPECT_EQ(counts.defs2, counts.defs);
    // Children before parents, every placement, with its element count.
    ASSERT_EQ(counts.uses.size(), 9u);
    int twelve = 0, ones = 0;
    for (size_t i = 0; i < counts.uses.size(); i++) {
        auto [parent, n, child] = counts.uses[i];
        if (child == mid) {
            EXPECT_EQ(parent, top);
            EXPECT_EQ(n, 1);
            // The two uses of mid's children came just before.
            EXPECT_EQ(std::get<2>(counts.uses[i - 1]), leaf);
        } else {
            EXPECT_EQ(parent, mid);
            n == 12 ? twelve++ : ones++;
        }
    }
    EXPECT_EQ(twelve, 3);
    EXPECT_EQ(ones, 3);

    // A definition function that returns nonzero prunes below it.
    Counts pruned;
    pruned.stopAt = mid;
    DBTreeCountCells(
        top, [](CellDef *def, ClientData cd) -> int {
            Counts *k = (Counts *)cd;
            k->defs[def]++;
            return def == k->stopAt ? 1 : 0;
        },
        [](CellDef *, int64_t, CellDef *, ClientData) -> int { return 0; },
        [](CellDef *, ClientData) -> int { return 0; }, (ClientData)&pruned);
    // The first function returned 1 at mid, so leaf was never entered. Looking up a key that is
    // not in the map creates it with the value 0, which is what this compares.
    EXPECT_EQ(pruned.defs[leaf], 0);

    // An array of more elements than an int can count.
    CellDef *big = NewDef("bigarray");
    CellUse *huge = DBCellCreateUse(leaf, "huge");
    // x runs from 0 up to 100000 and y from 100000 down to 0, so each axis has 100001 indices. The
    // product, 10000200001, does not fit in 32 bits. The spacing is zero, which keeps the
    // coordinates small however many elements there are.
    DBMakeArray(huge, &GeoIdentityTransform, 0, 100000, 100000, 0, 0, 0);
    DBLinkUseId(huge, big);
    DBPlaceCell(huge, big);
    int64_t elements = 0;
    DBTreeCountCells(
        big, [](CellDef *, ClientData) -> int { return 0; },
        [](CellDef *, int64_t n, CellDef *, ClientData cd) -> int {
            *(int64_t *)cd += n;
            return 0;
        },
        [](CellDef *, ClientData) -> int { return 0; }, (ClientData)&elements);
    EXPECT_EQ(elements, (int64_t)100001 * 100001);
}

// ---- copying ----

TEST_F(HierTest, CopyAllPaintFlattensAndClips)
{
    Nest();
    CellDef *target = NewDef("target");
    CellUse *tuse = Root(target);
    Transform shifted = Translate(100, 0);
    // The use is taken out of its parent before its transform changes and is put back afterwards,
    // and then top's box is computed again. Changing it while placed would leave the parent
    // holding it at the old position.
    DBDeleteCell(uc);
    DBSetTrans(uc, &shifted);
    DBPlaceCell(uc, top);
    DBRecomputeCellBbox(top);
    // After the move c covers x 80..120, b 95..105 and a 100..102. The area cuts at x = 95 and y =
    // -3, leaving b 10 by 8 and c 120 - 95 = 25 by 20 + 3 = 23, while a is whole.
    HierContext scx = Context(root, R(95, -3, 200, 200));
    DBCellCopyAllPaint(&scx, &DBAllButSpaceBits, 1, tuse);
    EXPECT_EQ(AreaOf(target, Type("metal1")), 4);               // a, moved
    EXPECT_EQ(Tiles(target, Type("metal1"))[0].r_xbot, 100);
    EXPECT_EQ(AreaOf(target, Type("metal2")), 10 * 8);          // b, clipped below
    EXPECT_EQ(AreaOf(target, Type("poly")), 25 * 23);           // c, clipped
    EXPECT_TRUE(target->cd_flags & CELL_MODIFIED);
    // Not into unexpanded cells; only the context's own cell.
    CellDef *t2 = NewDef("t2");
    CellUse *t2use = Root(t2);
    // Closing b's use hides b and everything below it. c is still reached through its own open
    // use, so its poly area is unchanged.
    ub->cu_expandMask = 0;
    DBCellCopyAllPaint(&scx, &DBAllButSpaceBits, 1, t2use);
    EXPECT_EQ(AreaOf(t2, Type("metal2")), 0);
    EXPECT_EQ(AreaOf(t2, Type("poly")), 25 * 23);
    CellDef *t3 = NewDef("t3");
    HierContext cscx = Context(uc, R(-100, -100, 100, 100));
    // The context starts at uc and not at the root, so its area is in c's own coordinates and its
    // transform must be set to the use's. That is what makes the poly land at 80 and not at -20.
    cscx.scx_trans = uc->cu_transform;
    DBCellCopyPaint(&cscx, &DBAllButSpaceBits, 1, Root(t3));
    EXPECT_EQ(AreaOf(t3, Type("poly")), 40 * 40);
    EXPECT_EQ(Tiles(t3, Type("poly"))[0].r_xbot, 80);
}

// Painting each tile the search finds at once, as copying did before it
// painted in batches.
int PaintAtOnce(Tile *tile, TreeContext *cxp)
{
    TileType type = TiGetType(tile);
    CellDef *def = (CellDef *)cxp->tc_filter->tf_arg;
    Rect r, rr;
    TiToRect(tile, &r);
    // The tile is in its own cell's coordinates. The context's transform turns it into root
    // coordinates, where the target cell is painted.
    GeoTransRect(&cxp->tc_scx->scx_trans, &r, &rr);
    // The loop starts after the subcell plane, which holds uses and no paint. A contact type has
    // an image on several planes and so is painted on each of them.
    for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++)
        if (type != TT_SPACE && PlaneMaskHasPlane(DBTypePaintPlanesTbl[type], p))
            DBPlanePaint(def->cd_planes[p], &rr, DBStdPaintTbl(type, p), nullptr);
    return 0;
}

// Flattening an array whose elements overlap, of a cell whose types combine
// (poly over diffusion makes a transistor): the batch paints what painting
// each tile as it was found paints.
TEST_F(HierTest, FlattenedOverlappingArrayIsPaintedAsFound)
{
    CellDef *leaf = NewDef("leaf"), *top = NewDef("top");
    Paint(leaf, R(0, 0, 7, 3), "ndiff");
    Paint(leaf, R(2, -2, 4, 9), "poly");
    Paint(leaf, R(5, 1, 9, 6), "metal1");
    Paint(leaf, R(6, 2, 8, 4), "pc");
    CellUse *arr = DBCellCreateUse(leaf, "arr");
    // Indices 0..29 and 0..24 make 750 elements at a pitch of 5 by 4. The leaf spans 9 by 11, so
    // neighbours overlap and the poly of one crosses the diffusion of another.
    DBMakeArray(arr, &GeoIdentityTransform, 0, 0, 29, 24, 5, 4);
    DBLinkUseId(arr, top);
    DBPlaceCell(arr, top);
    arr->cu_expandMask = ~0;
    DBRecomputeCellBbox(top);
    CellUse *root = Root(top);

    CellDef *copied = NewDef("copied"), *found = NewDef("found");
    HierContext scx = Context(root, TiPlaneRect);
    DBCellCopyAllPaint(&scx, &DBAllButSpaceBits, 1, Root(copied));
    DBTreeSrTiles(&scx, &DBAllButSpaceBits, 1, PaintAtOnce, (ClientData)found);
    // Without this check the comparison could pass on paint that never combined. It proves that
    // transistors really did form.
    EXPECT_GT(AreaOf(copied, Type("nfet")), 0);
    EXPECT_TRUE(SamePaint(copied, found));
}

TEST_F(HierTest, CopiedContactsGoOnEveryPlane)
{
    CellDef *src = NewDef("src"), *dst = NewDef("dst"), *want = NewDef("want");
    Paint(src, R(0, 0, 4, 4), "via");
    Paint(want, R(0, 0, 4, 4), "via");
    CellUse *r = Root(src);
    HierContext scx = Context(r, TiPlaneRect);
    DBCellCopyPaint(&scx, &DBAllButSpaceBits, 0, Root(dst));
    EXPECT_TRUE(SamePaint(dst, want));
}

// A global counter, because a paint procedure receives no ClientData to count in. It is reset
// before each copy that is measured.
int paintCalls = 0;
void CountingPaint(Plane *plane, const Rect *area, const PaintResultType *row, PaintUndoInfo *u)
{
    paintCalls++;
    DBPlanePaint(plane, area, row, u);
}

TEST_F(HierTest, SwappedPaintProcedureAndTable)
{
    CellDef *src = NewDef("src");
    Paint(src, R(0, 0, 4, 4), "metal1");
    HierContext scx = Context(Root(src), TiPlaneRect);
    // A table that writes every type as it is, whatever is there.
    static PaintResultType writeTable[MAXPLANES][TT_MAXTYPES][TT_MAXTYPES];
    for (int p = 0; p < MAXPLANES; p++)
        for (int t = 0; t < TT_MAXTYPES; t++)
            for (int e = 0; e < TT_MAXTYPES; e++)
                writeTable[p][t][e] = (PaintResultType)t;
    // Both setters return what was installed before. The values are kept and put back below,
    // because the settings apply to every later copy and would otherwise leak into other tests.
    DBPaintProc oldProc = DBCopySetPaintProc(CountingPaint);
    DBPaintTablePtr oldTable = DBCopySetPaintTable(writeTable);
    EXPECT_EQ(oldTable, (DBPaintTablePtr)DBPaintTable);
    CellDef *dst = NewDef("dst");
    Paint(dst, R(0, 0, 4, 4), "via");
    paintCalls = 0;
    DBCellCopyPaint(&scx, &DBAllButSpaceBits, 0, Root(dst));
    EXPECT_EQ(paintCalls, 1);
    EXPECT_EQ(AreaOf(dst, Type("metal1")), 16);     // the via's image written over
    EXPECT_EQ(DBCopySetPaintProc(oldProc), CountingPaint);
    EXPECT_EQ(DBCopySetPaintTable(oldTable), (DBPaintTablePtr)writeTable);
    CellDef *dst2 = NewDef("dst2");
    Paint(dst2, R(0, 0, 4, 4), "via");
    paintCalls = 0;
    DBCellCopyPaint(&scx, &DBAllButSpaceBits, 0, Root(dst2));
    EXPECT_EQ(paintCalls, 0);
    EXPECT_EQ(AreaOf(dst2, Type("metal1")), 0);     // painting metal1 under a via keeps it
}

TEST_F(HierTest, CopyLabels)
{
    Nest();
    Rect in = R(1, 1, 1, 1);
    DBPutLabel(a, &in, GEO_NORTH, "deep", Type("metal1"));
    // The label only touches the copied area, at x = 2, and reaches beyond it to 3. It is copied
    // all the same, and whole.
    Rect edge = R(2, 0, 3, 0);
    DBPutLabel(a, &edge, GEO_EAST, "edge", Type("metal1"));   // one beyond the area
    Rect outside = R(40, 40, 41, 41);
    DBPutLabel(top, &outside, GEO_CENTER, "far", Type("poly"));
    CellDef *target = NewDef("target");
    Rect in2 = R(1, 1, 1, 1);
    // This label has the rectangle, position and text of the one in a, and only its type differs.
    // The copy replaces it, which is why the final list has a single "deep", with type metal1.
    DBPutLabel(target, &in2, GEO_NORTH, "deep", Type("metal2"));  // identical but its type
    HierContext scx = Context(root, R(0, 0, 2, 2));
    Rect bbox;
    DBCellCopyAllLabels(&scx, &DBAllTypeBits, 1, Root(target), &bbox);
    std::vector<std::string> texts;
    for (Label *lab = target->cd_labels; lab != nullptr; lab = lab->lab_next)
        texts.push_back(std::string(lab->lab_text) + "/" + DBTypeShortName(lab->lab_type));
    EXPECT_EQ(texts, (std::vector<std::string>{"deep/metal1", "edge/metal1"}));

    // The cell's own labels only; the labels bit takes every type.
    CellDef *t2 = NewDef("t2");
    HierContext topscx = Context(root, R(30, 30, 50, 50));
    TileTypeBitMask labelsOnly;
    TTMaskSetOnlyType(&labelsOnly, L_LABEL);
    DBCellCopyLabels(&topscx, &labelsOnly, 1, Root(t2), &bbox);
    ASSERT_NE(t2->cd_labels, nullptr);
    EXPECT_STREQ(t2->cd_labels->lab_text, "far");
    EXPECT_TRUE(Same(bbox, outside));
}

TEST_F(HierTest, CopyUses)
{
    CellDef *leaf = NewDef("leaf"), *top = NewDef("top");
    Paint(leaf, R(0, 0, 5, 5), "metal1");
    CellUse *arr = DBCellCreateUse(leaf, "arr");
    DBMakeArray(arr, &GeoIdentityTransform, 0, 0, 3, 3, 10, 10);
    DBLinkUseId(arr, top);
    DBPlaceCell(arr, top);
    DBRecomputeCellBbox(top);
    CellUse *r = Root(top);
    r->cu_expandMask = ~0;
    // The root use is open and the array closed, so copying uses with mask 1 enters the root but
    // takes the array as a use, without opening it.
    arr->cu_expandMask = 0;

    // One element under the area: the whole array is copied, in place.
    CellDef *target = NewDef("target");
    // The area lies inside the element at index 2 on both axes, which covers 20..25. One element
    // is enough to bring the whole array along.
    HierContext scx = Context(r, R(21, 21, 22, 22));
    Rect bbox;
    DBCellCopyAllUses(&scx, 1, Root(target), &bbox);
    CellUse *copy = nullptr;
    DBEnumUses(
        target,
        [](CellUse *use, ClientData cd) -> int {
            *(CellUse **)cd = use;
            return 1;
        },
        (ClientData)&copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(Same(copy->cu_bbox, arr->cu_bbox));
    EXPECT_TRUE(Same(bbox, arr->cu_bbox));
    EXPECT_STREQ(copy->cu_id, "arr");

    // Again on top of itself: refused with a message, or quietly in a
    // scratch cell.
    std::string err = Err([&] { DBCellCopyAllUses(&scx, 1, Root(target), nullptr); });
    EXPECT_EQ(err, "Cell \"" + N("leaf") + "_0\" would end up on top of an identical copy\n"
                   "    of itself.  I'm going to forget about the new copy.\n");
    CellDef *scratch = NewDef("__scratch");
    // The internal flag silences the message but not the refusal. The count below proves that the
    // second copy was still dropped.
    scratch->cd_flags |= CELL_INTERNAL;
    DBCellCopyUses(&scx, Root(scratch), nullptr);
    err = Err([&] { DBCellCopyUses(&scx, Root(scratch), nullptr); });
    EXPECT_EQ(err, "");
    int n = 0;
    DBEnumUses(
        scratch,
        [](CellUse *, ClientData cd) -> int {
            (*(int *)cd)++;
            return 0;
        },
        (ClientData)&n);
    EXPECT_EQ(n, 1);

    // Into one of its own descendants: refused.
    HierContext all = Context(r, TiPlaneRect);
    std::string out = Out([&] { DBCellCopyUses(&all, Root(leaf), nullptr); });
    EXPECT_EQ(out, "Copying " + N("leaf") + " would create a circularity in the cell hierarchy "
                   "\n(" + N("leaf") + " is already its ancestor) so cell not copied.\n");
}

// ---- connectivity ----

struct Hits {
    std::vector<std::pair<Rect, TileType>> tiles;
    // Zero means no limit. Any other value makes HitFunc return nonzero once that many tiles are
    // recorded.
    size_t stopAfter = 0;
};

int HitFunc(Tile *tile, ClientData cd)
{
    Hits *h = (Hits *)cd;
    Rect r;
    TiToRect(tile, &r);
    h->tiles.push_back({r, TiGetType(tile)});
    return h->stopAfter != 0 && h->tiles.size() >= h->stopAfter;
}

// The connectivity search marks tiles in their client fields while it runs. This looks at each
// paint plane for a tile whose field is not back at its default. The callback returns nonzero at
// the first one, which ends that plane's search and gives the answer.
bool AllClientsDefault(CellDef *def)
{
    for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++) {
        int bad = TiSrArea(
            nullptr, def->cd_planes[p], &TiPlaneRect,
            [](Tile *tile, ClientData) -> int { return TiGetClient(tile) != CLIENTDEFAULT; },
            nullptr);
        if (bad)
            return false;
    }
    return true;
}

TEST_F(HierTest, ConnectedTilesOfOneCell)
{
    CellDef *def = NewDef("net");
    Paint(def, R(0, 0, 10, 2), "metal1");
    Paint(def, R(8, 2, 10, 20), "metal1");
    Paint(def, R(-4, -4, 0, 0), "metal1");     // at a corner only: not joined
    Paint(def, R(10, 20, 14, 24), "metal1");   // at a corner, but of the contact
    Paint(def, R(8, 18, 10, 20), "via");        // up to metal2
    Paint(def, R(-30, 18, 10, 20), "metal2");
    Paint(def, R(100, 100, 110, 110), "metal1"); // elsewhere
    Rect start = R(1, 1, 2, 2);
    Hits hits;
    EXPECT_EQ(DBSrConnectedTiles(def, &start, &DBAllButSpaceBits, DBConnectTbl, &TiPlaneRect,
                                 HitFunc, (ClientData)&hits),
              0);
    std::set<int> xs;
    long m1 = 0, m2 = 0;
    for (auto &[r, t] : hits.tiles) {
        long area = (long)(r.r_xtop - r.r_xbot) * (r.r_ytop - r.r_ybot);
        if (t == Type("metal1"))
            m1 += area;
        if (t == Type("metal2"))
            m2 += area;
        EXPECT_FALSE(r.r_xbot == -4) << "the corner tile was joined";
        EXPECT_LT(r.r_xbot, 100);
    }
    // The strap gives 10 * 2 = 20, the vertical wire 2 * 16 because its top 2 by 2 is contact, and
    // the tile at the contact's corner 16. The metal2 line likewise loses the contact's 2 units,
    // 40 - 2 = 38. Contact tiles have a type of their own and enter neither sum.
    EXPECT_EQ(m1, 20 + 16 * 2 + 16);
    EXPECT_EQ(m2, 38 * 2);
    EXPECT_TRUE(AllClientsDefault(def));

    // Stopped at the first tile: every mark goes.
    Hits first;
    first.stopAfter = 1;
    EXPECT_EQ(DBSrConnectedTiles(def, &start, &DBAllButSpaceBits, DBConnectTbl, &TiPlaneRect,
                                 HitFunc, (ClientData)&first),
              1);
    EXPECT_EQ(first.tiles.size(), 1u);
    EXPECT_TRUE(AllClientsDefault(def));

    // Over space: nothing.
    Rect empty = R(50, 50, 60, 60);
    Hits none;
    EXPECT_EQ(DBSrConnectedTiles(def, &empty, &DBAllButSpaceBits, DBConnectTbl, &TiPlaneRect,
                                 HitFunc, (ClientData)&none),
              0);
    EXPECT_TRUE(none.tiles.empty());

    // Cut at the bounds: the vertical wire is not followed past y = 5.
    Rect bounds = R(-100, -100, 100, 5);
    Hits cut;
    DBSrConnectedTiles(def, &start, &DBAllButSpaceBits, DBConnectTbl, &bounds, HitFunc,
                       (ClientData)&cut);
    // Tiles are reported whole even where they cross the bounds, so only their bottoms are
    // checked. The vertical wire starts at y = 2 and may appear, with its top above 5.
    for (auto &[r, t] : cut.tiles)
        EXPECT_LT(r.r_ybot, 5);
}

TEST_F(HierTest, LongWireDoesNotExhaustTheStack)
{
    // A staircase of 200000 steps: every step its own tile, all connected.
    CellDef *def = NewDef("stairs");
    const int n = 200000;
    TileType m1 = Type("metal1");
    for (int i = 0; i < n; i++) {
        // Step i covers x from i to i + 2 in row i, so it shares one unit of edge with the next
        // step. Rows differ in their x range, so no two can merge into one tile. A search that
        // recursed from tile to tile would go 200000 calls deep.
        Rect r = R(i, i, i + 2, i + 1);
        DBPaintRect(def, &r, m1);
    }
    Rect start = R(0, 0, 1, 1);
    Hits hits;
    EXPECT_EQ(DBSrConnectedTiles(def, &start, &DBAllButSpaceBits, DBConnectTbl, &TiPlaneRect,
                                 HitFunc, (ClientData)&hits),
              0);
    EXPECT_EQ(hits.tiles.size(), (size_t)n);
    EXPECT_TRUE(AllClientsDefault(def));

    CellDef *target = NewDef("copy");
    HierContext scx = Context(Root(def), start);
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, m1);
    // The start area covers one unit of the first step only, so the target can equal the source
    // only if the whole staircase was followed.
    DBTreeCopyConnected(&scx, &mask, 0, DBConnectTbl, &TiPlaneRect, Root(target));
    EXPECT_TRUE(SamePaint(target, def));
}

TEST_F(HierTest, CopyConnectedThroughAnArray)
{
    // A cell with a horizontal metal1 strap, arrayed so that the straps
    // touch end to end; one end is tied to a metal2 line in the top cell.
    CellDef *cell = NewDef("cell"), *top = NewDef("top");
    Paint(cell, R(0, 0, 10, 2), "metal1");
    Paint(cell, R(4, 5, 6, 7), "metal1");   // not connected to the strap
    CellUse *arr = DBCellCreateUse(cell, "arr");
    DBMakeArray(arr, &GeoIdentityTransform, 0, 0, 5, 0, 10, 0);
    DBLinkUseId(arr, top);
    DBPlaceCell(arr, top);
    arr->cu_expandMask = 1;
    Paint(top, R(-2, 0, 0, 2), "metal1");
    Paint(top, R(-2, 0, 0, 2), "via");
    Paint(top, R(-2, -30, 0, 2), "metal2");
    DBRecomputeCellBbox(top);
    CellUse *r = Root(top);

    CellDef *target = NewDef("target");
    // The net starts at the bottom of the metal2 line, climbs to the via, and passes from there
    // into the first strap at x = 0. Six straps of 10 would reach x = 60, but the bounds stop them
    // at 45.
    HierContext scx = Context(r, R(-2, -30, -1, -29));
    TileTypeBitMask m2;
    TTMaskSetOnlyType(&m2, Type("metal2"));
    Rect bounds = R(-100, -100, 45, 100);
    DBTreeCopyConnected(&scx, &m2, 1, DBConnectTbl, &bounds, Root(target));
    EXPECT_EQ(AreaOf(target, Type("metal2")), 2 * 30);
    // The strap through the elements, cut at x = 45; the islands are not.
    std::vector<Rect> m1 = Tiles(target, Type("metal1"));
    // The straps of neighbouring elements merge in the target into one tile. It starts at 0 and
    // not at -2, because the metal1 there lies under the via and counts as via.
    ASSERT_EQ(m1.size(), 1u);
    EXPECT_TRUE(Same(m1[0], R(0, 0, 45, 2))) << Str(m1[0]);
    EXPECT_TRUE(Same(target->cd_bbox, R(-2, -30, 45, 2))) << Str(target->cd_bbox);

    // Through unexpanded uses nothing is found.
    arr->cu_expandMask = 0;
    CellDef *t2 = NewDef("t2");
    DBTreeCopyConnected(&scx, &m2, 1, DBConnectTbl, &bounds, Root(t2));
    // The result is 0 even though top has metal1 of its own, since that piece lies entirely under
    // the via. Any metal1 found here would have come from the closed array.
    EXPECT_EQ(AreaOf(t2, Type("metal1")), 0);
}

TEST_F(HierTest, CopyConnectedEndsWhenPiecesCombine)
{
    // A child's poly crosses the top's diffusion, and the net joins both:
    // in the target the poly turns into transistor, which is not connected
    // to poly, so its place never looks filled.
    CellDef *gate = NewDef("gate"), *top = NewDef("top");
    Paint(gate, R(0, 4, 40, 6), "poly");
    Place(gate, top)->cu_expandMask = 1;
    Paint(top, R(0, 0, 10, 10), "ndiff");
    Paint(top, R(10, 0, 30, 2), "metal1");
    Paint(top, R(28, 0, 30, 6), "metal1");
    // The net runs from the diffusion through this contact into the metal1, along and up it, and
    // through the poly contact into the child's poly, which leads back across the diffusion.
    Paint(top, R(10, 0, 12, 2), "ndc");
    Paint(top, R(28, 4, 30, 6), "pc");
    DBRecomputeCellBbox(top);

    CellDef *target = NewDef("target");
    HierContext scx = Context(Root(top), R(1, 8, 2, 9));
    TileTypeBitMask diff;
    TTMaskSetOnlyType(&diff, Type("ndiff"));
    DBTreeCopyConnected(&scx, &diff, 1, DBConnectTbl, &TiPlaneRect, Root(target));
    // The poly crosses the diffusion over 10 by 2, which becomes transistor. The poly's 80 units
    // lose those 20 and the contact's 4, leaving 56. The metal1 is 40 + 8 less two contacts of 4,
    // so 40.
    EXPECT_EQ(AreaOf(target, Type("nfet")), 10 * 2);
    EXPECT_EQ(AreaOf(target, Type("poly")), 40 * 2 - 10 * 2 - 2 * 2);
    EXPECT_EQ(AreaOf(target, Type("metal1")), 20 * 2 + 2 * 4 - 2 * 2 - 2 * 2);
}

}  // namespace
