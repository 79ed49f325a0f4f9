// The selection on the layout windows' test set-up: the chunk search, the
// region and net, instances, switching roots, labels that go with nets,
// the operations on instances, expansion, undo, and the label numbers of
// the array operation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbwind/test/dbwTestSupport.h"
#include "select/select.h"
#include "undo/undo.h"

namespace {

// Every test starts from a fresh window and an empty selection. The helpers read the selection
// back for comparison: paint and instances through the enumerators, labels straight from the
// selection cell's own list.
class Select : public testing::Test {
  protected:
    static void SetUpTestSuite() { SelectInit(); }

    void SetUp() override
    {
        // The window comes first, and the undo records are flushed last so that clearing the
        // selection leaves none behind for the test.
        w = dwReset();
        SelectClear();
        UndoFlush();
    }

    // A root context over the window's root use.
    HierContext At(const Rect &area)
    {
        HierContext scx;
        scx.scx_use = (CellUse *) w->w_surface;
        scx.scx_x = scx.scx_y = 0;
        scx.scx_area = area;
        scx.scx_trans = GeoIdentityTransform;
        return scx;
    }
    int Mask() { return dwData(w)->windowMask; }
    static TileType T(const char *name) { return DBTypeFind(name); }
    static TileTypeBitMask Only(TileType t)
    {
        TileTypeBitMask m;
        TTMaskSetOnlyType(&m, t);
        return m;
    }

    // The selection's paint as (type name, rectangle) in search order.
    static std::vector<std::pair<std::string, Rect>> Selected()
    {
        std::vector<std::pair<std::string, Rect>> out;
        SelEnumPaint(&DBAllButSpaceAndDRCBits, false, nullptr,
                     [](Rect *r, TileType t, ClientData cd) {
                         ((std::vector<std::pair<std::string, Rect>> *) cd)
                             ->push_back({DBTypeLongNameTbl[t], *r});
                         return 0;
                     },
                     (ClientData) &out);
        return out;
    }
    static std::vector<CellUse *> SelectedUses()
    {
        std::vector<CellUse *> out;
        // Keeps the first argument, the copy held in the selection, not the real use in the
        // layout; the tests only count these.
        SelEnumCells(false, nullptr, nullptr,
                     [](CellUse *sel, CellUse *, Transform *, ClientData cd) {
                         ((std::vector<CellUse *> *) cd)->push_back(sel);
                         return 0;
                     },
                     (ClientData) &out);
        return out;
    }
    static std::vector<std::string> SelectedLabels()
    {
        std::vector<std::string> out;
        for (Label *l = SelectDef->cd_labels; l != nullptr; l = l->lab_next)
            out.push_back(l->lab_text);
        return out;
    }

