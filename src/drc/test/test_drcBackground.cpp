// The check queue, the background checker and the interaction checks of
// subcells and arrays.

#include <chrono>
#include <string>
#include <vector>

#include "drc/drc.h"
#include "drc/drcInt.h"
#include "drc/test/drcTestSupport.h"
#include "signals/signals.h"
#include "textio/textio.h"

using namespace drctest;

namespace {

// The tiles of a type in a plane of a cell, as rectangles.
std::vector<std::string> TilesOf(CellDef *def, int plane, TileType type)
{
    // The rectangles come in the order of the search, and the expected lists in the tests are
    // written in that same order.
    std::vector<std::string> found;
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, type);
    DBSrPaintArea(
        nullptr, def->cd_planes[plane], &TiPlaneRect, &mask,
        [](Tile *tile, ClientData cd) -> int {
            Rect r;
            TiToRect(tile, &r);
            ((std::vector<std::string> *)cd)->push_back(Str(r));
            // Zero lets the search go on to the next tile.
            return 0;
        },
        (ClientData)&found);
    return found;
}

// A cell has checks waiting when its check plane holds a tile of any type but space; the first one
// found settles it.
bool HasChecks(CellDef *def)
{
    Tile *t = nullptr;
    DBSrPaintArea(nullptr, def->cd_planes[PL_DRC_CHECK], &TiPlaneRect, &DBAllButSpaceBits,
                  DBFirstTileFunc, (ClientData)&t);
    return t != nullptr;
}

std::vector<CellDef *> Pending()
{
    std::vector<CellDef *> list;
    for (DRCPendingCell *p = DRCPendingList; p != nullptr; p = p->dpc_next)
        list.push_back(p->dpc_def);
    return list;
}

// Starts each test with an empty queue, the checker switched on and a fixed step, whatever the
// test before it left behind.
class DrcBackground : public DrcTest {
protected:
    void SetUp() override
    {
        DrcTest::SetUp();
        // Nothing left from another test.
        drcResetPending();
        DRCBackgroundOn = 1;
        // The squares are 64 on a side; SquaresLieOnTheStepGridAlsoBelowZero takes its coordinates
        // from this number.
        DRCStepSize = 64;
    }

    // A cell that is not queued gets the largest size_t, which is greater than any real position.
    // A "less than" test against it would pass, so check the length of the list first, as the
    // queue test does.
    size_t Position(CellDef *def)
    {
        std::vector<CellDef *> list = Pending();
        for (size_t i = 0; i < list.size(); i++)
            if (list[i] == def)
                return i;
        return (size_t)-1;
    }

    CellUse *PlaceArray(CellDef *child, CellDef *parent, int nx, int ny, int xsep, int ysep,
                        const Transform &t = GeoIdentityTransform)
    {
        CellUse *use = DBCellCreateUse(child, nullptr);
        // The elements are numbered from 0, so nx of them end at nx - 1. The separations are from
        // one element's origin to the next: a 10-wide cell at 12 leaves gaps of 2.
        DBMakeArray(use, &t, 0, 0, nx - 1, ny - 1, xsep, ysep);
        EXPECT_TRUE(DBLinkUseId(use, parent));
        DBPlaceCell(use, parent);
        DBRecomputeCellBbox(parent);
        return use;
    }

    // Queues the whole of def and runs the checker to the end.
    void CheckWhole(CellDef *def)
    {
        Rect all = def->cd_bbox;
        DRCQueueCheck(def, TT_CHECKPAINT, &all);
        DRCFinishPending();
    }

    // Returns what DRCExplainArea prints, one string per line without its newline. Since a reason
    // is printed the first time it is met, a single string can stand for many violations.
    std::vector<std::string> Explained(CellDef *def, Rect area)
    {
        CellUse *root = Root(def);
        // Flushed before the capture so that earlier output stays out of it, and again before
        // reading so that nothing is still held back in the buffer.
        TxFlush();
        testing::internal::CaptureStdout();
        DRCExplainArea(root, &area);
        TxFlush();
        std::string out = testing::internal::GetCapturedStdout();
        std::vector<std::string> lines;
        for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(out.substr(at, nl - at));
        return lines;
    }
};

