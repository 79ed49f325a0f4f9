// The database's undo clients replaying paint, label and use changes, and
// the timestamps with their mismatch list.

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "database/test/cellTestSupport.h"
#include "tiles/test/planeCheck.h"
#include "undo/undo.h"
#include "undo/test/undoTestSupport.h"

using namespace celltest;

namespace {

// Every tile of every paint plane: plane, rectangle, type.
using TileKey = std::tuple<int, int, int, int, int, int>;
std::vector<TileKey> PaintOf(CellDef *def)
{
    std::vector<TileKey> tiles;
    for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++)
        for (Tile *tp : planecheck::AllTiles(def->cd_planes[p]))
            tiles.push_back({p, LEFT(tp), BOTTOM(tp), RIGHT(tp), TOP(tp), TiGetType(tp)});
    std::sort(tiles.begin(), tiles.end());
    return tiles;
}

// The clients of the recorded events, oldest first, runs of one client
// counted once.
std::vector<std::string> EventRuns()
{
    std::vector<std::string> runs;
    for (const std::string &name : UndoTestEventClients()) {
        if (runs.empty() || runs.back() != name || name != "paint")
            runs.push_back(name);
    }
    return runs;
}

}  // namespace

TEST_F(CellTest, PaintIsRecordedPerCellAndUndoneExactly)
{
    CellDef *a = NewDef("a"), *b = NewDef("b");
    Rect r1 = R(0, 0, 10, 10), r2 = R(5, 5, 20, 8), r3 = R(-4, -4, 2, 30);
    DBPaintRect(a, &r1, Type("ndiff"));
    DBPaintRect(a, &r2, Type("poly"));      // nfet where they cross
    UndoCloseGroup();
    std::vector<TileKey> before = PaintOf(a);

    // A, then B, then A again in one command.
    DBPaintRect(a, &r3, Type("ndc"));
    DBPaintRect(b, &r1, Type("metal1"));
    DBPaintRect(a, &r1, Type("metal2"));
    UndoCloseGroup();
    EXPECT_EQ(EventRuns(),
              (std::vector<std::string>{"open cell", "paint", "|", "paint", "close cell",
                                        "open cell", "paint", "close cell", "open cell",
                                        "paint", "|"}));
    std::vector<TileKey> after = PaintOf(a), afterB = PaintOf(b);

    ResetRecords();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(PaintOf(a), before);
    EXPECT_EQ(PaintOf(b), PaintOf(NewDef("empty")));
    // Redrawn once per run of one cell; a run of A covers its rectangles.
    ASSERT_EQ(areaChanges.size(), 3u);
    EXPECT_EQ(areaChanges[0].def, a);
    EXPECT_EQ(areaChanges[1].def, b);
    EXPECT_EQ(areaChanges[2].def, a);
    EXPECT_TRUE(areaChanges[0].typed);
    EXPECT_EQ(areaChanges[0].windowMask, ~0);
    EXPECT_FALSE(queuedChecks.empty());

    EXPECT_EQ(UndoForward(1), 1);
    EXPECT_EQ(PaintOf(a), after);
    EXPECT_EQ(PaintOf(b), afterB);
    // The box followed the paint.
    EXPECT_TRUE(SameRect(a->cd_bbox, R(-4, -4, 20, 30)));

    // One batch: the last run of A and the command before it, on A alone,
    // are redrawn once, as one union.
    ResetRecords();
    EXPECT_EQ(UndoBackward(2), 2);
    EXPECT_EQ(areaChanges.size(), 3u);
    EXPECT_TRUE(SameRect(areaChanges.back().area, R(-4, -4, 20, 30)));
    EXPECT_TRUE(SameRect(a->cd_bbox, R(0, 0, 1, 1)));
}

TEST_F(CellTest, AnInterruptDoesNotCutAnUndoShort)
{
    CellDef *a = NewDef("a");
    std::vector<TileKey> empty = PaintOf(a);
    for (int i = 0; i < 50; i++) {
        Rect r = R(i * 3, 0, i * 3 + 2, 100 - i);
        DBPaintRect(a, &r, Type("ndc"));
    }
    UndoCloseGroup();
    TestInterrupt();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(PaintOf(a), empty);
    TestResetInterrupts();
}

