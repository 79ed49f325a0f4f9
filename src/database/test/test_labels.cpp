// Labels: positions, erasing by area and by match, re-typing after paint
// changes, the best type under a label, and finding labels by name and by
// nearness.

#include <string>
#include <tuple>
#include <vector>

#include "database/test/cellTestSupport.h"
#include "undo/undo.h"

using namespace celltest;

namespace {

std::vector<std::string> Texts(CellDef *def)
{
    std::vector<std::string> t;
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next)
        t.push_back(lab->lab_text);
    return t;
}

Label *Find(CellDef *def, const char *text)
{
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next)
        if (strcmp(lab->lab_text, text) == 0)
            return lab;
    return nullptr;
}

}  // namespace

TEST_F(CellTest, LabelsPutWithoutAPositionPointIntoTheCell)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 20, 20), "metal1");
    struct Case {
        int x, y, position;
    } cases[] = {
        {0, 0, GEO_NORTHEAST}, {10, 20, GEO_SOUTH},    {10, 10, GEO_NORTH},
        {20, 10, GEO_WEST},    {20, 20, GEO_SOUTHWEST}, {20, 0, GEO_NORTHWEST},
        {0, 10, GEO_EAST},     {0, 20, GEO_SOUTHEAST},  {10, 0, GEO_NORTH},
    };
    for (const Case &c : cases) {
        Rect r = R(c.x, c.y, c.x, c.y);
        EXPECT_EQ(DBPutLabel(def, &r, -1, "p", TT_SPACE), c.position) << c.x << "," << c.y;
    }
    // A given position is kept; labels stay in insertion order.
    Rect r = R(3, 3, 3, 3);
    def->cd_flags = CELL_AVAILABLE;
    EXPECT_EQ(DBPutLabel(def, &r, GEO_WEST, "last", TT_SPACE), GEO_WEST);
    EXPECT_EQ(def->cd_flags, CELL_AVAILABLE | CELL_MODIFIED | CELL_NEEDS_STAMP);
    EXPECT_EQ(Texts(def).back(), "last");
    EXPECT_STREQ(def->cd_lastLabel->lab_text, "last");

    // A stale last-label pointer is reported; the label still goes last.
    def->cd_lastLabel = def->cd_labels;
    testing::internal::CaptureStderr();
    DBPutLabel(def, &r, GEO_WEST, "after", TT_SPACE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("DBPutLabel botched"),
              std::string::npos);
    EXPECT_EQ(Texts(def).size(), 11u);
    EXPECT_EQ(Texts(def).back(), "after");
    EXPECT_STREQ(def->cd_lastLabel->lab_text, "after");
}

TEST_F(CellTest, ErasingLabelsByAreaKeepsThoseStillConnected)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 10), "ndiff");
    Rect ra = R(2, 2, 4, 4), rs = R(5, 5, 6, 6), rm = R(7, 7, 8, 8);
    DBPutLabel(def, &ra, GEO_NORTH, "a", Type("ndiff"));
    DBPutLabel(def, &rs, GEO_NORTH, "s", TT_SPACE);
    DBPutLabel(def, &rm, GEO_NORTH, "m", Type("metal1"));
    UndoCloseGroup();
    Rect all = R(0, 0, 10, 10);
    TileTypeBitMask ndiff;
    TTMaskSetOnlyType(&ndiff, Type("ndiff"));

    // Still on its layer: kept.
    def->cd_flags = CELL_AVAILABLE;
    EXPECT_FALSE(DBEraseLabelsInArea(def, &all, &ndiff));
    EXPECT_EQ(def->cd_flags, CELL_AVAILABLE);
    // On a contact that connects to it: kept.
    Rect under = R(1, 1, 5, 5);
    DBPaintRect(def, &under, Type("ndc"));
    EXPECT_FALSE(DBEraseLabelsInArea(def, &all, &ndiff));
    // Nothing under it connects any more: erased, recorded and redrawn.
    DBEraseRect(def, &under, Type("ndc"));
    DBEraseRect(def, &all, Type("ndiff"));
    def->cd_flags = CELL_AVAILABLE;
    labelChanges.clear();
    EXPECT_TRUE(DBEraseLabelsInArea(def, &all, &ndiff));
    EXPECT_EQ(Texts(def), (std::vector<std::string>{"s", "m"}));
    EXPECT_EQ(def->cd_flags, CELL_AVAILABLE | CELL_MODIFIED | CELL_NEEDS_STAMP);
    ASSERT_EQ(labelChanges.size(), 1u);
    EXPECT_EQ(labelChanges[0].text, "a");

    // Labels on space go when space is in the mask.
    TileTypeBitMask space;
    TTMaskSetOnlyType(&space, TT_SPACE);
    EXPECT_TRUE(DBEraseLabelsInArea(def, &all, &space));
    EXPECT_EQ(Texts(def), std::vector<std::string>{"m"});
    // The labels pseudo-type erases regardless.
    TileTypeBitMask labels;
    TTMaskSetOnlyType(&labels, L_LABEL);
    EXPECT_TRUE(DBEraseLabelsInArea(def, &all, &labels));
    EXPECT_TRUE(Texts(def).empty());
    EXPECT_EQ(def->cd_lastLabel, nullptr);

    // Undo brings the three back, in order.
    UndoCloseGroup();
    UndoBackward(1);
    EXPECT_EQ(Texts(def).size(), 3u);
    EXPECT_EQ(Find(def, "a")->lab_type, Type("ndiff"));
}