// ---- the queue ----

TEST_F(DrcBackground, QueueReachesEveryAncestorOnceAndPutsThemFirst)
{
    ReadRules({"width ndiff 2 \"w\""});
    CellDef *leaf = NewDef("leaf"), *p1 = NewDef("p1"), *p2 = NewDef("p2"), *g = NewDef("g");
    Paint(leaf, R(0, 0, 4, 4), "ndiff");
    // The leaf is used twice in p1, and p1 twice in g, so both are reached along several paths and
    // must still be queued once.
    Place(leaf, p1, Translate(10, 0));
    Place(leaf, p1, Translate(30, 0));
    Place(leaf, p2, Translate(0, 50));
    Place(p1, g, Translate(100, 0));
    Place(p2, g, Translate(0, 100));
    Place(p1, g, Translate(200, 0));
    Rect r = R(0, 0, 1, 1);
    DRCQueueCheck(leaf, TT_CHECKPAINT, &r);
    std::vector<CellDef *> list = Pending();
    ASSERT_EQ(list.size(), 4u);
    // Just the order of ancestor before descendant is tested; p1 and p2 may come in either order.
    EXPECT_LT(Position(g), Position(p1));
    EXPECT_LT(Position(g), Position(p2));
    EXPECT_LT(Position(p1), Position(leaf));
    EXPECT_LT(Position(p2), Position(leaf));
    // Each area grown by the halo (2), in each cell's coordinates.
    EXPECT_EQ(TilesOf(leaf, PL_DRC_CHECK, TT_CHECKPAINT), (std::vector<std::string>{"(-2,-2 3,3)"}));
    // The leaf's area grown to (-2,-2 3,3) moves by 10 and by 30. In g the box around both, (8,-2
    // 33,3), moves by 100 and by 200, while p2's (-2,48 3,53) moves up by 100.
    EXPECT_EQ(TilesOf(p1, PL_DRC_CHECK, TT_CHECKPAINT),
              (std::vector<std::string>{"(8,-2 13,3)", "(28,-2 33,3)"}));
    // g gets p1's two areas through each use of p1 (as their bounding box)
    // and p2's.
    EXPECT_EQ(TilesOf(g, PL_DRC_CHECK, TT_CHECKPAINT),
              (std::vector<std::string>{"(-2,148 3,153)", "(108,-2 133,3)", "(208,-2 233,3)"}));

    // Without an area the cell only comes to the head.
    DRCQueueCheck(leaf, TT_CHECKPAINT, nullptr);
    // The leaf was last in the list; it moves to the front without being entered a second time.
    EXPECT_EQ(Pending().front(), leaf);
    EXPECT_EQ(Pending().size(), 4u);
}

TEST_F(DrcBackground, ArrayInParentCoversFirstToLastElement)
{
    // No rules means no halo, so the areas below are not grown.
    ReadRules({});
    CellDef *leaf = NewDef("leaf"), *parent = NewDef("parent");
    Paint(leaf, R(0, 0, 4, 4), "ndiff");
    PlaceArray(leaf, parent, 3, 2, 10, 20);
    Rect r = R(1, 1, 2, 2);
    DRCQueueCheck(leaf, TT_CHECKPAINT, &r);
    // One box runs from the first element to the last: x from 1 to 2 + 2 * 10 = 22, y from 1 to 2
    // + 1 * 20 = 22. The elements get no areas of their own.
    EXPECT_EQ(TilesOf(parent, PL_DRC_CHECK, TT_CHECKPAINT),
              (std::vector<std::string>{"(1,1 22,22)"}));
}

