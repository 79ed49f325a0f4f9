// Set-up of the layout window tests (see dbwTestSupport.h).

#include "dbwind/test/dbwTestSupport.h"

#include <cstring>

#include "main/main.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"


// ---- the recording driver ----

std::vector<DwDraw> dwDraws;
// Last colour selected, copied into the fill, text and grid records that follow; -1 until the
// first selection.
static int dwColor = -1;

static void dwFill(Rect *r)
{
    dwDraws.push_back({"fill", dwColor, *r, ""});
}
static void dwWMandC(int, int color)
{
    // The write mask is dropped. SetUp gives each style its own number as colour, so the colour
    // alone names the style.
    dwColor = color;
}
static void dwText(const char *text, Point *p, Rect *, LinkedRect *)
{
    // Both corners are the text's point; the record carries no extent.
    dwDraws.push_back({"text", dwColor, Rect{*p, *p}, text});
}
// Text grows with the size: 4 + size pixels a character, 6 + 2 * size high
// with a descent of 2.
static void dwTextSize(const char *text, int size, Rect *r)
{
    r->r_xbot = 0;
    r->r_ybot = -2;
    r->r_xtop = (4 + size) * (int) strlen(text);
    // Two characters at size 1 are 10 wide and reach from -2 to 6, which is 8 high.
    r->r_ytop = 4 + 2 * size;
}
static bool dwGrid(Rect *cell, int, Rect *)
{
    dwDraws.push_back({"grid", dwColor, *cell, ""});
    return true;
}
static void dwCursor(int n)
{
    // Here the style field holds the cursor number, not the selected colour.
    dwDraws.push_back({"cursor", n, Rect{{0, 0}, {0, 0}}, ""});
}
// Lines leave no record, so tests can't count them.
static void dwLine(int, int, int, int) {}

std::vector<DwDraw> dwDrawsOf(const char *what, int style)
{
    // Copies, which stay valid when dwDraws is cleared by a later update.
    std::vector<DwDraw> out;
    for (const DwDraw &d : dwDraws)
        if (d.what == what && (style < 0 || d.style == style)) out.push_back(d);
    return out;
}

std::vector<int> dwFillStyleRuns()
{
    // Fills in styles 5, 5, 7, 5 give 5, 7, 5: a style taken up again is listed again, while text
    // or grid records in between don't break a run.
    std::vector<int> out;
    for (const DwDraw &d : dwDraws)
        if (d.what == "fill" && (out.empty() || out.back() != d.style)) out.push_back(d.style);
    return out;
}

// ---- environment ----

static void dwAddStyles()
{
    TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr,
                  false);
}

// Set up once, before the first test. The display and technology come first, then the recorder,
// and the window client last, because DBWinit already opens a window.
class DwEnvironment : public testing::Environment {
  public:
    void SetUp() override
    {
        StrDup(&MainSystemPath, ZAMIX_SOURCE_DIR "/sys");
        TechSetSystemPath(&MainSystemPath);
        char type[] = "NULL";
        char port[] = "/dev/null";
        testing::internal::CaptureStdout();
        ASSERT_TRUE(GrSetDisplay(type, port, port));
        TechInit();
        DBTechAddClients(dwAddStyles);
        // Sections with no handler here are registered with null procedures, so the technology
        // file's names for them are known.
        for (const char *s : {"cifoutput", "cifinput", "mzrouter", "drc", "extract", "wiring",
                              "router", "plowing", "plot"})
            TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
        bool loaded = TechLoad("scmos");
        testing::internal::GetCapturedStdout();
        // Checked after the capture has ended, so that a failure message is not swallowed.
        ASSERT_TRUE(loaded);

        // Replaces the null display's procedures, hence after GrSetDisplay.
        GrFillRectProc = dwFill;
        GrSetWMandCProc = dwWMandC;
        GrPutTextProc = dwText;
        GrTextSizeProc = dwTextSize;
        GrDrawGridProc = dwGrid;
        GrSetCursorProc = dwCursor;
        GrDrawLineProc = dwLine;
        // Every style writes its own number; the highlights have a plane
        // of their own, apart from the layout's.
        for (int i = 0; i < GR_NUM_STYLES; i++) GrDisplayStyles[i] = {0377, i, 0, GR_FILL_SOLID, 0};
        // These three adjustments must follow the loop, which overwrites every style.
        GrDisplayStyles[GR_STYLE_GRID].fill = GR_FILL_GRID;
        // 0200 and 0177 share no bit and together make 0377.
        GrDisplayStyles[GR_STYLE_ERASE_HIGHLIGHTS].mask = 0200;
        GrDisplayStyles[GR_STYLE_LAYOUT_PLANES].mask = 0177;

        UndoInit();
        WindInit();
        DBWinit();
    }
};
// Registered during static initialization, before the tests run; googletest takes ownership of the
// object.
[[maybe_unused]] static testing::Environment *const dwEnv =
    testing::AddGlobalTestEnvironment(new DwEnvironment);