TEST_F(CellTest, LabelInAreaRuleForDegenerateAreas)
{
    CellDef *def = NewDef("cell");
    TileTypeBitMask labels;
    TTMaskSetOnlyType(&labels, L_LABEL);
    struct Case {
        Rect area;
        bool erased;
    } cases[] = {
        {R(0, 0, 10, 10), true},    // exactly covered
        {R(1, 0, 10, 10), false},   // not inside
        {R(10, 5, 10, 8), true},    // zero wide on its right edge
        {R(5, 2, 5, 8), false},     // zero wide, strictly inside it
        {R(5, 0, 5, 8), true},      // zero wide, touching its bottom
        {R(11, 0, 11, 10), false},  // zero wide, beside it
        {R(0, 10, 4, 10), true},    // zero high on its top
    };
    for (const Case &c : cases) {
        Rect r = R(0, 0, 10, 10);
        DBPutLabel(def, &r, GEO_NORTH, "x", TT_SPACE);
        EXPECT_EQ(DBEraseLabelsInArea(def, &c.area, &labels), c.erased) << Str(c.area);
        DBEraseLabelsMatching(def, nullptr, -1, -1, nullptr);
        EXPECT_EQ(def->cd_labels, nullptr);
    }
}

TEST_F(CellTest, ErasingMatchingLabelsAndMovingTheirText)
{
    CellDef *def = NewDef("cell");
    Rect r1 = R(0, 0, 1, 1), r2 = R(5, 5, 6, 6);
    DBPutLabel(def, &r1, GEO_NORTH, "a", TT_SPACE);
    DBPutLabel(def, &r1, GEO_SOUTH, "a", TT_SPACE);
    DBPutLabel(def, &r2, GEO_NORTH, "a", Type("poly"));
    DBPutLabel(def, &r2, GEO_NORTH, "b", TT_SPACE);
    def->cd_flags = CELL_AVAILABLE;
    DBEraseLabelsMatching(def, &r1, GEO_SOUTH, -1, nullptr);
    EXPECT_EQ(Texts(def), (std::vector<std::string>{"a", "a", "b"}));
    DBEraseLabelsMatching(def, nullptr, -1, Type("poly"), "a");
    EXPECT_EQ(Texts(def), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(def->cd_flags, CELL_AVAILABLE);
    DBEraseLabelsIf(def, [](Label *lab) { return lab->lab_text[0] == 'b'; });
    EXPECT_EQ(Texts(def), std::vector<std::string>{"a"});

    // New positions for the labels touching the area, undoable.
    DBPutLabel(def, &r2, GEO_NORTH, "c", TT_SPACE);
    UndoCloseGroup();
    labelChanges.clear();
    Rect touch = R(1, 1, 5, 5);
    DBLabelsSetPosition(def, &touch, GEO_EAST);
    EXPECT_EQ(def->cd_labels->lab_just, GEO_EAST);
    EXPECT_EQ(Find(def, "c")->lab_just, GEO_EAST);
    EXPECT_EQ(labelChanges.size(), 4u);
    UndoCloseGroup();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(Find(def, "a")->lab_just, GEO_NORTH);
    EXPECT_EQ(Find(def, "c")->lab_just, GEO_NORTH);
    EXPECT_EQ(Texts(def).size(), 2u);
}

TEST_F(CellTest, LabelsMoveToTheLayerThatNowHoldsThem)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 10), "ndiff");
    Rect r = R(2, 2, 4, 4);
    DBPutLabel(def, &r, GEO_NORTH, "d", Type("ndiff"));
    UndoCloseGroup();

    Rect over = R(0, 0, 10, 10);
    DBPaintRect(def, &over, Type("ndc"));
    def->cd_flags = CELL_AVAILABLE;
    testing::internal::CaptureStdout();
    DBFixLabelTypes(def, &over);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Moving label \"d\" from ndiff to ndc in cell " + N("cell") + ".\n");
    EXPECT_EQ(def->cd_labels->lab_type, Type("ndc"));
    EXPECT_EQ(def->cd_flags, CELL_AVAILABLE | CELL_MODIFIED | CELL_NEEDS_STAMP);
    UndoCloseGroup();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(def->cd_labels->lab_type, Type("ndiff"));
    EXPECT_EQ(Texts(def), std::vector<std::string>{"d"});

    // In a hidden cell the move is silent.
    def->cd_flags |= CELL_INTERNAL;
    DBPaintRect(def, &over, Type("ndc"));
    testing::internal::CaptureStdout();
    DBFixLabelTypes(def, &over);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(def->cd_labels->lab_type, Type("ndc"));
}

