// The layout queries and the zamix form, on cells of the test technology,
// with the editor's state coming from a stand-in installed through the
// registration the layout commands fill in the editor.
#include "lispTest.h"

#include <string>

#include "database/test/dbTestSupport.h"
#include "textio/textio.h"
#include "tiles/tiles.h"

using dbtest::R;
using dbtest::Translate;

namespace {

// What the stand-in editor answers.
struct Editor {
    // edState copies this out whole, so a test changes what the interpreter sees by assigning to
    // its fields before the next eval.
    LispEditorState state{};
    // While false, edBoxWindow fails and leaves its outputs untouched; boxWin and boxMask count
    // only when it is true.
    bool boxWindow = false;
    LispLayoutWindow boxWin{};
    // One bit for each window on the box's cell. With several bits set, as in 3, the queries need
    // the window under the cursor to choose one.
    int boxMask = 0;
    bool pointWindow = false;
    LispLayoutWindow pointWin{};
    // point is in the coordinates of the window's root cell; screen is handed on by getpoint
    // unchanged.
    Point point{0, 0}, screen{0, 0};
};
// The callbacks read this one object and ignore their ClientData, which is registered as null.
// SetUp replaces it, so no answer carries over to the next test.
Editor editor;

void edState(LispEditorState *s, ClientData)
{
    *s = editor.state;
}

bool edBoxWindow(LispLayoutWindow *win, int *mask, ClientData)
{
    if (!editor.boxWindow)
        return false;
    *win = editor.boxWin;
    *mask = editor.boxMask;
    return true;
}

bool edPointWindow(LispLayoutWindow *win, Point *point, Point *screen, bool complain, ClientData)
{
    if (!editor.pointWindow) {
        // The message depends on the caller's flag, so a test that expects this text also checks
        // that the query asked for the complaint.
        if (complain)
            TxPrintf("Crosshair not in a valid window for this command\n");
        return false;
    }
    *win = editor.pointWin;
    *point = editor.point;
    *screen = editor.screen;
    return true;
}

// Layer lists as the layout commands read them, for the few forms used here.
bool edParseLayers(const char *text, TileTypeBitMask *mask, ClientData)
{
    std::string s = text;
    TTMaskZero(mask);
    size_t start = 0;
    // With <= a piece after a final comma is looked at even when it is empty. For "poly,metal1",
    // 11 characters long, the pieces start at 0 and 5; start then becomes 12 and the loop ends.
    while (start <= s.size()) {
        size_t end = s.find(',', start);
        if (end == std::string::npos)
            end = s.size();
        std::string word = s.substr(start, end - start);
        if (word == "*") {
            // Counting from 1 leaves type 0 out of the star.
            for (TileType t = 1; t < DBNumUserLayers; t++)
                TTMaskSetType(mask, t);
        } else if (word == "label") {
            TTMaskSetType(mask, L_LABEL);
        } else if (DBTypeFind(word.c_str()) >= 0) {
            TTMaskSetType(mask, DBTypeFind(word.c_str()));
        } else {
            // The types of earlier words are still in the mask at this point, so a caller has to
            // go by the result and not by the mask.
            TxPrintf("Unrecognized layer: %s\n", word.c_str());
            return false;
        }
        start = end + 1;
    }
    return true;
}

// The members are filled by position, so the order has to follow the declaration of
// LispEditorProcs. The table is static because the interpreter is given its address.
const LispEditorProcs editorProcs = {edState, edBoxWindow, edPointWindow, edParseLayers};

}  // namespace

// Fits only an error raised by a builtin called directly from the text given to eval, whose begin
// supplies the middle line.
#define TRACE(name) "Stack trace:\n\tcalled from: " name "\n\tcalled from: begin\n\tcalled from: -top-level-\n"