// ---- helpers ----

static int dwCloseFunc(WindowRec *w, ClientData)
{
    WindDelete(w);
    // Zero lets the search go on to the next window.
    return 0;
}

WindowRec *dwReset()
{
    // Null criteria match every window. The box is not cleared here, so a box left by an earlier
    // test can decide which cell the new window shows; tests choose theirs with dwShow.
    WindSearch(nullptr, nullptr, nullptr, dwCloseFunc, nullptr);
    // A button left held by an earlier test must not count in the next one.
    WindButtonsDown = 0;
    DBWSnapToGrid = 0;
    DBWFeedbackClear();
    Rect screen = GrScreenRect;
    WindowRec *w = WindCreate(DBWclientID, &screen, false, 0, nullptr);
    WindUpdate();
    dwDraws.clear();
    return w;
}

LayoutWinData *dwData(WindowRec *w)
{
    return (LayoutWinData *) w->w_clientData;
}

void dwRedrawAll()
{
    WindAreaChanged(nullptr, nullptr);
    dwUpdate();
}

void dwUpdate()
{
    dwDraws.clear();
    WindUpdate();
}

CellDef *dwCell(const char *suffix)
{
    // Definitions outlive a test, so its name keeps them apart, as in "MovingByCorners_root". Use
    // each suffix once per test.
    std::string name =
        std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + suffix;
    CellDef *def = DBCellCreateDef(name.c_str(), nullptr);
    EXPECT_NE(def, nullptr) << name;
    DBCellSetAvail(def);
    return def;
}

CellUse *dwPlace(CellDef *child, CellDef *parent, int dx, int dy, int nx, int ny, int xsep,
                 int ysep)
{
    CellUse *use = DBCellCreateUse(child, nullptr);
    Transform t;
    GeoTranslateTrans(&GeoIdentityTransform, dx, dy, &t);
    DBSetTrans(use, &t);
    // Index bounds are inclusive: nx = 3 gives elements 0 to 2. For a single element the
    // separations are ignored.
    if (nx > 1 || ny > 1) DBMakeArray(use, &GeoIdentityTransform, 0, 0, nx - 1, ny - 1, xsep, ysep);
    EXPECT_TRUE(DBLinkUseId(use, parent));
    DBPlaceCell(use, parent);
    // All bits set: expanded in every window, whichever bit it owns.
    use->cu_expandMask = ~0;
    DBRecomputeCellBbox(parent);
    return use;
}

void dwPaint(CellDef *def, const char *layer, int xbot, int ybot, int xtop, int ytop)
{
    Rect r = dwRect(xbot, ybot, xtop, ytop);
    TileType t = DBTypeFind(layer);
    // Ends only this helper on an unknown layer; the calling test goes on.
    ASSERT_GT(t, 0) << layer;
    DBPaintRect(def, &r, t);
    DBRecomputeCellBbox(def);
}

void dwShow(WindowRec *w, CellDef *def, const Rect &view)
{
    // Googletest allows one capture per stream at a time, so don't call this while capturing.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    DBWLoadCellInWindow(w, def->cd_name);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    Rect v = view;
    // Moved after the load, so that the requested view is the one that stays.
    WindMove(w, &v);
    WindUpdate();
    dwDraws.clear();
}

Rect dwScreen(WindowRec *w, const Rect &root)
{
    Rect in = root, out;
    WindSurfaceToScreen(w, &in, &out);
    return out;
}

void dwButton(int button, int action, int x, int y)
{
    static TxCommand cmd;
    // The static command keeps its storage after the call, so it is cleared to carry nothing over
    // from the previous button.
    memset(&cmd, 0, sizeof cmd);
    cmd.tx_p.p_x = x;
    cmd.tx_p.p_y = y;
    // Leaves it to the window manager to find the window under the point.
    cmd.tx_wid = WIND_UNKNOWN_WINDOW;
    cmd.tx_button = button;
    cmd.tx_buttonAction = action;
    WindSendCommand(nullptr, &cmd);
}
