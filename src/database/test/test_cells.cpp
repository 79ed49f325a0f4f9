// Cell definitions, the cell table and listings; cell uses, the subcell
// plane, identifiers, arrays and bounding boxes.

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "database/test/cellTestSupport.h"
#include "tiles/test/planeCheck.h"
#include "undo/undo.h"

using namespace celltest;

namespace {

// The subcell plane of parent against the uses that should be placed in it:
// sound stitches, every tile listing exactly the uses whose boxes cover it
// (sorted by descending serial, boxes never cutting a tile), and maximal
// horizontal strips of equal lists.  "" or what is wrong.
std::string CheckCellPlane(CellDef *parent, const std::vector<CellUse *> &placed)
{
    // The generic check runs first because the neighbour walks below follow the corner stitches
    // and could loop or stray if those were broken. Its own strip rule is switched off with
    // Strips::None; strips are checked here instead, on the contents of the use lists.
    Plane *plane = parent->cd_planes[PL_SUBCELL];
    std::string err = planecheck::Check(plane, planecheck::Strips::None);
    if (!err.empty())
        return err;
    // Copies a tile's linked list of uses into a vector, so that == further down compares the uses
    // and their order, not the addresses of the list heads. A tile without a body gives an empty
    // vector.
    auto listOf = [](Tile *tp) {
        std::vector<CellUse *> v;
        for (CellTileBody *b = (CellTileBody *)TiGetBody(tp); b; b = b->ctb_next)
            v.push_back(b->ctb_use);
        return v;
    };
    // The four border tiles of the plane are not part of the tiling under test. A step through a
    // stitch at the rim lands on one of them, so both neighbour checks ask this before reading a
    // list.
    auto interior = [plane](Tile *tp) {
        return tp != plane->pl_left && tp != plane->pl_right && tp != plane->pl_top
               && tp != plane->pl_bottom;
    };
    for (Tile *tp : planecheck::AllTiles(plane)) {
        std::vector<CellUse *> list = listOf(tp);
        // The comparison is <=, so a use that occurs twice in one list fails here as well as a
        // wrong order.
        for (size_t i = 1; i < list.size(); i++)
            if (list[i - 1]->cu_serial <= list[i]->cu_serial)
                return "list not sorted by descending serial";
        std::vector<CellUse *> want;
        for (CellUse *u : placed) {
            const Rect &b = u->cu_bbox;
            // A tile must lie wholly within a box or wholly outside it. Touching edges count as
            // apart: with equal y ranges, a tile spanning x 0..5 is apart from a box at 5..15, but
            // against a box at 3..15 it is neither inside nor apart, so that box cuts it.
            bool inside = LEFT(tp) >= b.r_xbot && RIGHT(tp) <= b.r_xtop && BOTTOM(tp) >= b.r_ybot
                          && TOP(tp) <= b.r_ytop;
            bool apart = LEFT(tp) >= b.r_xtop || RIGHT(tp) <= b.r_xbot || BOTTOM(tp) >= b.r_ytop
                         || TOP(tp) <= b.r_ybot;
            if (!inside && !apart)
                return "a box cuts a tile at " + Str(b);
            if (inside)
                want.push_back(u);
        }
        // The uses in want were gathered in the order of placed, which the random test does not
        // keep sorted by serial. Sorting them the way a tile sorts its list makes the comparison
        // exact in both content and order.
        std::sort(want.begin(), want.end(),
                  [](CellUse *a, CellUse *b) { return a->cu_serial > b->cu_serial; });
        if (want != list)
            return "wrong list in a tile";
        // Walks down the right side of tp, from its topmost right neighbour through the LB
        // stitches until a tile no longer reaches above the bottom of tp. Looking right is enough,
        // since a pair side by side is met when its left tile is tp. An equal list there means the
        // strip was not as wide as it could be.
        for (Tile *n = TR(tp); interior(n) && TOP(n) > BOTTOM(tp); n = LB(n))
            if (listOf(n) == list)
                return "equal lists side by side";
        // Tiles stacked on each other may be joined only when they share both their left and right
        // edges; equal lists over different widths are legitimate, since horizontal strips take
        // precedence. Looking upward alone covers each pair once.
        Tile *up = RT(tp);
        if (interior(up) && LEFT(up) == LEFT(tp) && RIGHT(up) == RIGHT(tp) && listOf(up) == list)
            return "unjoined column";
    }
    return "";
}

// Collects the rectangles of a cell's subcell tiles and sorts them by left, bottom, right and top
// edge, so that two planes can be compared position by position whatever order their tiles are
// enumerated in.
std::vector<Rect> TileRects(CellDef *def)
{
    std::vector<Rect> rects;
    for (Tile *tp : planecheck::AllTiles(def->cd_planes[PL_SUBCELL])) {
        Rect r;
        TiToRect(tp, &r);
        rects.push_back(r);
    }
    std::sort(rects.begin(), rects.end(), [](const Rect &a, const Rect &b) {
        return std::tie(a.r_xbot, a.r_ybot, a.r_xtop, a.r_ytop)
               < std::tie(b.r_xbot, b.r_ybot, b.r_xtop, b.r_ytop);
    });
    return rects;
}

// Gathers the use identifiers of def in the order DBEnumUses visits them. The callback returns 0
// to keep the enumeration going, and a use without an identifier is entered as an empty string,
// because a std::string cannot be built from a null pointer.
std::vector<std::string> EnumIds(CellDef *def)
{
    std::vector<std::string> ids;
    DBEnumUses(
        def,
        [](CellUse *use, ClientData cd) -> int {
            ((std::vector<std::string> *)cd)->push_back(use->cu_id ? use->cu_id : "");
            return 0;
        },
        (ClientData)&ids);
    return ids;
}

// The identity, the three quarter-turn rotations and two mirrorings. The random test picks one
// with rng() % 6, so that number has to follow the length of this table.
const Transform *const kOrientations[] = {
    &GeoIdentityTransform, &Geo90Transform,         &Geo180Transform,      &Geo270Transform,
    &GeoSidewaysTransform, &GeoUpsideDownTransform,
};

}  // namespace

// ---- definitions and the table ----