// Undo is the exact inverse of what happened to the list: a label changed
// in place goes back to its place, an equal label put again is the only
// one taken out, and one erased from the middle comes back there.
TEST_F(CellTest, LabelUndoGivesTheListBackAsItWas)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 10), "ndiff");
    Rect d = R(2, 2, 4, 4), e = R(20, 20, 20, 20), f = R(30, 30, 30, 30);
    DBPutLabel(def, &d, GEO_NORTH, "d", Type("ndiff"));
    DBPutLabel(def, &e, GEO_NORTH, "e", Type("space"));
    DBPutLabel(def, &f, GEO_NORTH, "f", Type("space"));
    UndoCloseGroup();
    const std::vector<std::string> before = {"d", "e", "f"};

    Rect over = R(0, 0, 10, 10);
    DBPaintRect(def, &over, Type("ndc"));
    testing::internal::CaptureStdout();
    DBFixLabelTypes(def, &over);
    testing::internal::GetCapturedStdout();
    UndoCloseGroup();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(Texts(def), before);
    EXPECT_EQ(def->cd_labels->lab_type, Type("ndiff"));
    EXPECT_EQ(UndoForward(1), 1);
    EXPECT_EQ(Texts(def), before);
    EXPECT_EQ(def->cd_labels->lab_type, Type("ndc"));
    EXPECT_EQ(UndoBackward(1), 1);

    DBPutLabel(def, &d, GEO_NORTH, "d", Type("ndiff"));
    UndoCloseGroup();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(Texts(def), before);
    EXPECT_EQ(UndoForward(1), 1);
    EXPECT_EQ(Texts(def), (std::vector<std::string>{"d", "e", "f", "d"}));
    EXPECT_EQ(UndoBackward(1), 1);

    DBEraseLabelsMatching(def, &e, -1, -1, "e");
    UndoCloseGroup();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(Texts(def), before);
    EXPECT_EQ(def->cd_lastLabel, Find(def, "f"));
    EXPECT_EQ(UndoForward(1), 1);
    EXPECT_EQ(Texts(def), (std::vector<std::string>{"d", "f"}));
}