TEST_F(DrcBackground, QueueThroughAHeavilyReusedCellStaysLinear)
{
    ReadRules({});
    // Five levels of 30 uses each: 30^5 paths from the leaf to the top.
    std::vector<CellDef *> level = {NewDef("l0")};
    Paint(level[0], R(0, 0, 2, 2), "ndiff");
    for (int l = 1; l <= 5; l++) {
        CellDef *up = NewDef(("l" + std::to_string(l)).c_str());
        for (int i = 0; i < 30; i++)
            Place(level.back(), up, Translate(i * 10, 0));
        DBRecomputeCellBbox(up);
        level.push_back(up);
    }
    Rect r = R(0, 0, 1, 1);
    auto t0 = std::chrono::steady_clock::now();
    DRCQueueCheck(level[0], TT_CHECKPAINT, &r);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Walking each path would come to 30^5 = 24,300,000 arrivals at the top, while handling each
    // cell once looks at 5 * 30 = 150 uses. The time limit is there to tell the two apart.
    EXPECT_LT(s, 2.0);
    EXPECT_EQ(Pending().front(), level[5]);
    EXPECT_EQ(Pending().size(), 6u);
    EXPECT_TRUE(HasChecks(level[5]));
}

// ---- the background run ----

TEST_F(DrcBackground, RunPaintsErrorsWhereTheViolationIsAndClearsTheChecks)
{
    ReadRules({"width ndiff 3 \"too narrow\""});
    CellDef *def = NewDef("run");
    Paint(def, R(0, 0, 2, 10), "ndiff");
    Paint(def, R(20, 0, 30, 10), "ndiff");
    // Cleared so that the test at the end of the first run shows the checker setting it, and not
    // the painting above.
    def->cd_flags &= ~CELL_MODIFIED;
    CheckWhole(def);
    EXPECT_TRUE(Pending().empty());
    EXPECT_FALSE(HasChecks(def));
    // From the strip's left edge at x = 0 the rule wants ndiff up to x = 3; the strip ends at 2,
    // so the missing part, 2 to 3, is the error. The 10-wide rectangle gives none.
    EXPECT_EQ(TilesOf(def, PL_DRC_ERROR, TT_ERROR_P), (std::vector<std::string>{"(2,0 3,10)"}));
    EXPECT_TRUE(def->cd_flags & CELL_MODIFIED);

    // Fixed: the errors go once the area is checked again.
    Paint(def, R(0, 0, 3, 10), "ndiff");
    Rect fixed = R(0, 0, 3, 10);
    DRCQueueCheck(def, TT_CHECKPAINT, &fixed);
    DRCFinishPending();
    EXPECT_TRUE(TilesOf(def, PL_DRC_ERROR, TT_ERROR_P).empty());
}

TEST_F(DrcBackground, InterruptedRunKeepsTheChecksAndTheOldErrors)
{
    ReadRules({"width ndiff 3 \"too narrow\""});
    CellDef *def = NewDef("interrupted");
    Paint(def, R(0, 0, 2, 10), "ndiff");
    CheckWhole(def);
    ASSERT_EQ(TilesOf(def, PL_DRC_ERROR, TT_ERROR_P).size(), 1u);
    // The layout is now correct, but the error tile from the first check is still there until a
    // check has run to its end.
    Paint(def, R(0, 0, 3, 10), "ndiff");
    Rect fixed = R(0, 0, 3, 10);
    DRCQueueCheck(def, TT_CHECKPAINT, &fixed);
    SigInterruptPending = 1;
    DRCRunBackground();
    SigInterruptPending = 0;
    // A run that is stopped must leave check tiles, old errors and queue entry together. If the
    // errors went first, the cell would look correct without having been checked.
    EXPECT_TRUE(HasChecks(def));
    EXPECT_EQ(TilesOf(def, PL_DRC_ERROR, TT_ERROR_P).size(), 1u);
    EXPECT_EQ(Pending().front(), def);
    // With the interrupt gone, the same queue entry is enough to finish the work; nothing is
    // queued again.
    DRCRunBackground();
    EXPECT_FALSE(HasChecks(def));
    EXPECT_TRUE(TilesOf(def, PL_DRC_ERROR, TT_ERROR_P).empty());
}

TEST_F(DrcBackground, SquaresLieOnTheStepGridAlsoBelowZero)
{
    ReadRules({});
    CellDef *def = NewDef("negative");
    // Old subcell errors are erased over the whole square that is checked.
    Paint(def, R(-60, 10, -59, 11), "error_s");
    Paint(def, R(-65, 10, -64, 11), "error_s");
    // This area lies in the square from -64 to 0, so the mark at -60 is erased and the one at -65,
    // a square further left, stays. Dividing -1 by 64 with rounding towards zero would give the
    // square from 0 to 64 instead and miss both.
    Rect r = R(-1, 0, 0, 1);
    DRCQueueCheck(def, TT_CHECKPAINT, &r);
    DRCFinishPending();
    EXPECT_EQ(TilesOf(def, PL_DRC_ERROR, TT_ERROR_S), (std::vector<std::string>{"(-65,10 -64,11)"}));
}

