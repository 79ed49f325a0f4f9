// The box: grid snapping, moving it by a corner, how it is drawn and
// erased, its undo; the tool table and the box tool's buttons.

#include <cstring>

#include "dbwind/test/dbwTestSupport.h"
#include "textio/textio.h"
#include "undo/undo.h"

namespace {

class DbwBox : public testing::Test {
  protected:
    WindowRec *w = nullptr;
    CellDef *root = nullptr, *other = nullptr;

    void SetUp() override
    {
        w = dwReset();
        root = dwCell("root");
        other = dwCell("other");
        dwShow(w, root, dwRect(-10, -10, 90, 90));
    }
    void SetBox(CellDef *def, Rect r) { DBWSetBox(def, &r); }
    Rect Box()
    {
        Rect r;
        EXPECT_TRUE(DBWGetBox(nullptr, &r));
        return r;
    }
    // The screen point of a root point.
    Point At(int x, int y)
    {
        Rect r = dwScreen(w, dwRect(x, y, x, y));
        return r.r_ll;
    }
    void Press(int button, Point p) { dwButton(button, TX_BUTTON_DOWN, p.p_x, p.p_y); }
    void Release(int button, Point p) { dwButton(button, TX_BUTTON_UP, p.p_x, p.p_y); }
};

TEST_F(DbwBox, SnapsToTheNearerGridLine)
{
    struct {
        int origin, spacing, p, want;
    } cases[] = {
        {0, 10, 14, 10}, {0, 10, 15, 20},   {0, 10, -15, -10}, {0, 10, -16, -20},
        {0, 10, 20, 20}, {0, 10, 0, 0},     {3, 10, 8, 13},    {3, 10, 7, 3},
        {3, 10, -2, 3},   {3, 10, -3, -7}, {-5, 4, -6, -5},   {0, 1, 7, 7},
    };
    LayoutWinData *data = dwData(w);
    for (auto &c : cases) {
        data->gridRect = dwRect(c.origin, c.origin, c.origin + c.spacing, c.origin + 2 * c.spacing);
        Point p = {c.p, 2 * c.p};
        Rect pixel = dwRect(c.p, 2 * c.p, c.p + 1, 2 * c.p + 1);
        dbwSnapToGrid(w, &p, &pixel);
        EXPECT_EQ(p.p_x, c.want) << c.origin << " " << c.spacing << " " << c.p;
        // The pixel's box moves with the point.
        EXPECT_EQ(pixel.r_xbot, c.want);
        EXPECT_EQ(pixel.r_ybot - 2 * c.p, p.p_y - 2 * c.p);
    }
    data->gridRect = dwRect(0, 0, 1, 1);
}

TEST_F(DbwBox, MovingByCorners)
{
    SetBox(root, dwRect(0, 0, 10, 20));
    Point p = {5, 5};
    DBWMoveBox(DBW_UPPER_RIGHT, &p, false, root);
    EXPECT_EQ(Box(), dwRect(-5, -15, 5, 5));
    DBWMoveBox(7, &p, false, root);   // any other corner counts as lower-left
    EXPECT_EQ(Box(), dwRect(5, 5, 15, 25));
    // The lower-left corner moved past the upper-right: sides exchanged.
    Point far = {30, 40};
    DBWMoveBoxCorner(DBW_LOWER_LEFT, &far, false, root);
    EXPECT_EQ(Box(), dwRect(15, 25, 30, 40));
    // A corner in another root takes the whole box there, keeping its size.
    DBWMoveBoxCorner(DBW_UPPER_RIGHT, &p, false, other);
    CellDef *boxRoot;
    ASSERT_TRUE(DBWGetBox(&boxRoot, nullptr));
    EXPECT_EQ(boxRoot, other);
    EXPECT_EQ(Box(), dwRect(-10, -10, 5, 5));

    // The edit box needs the box in the edit cell's root.
    testing::internal::CaptureStderr();
    Rect edit;
    EXPECT_FALSE(DBWGetEditBox(&edit));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The box isn't in a window on the edit cell.\n");

    // Undo and redo go back and forth through the box's changes.
    UndoCloseGroup();
    SetBox(root, dwRect(1, 2, 3, 4));
    UndoCloseGroup();
    UndoBackward(1);
    ASSERT_TRUE(DBWGetBox(&boxRoot, nullptr));
    EXPECT_EQ(boxRoot, other);
    UndoForward(1);
    EXPECT_EQ(Box(), dwRect(1, 2, 3, 4));
    UndoFlush();
}

TEST_F(DbwBox, NearestCornerOnTheScreen)
{
    SetBox(root, dwRect(0, 0, 40, 40));
    TxCommand cmd;
    memset(&cmd, 0, sizeof cmd);
    cmd.tx_wid = w->w_id;
    struct {
        int x, y, corner;
    } cases[] = {{1, 1, 0}, {39, 1, 1}, {39, 39, 2}, {1, 39, 3}, {20, 20, 2}, {19, 19, 0}};
    for (auto &c : cases) {
        cmd.tx_p = At(c.x, c.y);
        EXPECT_EQ(DBWGetBoxCorner(&cmd), c.corner) << c.x << "," << c.y;
    }
    // Outside a layout window: the lower-left.
    cmd.tx_wid = WIND_NO_WINDOW;
    cmd.tx_p = At(39, 39);
    EXPECT_EQ(DBWGetBoxCorner(&cmd), 0);
}

TEST_F(DbwBox, SmallBoxesRedrawnWholeBigOnesByTheirEdges)
{
    // The erasure of the old box is what the update draws in style 168.
    SetBox(root, dwRect(0, 0, 19, 19));
    dwUpdate();
    SetBox(root, dwRect(50, 50, 60, 60));
    dwUpdate();
    EXPECT_EQ(dwDrawsOf("fill", GR_STYLE_ERASE_HIGHLIGHTS).size(), 1u);

    SetBox(root, dwRect(0, 0, 20, 20));
    dwUpdate();
    SetBox(root, dwRect(50, 50, 60, 60));
    dwUpdate();
    // Four strips: top, bottom and the two sides between them.
    EXPECT_EQ(dwDrawsOf("fill", GR_STYLE_ERASE_HIGHLIGHTS).size(), 4u);

    // A box at least 4 pixels each way is drawn as four solid edges, a
    // thinner one in the outline style.
    SetBox(root, dwRect(0, 0, 20, 20));
    dwUpdate();
    EXPECT_EQ(dwDrawsOf("fill", GR_STYLE_SOLID).size(), 4u);
    SetBox(root, dwRect(30, 30, 30, 30));
    dwUpdate();
    EXPECT_FALSE(dwDrawsOf("fill", GR_STYLE_OUTLINE).empty());
}

TEST_F(DbwBox, ButtonsOfTheBoxTool)
{
    SetBox(root, dwRect(0, 0, 10, 10));
    // Left: the lower-left corner to the cursor.
    Press(TX_LEFT_BUTTON, At(20, 30));
    Release(TX_LEFT_BUTTON, At(20, 30));
    EXPECT_EQ(Box(), dwRect(20, 30, 30, 40));
    // Right: the upper-right corner to the cursor.
    Press(TX_RIGHT_BUTTON, At(50, 60));
    Release(TX_RIGHT_BUTTON, At(50, 60));
    EXPECT_EQ(Box(), dwRect(20, 30, 50, 60));
    // Left held, right clicked near the upper-left corner, left released:
    // the box moves by its upper-left corner.
    dwDraws.clear();
    Press(TX_LEFT_BUTTON, At(22, 58));
    Press(TX_RIGHT_BUTTON, At(22, 58));
    Release(TX_RIGHT_BUTTON, At(22, 58));
    Release(TX_LEFT_BUTTON, At(5, 70));
    EXPECT_EQ(Box(), dwRect(5, 40, 35, 70));
    // Cursors: move by the lower-left; the right click shows the left
    // button's meaning (move) by the upper-left, so does its release while
    // left is still held; the normal cursor at the end.
    std::vector<int> cursors;
    for (const DwDraw &d : dwDrawsOf("cursor")) cursors.push_back(d.style);
    EXPECT_EQ(cursors, (std::vector<int>{6, 8, 8, 0}));
    // Right held, left clicked by the lower-right: the resize cursor there;
    // the right release moves that corner to the cursor.
    dwDraws.clear();
    Press(TX_RIGHT_BUTTON, At(34, 41));
    Press(TX_LEFT_BUTTON, At(34, 41));
    Release(TX_LEFT_BUTTON, At(34, 41));
    Release(TX_RIGHT_BUTTON, At(60, 20));
    EXPECT_EQ(Box(), dwRect(5, 20, 60, 70));
    cursors.clear();
    for (const DwDraw &d : dwDrawsOf("cursor")) cursors.push_back(d.style);
    EXPECT_EQ(cursors, (std::vector<int>{5, 3, 3, 0}));
}

TEST_F(DbwBox, ToolTable)
{
    auto err = [](auto f) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        f();
        std::string out = testing::internal::GetCapturedStdout();
        return testing::internal::GetCapturedStderr() + out;
    };
    DBWButtonProc none = [](WindowRec *, TxCommand *) {};
    // "b" begins both box and bogus: ambiguous, even with an exact match.
    DBWAddButtonHandler("bogus", none, 3, "bogus help\n");
    EXPECT_EQ(err([] { DBWChangeButtonHandler("b"); }),
              "\"b\" is an ambiguous tool name.  The legal names are:\n    box\n    bogus\n");
    EXPECT_EQ(err([] { DBWChangeButtonHandler("x"); }),
              "\"x\" isn't a tool name.  The legal names are:\n    box\n    bogus\n");
    EXPECT_EQ(err([] { DBWPrintButtonDoc(); }).rfind("You are currently using the \"box\" tool.", 0),
              0u);
    // Cycling; only the first switch says how to get back.
    EXPECT_EQ(err([] { EXPECT_STREQ(DBWChangeButtonHandler(nullptr), "box"); }),
              "Switching to \"bogus\" tool.  If you didn't really want to switch,\n"
              "    type \":tool box\" to switch back to the box tool.\n");
    EXPECT_EQ(err([] { DBWChangeButtonHandler(nullptr); }), "Switching to \"box\" tool.\n");
    // Ten tools fill the table; the eleventh is refused.
    for (int i = 0; i < 8; i++) {
        std::string name = "t" + std::to_string(i);
        DBWAddButtonHandler(name.c_str(), none, 0, "");
    }
    EXPECT_EQ(err([&] { DBWAddButtonHandler("eleventh", none, 0, ""); }),
              "Can't add tool \"eleventh\":  no space in button handler\n"
              "    table.  Get your Zamix wizard to increase the size of\n"
              "    MAXBUTTONHANDLERS in DBWbuttons\n");
    dwDraws.clear();
    EXPECT_STREQ(DBWChangeButtonHandler("bog"), "box");
    EXPECT_STREQ(DBWChangeButtonHandler("box"), "bogus");
    std::vector<int> cursors;
    for (const DwDraw &d : dwDrawsOf("cursor")) cursors.push_back(d.style);
    EXPECT_EQ(cursors, (std::vector<int>{3, 0}));
}

}  // namespace