TEST_F(CellTest, DefinitionsAreCreatedFoundRenamedAndDeleted)
{
    // There is only one unnamed cell.
    CellDef *unnamed = DBCellFindDef("(UNNAMED)");
    // The cell may already be in the table, so it is looked up before being created. Either way it
    // exists afterwards, and the next creation without a name must return null.
    if (unnamed == nullptr) {
        unnamed = DBCellCreateDef(nullptr, nullptr);
        ASSERT_NE(unnamed, nullptr);
        EXPECT_STREQ(unnamed->cd_name, "(UNNAMED)");
    }
    EXPECT_EQ(DBCellCreateDef(nullptr, nullptr), nullptr);

    CellDef *a = DBCellCreateDef(N("a").c_str(), "lib/a.zmx");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->cd_flags, 0);
    // A new cell without contents has a box of one unit, not an empty one, so code that uses the
    // box does not meet a zero extent.
    EXPECT_TRUE(SameRect(a->cd_bbox, R(0, 0, 1, 1)));
    EXPECT_STREQ(a->cd_file, "lib/a.zmx");
    EXPECT_EQ(a->cd_timestamp, 0);
    EXPECT_EQ(DBCellFindDef(N("a").c_str()), a);
    EXPECT_EQ(DBCellCreateDef(N("a").c_str(), nullptr), nullptr);

    // Renaming a cell placed in two parents flags both.
    CellDef *p1 = NewDef("p1"), *p2 = NewDef("p2"), *other = NewDef("other");
    Place(a, p1);
    Place(a, p2);
    // Sets the flags to a known value, since the placements above may have changed them. The
    // refused rename must leave that value alone, and the bits found after the successful one can
    // then be put down to the rename.
    p1->cd_flags = p2->cd_flags = CELL_AVAILABLE;
    EXPECT_FALSE(DBCellRenameDef(a, other->cd_name));
    EXPECT_EQ(p1->cd_flags, CELL_AVAILABLE);
    ASSERT_TRUE(DBCellRenameDef(a, N("b").c_str()));
    EXPECT_STREQ(a->cd_name, N("b").c_str());
    EXPECT_EQ(DBCellFindDef(N("a").c_str()), nullptr);
    EXPECT_EQ(DBCellFindDef(N("b").c_str()), a);
    for (CellDef *p : {p1, p2})
        EXPECT_EQ(p->cd_flags & (CELL_MODIFIED | CELL_NEEDS_STAMP),
                  CELL_MODIFIED | CELL_NEEDS_STAMP);

    // Deleting needs every instance gone; the name may then be used again.
    EXPECT_FALSE(DBCellDeleteDef(a));
    // The order inside the loop matters. DBUnlinkUseId is given the parent, which DBDeleteCell
    // clears in the use, and DBCellDeleteUse refuses a use that is still placed. Deleting the use
    // takes it off the cd_parents list, so the loop moves on to the next instance and ends.
    while (a->cd_parents != nullptr) {
        CellUse *use = a->cd_parents;
        DBUnlinkUseId(use, use->cu_parent);
        DBDeleteCell(use);
        EXPECT_TRUE(DBCellDeleteUse(use));
    }
    EXPECT_TRUE(DBCellDeleteDef(a));
    EXPECT_EQ(DBCellFindDef(N("b").c_str()), nullptr);
    CellDef *again = DBCellCreateDef(N("b").c_str(), nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->cd_serial, 0u);

    testing::internal::CaptureStdout();
    DBCellPrintList(nullptr, 0, 0, DB_LIST_ALL);
    std::string all = testing::internal::GetCapturedStdout();
    EXPECT_EQ(all.find("Cell currently loaded:\n"), 0u);
    // The four leading blanks and the newline pin the match to a whole line of the listing, so a
    // longer cell name that merely contains this one does not satisfy it.
    EXPECT_NE(all.find("    " + N("b") + "\n"), std::string::npos);
    EXPECT_NE(all.find("    " + N("p1") + "\n"), std::string::npos);
}

TEST_F(CellTest, FlagsAndEnumeration)
{
    CellDef *d = DBCellCreateDef(N("d").c_str(), nullptr);
    // Setting the modified state raises two bits, clearing it takes back only CELL_MODIFIED. A
    // cell that has been changed therefore still asks for a new timestamp after it is marked
    // unmodified.
    DBCellSetModified(d, true);
    EXPECT_TRUE(DBCellGetModified(d));
    EXPECT_EQ(d->cd_flags, CELL_MODIFIED | CELL_NEEDS_STAMP);
    DBCellSetModified(d, false);
    EXPECT_FALSE(DBCellGetModified(d));
    EXPECT_EQ(d->cd_flags, CELL_NEEDS_STAMP);
    // Raises CELL_NOT_FOUND by hand to show that DBCellSetAvail clears it while setting
    // CELL_AVAILABLE. Clearing availability afterwards does not bring CELL_NOT_FOUND back, so both
    // bits end up off.
    d->cd_flags |= CELL_NOT_FOUND;
    DBCellSetAvail(d);
    EXPECT_EQ(d->cd_flags & (CELL_AVAILABLE | CELL_NOT_FOUND), CELL_AVAILABLE);
    DBCellClearAvail(d);
    EXPECT_EQ(d->cd_flags & (CELL_AVAILABLE | CELL_NOT_FOUND), 0);

    CellUse *yankUse;
    CellDef *yank;
    // The first call makes the definition and a use that has no parent and is expanded in every
    // window (all mask bits set). The second call below, with the same name, hands back the same
    // definition but a fresh use.
    DBNewYank(N("__yank__").c_str(), &yankUse, &yank);
    ASSERT_NE(yank, nullptr);
    EXPECT_EQ(yank->cd_flags, CELL_AVAILABLE | CELL_INTERNAL);
    EXPECT_EQ(yankUse->cu_def, yank);
    EXPECT_EQ(yankUse->cu_parent, nullptr);
    EXPECT_EQ(yankUse->cu_expandMask, ~0);
    CellUse *second;
    CellDef *same;
    DBNewYank(N("__yank__").c_str(), &second, &same);
    EXPECT_EQ(same, yank);
    EXPECT_NE(second, yankUse);

    // Mask 0 visits every cell, internal ones too; a mask only those with a bit.
    struct Seen {
        bool d = false, yank = false;
        CellDef *dd, *yy;
    } seen;
    seen.dd = d;
    seen.yy = yank;
    auto visit = [](CellDef *def, ClientData cd) -> int {
        Seen *s = (Seen *)cd;
        if (def == s->dd) s->d = true;
        if (def == s->yy) s->yank = true;
        return 0;
    };
    EXPECT_EQ(DBCellEnumDefs(0, visit, (ClientData)&seen), 0);
    EXPECT_TRUE(seen.d && seen.yank);
    // Clears both results for the next pass but keeps the two definitions that the callback
    // compares against.
    seen = Seen{false, false, d, yank};
    DBCellEnumDefs(CELL_INTERNAL, visit, (ClientData)&seen);
    EXPECT_TRUE(seen.yank);
    EXPECT_FALSE(seen.d);
    // A non-zero result from the callback stops the enumeration and is passed back to the caller;
    // a complete pass returned 0 above.
    EXPECT_EQ(DBCellEnumDefs(0, [](CellDef *, ClientData) -> int { return 1; }, nullptr), 1);
}