TEST_F(DrcBackground, CatchupWithTheSwitchOffChecksAndLeavesItOff)
{
    ReadRules({"width ndiff 3 \"too narrow\""});
    CellDef *def = NewDef("off");
    Paint(def, R(0, 0, 2, 10), "ndiff");
    DRCBackgroundOn = 0;
    Rect all = def->cd_bbox;
    DRCQueueCheck(def, TT_CHECKPAINT, &all);
    // With the switch off the background run leaves the queue alone, while DRCFinishPending below
    // works through it all the same and must not turn the switch on.
    DRCRunBackground();
    EXPECT_TRUE(HasChecks(def));
    DRCFinishPending();
    EXPECT_FALSE(HasChecks(def));
    EXPECT_EQ(DRCBackgroundOn, 0);
    EXPECT_EQ(TilesOf(def, PL_DRC_ERROR, TT_ERROR_P).size(), 1u);
}

TEST_F(DrcBackground, DeletedPendingCellIsDropped)
{
    ReadRules({});
    CellDef *gone = NewDef("gone"), *kept = NewDef("kept");
    Rect r = R(0, 0, 5, 5);
    DRCQueueCheck(gone, TT_CHECKPAINT, &r);
    DRCQueueCheck(kept, TT_CHECKPAINT, &r);
    // The definition goes away while the queue still has an entry for it; the run that follows
    // must get past that entry and still check the other cell.
    ASSERT_TRUE(DBCellDeleteDef(gone));
    DRCFinishPending();
    EXPECT_TRUE(Pending().empty());
    EXPECT_FALSE(HasChecks(kept));
}

TEST_F(DrcBackground, MarkTreeQueuesTheAreaInEveryCellBelow)
{
    ReadRules({});
    CellDef *leaf = NewDef("leaf"), *top = NewDef("top");
    Paint(leaf, R(0, 0, 10, 10), "ndiff");
    Place(leaf, top, Translate(100, 0));
    Paint(top, R(0, 0, 5, 5), "ndiff");
    DBRecomputeCellBbox(top);
    // In the leaf's coordinates the box starts at x = -105 and still covers all of it, so both
    // cells get checks. The leaf's parent is the top cell itself, hence two entries and not three.
    Rect box = R(-5, -5, 200, 20);
    DRCMarkTree(Root(top), &box);
    EXPECT_TRUE(HasChecks(top));
    EXPECT_TRUE(HasChecks(leaf));
    EXPECT_EQ(Pending().size(), 2u);
}

// ---- subcells and arrays ----

TEST_F(DrcBackground, InteractionAreas)
{
    ReadRules({"spacing ndiff ndiff 3 touching_ok \"apart\""});
    CellDef *leaf = NewDef("leaf");
    Paint(leaf, R(0, 0, 10, 10), "ndiff");
    Rect square = R(0, 0, 64, 64), found;

    // The leaves end at 10 and begin at 20; grown by 3 they reach 13 and 17 and do not meet.
    CellDef *far = NewDef("far");
    Place(leaf, far);
    Place(leaf, far, Translate(20, 0));
    DBRecomputeCellBbox(far);
    EXPECT_EQ(DRCInteractionArea(far, &square, 3, &found), 0);

    // A single subcell with no paint of the parent near it has nothing to interact with.
    CellDef *alone = NewDef("alone");
    Place(leaf, alone, Translate(5, 5));
    DBRecomputeCellBbox(alone);
    EXPECT_EQ(DRCInteractionArea(alone, &square, 3, &found), 0);

    CellDef *withPaint = NewDef("withPaint");
    Place(leaf, withPaint);
    Paint(withPaint, R(12, 0, 14, 10), "ndiff");
    ASSERT_EQ(DRCInteractionArea(withPaint, &square, 3, &found), 1);
    // The parent paint grown by 3, within the leaf's box grown by 3, and
    // within the square.
    EXPECT_TRUE(SameRect(found, R(9, 0, 13, 13))) << Str(found);
    Rect small = R(0, 0, 11, 64);
    ASSERT_EQ(DRCInteractionArea(withPaint, &small, 3, &found), 1);
    EXPECT_TRUE(SameRect(found, R(9, 0, 11, 13))) << Str(found);

    CellDef *array = NewDef("array");
    // The gaps of 2 are within the radius of 3, yet the answer is 0: elements of one array are no
    // interaction here, and are left to the array check. Parent paint 2 above them does count.
    PlaceArray(leaf, array, 4, 1, 12, 0);
    EXPECT_EQ(DRCInteractionArea(array, &square, 3, &found), 0);
    Paint(array, R(0, 12, 48, 14), "ndiff");
    EXPECT_EQ(DRCInteractionArea(array, &square, 3, &found), 1);
}