TEST_F(CellTest, UsesComeBackWithTheirIdentifierTransformAndArray)
{
    CellDef *parent = NewDef("parent"), *child = NewDef("child");
    Paint(child, R(0, 0, 10, 10), "metal1");
    UndoCloseGroup();
    CellUse *use = DBCellCreateUse(child, "u1");
    DBMakeArray(use, &GeoIdentityTransform, 0, 0, 2, 3, 15, 12);
    Transform t = Orient(Geo270Transform, 7, 9);
    DBSetTrans(use, &t);
    use->cu_expandMask = 5;
    DBLinkUseId(use, parent);
    DBPlaceCell(use, parent);
    DBRecomputeCellBbox(parent);
    UndoCloseGroup();
    const Rect box = use->cu_bbox;
    const uint64_t serial = use->cu_serial;
    const Rect parentBox = parent->cd_bbox;

    ResetRecords();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(child->cd_parents, nullptr);
    EXPECT_EQ(DBFindUseById("u1", parent), nullptr);
    EXPECT_TRUE(SameRect(parent->cd_bbox, R(0, 0, 1, 1)));
    ASSERT_FALSE(areaChanges.empty());
    EXPECT_EQ(areaChanges.back().def, parent);
    EXPECT_TRUE(SameRect(areaChanges.back().area, box));
    EXPECT_FALSE(areaChanges.back().typed);
    ASSERT_FALSE(queuedChecks.empty());
    EXPECT_TRUE(SameRect(queuedChecks.back().area, box));

    EXPECT_EQ(UndoForward(1), 1);
    CellUse *back = DBFindUseById("u1", parent);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->cu_def, child);
    EXPECT_EQ(back->cu_parent, parent);
    EXPECT_TRUE(SameRect(back->cu_bbox, box));
    EXPECT_EQ(back->cu_serial, serial);
    EXPECT_EQ(back->cu_expandMask, 5);
    EXPECT_EQ(back->cu_transform.t_b, t.t_b);
    EXPECT_EQ(back->cu_transform.t_c, 7);
    EXPECT_EQ(back->cu_array.ar_yhi, 3);
    EXPECT_EQ(back->cu_array.ar_ysep, 12);
    EXPECT_TRUE(SameRect(parent->cd_bbox, parentBox));
    EXPECT_EQ(DBCellFindDup(back, parent), back);

    // Deleting, undone and redone.
    DBUnlinkUseId(back, parent);
    DBDeleteCell(back);
    DBCellDeleteUse(back);
    UndoCloseGroup();
    EXPECT_EQ(UndoBackward(1), 1);
    back = DBFindUseById("u1", parent);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SameRect(back->cu_bbox, box));
    EXPECT_EQ(UndoForward(1), 1);
    EXPECT_EQ(DBFindUseById("u1", parent), nullptr);
    EXPECT_EQ(child->cd_parents, nullptr);
}