TEST_F(CellTest, TheBestTypeUnderALabel)
{
    CellDef *def = NewDef("cell");
    Paint(def, R(0, 0, 10, 10), "nfet");        // poly over ndiff
    Paint(def, R(10, 0, 20, 10), "poly");
    Paint(def, R(20, 0, 30, 10), "ndiff");
    Paint(def, R(0, 20, 10, 30), "metal1");
    struct Case {
        Rect rect;
        const char *type;
        const char *best;
    } cases[] = {
        {R(2, 2, 4, 4), "poly", "nfet"},        // covered by a type of its own
        {R(12, 2, 14, 4), "poly", "poly"},      // on its own layer: stays
        {R(8, 2, 12, 4), "poly", "poly"},       // poly and nfet: poly is part of nfet
        {R(8, 25, 12, 27), "metal1", "space"},  // half off the metal
        {R(10, 5, 10, 5), "ndiff", "nfet"},     // a point: all types around it count
        {R(10, 2, 10, 8), "ndiff", "nfet"},     // zero wide between nfet and poly
        {R(20, 2, 20, 8), "poly", "poly"},      // zero wide: poly on one side
        {R(22, 2, 24, 4), "space", "ndiff"},    // attached to nothing
    };
    for (const Case &c : cases) {
        Rect r = c.rect;
        TileType type = strcmp(c.type, "space") == 0 ? TT_SPACE : Type(c.type);
        DBPutLabel(def, &r, GEO_NORTH, "t", type);
        TileType best = dbLabelBestType(def, def->cd_lastLabel);
        TileType want = strcmp(c.best, "space") == 0 ? TT_SPACE : Type(c.best);
        EXPECT_EQ(best, want) << Str(c.rect) << " " << c.type;
    }
}

TEST_F(CellTest, LabelsByHierarchicalNameAndNearness)
{
    CellDef *top = NewDef("top"), *a = NewDef("a"), *b = NewDef("b");
    Paint(b, R(0, 0, 10, 10), "metal1");
    Rect out = R(1, 1, 2, 2);
    DBPutLabel(b, &out, GEO_NORTH, "out", Type("metal1"));
    CellUse *bu = DBCellCreateUse(b, "b");
    DBMakeArray(bu, &GeoIdentityTransform, 0, 0, 3, 3, 20, 30);    // x 0..3, y 0..3
    DBLinkUseId(bu, a);
    DBPlaceCell(bu, a);
    DBRecomputeCellBbox(a);
    CellUse *au = Place(a, top, Translate(1000, 0), "a");
    CellUse *row = DBCellCreateUse(b, "c");     // one row: x 0..4
    DBMakeArray(row, &GeoIdentityTransform, 0, 0, 4, 0, 20, 0);
    Transform far = Translate(-1000, 0);
    DBSetTrans(row, &far);
    DBLinkUseId(row, top);
    DBPlaceCell(row, top);
    Rect topLab = R(5, 5, 5, 5);
    DBPutLabel(top, &topLab, GEO_NORTH, "out", TT_SPACE);
    CellUse *root = Root(top);
    au->cu_expandMask = bu->cu_expandMask = 1;

    struct Hits {
        std::vector<Rect> rects;
    } hits;
    auto collect = [](Rect *r, const char *, Label *, ClientData cd) -> int {
        ((Hits *)cd)->rects.push_back(*r);
        return 0;
    };
    // y 2, x 3: shifted by (60, 60), then by the use of a.
    EXPECT_EQ(DBSrLabelByName(root, "a/b[2][3]/out", collect, (ClientData)&hits), 0);
    ASSERT_EQ(hits.rects.size(), 1u);
    EXPECT_TRUE(SameRect(hits.rects[0], R(1061, 61, 1062, 62)));
    hits.rects.clear();
    DBSrLabelByName(root, "a/b[2,3]/out", collect, (ClientData)&hits);
    ASSERT_EQ(hits.rects.size(), 1u);
    EXPECT_TRUE(SameRect(hits.rects[0], R(1061, 61, 1062, 62)));
    hits.rects.clear();
    for (const char *bad : {"a/b[2]/out", "a/b/out", "a/b[4,0]/out", "zz/out", "a/b[1]x/out"})
        EXPECT_EQ(DBSrLabelByName(root, bad, collect, (ClientData)&hits), 0) << bad;
    EXPECT_TRUE(hits.rects.empty());
    // One subscript on a row is the x index.
    EXPECT_EQ(DBSrLabelByName(root, "c[3]/out", collect, (ClientData)&hits), 0);
    ASSERT_EQ(hits.rects.size(), 1u);
    EXPECT_TRUE(SameRect(hits.rects[0], R(-939, 1, -938, 2)));
    hits.rects.clear();
    DBSrLabelByName(root, "out", collect, (ClientData)&hits);
    ASSERT_EQ(hits.rects.size(), 1u);
    EXPECT_TRUE(SameRect(hits.rects[0], topLab));

    HierContext scx;
    DBResolveUsePath("a/b[1,2]", root, &scx);
    ASSERT_EQ(scx.scx_use, bu);
    EXPECT_EQ(scx.scx_x, 2);
    EXPECT_EQ(scx.scx_y, 1);
    EXPECT_EQ(scx.scx_trans.t_c, 1040);
    EXPECT_EQ(scx.scx_trans.t_f, 30);
    DBResolveUsePath("", root, &scx);
    EXPECT_EQ(scx.scx_use, root);

    // The nearest label, with its name; a tie goes to the one found later.
    Rect area = R(900, -100, 1200, 200);
    Point p = {1062, 62};
    Rect found;
    char name[100];
    EXPECT_TRUE(DBNearestLabel(root, &area, &p, 1, &found, name, sizeof name));
    EXPECT_TRUE(SameRect(found, R(1061, 61, 1062, 62)));
    EXPECT_STREQ(name, "a/b[2,3]/out");
    char small[6];
    EXPECT_TRUE(DBNearestLabel(root, &area, &p, 1, &found, small, sizeof small));
    EXPECT_STREQ(small, "a/b[2");
    Rect twin1 = R(0, 0, 0, 0), twin2 = R(20, 0, 20, 0);
    CellDef *pair = NewDef("pair");
    DBPutLabel(pair, &twin1, GEO_NORTH, "first", TT_SPACE);
    DBPutLabel(pair, &twin2, GEO_NORTH, "second", TT_SPACE);
    Point mid = {10, 0};
    Rect near = R(-5, -5, 25, 5);
    EXPECT_TRUE(DBNearestLabel(Root(pair), &near, &mid, 1, &found, name, sizeof name));
    EXPECT_STREQ(name, "second");
    Rect empty = R(500, 500, 600, 600);
    EXPECT_FALSE(DBNearestLabel(Root(pair), &empty, &mid, 1, &found, name, sizeof name));
}