TEST_F(DrcBackground, ViolationsBetweenSubcellsBecomeSubcellErrors)
{
    ReadRules({"spacing ndiff ndiff 3 touching_ok \"apart\""});
    CellDef *leaf = NewDef("leaf"), *top = NewDef("top");
    Paint(leaf, R(0, 0, 10, 10), "ndiff");
    Place(leaf, top);
    Place(leaf, top, Translate(12, 0));
    DBRecomputeCellBbox(top);
    CheckWhole(top);
    // The gap runs from 10 to 12. Three units from the left leaf's edge reach 13, so the strip
    // from 12 to 13 is wrongly occupied; it is marked as a subcell error, not a paint error.
    EXPECT_EQ(TilesOf(top, PL_DRC_ERROR, TT_ERROR_S), (std::vector<std::string>{"(12,0 13,10)"}));
    EXPECT_TRUE(TilesOf(top, PL_DRC_ERROR, TT_ERROR_P).empty());
    EXPECT_EQ(Explained(top, R(0, 0, 30, 10)), (std::vector<std::string>{"apart"}));
}

TEST_F(DrcBackground, ViolationsBetweenArrayElementsAreFoundInBands)
{
    ReadRules({"spacing ndiff ndiff 3 touching_ok \"apart\""});
    CellDef *leaf = NewDef("leaf"), *top = NewDef("top");
    Paint(leaf, R(0, 0, 10, 10), "ndiff");
    PlaceArray(leaf, top, 5, 1, 12, 0);
    // The counter runs on from test to test, so what matters is whether it has changed since this
    // point.
    long long arrayTiles = drcStatArrayTiles.recent;
    CheckWhole(top);
    // The band next to the first element's right side, and the strip at
    // the array's right end.
    EXPECT_EQ(TilesOf(top, PL_DRC_ERROR, TT_ERROR_P), (std::vector<std::string>{"(12,0 13,10)"}));
    EXPECT_GT(drcStatArrayTiles.recent, arrayTiles);

    // Spaced farther than the halo: nothing to check.
    CellDef *wide = NewDef("wide");
    PlaceArray(leaf, wide, 5, 1, 14, 0);
    arrayTiles = drcStatArrayTiles.recent;
    CheckWhole(wide);
    EXPECT_TRUE(TilesOf(wide, PL_DRC_ERROR, TT_ERROR_P).empty());
    EXPECT_EQ(drcStatArrayTiles.recent, arrayTiles);

    // Elements overlapping each other: one's poly over the next one's
    // diffusion.
    CellDef *mixed = NewDef("mixed"), *over = NewDef("over");
    Paint(mixed, R(0, 0, 4, 4), "poly");
    Paint(mixed, R(6, 0, 10, 4), "ndiff");
    // At a separation of 6 the next element's poly, 0 to 4, lands at 6 to 10, exactly on this
    // element's ndiff.
    PlaceArray(mixed, over, 3, 1, 6, 0);
    EXPECT_EQ(Explained(over, R(-5, -5, 30, 10)),
              (std::vector<std::string>{"Can't overlap those layers"}));
}

