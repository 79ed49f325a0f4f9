// Loading cells into layout windows: which load changes the edit cell,
// undo and redo of that change, a missing cell, the unexpanded load, and
// the window bits.

#include "dbwind/test/dbwTestSupport.h"
#include "undo/undo.h"

namespace {

class DbwLoad : public testing::Test {
  protected:
    WindowRec *w = nullptr;

    void SetUp() override { w = dwReset(); }
    std::string Load(WindowRec *win, const char *name)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        DBWLoadCellInWindow(win, name);
        std::string err = testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout() + err;
    }
    CellDef *Root(WindowRec *win) { return ((CellUse *) win->w_surface)->cu_def; }
};

TEST_F(DbwLoad, WhichLoadChangesTheEditCell)
{
    CellDef *a = dwCell("a"), *b = dwCell("b"), *c = dwCell("c"), *d = dwCell("d");
    Load(w, a->cd_name);
    ASSERT_EQ(EditCellUse->cu_def, a);
    // Into a second window: the edit cell stays.
    Rect frame = dwRect(300, 0, 500, 200);
    WindowRec *w2 = WindCreate(DBWclientID, &frame, false, 0, nullptr);
    ASSERT_NE(w2, nullptr);
    Load(w2, b->cd_name);
    EXPECT_EQ(Root(w2), b);
    EXPECT_EQ(EditCellUse->cu_def, a);
    // Into the only window showing the edit cell's root: the new cell.
    UndoFlush();
    Load(w, c->cd_name);
    EXPECT_EQ(EditCellUse->cu_def, c);
    EXPECT_EQ(EditRootDef, c);
    UndoCloseGroup();

    // Undo goes back to the old edit cell, redo to the new one.
    testing::internal::CaptureStdout();
    UndoBackward(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Edit cell is now " + std::string(a->cd_name) + " (Topmost cell in the window)\n");
    EXPECT_EQ(EditCellUse->cu_def, a);
    testing::internal::CaptureStdout();
    UndoForward(1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(EditCellUse->cu_def, c);

    // A read-only cell is shown but never edited: the edit cell keeps its
    // use and its transforms.
    d->cd_flags |= CELL_READ_ONLY;
    Transform shifted = {1, 0, 5, 0, 1, 7};
    EditToRootTransform = shifted;
    GeoInvertTrans(&shifted, &RootToEditTransform);
    CellUse *before = EditCellUse;
    Load(w, d->cd_name);
    EXPECT_EQ(Root(w), d);
    EXPECT_EQ(EditCellUse, before);
    EXPECT_EQ(EditToRootTransform.t_c, 5);
    EXPECT_EQ(EditToRootTransform.t_f, 7);
    EditToRootTransform = RootToEditTransform = GeoIdentityTransform;
    UndoFlush();
}

TEST_F(DbwLoad, MissingCellIsCreatedAndShownInAbout60Units)
{
    std::string out = Load(w, "DbwLoadNoSuchCellAnywhere");
    EXPECT_NE(out.find("Creating new cell\n"), std::string::npos) << out;
    CellDef *def = Root(w);
    EXPECT_STREQ(def->cd_name, "DbwLoadNoSuchCellAnywhere");
    EXPECT_TRUE(def->cd_flags & CELL_AVAILABLE);
    // (0, 0, 1, 1) grown by 29 on each side.
    const Rect &s = w->w_surfaceArea;
    EXPECT_LE(s.r_xbot, -29);
    EXPECT_GE(s.r_xtop, 30);
    EXPECT_LE(s.r_ybot, -29);
    EXPECT_GE(s.r_ytop, 30);
    EXPECT_LT(s.r_xtop - s.r_xbot, 90);
}

TEST_F(DbwLoad, UnexpandedLoadClosesSubcellsInThatWindowOnly)
{
    CellDef *leaf = dwCell("leaf"), *top = dwCell("top");
    dwPaint(leaf, "poly", 0, 0, 4, 4);
    CellUse *use = dwPlace(leaf, top, 10, 0);
    int before = use->cu_expandMask;
    testing::internal::CaptureStdout();
    DBWLoadCellUnexpanded(w, top->cd_name);
    testing::internal::GetCapturedStdout();
    int bit = dwData(w)->windowMask;
    EXPECT_EQ(use->cu_expandMask, before & ~bit);
}

TEST_F(DbwLoad, SixteenLayoutWindowsAtMost)
{
    // With the window manager's limit out of the way, the client refuses
    // the seventeenth: there are 16 window bits.
    WindMaxWindows = 32;
    int made = 1;
    int bits = dwData(w)->windowMask;
    for (int i = 0; i < 20; i++) {
        Rect frame = dwRect(10 * i, 0, 10 * i + 100, 100);
        testing::internal::CaptureStdout();
        WindowRec *n = WindCreate(DBWclientID, &frame, false, 0, nullptr);
        testing::internal::GetCapturedStdout();
        if (n == nullptr) break;
        made++;
        EXPECT_EQ(bits & dwData(n)->windowMask, 0);
        bits |= dwData(n)->windowMask;
    }
    EXPECT_EQ(made, 16);
    EXPECT_EQ(bits, 0xffff);
    WindMaxWindows = 16;
}

}  // namespace