// The replacer puts labels as DBEraseLabelsMatching then DBPutLabel do,
// with its index: the same list (order included) and the same undo, on a
// cell that already holds labels, twice over at one place, and with puts
// that meet labels put before them.
TEST_F(CellTest, ReplacingLabelsThroughTheIndexAsOneByOne)
{
    auto listOf = [](CellDef *def) {
        std::vector<std::string> l;
        for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next)
            l.push_back(std::string(lab->lab_text) + "@" + std::to_string(lab->lab_rect.r_xbot)
                        + "," + std::to_string(lab->lab_rect.r_ybot) + "/"
                        + std::to_string(lab->lab_just) + ":" + std::to_string(lab->lab_type));
        return l;
    };
    CellDef *plain = NewDef("plain"), *indexed = NewDef("indexed");
    const TileType types[] = {Type("metal1"), Type("poly")};
    for (CellDef *def : {plain, indexed}) {
        for (int i = 0; i < 6; i++) {
            Rect r = R(i % 3, 0, i % 3, 0);
            DBPutLabel(def, &r, GEO_NORTH, i < 4 ? "a" : "b", types[i % 2]);
        }
    }
    UndoCloseGroup();
    const std::vector<std::string> before = listOf(plain);
    // Puts at few places and texts, so that most meet earlier ones.
    std::vector<std::tuple<Rect, int, std::string, TileType>> puts;
    for (int i = 0; i < 400; i++)
        puts.push_back({R(i % 4, i % 3, i % 4, i % 3), i % 7 == 0 ? GEO_SOUTH : GEO_NORTH,
                        std::string(1, (char)('a' + i % 5)), types[i % 2]});
    for (auto &[r, pos, text, type] : puts) {
        DBEraseLabelsMatching(plain, &r, pos, -1, text.c_str());
        DBPutLabel(plain, &r, pos, text.c_str(), type);
    }
    UndoCloseGroup();
    {
        DBLabelReplacer replacer(indexed);
        for (auto &[r, pos, text, type] : puts) replacer.put(&r, pos, text.c_str(), type);
    }
    UndoCloseGroup();
    EXPECT_EQ(listOf(indexed), listOf(plain));
    EXPECT_EQ(indexed->cd_lastLabel->lab_next, nullptr);
    // Undone, each gives back the cell it had, labels in their places.
    ASSERT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(listOf(indexed), before);
    ASSERT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(listOf(plain), before);
}