TEST_F(CellTest, RenamesAndLabelsAreUndone)
{
    CellDef *parent = NewDef("parent"), *child = NewDef("child");
    CellUse *use = Place(child, parent, GeoIdentityTransform, "old");
    UndoCloseGroup();
    ASSERT_TRUE(DBUseSetId(use, "new"));
    UndoCloseGroup();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_STREQ(use->cu_id, "old");
    EXPECT_EQ(DBFindUseById("old", parent), use);
    EXPECT_EQ(DBFindUseById("new", parent), nullptr);
    EXPECT_EQ(UndoForward(1), 1);
    EXPECT_STREQ(use->cu_id, "new");
    EXPECT_EQ(DBFindUseById("new", parent), use);

    Rect r = R(1, 2, 3, 4);
    DBPutLabel(parent, &r, GEO_EAST, "lab", Type("poly"));
    UndoCloseGroup();
    labelChanges.clear();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(parent->cd_labels, nullptr);
    EXPECT_EQ(UndoForward(1), 1);
    ASSERT_NE(parent->cd_labels, nullptr);
    EXPECT_STREQ(parent->cd_labels->lab_text, "lab");
    EXPECT_EQ(parent->cd_labels->lab_just, GEO_EAST);
    EXPECT_EQ(parent->cd_labels->lab_type, Type("poly"));
    EXPECT_TRUE(SameRect(parent->cd_labels->lab_rect, r));
    ASSERT_EQ(labelChanges.size(), 2u);
    EXPECT_EQ(labelChanges[1].text, "lab");

    // An erased label comes back on undo and goes again on redo.
    DBEraseLabelsMatching(parent, &r, GEO_EAST, Type("poly"), "lab");
    UndoCloseGroup();
    ASSERT_EQ(parent->cd_labels, nullptr);
    EXPECT_EQ(UndoBackward(1), 1);
    ASSERT_NE(parent->cd_labels, nullptr);
    EXPECT_STREQ(parent->cd_labels->lab_text, "lab");
    EXPECT_EQ(parent->cd_labels->lab_just, GEO_EAST);
    EXPECT_TRUE(SameRect(parent->cd_labels->lab_rect, r));
    EXPECT_EQ(UndoForward(1), 1);
    EXPECT_EQ(parent->cd_labels, nullptr);
}