class LispEditorTest : public LispTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first: it starts the interpreter and resets it, and the editor
        // procedures are registered on top of that.
        LispTest::SetUp();
        dbtest::LoadTechnology();
        editor = Editor{};
        // Editor{} leaves the transform all zero, which would send every point to the origin, so
        // the identity has to be set explicitly.
        editor.state.ls_rootToEdit = GeoIdentityTransform;
        LispSetEditorProcs(&editorProcs, nullptr);
    }

    // A new available cell of this test's own.
    CellDef *cell(const char *name)
    {
        // Many tests ask for a cell named top. The test's name in front, as in
        // BoxAndPointInEditCellCoordinates_top, keeps them from meeting in the cell database.
        std::string full =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_"
            + name;
        CellDef *def = DBCellCreateDef(full.c_str(), nullptr);
        DBCellSetAvail(def);
        return def;
    }

    void paint(CellDef *def, const Rect &r, const char *type)
    {
        DBPaintRect(def, &r, dbtest::Type(type));
        // Uses made from this cell take their extent from its bounding box, so it has to be up to
        // date before one is placed.
        DBRecomputeCellBbox(def);
    }

    CellUse *root(CellDef *def)
    {
        CellUse *use = DBCellCreateUse(def, nullptr);
        // All bits set means expanded in every window, so the contents of the root are searched
        // whatever window mask a test picks.
        use->cu_expandMask = ~0;
        return use;
    }

    // The box over the root use's cell, shown in the window of the mask.
    void showBox(CellUse *use, const Rect &box, int windowMask = 1)
    {
        // The box and the edit cell get the same root, so a test of a box outside the edit cell
        // changes ls_editRoot after this call.
        editor.state.ls_boxRoot = use->cu_def;
        editor.state.ls_box = box;
        editor.state.ls_editRoot = use->cu_def;
        editor.boxWindow = true;
        editor.boxWin = {use, windowMask};
        editor.boxMask = windowMask;
    }
};

TEST_F(LispEditorTest, WithoutAnEditorThereIsNoBoxPointOrWindow)
{
    // Takes away the procedures SetUp has just registered. The queries that need a box or a point
    // must fail with a message, while getcellnames simply has nothing to list.
    LispSetEditorProcs(nullptr, nullptr);
    EXPECT_EQ(eval("(getbox)"), "getbox: Box tool must be present\n" TRACE("getbox"));
    EXPECT_EQ(eval("(getpoint)"), "getpoint: point is not in a window\n" TRACE("getpoint"));
    EXPECT_EQ(eval("(getpaint \"*\")"), "getpaint: Box tool must be present.\n" TRACE("getpaint"));
    EXPECT_EQ(eval("(getcellnames)"), "()\n");
}

TEST_F(LispEditorTest, BoxAndPointInEditCellCoordinates)
{
    CellDef *top = cell("top");
    CellDef *other = cell("other");
    CellUse *use = root(top);
    showBox(use, R(10, 20, 30, 40));
    editor.state.ls_rootToEdit = Translate(-10, -5);
    // The box (10, 20, 30, 40) moved by (-10, -5) gives (0, 15, 20, 35).
    EXPECT_EQ(eval("(getbox)"), "(0 15 20 35)\n");
    EXPECT_EQ(eval("(getbox 1)"), "Usage: (getbox)\n" TRACE("getbox"));

    editor.pointWindow = true;
    editor.pointWin = {use, 1};
    editor.point = {7, 8};
    editor.screen = {100, 120};
    // Only the layout point is moved, from (7, 8) to (-3, 3); the screen position stays as it is.
    EXPECT_EQ(eval("(getpoint)"), "(-3 3 100 120)\n");
    // A window on another root keeps that root's coordinates.
    editor.pointWin = {root(other), 2};
    EXPECT_EQ(eval("(getpoint)"), "(7 8 100 120)\n");
    EXPECT_EQ(eval("(getpoint 1)"), "Usage: (getpoint)\n" TRACE("getpoint"));

    // The box is still over top, so once another cell is the edit root getbox refuses instead of
    // converting.
    editor.state.ls_editRoot = other;
    EXPECT_EQ(eval("(getbox)"), "getbox: box not in cell being edited.\n" TRACE("getbox"));
}