TEST_F(DrcBackground, IllegalOverlapOfTwoCellsIsReported)
{
    // No rule line is needed for this report: each cell is legal by itself, and the complaint is
    // about (4,0 6,4), where the two cross.
    ReadRules({});
    CellDef *a = NewDef("a"), *b = NewDef("b"), *top = NewDef("top");
    Paint(a, R(0, 0, 10, 4), "ndiff");
    Paint(b, R(4, -2, 6, 6), "poly");
    Place(a, top);
    Place(b, top);
    DBRecomputeCellBbox(top);
    EXPECT_EQ(Explained(top, R(-5, -5, 15, 10)),
              (std::vector<std::string>{"Can't overlap those layers"}));
}

TEST_F(DrcBackground, ExactOverlapOfContacts)
{
    // The exact_overlap line names no distance; the width rule beside it brings one of 2.
    ReadRules({"exact_overlap pc", "width poly 2 \"poly\""});
    CellDef *c1 = NewDef("c1"), *c2 = NewDef("c2"), *same = NewDef("same");
    Paint(c1, R(0, 0, 4, 4), "pc");
    Paint(c2, R(0, 0, 4, 4), "pc");
    Place(c1, same);
    Place(c2, same);
    DBRecomputeCellBbox(same);
    EXPECT_EQ(Explained(same, R(-5, -5, 10, 10)), (std::vector<std::string>{"No errors found."}));

    CellDef *shifted = NewDef("shifted");
    Place(c1, shifted);
    // Moved by 1, the contacts share (1,0 4,4) but do not coincide.
    Place(c2, shifted, Translate(1, 0));
    DBRecomputeCellBbox(shifted);
    EXPECT_EQ(Explained(shifted, R(-5, -5, 10, 10)),
              (std::vector<std::string>{
                  "This layer can't abut or partially overlap between subcells"}));

    // A contact of one cell that is no rectangle, with parent paint in its
    // notch: its two tiles abut, and that is no error.
    CellDef *ell = NewDef("ell"), *notch = NewDef("notch");
    Paint(ell, R(0, 0, 8, 4), "pc");
    Paint(ell, R(0, 4, 4, 8), "pc");
    Place(ell, notch);
    Paint(notch, R(5, 5, 7, 7), "poly");
    DBRecomputeCellBbox(notch);
    EXPECT_EQ(Explained(notch, R(-5, -5, 15, 15)), (std::vector<std::string>{"No errors found."}));

    // Array elements sharing a contact on their border, exactly, and one
    // unit off.
    CellDef *edge = NewDef("edge"), *arr = NewDef("arr"), *arr2 = NewDef("arr2");
    Paint(edge, R(0, 0, 4, 4), "pc");
    Paint(edge, R(8, 0, 12, 4), "pc");
    Paint(edge, R(4, 0, 6, 2), "poly");
    // At a separation of 8 the right contact of one element, 8 to 12, coincides with the left
    // contact of the next. At 9, below, that one lies at 9 to 13, and the overlap is partial.
    PlaceArray(edge, arr, 3, 1, 8, 0);
    EXPECT_EQ(Explained(arr, R(-5, -5, 30, 10)), (std::vector<std::string>{"No errors found."}));
    PlaceArray(edge, arr2, 3, 1, 9, 0);
    EXPECT_EQ(Explained(arr2, R(-5, -5, 30, 10)),
              (std::vector<std::string>{
                  "This layer can't abut or partially overlap between array elements"}));
}

TEST_F(DrcBackground, FlatCheckCountsEachPiece)
{
    ReadRules({"width ndiff 3 \"too narrow\""});
    CellDef *def = NewDef("flat");
    // One narrow strip in each 300-wide piece of a 700 x 300 area.
    Paint(def, R(100, 100, 102, 110), "ndiff");
    Paint(def, R(400, 100, 402, 110), "ndiff");
    Paint(def, R(650, 100, 652, 110), "ndiff");
    Rect area = R(0, 0, 700, 300);
    TxFlush();
    testing::internal::CaptureStdout();
    // The strips lie far more than the halo inside their pieces, the last one 50 from either side
    // of the piece from 600 to 700, so none can be counted in two pieces.
    DRCCheckFlat(Root(def), &area);
    TxFlush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "3 total errors found.\n");
}

}  // namespace