    WindowRec *w = nullptr;
};

using Pieces = std::vector<std::pair<std::string, Rect>>;

TEST_F(Select, ChunkGrowsUntilTheRectangleFitsAndPicksTheWiderArm)
{
    CellDef *c = dwCell("c");
    // A long bar, much longer than the first search area (the point and 10
    // around it), and an L: a 4-high arm along x and a 2-wide arm up.
    dwPaint(c, "metal1", 0, 0, 200, 3);
    dwPaint(c, "poly", 0, 10, 30, 14);
    dwPaint(c, "poly", 0, 14, 2, 60);
    dwShow(w, c, c->cd_bbox);

    // The first search area is x 90..111 but the bar spans 0..200, so the search has to grow
    // before it can see both ends.
    Rect got;
    HierContext scx = At(dwRect(100, 1, 101, 2));
    SelectChunk(&scx, T("metal1"), Mask(), &got, false);
    EXPECT_EQ(got, dwRect(0, 0, 200, 3));
    EXPECT_EQ(Selected(), (Pieces{{"metal1", dwRect(0, 0, 200, 3)}}));

    // At the corner of the L both arms contain the point: the one with the
    // larger smaller side wins.
    SelectClear();
    // The arms through this point are 30 by 4 and, from y 10 to 60, 2 by 50. Their smaller sides
    // are 4 and 2, so the low arm wins although the other is longer.
    scx = At(dwRect(0, 11, 1, 12));
    SelectChunk(&scx, T("poly"), Mask(), &got, false);
    EXPECT_EQ(got, dwRect(0, 10, 30, 14));

    // Where the type is not, nothing.
    scx = At(dwRect(50, 50, 51, 51));
    SelectChunk(&scx, T("poly"), Mask(), &got, false);
    // An empty result is a rectangle whose left edge is not left of its right edge. The chunk
    // selected before stays, for the next step to take away.
    EXPECT_TRUE(got.r_xbot >= got.r_xtop);
    // Taking the chunk away again.
    scx = At(dwRect(10, 11, 11, 12));
    SelectChunk(&scx, T("poly"), Mask(), &got, true);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(Select, RegionStaysOnItsLayerAndTheNetFollowsContacts)
{
    CellDef *c = dwCell("c");
    dwPaint(c, "poly", 0, 0, 20, 2);        // poly over diffusion: a transistor
    // Crosses the poly at x 8..12, which splits it into poly 0..8, the gate 8..12 and poly 12..18
    // before the contact.
    dwPaint(c, "ndiff", 8, -4, 12, 6);
    dwPaint(c, "pc", 18, 0, 20, 2);
    dwPaint(c, "metal1", 20, 0, 30, 2);
    Rect lab = dwRect(25, 1, 25, 1);
    DBPutLabel(c, &lab, GEO_NORTH, "out", T("metal1"));
    dwShow(w, c, c->cd_bbox);

    Rect got;
    HierContext scx = At(dwRect(2, 0, 3, 1));
    SelectRegion(&scx, T("poly"), Mask(), &got, false);
    // The region stops at the gate, because the transistor is another type, and so does not get as
    // far as the label.
    EXPECT_EQ(Selected(), (Pieces{{"polysilicon", dwRect(0, 0, 8, 2)}}));
    EXPECT_TRUE(SelectedLabels().empty());

    // The net runs on through the gate to the poly on its other side.
    SelectClear();
    scx = At(dwRect(14, 0, 15, 1));
    SelectNet(&scx, T("poly"), Mask(), &got, false);
    // Starting right of the gate, the net goes both ways. The diffusion above and below the gate
    // is not part of it: the gate connects to the poly only.
    EXPECT_EQ(Selected(), (Pieces{{"polysilicon", dwRect(0, 0, 8, 2)},
                                  {"ntransistor", dwRect(8, 0, 12, 2)},
                                  {"polysilicon", dwRect(12, 0, 18, 2)},
                                  {"polycontact", dwRect(18, 0, 20, 2)},
                                  {"metal1", dwRect(20, 0, 30, 2)}}));
    // The label on the net's metal came with it; taking the net away takes
    // it away again.
    EXPECT_EQ(SelectedLabels(), std::vector<std::string>{"out"});
    SelectNet(&scx, T("poly"), Mask(), &got, true);
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(SelectedLabels().empty());
}

TEST_F(Select, LabelsOfUnexpandedSubcellsStayOutOfTheNet)
{
    CellDef *leaf = dwCell("leaf");
    dwPaint(leaf, "metal1", 0, 0, 10, 2);
    Rect lab = dwRect(5, 1, 5, 1);
    DBPutLabel(leaf, &lab, GEO_NORTH, "inner", T("metal1"));
    CellDef *top = dwCell("top");
    // Abuts the leaf's metal at x 0, so a net started in the top cell's paint crosses into the
    // leaf.
    dwPaint(top, "metal1", -10, 0, 0, 2);
    CellUse *use = dwPlace(leaf, top, 0, 0);
    dwShow(w, top, top->cd_bbox);

    Rect got;
    HierContext scx = At(dwRect(-5, 0, -4, 1));
    SelectNet(&scx, T("metal1"), Mask(), &got, false);
    EXPECT_EQ(SelectedLabels(), std::vector<std::string>{"inner"});
    SelectClear();
    // Unexpanded in this window, the leaf is not searched: its metal and its label both drop out,
    // and only the top cell's own bar remains.
    DBUseSetExpanded(use, Mask(), false);
    SelectNet(&scx, T("metal1"), Mask(), &got, false);
    EXPECT_TRUE(SelectedLabels().empty());
    EXPECT_EQ(Selected(), (Pieces{{"metal1", dwRect(-10, 0, 0, 2)}}));
}

TEST_F(Select, InstancesOnceAndAnotherRootClearsTheSelection)
{
    CellDef *leaf = dwCell("leaf");
    dwPaint(leaf, "metal1", 0, 0, 4, 4);
    CellDef *top = dwCell("top");
    CellUse *use = dwPlace(leaf, top, 10, 0);
    dwShow(w, top, top->cd_bbox);

    SelectCell(use, top, &use->cu_transform, false);
    SelectCell(use, top, &use->cu_transform, false);
    EXPECT_EQ(SelectedUses().size(), 1u);
    // The second pick added nothing, so there is no last instance to
    // replace: a third with replace still leaves the first.
    SelectCell(use, top, &use->cu_transform, true);
    EXPECT_EQ(SelectedUses().size(), 1u);
    // The first call removes the instance and returns 0; the second finds none and returns 1,
    // which also shows that no duplicate was left.
    EXPECT_EQ(SelectRemoveCellUse(use, &use->cu_transform), 0);
    EXPECT_EQ(SelectRemoveCellUse(use, &use->cu_transform), 1);

    SelectCell(use, top, &use->cu_transform, false);
    CellDef *other = dwCell("other");
    dwPaint(other, "poly", 0, 0, 2, 2);
    HierContext scx;
    // A root use that belongs to no window, expanded in every bit so that the mask -1 below sees
    // through it; the test deletes it at the end.
    CellUse *otherUse = DBCellCreateUse(other, nullptr);
    otherUse->cu_expandMask = -1;
    scx.scx_use = otherUse;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = other->cd_bbox;
    scx.scx_trans = GeoIdentityTransform;
    TileTypeBitMask all = DBAllButSpaceAndDRCBits;
    // The selection holds one root's coordinates at a time, so picking from other first empties
    // what came from top.
    SelectArea(&scx, &all, -1);
    EXPECT_EQ(SelectRootDef, other);
    EXPECT_TRUE(SelectedUses().empty());
    EXPECT_EQ(Selected(), (Pieces{{"polysilicon", dwRect(0, 0, 2, 2)}}));
    DBCellDeleteUse(otherUse);
}

TEST_F(Select, MovingAnArrayKeepsItAndExpandingTogglesEachInstance)
{
    CellDef *leaf = dwCell("leaf");
    dwPaint(leaf, "metal1", 0, 0, 4, 4);
    CellDef *top = dwCell("top");
    CellUse *arr = dwPlace(leaf, top, 0, 0, 3, 2, 6, 5);
    CellUse *single = dwPlace(leaf, top, 40, 0);
    DBUseSetExpanded(single, Mask(), false);
    dwShow(w, top, top->cd_bbox);
    SelectCell(arr, top, &arr->cu_transform, false);
    SelectCell(single, top, &single->cu_transform, false);
    // Copied now, since SelectTransform deletes the real use and arr must not be followed
    // afterwards; the id is what finds its successor.
    std::string arrId = arr->cu_id;

    SelectExpand(Mask());
    EXPECT_FALSE(DBUseExpanded(arr, Mask()));
    EXPECT_TRUE(DBUseExpanded(single, Mask()));

    Transform t = Geo90Transform;
    t.t_c = 100;
    SelectTransform(&t);
    // Both went (the edit cell's own instances), and came back turned.
    CellUse *moved = nullptr;
    // The leaf's use list also holds the copies in the selection cells, hence the test on the
    // parent.
    for (CellUse *u = leaf->cd_parents; u != nullptr; u = u->cu_nextuse)
        if (u->cu_parent == top && u->cu_id != nullptr && u->cu_id == arrId)
            moved = u;
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->cu_array.ar_xhi, 2);
    EXPECT_EQ(moved->cu_array.ar_yhi, 1);
    EXPECT_EQ(moved->cu_array.ar_xsep, 6);
    EXPECT_EQ(moved->cu_array.ar_ysep, 5);
    // The turn sits in the transform alone, x' = y + 100 and y' = -x: the array element at (6, 0)
    // lands at (100, -6), while indices and separations stay as they were.
    const Transform &m = moved->cu_transform;
    EXPECT_EQ((std::vector<int>{m.t_a, m.t_b, m.t_c, m.t_d, m.t_e, m.t_f}),
              (std::vector<int>{0, 1, 100, -1, 0, 0}));
    EXPECT_EQ(SelectedUses().size(), 2u);
    // The single instance, expanded in every bit now, moved as an instance.
    int singles = 0;
    for (CellUse *u = leaf->cd_parents; u != nullptr; u = u->cu_nextuse)
        if (u->cu_parent == top && !DBUseIsArray(u)) singles++;
    EXPECT_EQ(singles, 1);
}

TEST_F(Select, CopyFromAnotherRootLandsInTheEditCellAtTheSamePlace)
{
    CellDef *edit = dwCell("edit");
    dwPaint(edit, "metal1", 0, 0, 1, 1);
    dwShow(w, edit, edit->cd_bbox);
    CellDef *other = dwCell("other");
    dwPaint(other, "poly", 5, 5, 9, 7);
    CellUse *otherUse = DBCellCreateUse(other, nullptr);
    otherUse->cu_expandMask = -1;
    HierContext scx = {otherUse, 0, 0, other->cd_bbox, GeoIdentityTransform};
    TileTypeBitMask all = DBAllButSpaceAndDRCBits;
    SelectArea(&scx, &all, -1);

    SelectCopy(&GeoIdentityTransform);
    EXPECT_EQ(SelectRootDef, edit);
    EXPECT_EQ(Selected(), (Pieces{{"polysilicon", dwRect(5, 5, 9, 7)}}));
    // Looks up the lower-left corner of other's box, (5, 5), directly in the edit cell's plane, so
    // this check does not rely on the selection.
    Tile *tp = TiSrPoint(nullptr, edit->cd_planes[DBTypePlaneTbl[T("poly")]], &scx.scx_area.r_ll);
    EXPECT_EQ(TiGetType(tp), T("poly"));
    DBCellDeleteUse(otherUse);
}

TEST_F(Select, UndoBringsTheSelectionBack)
{
    CellDef *c = dwCell("c");
    dwPaint(c, "metal1", 0, 0, 10, 10);
    dwShow(w, c, c->cd_bbox);
    // Drops the records of painting and showing the cell, so that the groups counted below are
    // just the pick and the clearing.
    UndoFlush();
    HierContext scx = At(dwRect(0, 0, 10, 10));
    TileTypeBitMask all = DBAllButSpaceAndDRCBits;
    SelectArea(&scx, &all, Mask());
    UndoCloseGroup();
    SelectClear();
    UndoCloseGroup();
    EXPECT_TRUE(Selected().empty());
    UndoBackward(1);
    EXPECT_EQ(Selected(), (Pieces{{"metal1", dwRect(0, 0, 10, 10)}}));
    // The root is brought back by the selection's own undo event, not by the database records that
    // restore the paint.
    EXPECT_EQ(SelectRootDef, c);
    UndoBackward(1);
    EXPECT_TRUE(Selected().empty());
    // Redoes both steps, the pick and then the clearing, so the selection ends empty again.
    UndoForward(2);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(Select, TheHighlightShowsLabelsAndNamesInstances)
{
    CellDef *leaf = dwCell("leaf");
    dwPaint(leaf, "metal1", 0, 0, 40, 40);
    CellDef *top = dwCell("top");
    CellUse *use = dwPlace(leaf, top, 0, 0);
    // An unexpanded instance shows its cell name and its id, the two texts expected in the solid
    // style below.
    DBUseSetExpanded(use, Mask(), false);
    // A label without size at (50, 50), outside the leaf's 40 by 40 box; the top cell's box is
    // recomputed below so that the window takes it in.
    Rect lab = dwRect(50, 50, 50, 50);
    DBPutLabel(top, &lab, GEO_NORTH, "mark", TT_SPACE);
    DBRecomputeCellBbox(top);
    dwShow(w, top, top->cd_bbox);
    SelectCell(use, top, &use->cu_transform, false);
    HierContext scx = At(dwRect(49, 49, 51, 51));
    TileTypeBitMask labels;
    TTMaskSetOnlyType(&labels, L_LABEL);
    SelectArea(&scx, &labels, Mask());
    dwRedrawAll();
    auto texts = [](int style) {
        std::vector<std::string> out;
        for (const DwDraw &d : dwDrawsOf("text", style)) out.push_back(d.text);
        return out;
    };
    EXPECT_EQ(texts(GR_STYLE_SOLID), (std::vector<std::string>{leaf->cd_name, use->cu_id}));
    EXPECT_EQ(texts(GR_STYLE_OUTLINE), std::vector<std::string>{"mark"});
    // Cleared, none of it shows.
    SelectClear();
    dwRedrawAll();
    EXPECT_TRUE(texts(GR_STYLE_SOLID).empty());
}

TEST(LabelNumbers, ParseAndRenumber)
{
    // Covers a third run that is ignored, numbers at the start and end of the text, an empty text,
    // and 0, which must stay distinct from the -1 of a missing number.
    struct {
        const char *text;
        int first, second;
    } parse[] = {{"a12b3c4", 12, 3}, {"x", -1, -1}, {"7", 7, -1}, {"", -1, -1}, {"b0", 0, -1},
                 {"1 2", 1, 2}};
    for (auto &c : parse) {
        int f, s;
        NMParseLabelNumbers(c.text, &f, &s);
        EXPECT_EQ(f, c.first) << c.text;
        EXPECT_EQ(s, c.second) << c.text;
    }
    // A negative argument keeps its run, a number without a run goes unused ("9" with 10 and 10
    // gives "10"), and a result may outgrow its text, as "bit12345" does.
    struct {
        const char *text;
        int first, second;
        const char *want;
    } renumber[] = {
        {"a12b3c4", 20, -1, "a20b3c4"}, {"a12b3", 20, 5, "a20b5"},   {"vdd", 3, 4, "vdd"},
        {"bit3", 12345, 0, "bit12345"}, {"r0c0", -1, 1, "r0c1"},     {"9", 10, 10, "10"},
        {"in0_", 7, 8, "in7_"},
    };
    for (auto &c : renumber)
        EXPECT_STREQ(NMRenumberLabel(c.text, c.first, c.second), c.want) << c.text;
}

} // namespace