TEST_F(CellTest, ListingsOfLoadedTopParentsAndChildren)
{
    CellDef *top = NewDef("top"), *mid = NewDef("mid"), *leaf = NewDef("leaf");
    CellDef *sel = NewDef("__sel__");
    sel->cd_flags |= CELL_INTERNAL;
    CellDef *picked = NewDef("picked");
    // The leaf ends up with three instances, one in mid and two in top. This lets the listings
    // below show that repeated placements in either direction, parents or children, are reported
    // once.
    Place(mid, top);
    Place(leaf, mid);
    Place(leaf, top);
    Place(leaf, top);
    Place(picked, sel);     // only in the selection cell: still top-level
    selection = sel;

    testing::internal::CaptureStdout();
    DBCellPrintList(nullptr, 0, 0, DB_LIST_TOP);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Top level cells are:\n"), std::string::npos);
    EXPECT_NE(out.find("    " + N("top") + "\n"), std::string::npos);
    EXPECT_NE(out.find("    " + N("picked") + "\n"), std::string::npos);
    EXPECT_EQ(out.find(N("mid")), std::string::npos);
    EXPECT_EQ(out.find(N("__sel__")), std::string::npos);

    testing::internal::CaptureStdout();
    DBCellPrintList(leaf->cd_name, 1, 0, 0);
    out = testing::internal::GetCapturedStdout();
    // Each parent once, in the order of the instance list (newest first).
    EXPECT_EQ(out, "Cell " + N("leaf") + "'s parents are:\n    " + N("top") + "\n    " + N("mid")
                       + "\n");
    // Although top holds leaf twice and is printed once, the listing must not leave a value behind
    // in the cd_client field of the parent.
    EXPECT_EQ(top->cd_client, (ClientData)0);

    testing::internal::CaptureStdout();
    DBCellPrintList(top->cd_name, 0, 1, 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Cell " + N("top") + "'s children are:\n"), 0u);
    EXPECT_NE(out.find("    " + N("mid") + "\n"), std::string::npos);
    // Placed twice in top, listed once.
    size_t leafAt = out.find("    " + N("leaf") + "\n");
    // The second search starts one character past the first match, so it succeeds only if the same
    // line occurs again.
    EXPECT_NE(leafAt, std::string::npos);
    EXPECT_EQ(out.find("    " + N("leaf") + "\n", leafAt + 1), std::string::npos);
    EXPECT_EQ(out.find("    " + N("top") + "\n"), std::string::npos);

    testing::internal::CaptureStdout();
    DBCellPrintList(mid->cd_name, 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Cell " + N("mid") + " is currently loaded.\n");

    testing::internal::CaptureStderr();
    DBCellPrintList(N("nosuch").c_str(), 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cell " + N("nosuch") + " is not currently loaded.\n");

    // Without a name: the selected cells.
    testing::internal::CaptureStdout();
    DBCellPrintList(nullptr, 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Cell " + N("picked") + " is currently loaded.\n");
    selection = nullptr;
    testing::internal::CaptureStdout();
    DBCellPrintList(nullptr, 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No cells selected.\n");
}

TEST_F(CellTest, ClearingAndMovingContents)
{
    CellDef *def = NewDef("def"), *child = NewDef("child");
    // Already empty: the single tiles stay.
    Tile *cellTile = TR(def->cd_planes[PL_SUBCELL]->pl_left);
    Tile *paintTile = TR(def->cd_planes[PL_TECHDEPBASE]->pl_left);
    DBDefClearAll(def);
    EXPECT_EQ(TR(def->cd_planes[PL_SUBCELL]->pl_left), cellTile);
    EXPECT_EQ(TR(def->cd_planes[PL_TECHDEPBASE]->pl_left), paintTile);

    Paint(child, R(0, 0, 10, 10), "metal1");
    Paint(def, R(-5, -5, 5, 5), "ndiff");
    CellUse *use = Place(child, def, Translate(100, 0));
    Rect lr = R(1, 1, 1, 1);
    DBPutLabel(def, &lr, GEO_NORTH, "lab", Type("ndiff"));
    // The box is the union of paint, label and use. The child's 0..10 square moved by 100 reaches
    // x 110 and y 10, the paint begins at -5, and the point label at (1, 1) lies within both and
    // adds nothing.
    DBRecomputeCellBbox(def);
    EXPECT_TRUE(SameRect(def->cd_bbox, R(-5, -5, 110, 10)));

    // Moving the contents makes the uses belong to the receiver.
    CellDef *dst = NewDef("dst");
    // A member-wise copy that remembers dst's own plane and identifier table pointers. The
    // transfer overwrites them in dst, and without this copy they could not be put back at the end
    // of the exchange.
    CellDef own = *dst;
    DBDefTransferContents(def, dst);
    EXPECT_EQ(use->cu_parent, dst);
    EXPECT_EQ(dst->cd_labels, def->cd_labels);
    EXPECT_TRUE(SameRect(dst->cd_bbox, def->cd_bbox));
    // After the first transfer both cells refer to one label list, as just checked. Moving the
    // contents back makes def the parent of the use again, which has to happen before def is
    // cleared below.
    DBDefTransferContents(dst, def);
    EXPECT_EQ(use->cu_parent, def);
    // dst gets its own (empty) contents back.
    for (int p = 0; p < MAXPLANES; p++)
        dst->cd_planes[p] = own.cd_planes[p];
    // No label was ever put into dst itself, so null restores its own state. Leaving the old
    // pointers would make dst share labels with def, which frees them in the clearing that
    // follows.
    dst->cd_labels = dst->cd_lastLabel = nullptr;
    dst->cd_idHash = own.cd_idHash;

    DBDefClearAll(def);
    EXPECT_TRUE(SameRect(def->cd_bbox, R(0, 0, 1, 1)));
    EXPECT_EQ(def->cd_labels, nullptr);
    EXPECT_EQ(def->cd_lastLabel, nullptr);
    EXPECT_EQ(child->cd_parents, nullptr);   // the use went with the plane
    for (int p = 0; p < DBNumPlanes; p++) {
        Rect r;
        EXPECT_FALSE(DBBoundPlane(def->cd_planes[p], &r)) << p;
    }
    EXPECT_EQ(CheckCellPlane(def, {}), "");
    // The identifier table was emptied too.
    CellUse *again = Place(child, def);
    // Had the identifier of the earlier use stayed in the table, number 0 would be taken and this
    // use would get the suffix _1.
    EXPECT_STREQ(again->cu_id, (N("child") + "_0").c_str());
}

TEST_F(CellTest, PropertiesAreKeptAndFreedWithTheCell)
{
    CellDef *def = NewDef("props");
    // Starts as true so that the check after the lookup proves DBPropLookup wrote false for a
    // missing property.
    bool found = true;
    EXPECT_EQ(DBPropLookup(def, "x", &found), nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(DBPropForEach(def, [](const char *, ClientData) -> int { return 7; }), 0);
    char *v1 = StrDup(nullptr, "one");
    // The cell keeps the very pointer it is given, as the lookup below compares addresses. The
    // string therefore has to be allocated and is not freed here; it goes with the cell.
    DBPropSet(def, "x", v1);
    // A property may exist with a null value. The returned pointer alone cannot tell that from a
    // missing property, so callers have to look at found.
    DBPropSet(def, "y", nullptr);
    EXPECT_EQ(DBPropLookup(def, "x", &found), v1);
    EXPECT_TRUE(found);
    EXPECT_EQ(DBPropLookup(def, "y", &found), nullptr);
    EXPECT_TRUE(found);
    EXPECT_EQ(DBPropForEach(def, [](const char *name, ClientData) -> int {
                  return name[0] == 'x' ? 3 : 0;
              }),
              3);
    EXPECT_TRUE(DBCellDeleteDef(def));
}

// ---- uses and the subcell plane ----

TEST_F(CellTest, OverlappingUsesShareTilesAndDuplicatesAreFound)
{
    CellDef *parent = NewDef("parent"), *child = NewDef("child");
    Paint(child, R(0, 0, 10, 10), "metal1");
    CellUse *a = Place(child, parent);
    CellUse *b = Place(child, parent, Translate(5, 5));
    // The boxes are 0..10 and 5..15 in both directions, so they share the square 5..10. The point
    // (7, 7) lies in it, and the tile found there must list both uses.
    EXPECT_EQ(CheckCellPlane(parent, {a, b}), "");
    Point p = {7, 7};
    Tile *overlap = TiSrPoint(nullptr, parent->cd_planes[PL_SUBCELL], &p);
    CellTileBody *list = (CellTileBody *)TiGetBody(overlap);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->ctb_next, nullptr);
    EXPECT_EQ(list->ctb_use, b);    // the newer first
    EXPECT_EQ(list->ctb_next->ctb_use, a);
    EXPECT_TRUE(DBIsChild(a, Root(parent)));

    // A copy exactly on a is found; a use already placed finds itself.
    CellUse *copy = DBCellCreateUse(child, nullptr);
    EXPECT_EQ(DBCellFindDup(copy, parent), a);
    EXPECT_EQ(DBCellFindDup(b, parent), b);
    // One unit of displacement is enough for the copy to stop being a duplicate. The copy has not
    // been placed, so it can be deleted without taking it out of a plane first.
    Transform moved = Translate(1, 0);
    DBSetTrans(copy, &moved);
    EXPECT_EQ(DBCellFindDup(copy, parent), nullptr);
    EXPECT_TRUE(DBCellDeleteUse(copy));

    // Deleting one leaves only the other, merged back into maximal strips.
    DBDeleteCell(b);
    EXPECT_EQ(b->cu_parent, nullptr);
    EXPECT_FALSE(DBCellDeleteUse(a));
    EXPECT_EQ(CheckCellPlane(parent, {a}), "");
    // Bottom strip, the row with a and its sides, top strip.
    EXPECT_EQ(planecheck::AllTiles(parent->cd_planes[PL_SUBCELL]).size(), 5u);
    EXPECT_TRUE(DBCellDeleteUse(b));
}

TEST_F(CellTest, RandomPlacementsKeepTheSubcellPlaneExact)
{
    // A fixed seed repeats the same sequence on each run, so the step number in a failure message
    // leads back to the same state.
    std::mt19937 rng(12345);
    CellDef *parent = NewDef("parent");
    std::vector<CellDef *> kids;
    for (int i = 0; i < 8; i++) {
        std::string name = std::string("kid") + std::to_string(i);
        CellDef *k = NewDef(name.c_str());
        int w = 3 + (int)(rng() % 20), h = 3 + (int)(rng() % 20);
        Paint(k, R(0, 0, w, h), "metal1");
        kids.push_back(k);
    }
    std::vector<CellUse *> placed;
    for (int step = 0; step < 400; step++) {
        // Two steps in three place a use and one removes, so the parent fills up over the run. The
        // test for an empty list also protects the removal branch, where rng() % placed.size()
        // would otherwise divide by zero.
        if (placed.empty() || rng() % 3 != 0) {
            CellDef *k = kids[rng() % kids.size()];
            Transform t = Orient(*kOrientations[rng() % 6], (int)(rng() % 120) - 60,
                                 (int)(rng() % 120) - 60);
            CellUse *use = DBCellCreateUse(k, nullptr);
            // About a quarter of the uses become arrays of up to 3 by 3 elements. Separations from
            // -15 to 14 let elements overlap, run backwards or coincide.
            if (rng() % 4 == 0)
                DBMakeArray(use, &GeoIdentityTransform, 0, 0, (int)(rng() % 3), (int)(rng() % 3),
                            (int)(rng() % 30) - 15, (int)(rng() % 30) - 15);
            // The array and the transform are both set before the use is placed, because the tiles
            // are split along cu_bbox and that box depends on both. Changing either on a placed
            // use would leave the tiles at the old box.
            DBSetTrans(use, &t);
            // The use was created without an identifier and receives one here. The lookup by
            // restId at the end of the test depends on it.
            DBLinkUseId(use, parent);
            DBPlaceCell(use, parent);
            placed.push_back(use);
        } else {
            size_t i = rng() % placed.size();
            CellUse *use = placed[i];
            placed.erase(placed.begin() + (long)i);
            DBUnlinkUseId(use, parent);
            DBDeleteCell(use);
            DBCellDeleteUse(use);
        }
        std::string err = CheckCellPlane(parent, placed);
        ASSERT_EQ(err, "") << "after step " << step;

        // The plain listing of the uses under an area meets what the search
        // with contexts meets, in its order (an array only where one of its
        // elements lies under the area).
        int x = (int)(rng() % 160) - 80, y = (int)(rng() % 160) - 80;
        Rect area = R(x, y, x + 1 + (int)(rng() % 40), y + 1 + (int)(rng() % 40));
        // A parentless use on the stack with the identity transform makes the search start at the
        // parent itself, so scx_area can be given directly in the parent's coordinates.
        CellUse root{};
        root.cu_def = parent;
        root.cu_transform = GeoIdentityTransform;
        HierContext scx;
        scx.scx_use = &root;
        scx.scx_x = scx.scx_y = 0;
        scx.scx_area = area;
        scx.scx_trans = GeoIdentityTransform;
        std::vector<CellUse *> searched;
        DBSrUsesInArea(
            &scx,
            [](HierContext *c, ClientData cd) -> int {
                ((std::vector<CellUse *> *)cd)->push_back(c->scx_use);
                // Returning 2 skips the remaining elements of the current array. Returning 0 would
                // report an array once for each element under the area, while DBUsesInArea names
                // it once.
                return 2;
            },
            (ClientData)&searched);
        ASSERT_EQ(DBUsesInArea(parent, area), searched) << "after step " << step;
    }

    // The same boxes placed in another order make the same tiles.
    CellDef *other = NewDef("other");
    std::vector<CellUse *> copies;
    // Places copies in the reverse order of placed. Being new uses they have other serials, so the
    // two planes cannot be compared list by list; the lists are checked against the copies, and
    // between the planes only the tile rectangles are compared.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        CellUse *c = DBCellCreateUse((*it)->cu_def, nullptr);
        DBSetArray(*it, c);
        DBSetTrans(c, &(*it)->cu_transform);
        DBPlaceCell(c, other);
        copies.push_back(c);
    }
    EXPECT_EQ(CheckCellPlane(other, copies), "");
    std::vector<Rect> a = TileRects(parent), b = TileRects(other);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++)
        EXPECT_TRUE(SameRect(a[i], b[i]));

    // Some of the uses removed together go one by one; all of them go at
    // once, their identifiers free again.
    std::vector<CellUse *> half(placed.begin(), placed.begin() + (long)placed.size() / 2);
    std::vector<CellUse *> rest(placed.begin() + (long)placed.size() / 2, placed.end());
    ASSERT_FALSE(rest.empty());
    // Copies the identifier as a string, because the use that holds it is removed before the
    // lookup needs it.
    std::string restId = rest.front()->cu_id;
    DBDeleteAllCells(parent, half);
    EXPECT_EQ(CheckCellPlane(parent, rest), "");
    DBDeleteAllCells(parent, rest);
    // With the last use gone, all splits have to be undone and a single tile fills the plane
    // again.
    EXPECT_EQ(planecheck::AllTiles(parent->cd_planes[PL_SUBCELL]).size(), 1u);
    EXPECT_EQ(DBFindUseById(restId.c_str(), parent), nullptr);
}

TEST_F(CellTest, UsesOfOneBoxAreListedInCreationOrder)
{
    // The order a file and listings show follows creation, not addresses.
    CellDef *parent = NewDef("parent"), *child = NewDef("child");
    Paint(child, R(0, 0, 4, 4), "metal1");
    std::vector<std::string> made;
    std::vector<void *> junk;
    // The uses have the same definition and transform, so their boxes coincide and one tile lists
    // all thirty of them. Position cannot decide the order then, only the serial can.
    for (int i = 0; i < 30; i++) {
        // Allocations of other sizes in between shuffle the addresses.
        junk.push_back(mallocZamix((size_t)(16 + (i * 37) % 200)));
        std::string id = std::string("u") + std::to_string(i);
        CellUse *u = Place(child, parent, GeoIdentityTransform, id.c_str());
        made.push_back(u->cu_id);
        // Freeing every second block at once while keeping the others leaves holes of varying
        // size, which later allocations may fill out of address order.
        if (i % 2) {
            freeZamix(junk.back());
            junk.pop_back();
        }
    }
    for (void *j : junk)
        freeZamix(j);
    std::vector<std::string> listed = EnumIds(parent);
    // made was filled oldest first, while a tile lists its uses by descending serial, so the
    // expected order is the reverse: u29 down to u0.
    std::reverse(made.begin(), made.end());
    EXPECT_EQ(listed, made);
}

TEST_F(CellTest, IdentifiersAreLinkedRenamedAndMadeUnique)
{
    CellDef *parent = NewDef("parent");
    CellDef *inv = DBCellCreateDef((N("lib") + "/inv").c_str(), nullptr);
    DBCellSetAvail(inv);
    Paint(inv, R(0, 0, 4, 4), "poly");
    // The explicit identifiers inv_0 and inv_2 leave a gap. The next generated number must fill it
    // with 1, and the one after has to step over 2 to reach 3.
    CellUse *i0 = Place(inv, parent, Translate(0, 0), "inv_0");
    Place(inv, parent, Translate(10, 0), "inv_2");
    // Lowest free after the last "/".
    CellUse *i1 = Place(inv, parent, Translate(20, 0));
    EXPECT_STREQ(i1->cu_id, "inv_1");
    CellUse *i3 = Place(inv, parent, Translate(30, 0));
    EXPECT_STREQ(i3->cu_id, "inv_3");
    // A freed identifier is the lowest free again.
    DBUnlinkUseId(i1, parent);
    DBDeleteCell(i1);
    DBCellDeleteUse(i1);
    CellUse *again = Place(inv, parent, Translate(40, 0));
    EXPECT_STREQ(again->cu_id, "inv_1");
    EXPECT_EQ(DBFindUseById("inv_1", parent), again);

    // A taken identifier cannot be linked or given.
    CellUse *clash = DBCellCreateUse(inv, "inv_0");
    EXPECT_FALSE(DBLinkUseId(clash, parent));
    EXPECT_TRUE(DBCellDeleteUse(clash));
    EXPECT_FALSE(DBUseSetId(i3, "inv_0"));
    EXPECT_STREQ(i3->cu_id, "inv_3");

    // Renaming to the identifier it has records nothing.
    UndoFlush();
    parent->cd_flags = CELL_AVAILABLE;
    EXPECT_TRUE(DBUseSetId(i0, "inv_0"));
    EXPECT_EQ(parent->cd_flags, CELL_AVAILABLE);
    UndoCloseGroup();
    EXPECT_EQ(UndoBackward(1), 0);
    EXPECT_TRUE(DBUseSetId(i0, "first"));
    EXPECT_EQ(DBFindUseById("first", parent), i0);
    EXPECT_EQ(DBFindUseById("inv_0", parent), nullptr);
    EXPECT_TRUE(parent->cd_flags & CELL_MODIFIED);

    // Duplicates (as a file may hold them) are reported and renamed with the
    // full name of the definition.
    CellDef *p2 = NewDef("p2");
    // These uses are placed without DBLinkUseId, which would refuse the second "dup". This is how
    // two equal identifiers and a missing one come to stand side by side in p2.
    CellUse *d1 = DBCellCreateUse(inv, "dup");
    DBPlaceCell(d1, p2);
    CellUse *d2 = DBCellCreateUse(inv, "dup");
    Transform t10 = Translate(10, 0), t20 = Translate(20, 0);
    DBSetTrans(d2, &t10);
    DBPlaceCell(d2, p2);
    CellUse *none = DBCellCreateUse(inv, nullptr);
    DBSetTrans(none, &t20);
    DBPlaceCell(none, p2);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // One of the two "dup" uses keeps its identifier; the other one and the use without any get
    // the suffixes _0 and _1. The report goes to stderr and the new identifiers to stdout, hence
    // the two captures.
    DBMakeUseIdsUnique(p2, true);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Duplicate instance-id for cell " + N("lib") + "/inv (dup) will be renamed\n"),
              std::string::npos);
    std::string full = N("lib") + "/inv";
    EXPECT_NE(out.find("Setting instance-id of cell " + full + " to " + full + "_0\n"),
              std::string::npos);
    EXPECT_NE(out.find("Setting instance-id of cell " + full + " to " + full + "_1\n"),
              std::string::npos);
    std::set<std::string> ids;
    // Looking each use up by its identifier shows that the table was brought up to date along with
    // the cu_id fields. The checks do not fix which of the duplicates keeps "dup".
    for (CellUse *u : {d1, d2, none}) {
        ASSERT_NE(u->cu_id, nullptr);
        ids.insert(u->cu_id);
        EXPECT_EQ(DBFindUseById(u->cu_id, p2), u);
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids.count("dup"), 1u);
}

TEST_F(CellTest, UseIdentifiersArePrintedWithSubscripts)
{
    CellDef *child = NewDef("child");
    CellUse *use = DBCellCreateUse(child, "arr");
    HierContext scx = Context(use, R(0, 0, 1, 1));
    char buf[64];
    // A subscript is printed only for a direction whose two limits differ. When both do, y comes
    // before x: x 2 and y 1 give "arr[1,2]". The last case has limits running downward, which
    // still count as an array, and prints the indices unchanged.
    struct Case {
        int xlo, xhi, ylo, yhi, x, y;
        const char *text;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, "arr"},        {0, 0, 0, 4, 0, 3, "arr[3]"},
        {0, 2, 0, 0, 2, 0, "arr[2]"},     {0, 2, 0, 1, 2, 1, "arr[1,2]"},
        {3, 0, 5, 4, 1, 4, "arr[4,1]"},
    };
    for (const Case &c : cases) {
        use->cu_array = ArrayInfo{c.xlo, c.xhi, c.ylo, c.yhi, 10, 10};
        scx.scx_x = c.x;
        scx.scx_y = c.y;
        // The returned pointer is the terminating null, so a caller can go on writing from there.
        char *end = DBPrintUseId(&scx, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(end, buf + strlen(c.text));
    }
    // Cut at size - 1 and always ended.
    char small[5];
    // The context still holds the last case, whose full text is "arr[4,1]". A buffer of five takes
    // the first four characters and the null.
    char *end = DBPrintUseId(&scx, small, sizeof small);
    EXPECT_STREQ(small, "arr[");
    EXPECT_EQ(end, small + 4);
    CellUse *anon = DBCellCreateUse(child, nullptr);
    scx.scx_use = anon;
    EXPECT_EQ(DBPrintUseId(&scx, buf, sizeof buf), buf);
    EXPECT_STREQ(buf, "");
    DBCellDeleteUse(use);
    DBCellDeleteUse(anon);
}

TEST_F(CellTest, ArrayGeometry)
{
    CellDef *child = NewDef("child");
    Paint(child, R(0, 0, 10, 5), "metal1");
    CellUse *use = DBCellCreateUse(child, "a");

    // Boxes: separations of either sign extend the box that way.
    DBMakeArray(use, &GeoIdentityTransform, 0, 0, 3, 1, 20, -8);
    EXPECT_TRUE(SameRect(use->cu_bbox, R(0, -8, 70, 5)));
    DBMakeArray(use, &GeoIdentityTransform, 3, 0, 0, 0, 20, 0);
    EXPECT_TRUE(SameRect(use->cu_bbox, R(0, 0, 70, 5)));
    // x first 3, x last 0: element 3 sits at the definition, 0 three steps right.
    Rect r;
    DBArrayElementArea(&child->cd_bbox, use, 3, 0, &r);
    EXPECT_TRUE(SameRect(r, R(0, 0, 10, 5)));
    DBArrayElementArea(&child->cd_bbox, use, 0, 0, &r);
    EXPECT_TRUE(SameRect(r, R(60, 0, 70, 5)));
    // The element's offset is counted from the first index: (3 - 0) steps of 20 give 60. The
    // orientation stays that of the definition, so t_a is 1.
    Transform *t = DBArrayElementTransform(use, 0, 0);
    EXPECT_EQ(t->t_c, 60);
    EXPECT_EQ(t->t_a, 1);

    // A quarter turn trades the index ranges and turns the separations.
    DBMakeArray(use, &Geo90Transform, 0, 0, 4, 1, 20, 0);
    EXPECT_EQ(use->cu_array.ar_xlo, 0);
    EXPECT_EQ(use->cu_array.ar_xhi, 1);
    EXPECT_EQ(use->cu_array.ar_ylo, 0);
    EXPECT_EQ(use->cu_array.ar_yhi, 4);
    EXPECT_EQ(use->cu_array.ar_xsep, 0);
    EXPECT_EQ(use->cu_array.ar_ysep, -20);

    // The overlap range, for areas in parent coordinates.
    struct Case {
        int xlo, xhi, xsep;
        Rect area;
        int lo, hi;
    } cases[] = {
        {0, 9, 20, R(25, 0, 45, 5), 1, 2},   // inside elements 1 and 2
        {0, 9, 20, R(30, 0, 40, 5), 1, 2},   // edges on element edges touch
        {0, 9, 20, R(-15, 0, -5, 5), 0, 0},  // before the first by less than a step
        {0, 9, 20, R(500, 0, 600, 5), 25, 9}, // beyond the last: empty
        {9, 0, 20, R(25, 0, 35, 5), 8, 8},   // indices running downward
        {0, 9, -20, R(-35, 0, -25, 5), 2, 2},
        {2, 2, 20, R(0, 0, 1000, 5), 2, 2},  // not an array
    };
    // Elements lie at multiples of the separation and are 10 wide. The range may include an
    // element the area does not reach: -15..-5 yields element 0 although it starts at 0. An empty
    // result shows as lo above hi, as with 500 / 20 = 25 against 9. With limits 9 to 0, index 9
    // sits at 0 and index 8 at 20..30, so 25..35 gives 8.
    for (const Case &c : cases) {
        use->cu_array = ArrayInfo{c.xlo, c.xhi, 0, 0, c.xsep, 0};
        DBSetTrans(use, &GeoIdentityTransform);
        int xlo, xhi, ylo, yhi;
        DBArrayOverlap(use, &c.area, &xlo, &xhi, &ylo, &yhi);
        EXPECT_EQ(xlo, c.lo) << Str(c.area) << " sep " << c.xsep;
        EXPECT_EQ(xhi, c.hi) << Str(c.area) << " sep " << c.xsep;
        // The y direction has one index and a separation of zero, so it must come out as 0 without
        // a division by that zero.
        EXPECT_EQ(ylo, 0);
        EXPECT_EQ(yhi, 0);
    }
    // Through a transform: the area is taken into the definition first.
    use->cu_array = ArrayInfo{0, 0, 0, 9, 0, 10};
    Transform turned = Orient(Geo90Transform, 100, 0);
    DBSetTrans(use, &turned);
    int xlo, xhi, ylo, yhi;
    Rect area = R(125, -10, 135, 0);    // definition y 25..35: elements 2 and 3
    DBArrayOverlap(use, &area, &xlo, &xhi, &ylo, &yhi);
    EXPECT_EQ(ylo, 2);
    EXPECT_EQ(yhi, 3);
    DBCellDeleteUse(use);
}

TEST_F(CellTest, BoundingBoxesFollowTheHierarchy)
{
    CellDef *top = NewDef("top"), *mid = NewDef("mid"), *leaf = NewDef("leaf");
    CellUse *midUse = Place(mid, top, Translate(100, 0));
    CellUse *leafUse = Place(leaf, mid, Orient(Geo180Transform, 0, 0));
    leafUse->cu_expandMask = 0x3;

    // An empty cell keeps (0, 0, 1, 1) and is placed again at every recompute.
    DBRecomputeCellBbox(leaf);
    EXPECT_TRUE(SameRect(leaf->cd_bbox, R(0, 0, 1, 1)));
    EXPECT_FALSE(areaChanges.empty());
    EXPECT_EQ(areaChanges[0].def, mid);
    // The mask is the complement of cu_expandMask: only windows in which the use is not expanded
    // show its box and need it redrawn.
    EXPECT_EQ(areaChanges[0].windowMask, ~0x3);

    // Forgets the changes recorded so far and sets the flags anew, so that what is counted below
    // comes from the paint alone.
    ResetRecords();
    top->cd_flags = mid->cd_flags = CELL_AVAILABLE;
    Paint(leaf, R(0, 0, 10, 20), "ndiff");
    // One paint in the leaf travels up two levels. The half turn takes 0..10 by 0..20 to -10..0 by
    // -20..0 in mid, and the shift by 100 makes that 90..100 in top.
    EXPECT_TRUE(SameRect(leaf->cd_bbox, R(0, 0, 10, 20)));
    EXPECT_TRUE(SameRect(leafUse->cu_bbox, R(-10, -20, 0, 0)));
    EXPECT_TRUE(SameRect(mid->cd_bbox, R(-10, -20, 0, 0)));
    EXPECT_TRUE(SameRect(midUse->cu_bbox, R(90, -20, 100, 0)));
    EXPECT_TRUE(SameRect(top->cd_bbox, R(90, -20, 100, 0)));
    EXPECT_EQ(mid->cd_flags & (CELL_CHILD_BOXES_CHANGED | CELL_MODIFIED | CELL_NEEDS_STAMP),
              CELL_CHILD_BOXES_CHANGED | CELL_MODIFIED | CELL_NEEDS_STAMP);
    EXPECT_TRUE(top->cd_flags & CELL_CHILD_BOXES_CHANGED);
    EXPECT_EQ(CheckCellPlane(mid, {leafUse}), "");
    EXPECT_EQ(CheckCellPlane(top, {midUse}), "");
    // The union of the old and new box is redrawn in each parent.
    ASSERT_EQ(areaChanges.size(), 2u);
    EXPECT_EQ(areaChanges[0].def, mid);
    EXPECT_TRUE(SameRect(areaChanges[0].area, R(-10, -20, 0, 0)));
    EXPECT_TRUE(areaChanges[0].typed);
    EXPECT_EQ(areaChanges[1].def, top);
    EXPECT_TRUE(SameRect(areaChanges[1].area, R(90, -20, 100, 0)));

    // Labels count, even zero wide; zero extents are widened.
    Rect point = R(50, 50, 50, 50);
    // The point label pulls the box of the leaf out to (50, 50) without adding width of its own.
    // In the cell lone it is the only content, so both extents would be zero, and each upper edge
    // moves to 51.
    DBPutLabel(leaf, &point, GEO_NORTH, "p", TT_SPACE);
    DBRecomputeCellBbox(leaf);
    EXPECT_TRUE(SameRect(leaf->cd_bbox, R(0, 0, 50, 50)));
    CellDef *lone = NewDef("lone");
    DBPutLabel(lone, &point, GEO_NORTH, "p", TT_SPACE);
    DBRecomputeCellBbox(lone);
    EXPECT_TRUE(SameRect(lone->cd_bbox, R(50, 50, 51, 51)));
}

TEST_F(CellTest, CellsMadeBeforeATechnologyBoundTheirChildren)
{
    // No planes known yet: a cell has its subcell plane only, and the uses
    // placed in it still make its box.
    const int planes = DBNumPlanes;
    // The number of planes is global, so the old value is kept and set back below; the painting
    // calls, and later tests, depend on it.
    DBNumPlanes = 0;
    CellDef *parent = NewDef("parent"), *child = NewDef("child");
    EXPECT_NE(parent->cd_planes[PL_SUBCELL], nullptr);
    EXPECT_EQ(parent->cd_planes[PL_DRC_CHECK], nullptr);
    Rect r = R(0, 0, 8, 4);
    DBPutLabel(child, &r, GEO_NORTH, "c", TT_SPACE);
    DBRecomputeCellBbox(child);
    CellUse *use = Place(child, parent, Translate(20, 30));
    // The child's box comes from its label alone, 8 by 4. Moved by (20, 30) it becomes 20..28 by
    // 30..34, and as the parent has no other contents that is its whole box.
    DBRecomputeCellBbox(parent);
    EXPECT_TRUE(SameRect(parent->cd_bbox, R(20, 30, 28, 34))) << Str(parent->cd_bbox);

    // Painting it once the technology's planes are known finds none of
    // them in this cell: nothing is painted, and nothing breaks.
    DBNumPlanes = planes;
    Rect p = R(0, 0, 4, 4);
    DBPaintRect(child, &p, Type("metal1"));
    DBEraseRect(child, &p, Type("metal1"));
    DBRecomputeCellBbox(child);
    EXPECT_TRUE(SameRect(child->cd_bbox, R(0, 0, 8, 4))) << Str(child->cd_bbox);

    // The use has to be out of the parent before the child can be deleted, since a definition with
    // instances is refused.
    DBUnlinkUseId(use, parent);
    DBDeleteCell(use);
    DBCellDeleteUse(use);
    EXPECT_TRUE(DBCellDeleteDef(child));
    EXPECT_TRUE(DBCellDeleteDef(parent));
}

TEST_F(CellTest, ABoxChangeReplacesOnlyTheInstancesAffected)
{
    CellDef *grand = NewDef("grand"), *parent = NewDef("parent");
    CellDef *many = NewDef("many"), *single = NewDef("single");
    Paint(many, R(0, 0, 5, 5), "metal1");
    Paint(single, R(0, 0, 5, 5), "metal1");
    std::vector<CellUse *> uses;
    // A grid of ten by ten instances with a step of 10. At size 5 it ends at 95, and at size 7 the
    // neighbours still do not overlap.
    for (int i = 0; i < 100; i++)
        uses.push_back(Place(many, parent, Translate(10 * (i % 10), 10 * (i / 10))));
    CellUse *s = Place(single, parent, Translate(-50, -50));
    uses.push_back(s);
    CellUse *pu = Place(parent, grand);
    DBRecomputeCellBbox(parent);

    // The unrelated cell changes: its one instance is placed again; the
    // parent keeps its box.
    ResetRecords();
    // The instance grows from -50..-45 to -50..-44, inside the parent's box of -50..95. The one
    // change is thus recorded in the parent, and none reaches the grandparent.
    Paint(single, R(0, 0, 6, 6), "metal1");
    EXPECT_EQ(areaChanges.size(), 1u);
    // The cell placed a hundred times grows: each instance once, the parent
    // recomputed once, so the grandparent sees one change.
    ResetRecords();
    Paint(many, R(0, 0, 7, 7), "metal1");
    // A hundred changes in the parent and one in the grandparent. Recomputing the parent after
    // each instance could move its box several times on the way to 97 and add further changes
    // above.
    EXPECT_EQ(areaChanges.size(), 101u);
    EXPECT_EQ(CheckCellPlane(parent, uses), "");
    EXPECT_EQ(CheckCellPlane(grand, {pu}), "");
    EXPECT_TRUE(SameRect(parent->cd_bbox, R(-50, -50, 97, 97)));
}
