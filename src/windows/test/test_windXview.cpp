// xview in layout windows whose root use shows a small hierarchy built in
// code: every use under the root closes in that window only, and the window
// then shows the whole cell.  The test's "layout" client stands for the
// layout window client, registered as the layout windows register.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/database.h"
#include "tech/tech.h"
#include "undo/undo.h"
#include "windTestSupport.h"
#include "windows/windInt.h"

namespace {

// The client data of the test's layout windows: the window's own bit.
struct XviewData {
    int windowMask;
};

int XviewWindowMask(WindowRec *w, ClientData)
{
    if (w->w_client != wtLayout || w->w_surface == nullptr || w->w_clientData == nullptr)
        return 0;
    return ((XviewData *) w->w_clientData)->windowMask;
}

void XviewAreaChanged(CellDef *, Rect *, int, ClientData) {}

bool Encloses(const Rect &outer, const Rect &inner)
{
    return outer.r_xbot <= inner.r_xbot && outer.r_ybot <= inner.r_ybot &&
           outer.r_xtop >= inner.r_xtop && outer.r_ytop >= inner.r_ytop;
}

class WindXview : public testing::Test {
  protected:
    // top holds mid (which holds leaf and a 3 by 2 array of leaf) and one
    // more leaf; every use is open in the windows of bits 1 and 2.
    CellDef *leaf = nullptr, *mid = nullptr, *top = nullptr;
    std::vector<CellUse *> uses;
    CellUse *rootA = nullptr, *rootB = nullptr;
    XviewData dataA{1}, dataB{2};
    WindowRec *a = nullptr, *b = nullptr;

    std::string Name(const char *name) const
    {
        return std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + name;
    }
    CellUse *Place(CellDef *child, CellDef *parent, int dx, int dy)
    {
        CellUse *use = DBCellCreateUse(child, nullptr);
        Transform t;
        GeoTranslateTrans(&GeoIdentityTransform, dx, dy, &t);
        DBSetTrans(use, &t);
        EXPECT_TRUE(DBLinkUseId(use, parent));
        DBPlaceCell(use, parent);
        use->cu_expandMask = 3;
        uses.push_back(use);
        return use;
    }
    CellUse *Root()
    {
        CellUse *use = DBCellCreateUse(top, nullptr);
        use->cu_expandMask = 3;
        return use;
    }
    // A layout window with its own bit showing root.
    WindowRec *Show(XviewData *data, CellUse *root, int xbot, int xtop)
    {
        WindowRec *w = wtOpen(wtLayout, xbot, 0, xtop, 240);
        EXPECT_NE(w, nullptr);
        if (w == nullptr) return nullptr;
        w->w_clientData = (ClientData) data;
        Rect view = wtRect(0, 0, 20, 20);
        EXPECT_TRUE(WindLoad(w, wtLayout, (ClientData) root, &view));
        w->w_bbox = &top->cd_bbox;
        return w;
    }

    void SetUp() override
    {
        // Cell boxes take the subcells in only once the planes are known.
        static bool techLoaded = false;
        if (!techLoaded) {
            techLoaded = true;
            TechInit();
            DBTechAddClients(nullptr);
            ASSERT_TRUE(TechLoad(ZAMIX_SOURCE_DIR "/src/database/test/fixtures/cells"));
        }
        wtReset();
        static const WindLayoutProcs layout = {XviewWindowMask, XviewAreaChanged, nullptr};
        WindSetLayoutProcs(&layout, nullptr);

        UndoDisable();
        leaf = DBCellCreateDef(Name("leaf").c_str(), nullptr);
        mid = DBCellCreateDef(Name("mid").c_str(), nullptr);
        top = DBCellCreateDef(Name("top").c_str(), nullptr);
        ASSERT_TRUE(leaf && mid && top);
        for (CellDef *d : {leaf, mid, top}) DBCellSetAvail(d);
        // The leaf holds no paint: its box alone makes it a cell of size.
        leaf->cd_bbox = wtRect(0, 0, 10, 10);
        Place(leaf, mid, 5, 5);
        CellUse *arr = DBCellCreateUse(leaf, "arr");
        DBMakeArray(arr, &GeoIdentityTransform, 0, 0, 2, 1, 20, 20);
        EXPECT_TRUE(DBLinkUseId(arr, mid));
        DBPlaceCell(arr, mid);
        arr->cu_expandMask = 3;
        uses.push_back(arr);
        DBRecomputeCellBbox(mid);
        Place(mid, top, 100, 50);
        Place(leaf, top, -40, 0);
        DBRecomputeCellBbox(top);
        UndoEnable();
        rootA = Root();
        rootB = Root();
    }
    void TearDown() override
    {
        wtReset();
        WindSetLayoutProcs(nullptr, nullptr);
    }

    WtOutput Xview(WindowRec *w)
    {
        const Rect &s = w->w_screenArea;
        int x = (s.r_xbot + s.r_xtop) / 2, y = (s.r_ybot + s.r_ytop) / 2;
        return wtCapture([&] { wtSend("xview", x, y); });
    }
};

TEST_F(WindXview, ClosesEveryUseForThatWindowOnly)
{
    ASSERT_EQ(top->cd_bbox, wtRect(-40, 0, 150, 80));
    a = Show(&dataA, rootA, 0, 250);
    b = Show(&dataB, rootB, 260, 511);
    ASSERT_TRUE(a && b);
    Rect bView = b->w_surfaceArea;

    WtOutput o = Xview(a);
    EXPECT_EQ(o.err, "");
    for (CellUse *use : uses) EXPECT_EQ(use->cu_expandMask, 2) << use->cu_id;
    // The roots themselves stay open; b's view did not move.
    EXPECT_EQ(rootA->cu_expandMask, 3);
    EXPECT_EQ(rootB->cu_expandMask, 3);
    EXPECT_EQ(b->w_surfaceArea, bView);

    // a now shows the whole cell, exactly as view does.
    Rect shown = a->w_surfaceArea;
    EXPECT_TRUE(Encloses(shown, top->cd_bbox)) << shown;
    Rect away = wtRect(500, 500, 520, 520);
    WindMove(a, &away);
    WindView(a);
    EXPECT_EQ(a->w_surfaceArea, shown);

    // Again: nothing left to close; then b closes its own.
    EXPECT_EQ(Xview(a).err, "");
    for (CellUse *use : uses) EXPECT_EQ(use->cu_expandMask, 2);
    Xview(b);
    for (CellUse *use : uses) EXPECT_EQ(use->cu_expandMask, 0);
    EXPECT_TRUE(Encloses(b->w_surfaceArea, top->cd_bbox));
}

TEST_F(WindXview, WindowsWithoutACellOnlyZoomOut)
{
    // A layout window with no cell loaded, and a window of another client
    // whose surface is not a cell use at all.
    WindowRec *empty = wtOpen(wtLayout, 0, 0, 250, 240);
    WindowRec *foreign = wtOpen(wtOther, 260, 0, 511, 240);
    ASSERT_TRUE(empty && foreign);
    empty->w_clientData = (ClientData) &dataA;
    foreign->w_surface = (ClientData) rootA;
    for (WindowRec *w : {empty, foreign}) {
        Rect away = wtRect(5000, 5000, 5020, 5020);
        WindMove(w, &away);
        EXPECT_EQ(Xview(w).err, "") << w->w_id;
        EXPECT_TRUE(Encloses(w->w_surfaceArea, *w->w_bbox)) << w->w_id;
    }
    for (CellUse *use : uses) EXPECT_EQ(use->cu_expandMask, 3);
}

}  // namespace