TEST_F(LispEditorTest, PaintIsClippedToTheBoxOneElementPerTileInReverseSearchOrder)
{
    CellDef *top = cell("top");
    // Two tiles of metal1 (the upper one found first) and poly on another plane.
    paint(top, R(0, 0, 10, 10), "metal1");
    paint(top, R(0, 10, 20, 20), "metal1");
    paint(top, R(0, 0, 4, 40), "poly");
    // The lower metal1 tile is cut to (2, 5, 10, 10) and then moved down by 5, giving (2, 0, 10,
    // 5). The upper one is cut to (2, 10, 15, 20) and becomes (2, 5, 15, 15). It is found first
    // but listed last, because the result is in reverse order.
    showBox(root(top), R(2, 5, 15, 30));
    editor.state.ls_rootToEdit = Translate(0, -5);
    EXPECT_EQ(eval("(getpaint \"metal1\")"),
              "((\"metal1\" 2 0 10 5) (\"metal1\" 2 5 15 15))\n");
    // Poly's plane is searched first.
    EXPECT_EQ(eval("(getpaint \"poly,metal1\")"),
              "((\"metal1\" 2 0 10 5) (\"metal1\" 2 5 15 15) (\"poly\" 2 0 4 25))\n");
    // Space alone stands for every layer; space itself never comes back.
    EXPECT_EQ(eval("(length (getpaint \"space\"))"), "3\n");
    // A known layer without paint under the box gives an empty list, unlike an unknown name, which
    // is an error.
    EXPECT_EQ(eval("(getpaint \"ndiff\")"), "()\n");
    EXPECT_EQ(eval("(getpaint \"nosuch\")"),
              "Unrecognized layer: nosuch\ngetpaint: invalid layer specification\n" TRACE(
                  "getpaint"));
    EXPECT_EQ(eval("(getpaint 5)"), "Usage: (getpaint str)\n" TRACE("getpaint"));
}

TEST_F(LispEditorTest, PaintOfSubcellsComesInRootCoordinatesAndOnlyThroughExpandedUses)
{
    CellDef *top = cell("top");
    CellDef *leaf = cell("leaf");
    paint(leaf, R(0, 0, 10, 10), "metal2");
    CellUse *child = DBCellCreateUse(leaf, "c");
    // The rotation turns the leaf's (0, 0, 10, 10) into (0, -10, 10, 0), which is the rectangle
    // expected below. The transform is set before DBPlaceCell, which files the use by its
    // position.
    DBSetTrans(child, &Geo90Transform);
    DBLinkUseId(child, top);
    DBPlaceCell(child, top);
    DBRecomputeCellBbox(top);
    CellUse *use = root(top);
    showBox(use, R(-100, -100, 100, 100), 2);
    // The window's mask is 2, so this use shares a bit with it and is searched; with mask 1
    // further down there is no common bit and its paint is left out.
    child->cu_expandMask = 2;
    EXPECT_EQ(eval("(getpaint \"metal2\")"), "((\"metal2\" 0 -10 10 0))\n");
    child->cu_expandMask = 1;
    EXPECT_EQ(eval("(getpaint \"metal2\")"), "()\n");
}

TEST_F(LispEditorTest, SeveralWindowsOnTheBoxCellTakeTheOneUnderTheCursor)
{
    CellDef *top = cell("top");
    paint(top, R(0, 0, 10, 10), "metal1");
    CellUse *a = root(top);
    showBox(a, R(0, 0, 5, 5), 2);
    // Two windows, bits 1 and 2, now show the cell, so the mask in boxWin no longer settles which
    // one is meant.
    editor.boxMask = 3;
    EXPECT_EQ(eval("(getpaint \"metal1\")"),
              "Crosshair not in a valid window for this command\n" TRACE("getpaint"));
    editor.pointWindow = true;
    // Window 4 is not among the bits of 3, so the cursor is in a window but not in one that shows
    // the box.
    editor.pointWin = {a, 4};
    EXPECT_EQ(eval("(getlabel \"*\")"),
              "The box is in more than one window;  use the cursor\n"
              "to select the one you want to select from.\n" TRACE("getlabel"));
    // Bit 1 is part of 3, so this window is accepted and the query goes on to the paint, cut to
    // the box.
    editor.pointWin = {a, 1};
    EXPECT_EQ(eval("(getpaint \"metal1\")"), "((\"metal1\" 0 0 5 5))\n");
}