TEST_F(CellTest, UndoFollowsARenamedCellAndSkipsADeletedOne)
{
    CellDef *a = NewDef("a");
    Rect r = R(0, 0, 5, 5);
    DBPaintRect(a, &r, Type("poly"));
    UndoCloseGroup();
    // Another cell takes the old name after the rename: the paint must still
    // go back in the renamed cell, and only there.
    ASSERT_TRUE(DBCellRenameDef(a, N("renamed").c_str()));
    CellDef *impostor = NewDef("a");
    std::vector<TileKey> untouched = PaintOf(impostor);
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(PaintOf(a), untouched);
    EXPECT_EQ(UndoForward(1), 1);
    EXPECT_NE(PaintOf(a), untouched);
    EXPECT_EQ(PaintOf(impostor), untouched);

    // A cell deleted since: its events find no cell and change nothing.
    CellDef *gone = NewDef("gone");
    DBPaintRect(gone, &r, Type("poly"));
    CellUse *use = Place(impostor, gone);
    UndoCloseGroup();
    DBUnlinkUseId(use, gone);
    DBDeleteCell(use);
    DBCellDeleteUse(use);
    UndoCloseGroup();
    EXPECT_TRUE(DBCellDeleteDef(gone));
    testing::internal::CaptureStderr();
    EXPECT_EQ(UndoBackward(2), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(impostor->cd_parents, nullptr);
    EXPECT_EQ(PaintOf(impostor), untouched);
    // Redoing enters the cell that is no more: nothing is done, and since
    // the cell was made once this is no internal error.
    testing::internal::CaptureStderr();
    EXPECT_EQ(UndoForward(1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(impostor->cd_parents, nullptr);
    EXPECT_EQ(PaintOf(impostor), untouched);
}

TEST_F(CellTest, DeletingTheCellBeingEditedClosesItsEvents)
{
    // The deleted cell was the last one changed; the next change is to
    // another cell, in the same command.  Undoing all of it must not carry
    // the deleted cell's paint into the other cell.
    CellDef *gone = NewDef("gone"), *other = NewDef("other");
    std::vector<TileKey> empty = PaintOf(other);
    Rect r = R(0, 0, 5, 5), s = R(20, 20, 30, 30);
    DBPaintRect(gone, &r, Type("poly"));
    EXPECT_TRUE(DBCellDeleteDef(gone));
    DBPaintRect(other, &s, Type("metal1"));
    UndoCloseGroup();
    EXPECT_EQ(EventRuns(), (std::vector<std::string>{"open cell", "paint", "close cell",
                                                     "open cell", "paint", "|"}));
    testing::internal::CaptureStderr();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(PaintOf(other), empty);
    EXPECT_EQ(UndoForward(1), 1);
    std::vector<TileKey> redone = PaintOf(other);
    EXPECT_NE(redone, empty);
    for (const TileKey &t : redone)
        EXPECT_TRUE(std::get<5>(t) == TT_SPACE || std::get<5>(t) == Type("metal1"));
}

// ---- timestamps ----

TEST_F(CellTest, MismatchedTimestampsAreFixedAfterTheCommand)
{
    CellDef *parent = NewDef("parent"), *child = NewDef("child"), *other = NewDef("other");
    Paint(child, R(0, 0, 10, 10), "metal1");
    CellUse *single = Place(child, parent, Translate(100, 0));
    CellUse *arr = DBCellCreateUse(child, nullptr);
    DBMakeArray(arr, &GeoIdentityTransform, 0, 0, 2, 0, 20, 0);
    DBLinkUseId(arr, parent);
    DBPlaceCell(arr, parent);
    Place(other, parent, Translate(-100, 0));
    parent->cd_flags = CELL_AVAILABLE;
    ResetRecords();

    // The parent knew the child with a smaller box.
    Rect known = R(0, 0, 4, 4);
    dbStampMismatch(child, &known);
    dbStampMismatch(other, &known);
    EXPECT_TRUE(parent->cd_flags & CELL_CHILD_STAMPS_CHANGED);
    DBCellClearAvail(other);
    testing::internal::CaptureStdout();
    DBFixTimestamps();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Processing timestamp mismatches: " + N("other") + ", " + N("child") + ".\n");
    EXPECT_TRUE(other->cd_flags & CELL_AVAILABLE);  // read first
    EXPECT_EQ(loadCalls, 1);
    EXPECT_EQ(windAreaChangedCalls, 1);
    EXPECT_TRUE(parent->cd_flags & CELL_CHILD_BOXES_CHANGED);

    // Checks in the parent: the old box at the first and last element
    // joined, and the present box, for each instance.
    auto queued = [&](const Rect &r) {
        for (const QueuedCheck &q : queuedChecks)
            if (q.def == parent && q.hasArea && SameRect(q.area, r))
                return true;
        return false;
    };
    EXPECT_TRUE(queued(R(100, 0, 104, 4)));
    EXPECT_TRUE(queued(single->cu_bbox));
    EXPECT_TRUE(queued(R(0, 0, 44, 4)));
    EXPECT_TRUE(queued(arr->cu_bbox));
    EXPECT_TRUE(queued(R(-100, 0, -96, 4)));

    // Nothing left to do.
    testing::internal::CaptureStdout();
    DBFixTimestamps();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(CellTest, ChangedCellsAndTheirAncestorsGetOneStamp)
{
    CellDef *top = NewDef("top"), *mid = NewDef("mid"), *leaf = NewDef("leaf");
    CellDef *quiet = NewDef("quiet");
    Place(mid, top);
    Place(leaf, mid);
    Place(leaf, mid, Translate(50, 0));
    // Settle everything else in the table first.
    DBUpdateStamps();
    int t0 = top->cd_timestamp;
    quiet->cd_timestamp = 12345;

    // Nothing changed and no mismatch: nothing happens.
    testing::internal::CaptureStdout();
    DBUpdateStamps();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(top->cd_timestamp, t0);

    top->cd_flags = mid->cd_flags = CELL_AVAILABLE;
    leaf->cd_timestamp = mid->cd_timestamp = top->cd_timestamp = 1;
    Paint(leaf, R(0, 0, 3, 3), "poly");
    Paint(mid, R(-3, -3, 0, 0), "poly");
    DBUpdateStamps();
    EXPECT_NE(leaf->cd_timestamp, 1);
    EXPECT_EQ(mid->cd_timestamp, leaf->cd_timestamp);
    EXPECT_EQ(top->cd_timestamp, leaf->cd_timestamp);
    EXPECT_EQ(quiet->cd_timestamp, 12345);
    for (CellDef *d : {top, mid, leaf})
        EXPECT_FALSE(d->cd_flags & CELL_NEEDS_STAMP);
    EXPECT_TRUE(mid->cd_flags & CELL_CHILD_STAMPS_CHANGED);
    EXPECT_TRUE(top->cd_flags & CELL_CHILD_STAMPS_CHANGED);

    // Changed again within the same second: no stale flag is left behind.
    leaf->cd_flags |= CELL_NEEDS_STAMP;
    DBUpdateStamps();
    EXPECT_FALSE(leaf->cd_flags & CELL_NEEDS_STAMP);
}

// The start-point index is a cache beside each plane: after any mix of
// paint, erase, copying from another cell and undo or redo, every entry
// names a live tile whose corner lies in its cell (Check), point location
// from it finds the tile holding the point, and undo and redo give back the
// planes exactly.  (A stale entry would be a crash or a wrong search.)
TEST_F(CellTest, StartIndexStaysLiveThroughPaintEraseCopyAndUndo)
{
    const char *const types[] = {"ndiff", "poly", "ndc", "metal1", "metal2", "via"};
    CellDef *src = NewDef("src"), *dst = NewDef("dst");
    std::mt19937 rng(11);
    const int span = 700;
    auto randomRect = [&](int maxSide) {
        int w = 1 + (int)(rng() % maxSide), h = 1 + (int)(rng() % maxSide);
        int x = (int)(rng() % (span - w)), y = (int)(rng() % (span - h));
        return R(x, y, x + w, y + h);
    };
    UndoDisable();
    for (int i = 0; i < 4000; i++) {
        Rect r = randomRect(12);
        DBPaintRect(src, &r, Type(types[rng() % 6]));
    }
    UndoEnable();
    DBRecomputeCellBbox(src);
    CellUse *from = Root(src), *into = Root(dst);

    // The paint after each command; redo takes back what undo took.
    std::vector<std::vector<TileKey>> done = {PaintOf(dst)}, undone;
    bool indexed = false;
    for (int command = 0; command < 40; command++) {
        if (command > 3 && rng() % 4 == 0) {
            int k = 1 + (int)(rng() % std::min<size_t>(3, done.size() - 1));
            ASSERT_EQ(UndoBackward(k), k);
            for (int i = 0; i < k; i++) {
                undone.push_back(done.back());
                done.pop_back();
            }
            ASSERT_EQ(PaintOf(dst), done.back()) << "undo at " << command;
            if (rng() % 2 == 0) {
                ASSERT_EQ(UndoForward(1), 1);
                done.push_back(undone.back());
                undone.pop_back();
                ASSERT_EQ(PaintOf(dst), done.back()) << "redo at " << command;
            }
        } else {
            undone.clear();
            for (int op = 0; op < 40; op++) {
                // Now and then a large area: the planes grow to thousands of
                // tiles, and get their index.
                Rect r = randomRect(op % 10 == 0 ? 400 : 16);
                switch (rng() % 3) {
                case 0:
                    DBPaintRect(dst, &r, Type(types[rng() % 6]));
                    break;
                case 1:
                    DBEraseRect(dst, &r, rng() % 3 == 0 ? TT_SPACE : Type(types[rng() % 6]));
                    break;
                default: {
                    HierContext scx = Context(from, r);
                    scx.scx_trans.t_c = (int)(rng() % 200) - 100;
                    scx.scx_trans.t_f = (int)(rng() % 200) - 100;
                    DBCellCopyPaint(&scx, &DBAllButSpaceBits, 0, into);
                }
                }
            }
            UndoCloseGroup();
            done.push_back(PaintOf(dst));
        }
        for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++) {
            Plane *plane = dst->cd_planes[p];
            indexed = indexed || plane->pl_index != nullptr;
            ASSERT_EQ(planecheck::Check(plane), "") << "plane " << p << " at " << command;
            for (int k = 0; k < 50; k++) {
                Point pt = {(int)(rng() % span) - 100, (int)(rng() % span) - 100};
                ASSERT_TRUE(planecheck::Contains(TiSrPoint(nullptr, plane, &pt), pt.p_x, pt.p_y));
            }
        }
    }
    EXPECT_TRUE(indexed);
}

// The mask eraser's composed rows erase what DBEraseRectMask erases, type
// by type, contacts and their images included; undo gives the paint back.
TEST_F(CellTest, MaskEraserErasesAsEachTypeInTurn)
{
    const char *const types[] = {"ndiff", "poly", "ndc", "metal1", "metal2", "via", "nfet"};
    CellDef *one = NewDef("one"), *all = NewDef("all");
    std::mt19937 rng(5);
    for (int i = 0; i < 400; i++) {
        int x = (int)(rng() % 90), y = (int)(rng() % 90);
        Rect r = R(x, y, x + 1 + (int)(rng() % 12), y + 1 + (int)(rng() % 12));
        TileType t = Type(types[rng() % 7]);
        DBPaintRect(one, &r, t);
        DBPaintRect(all, &r, t);
    }
    UndoCloseGroup();
    const std::vector<TileKey> before = PaintOf(all);
    for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++) {
        const TileTypeBitMask *mask = &DBPlaneTypes[p];
        DBMaskEraser eraser(mask);
        for (int k = 0; k < 30; k++) {
            int x = (int)(rng() % 100), y = (int)(rng() % 100);
            Rect r = R(x, y, x + 1 + (int)(rng() % 20), y + 1 + (int)(rng() % 20));
            DBEraseRectMask(one, &r, mask);
            eraser.erase(all, &r);
        }
        ASSERT_EQ(PaintOf(all), PaintOf(one)) << "plane " << p;
        for (int q = PL_SUBCELL + 1; q < DBNumPlanes; q++)
            ASSERT_EQ(planecheck::Check(all->cd_planes[q]), "");
    }
    UndoCloseGroup();
    ASSERT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(PaintOf(all), before);
}

// Erasing a plain type where its own plane holds exactly that type leaves
// the planes it skips as a full erasure leaves them: on a layout of
// contacts, vias over them and transistors, each plain type's tiles erased
// both ways, undo recording the same.
TEST_F(CellTest, EraseOverTypeErasesAsEraseRectWhereTheTypeLies)
{
    const char *const types[] = {"ndiff", "poly", "nfet", "ndc", "pc", "metal1", "metal2", "via"};
    const char *const plain[] = {"ndiff", "poly", "nfet", "metal1", "metal2"};
    PlaneMask skipped = 0;
    for (const char *name : plain)
        if (TileType t = Type(name); t > 0)
            skipped |= DBTypeEraseSkipPlanesTbl[t];
    ASSERT_NE(skipped, (PlaneMask)0) << "no plane is ever skipped: the test shows nothing";
    CellDef *fast = NewDef("fast"), *full = NewDef("full");
    std::mt19937 rng(11);
    for (int i = 0; i < 600; i++) {
        int x = (int)(rng() % 120), y = (int)(rng() % 120);
        Rect r = R(x, y, x + 1 + (int)(rng() % 14), y + 1 + (int)(rng() % 14));
        TileType t = Type(types[rng() % (sizeof types / sizeof types[0])]);
        if (t <= 0) continue;
        DBPaintRect(fast, &r, t);
        DBPaintRect(full, &r, t);
    }
    UndoCloseGroup();
    const std::vector<TileKey> before = PaintOf(fast);
    for (const char *name : plain) {
        TileType t = Type(name);
        if (t <= 0) continue;
        int home = DBTypePlaneTbl[t];
        // Each tile of the type, clipped by a random window.
        std::vector<Rect> areas;
        for (Tile *tp : planecheck::AllTiles(full->cd_planes[home])) {
            if (TiGetType(tp) != t) continue;
            int x = (int)(rng() % 130) - 5, y = (int)(rng() % 130) - 5;
            Rect w = R(x, y, x + 4 + (int)(rng() % 40), y + 4 + (int)(rng() % 40)), r;
            TiToRect(tp, &r);
            if (rng() % 2 == 0) GeoClip(&r, &w);
            if (r.r_xbot < r.r_xtop && r.r_ybot < r.r_ytop) areas.push_back(r);
        }
        for (const Rect &r : areas) {
            DBEraseRectOverType(fast, &r, t);
            DBEraseRect(full, &r, t);
        }
        ASSERT_EQ(PaintOf(fast), PaintOf(full)) << name;
        for (int q = PL_SUBCELL + 1; q < DBNumPlanes; q++)
            ASSERT_EQ(planecheck::Check(fast->cd_planes[q]), "");
    }
    UndoCloseGroup();
    ASSERT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(PaintOf(fast), before);
}