TEST_F(LispEditorTest, LabelsMatchingThePatternWholeWithTheirTextEscaped)
{
    CellDef *top = cell("top");
    paint(top, R(0, 0, 10, 10), "metal1");
    // out reaches beyond the box, and its label must still come back with its full rectangle:
    // labels are selected by the box but not cut to it.
    Rect out = R(8, 8, 40, 12), in = R(2, 2, 2, 2);
    DBPutLabel(top, &out, -1, "a\"b", dbtest::Type("metal1"));
    DBPutLabel(top, &in, -1, "c\\d", TT_SPACE);
    std::string longText(300, 'x');
    DBPutLabel(top, &in, -1, longText.c_str(), TT_SPACE);
    showBox(root(top), R(0, 0, 10, 10));
    // The printed form escapes the quote in the label's text; the label itself holds only a"b.
    EXPECT_EQ(eval("(getlabel \"a*\")"), "((\"a\\\"b\" \"metal1\" 8 8 40 12))\n");
    EXPECT_EQ(eval("(getlabel \"c*\")"), "((\"c\\\\d\" \"space\" 2 2 2 2))\n");
    EXPECT_EQ(eval("(string-length (car (car (getlabel \"x*\"))))"), "300\n");
    // Passed back to an editor command, the text arrives as it was.
    run("apply label (car (getlabel \"a*\"))");
    run("apply label (car (getlabel \"c*\"))");
    std::vector<std::string> got = commands();
    // Stops the test when a command is missing, since the lines below index both entries.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "label a\"b metal1 8 8 40 12");
    EXPECT_EQ(got[1], "label c\\d space 2 2 2 2");
    EXPECT_EQ(eval("(getlabel)"), "Usage: (getlabel str)\n" TRACE("getlabel"));
}

TEST_F(LispEditorTest, SelectionQueriesSearchTheSelectionCellWhole)
{
    // This message has no newline of its own, so the stack trace follows on the same line.
    EXPECT_EQ(eval("(getselpaint \"*\")"),
              "getselpaint: no selection presentStack trace:\n\tcalled from: getselpaint\n"
              "\tcalled from: begin\n\tcalled from: -top-level-\n");
    EXPECT_EQ(eval("(getsellabel \"*\")").find("getsellabel: no selection present"), 0u);
    // The layer list is read before the selection is looked for, so a bad layer is what gets
    // reported even without a selection.
    EXPECT_EQ(eval("(getselpaint \"bad\")").find("Unrecognized layer: bad\n"), 0u);

    CellDef *sel = cell("sel");
    paint(sel, R(0, 0, 10, 10), "metal1");
    paint(sel, R(20, 0, 30, 10), "poly");
    Rect on = R(5, 5, 5, 5), off = R(15, 5, 15, 5);
    DBPutLabel(sel, &on, -1, "onmetal", dbtest::Type("metal1"));
    DBPutLabel(sel, &off, -1, "onspace", TT_SPACE);
    DBRecomputeCellBbox(sel);
    editor.state.ls_selectUse = root(sel);
    editor.state.ls_rootToEdit = Translate(-20, 0);
    // No box has been set, so the query covers the whole selection cell. The poly at (20, 0, 30,
    // 10) moves by -20 to (0, 0, 10, 10).
    EXPECT_EQ(eval("(getselpaint \"poly\")"), "((\"poly\" 0 0 10 10))\n");
    EXPECT_EQ(eval("(length (getselpaint \"space\"))"), "2\n");
    // Labels on space are not taken from the selection.
    EXPECT_EQ(eval("(getsellabel \"*\")"), "((\"onmetal\" \"metal1\" -15 5 -15 5))\n");
    // Even a pattern that names the label exactly does not bring it back.
    EXPECT_EQ(eval("(length (getsellabel \"onspace\"))"), "0\n");
    EXPECT_EQ(eval("(getsellabel 1 2)"), "Usage: (getsellabel str)\n" TRACE("getsellabel"));
}

// cd carries the vector that receives the ids; returning 0 lets the enumeration go on to the next
// use.
static int collectIds(CellUse *use, ClientData cd)
{
    ((std::vector<std::string> *) cd)->push_back(use->cu_id);
    return 0;
}

TEST_F(LispEditorTest, CellNamesOfTheEditCellWithBoxesAndArrays)
{
    CellDef *top = cell("top");
    CellDef *leaf = cell("leaf");
    paint(leaf, R(0, 0, 10, 10), "metal1");
    editor.state.ls_editRoot = top;
    EXPECT_EQ(eval("(getcellnames)"), "()\n");
    EXPECT_EQ(eval("(getcellnames 1)"), "Usage: (getcellnames)\n" TRACE("getcellnames"));

    CellUse *plain = DBCellCreateUse(leaf, "one");
    Transform t = Translate(100, 0);
    DBSetTrans(plain, &t);
    DBLinkUseId(plain, top);
    DBPlaceCell(plain, top);
    EXPECT_EQ(eval("(getcellnames)"), "((\"one\" 100 0 110 10 0 0 0 0 0 0))\n");

    CellUse *array = DBCellCreateUse(leaf, "arr");
    // Three columns 20 apart and two rows 30 apart of a 10 by 10 cell cover 2 * 20 + 10 = 50 by 30
    // + 10 = 40. The index ranges 0 to 2 and 0 to 1 and the spacings follow the box in the result.
    DBMakeArray(array, &GeoIdentityTransform, 0, 0, 2, 1, 20, 30);
    DBLinkUseId(array, top);
    DBPlaceCell(array, top);
    // The edit cell is the use's definition; the boxes are in its coordinates.
    editor.state.ls_editUse = root(top);
    // With the root cleared, the edit cell can only be found through ls_editUse.
    editor.state.ls_editRoot = nullptr;
    std::vector<std::string> order;
    // The order in which the database visits the uses is not assumed but recorded here;
    // getcellnames must give exactly the reverse.
    DBEnumUses(top, collectIds, (ClientData) &order);
    ASSERT_EQ(order.size(), 2u);
    std::string elements[2];
    for (int i = 0; i < 2; i++)
        elements[i] = order[i] == "one" ? "(\"one\" 100 0 110 10 0 0 0 0 0 0)"
                                        : "(\"arr\" 0 0 50 40 0 2 0 1 20 30)";
    EXPECT_EQ(eval("(getcellnames)"), "(" + elements[1] + " " + elements[0] + ")\n");
}

TEST_F(LispEditorTest, ZamixNamesAnEditorCommandWhateverTheSymbolIsBoundTo)
{
    run("define paint 5");
    run("begin ((zamix paint) \"m1\")");
    // car is a builtin, yet the symbol is not looked up, so the command goes to the dispatcher
    // with its arguments as words.
    run("begin ((zamix car) 1 2)");
    EXPECT_EQ(commands(), (std::vector<std::string>{"paint m1", "car 1 2"}));
    EXPECT_EQ(eval("(procedure? (zamix list))"), "#t\n");
    EXPECT_EQ(eval("(zamix 1)"), "Usage: (zamix symbol)\n" TRACE("zamix"));
    EXPECT_EQ(eval("(zamix a b)"), "Usage: (zamix symbol)\n" TRACE("zamix"));
}
