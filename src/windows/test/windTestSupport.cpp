// Set-up of the window tests (see windTestSupport.h): the start-up settings
// the window commands read, a recording display and test clients.

#include "windTestSupport.h"
#include "windows/windInt.h"

#include <cstring>

#include "database/database.h"
#include "graphics/graphics.h"
#include "main/main.h"
#include "textio/textio.h"
#include "tiles/tiles.h"
#include "undo/undo.h"
#include "utils/utils.h"

// ---- the recording driver ----

std::vector<WtDraw> wtDraws;
// Every recorded draw carries this value: the colour last passed to wtWMandC, or -1 before the
// first one. wtReset does not change it.
static int wtStyle = -1;

static void wtFill(Rect *r)
{
    wtDraws.push_back({"fill", wtStyle, *r, ""});
}
// The mask is ignored. SetUp gives style i the colour i, so the colour noted here doubles as the
// style number.
static void wtWMandC(int, int color)
{
    wtStyle = color;
}
static void wtGlyph(GrGlyph *, Point *p)
{
    // A single point is stored as a rectangle whose two corners coincide, so that all draws fit
    // one record type.
    Rect r;
    r.r_ll = *p;
    r.r_ur = *p;
    wtDraws.push_back({"glyph", wtStyle, r, ""});
}
static void wtText(const char *text, Point *p, Rect *, LinkedRect *)
{
    Rect r;
    r.r_ll = *p;
    r.r_ur = *p;
    wtDraws.push_back({"text", wtStyle, r, text});
}
// Text is 6 pixels a character and 10 high (descent 2) at every size.
static void wtTextSize(const char *text, int, Rect *r)
{
    // The box is 8 - (-2) = 10 high, from which WindInit derives a caption height of 10 + 3 = 13.
    // The expected frame coordinates in the tests depend on that.
    r->r_xbot = 0;
    r->r_ybot = -2;
    r->r_xtop = 6 * (int) strlen(text);
    r->r_ytop = 8;
}

std::vector<WtDraw> wtDrawsOf(const char *what, int style)
{
    // A negative style matches draws of any style.
    std::vector<WtDraw> out;
    for (const WtDraw &d : wtDraws)
        if (d.what == what && (style < 0 || d.style == style)) out.push_back(d);
    return out;
}

// ---- test clients ----

std::vector<WtSeen> wtSeen;
std::vector<WtRedisplay> wtRedisplays;
int wtCounter = 0;
WindClientRec *wtLayout = nullptr;
WindClientRec *wtOther = nullptr;
Rect wtBBox = {{0, 0}, {99, 99}};
static int wtUndoClient = -1;

static const char *const wtLayoutTable[] = {
    "paint layers\t\tpaint mask information",
    "scalegrid a b\t\tscale units",
    "select [option]\tchange selection",
    "view\t\t\tthe client's own view",
    "zoo\t\t\ta word that begins a global one",
    "bump\t\t\tan undoable change",
    "*probe\t\t\ta wizard command of the client",
    nullptr,
};
static const char *const wtOtherTable[] = {
    "pushcolor\t\tset a colour",
    nullptr,
};

static void wtBumpForw(void *data)
{
    // Undo hands back the integer that wtCommand stored with the event, so redoing adds 1 and
    // wtBumpBack takes the same 1 away.
    wtCounter += *(int *) data;
}
static void wtBumpBack(void *data)
{
    wtCounter -= *(int *) data;
}

static void wtCommand(WindowRec *w, TxCommand *cmd)
{
    std::string word = (cmd->tx_button != TX_NO_BUTTON) ? "button" : cmd->tx_argv[0];
    wtSeen.push_back({"", word, w, cmd->tx_wid, cmd->tx_argc});
    if (word == "bump") {
        // With no event to fill, the counter still changes but nothing is left to undo.
        int *data = (int *) UndoNewEvent(wtUndoClient, sizeof(int));
        if (data != nullptr) *data = 1;
        wtCounter += 1;
    }
    // Closing the group makes each command a separate undo step.
    UndoCloseGroup();
}
static void wtLayoutCommand(WindowRec *w, TxCommand *cmd)
{
    wtCommand(w, cmd);
    wtSeen.back().client = "layout";
}
static void wtOtherCommand(WindowRec *w, TxCommand *cmd)
{
    wtCommand(w, cmd);
    wtSeen.back().client = "colorish";
}
static bool wtCreate(WindowRec *w, int, char *[])
{
    // All test windows share this one box, so a test that changes wtBBox changes it for each of
    // them.
    w->w_bbox = &wtBBox;
    return true;
}
static void wtRedisplay(WindowRec *w, Rect *surface, Rect *clip)
{
    wtRedisplays.push_back({w, *surface, *clip});
}

// ---- environment ----

class WtEnvironment : public testing::Environment {
  public:
    void SetUp() override
    {
        StrDup(&MainSystemPath, ZAMIX_SOURCE_DIR "/src/windows/test/fixtures");
        StrDup(&MainDisplayType, "NULL");
        StrDup(&MainGraphicsPort, "/dev/null");
        StrDup(&MainMousePort, "/dev/null");
        char type[] = "NULL";
        char port[] = "/dev/null";
        wtCapture([&] { ASSERT_TRUE(GrSetDisplay(type, port, port)); });
        // The recording procedures go in after GrSetDisplay, so that they are the ones in force,
        // and before WindInit, which already measures text through GrTextSizeProc.
        GrFillRectProc = wtFill;
        GrSetWMandCProc = wtWMandC;
        GrDrawGlyphProc = wtGlyph;
        GrPutTextProc = wtText;
        GrTextSizeProc = wtTextSize;
        for (int i = 0; i < GR_NUM_STYLES; i++) GrDisplayStyles[i] = {0377, i, 0, GR_FILL_SOLID, 0};

        UndoInit();
        wtUndoClient = UndoAddClient(nullptr, nullptr, nullptr, nullptr, wtBumpForw, wtBumpBack,
                                     "bump");
        // WindInit reads its glyphs along MainSystemPath and exits the program if that fails, so
        // the path is set above.
        WindInit();
        wtOther = WindAddClient("colorish", wtCreate, nullptr, wtRedisplay, wtOtherCommand,
                                nullptr, nullptr, nullptr, wtOtherTable, nullptr);
        wtLayout = WindAddClient("layout", wtCreate, nullptr, wtRedisplay, wtLayoutCommand,
                                 nullptr, nullptr, nullptr, wtLayoutTable, nullptr);
    }
};
// Registered during static initialisation; googletest owns the object and runs its SetUp once
// before the first test.
[[maybe_unused]] static testing::Environment *const wtEnv = testing::AddGlobalTestEnvironment(new WtEnvironment);

void wtReset()
{
    // None of the test clients refuses to delete a window.
    WindReset();
    // The records are emptied only now because WindReset ends in WindUpdate, which may itself
    // draw.
    wtDraws.clear();
    wtSeen.clear();
    wtRedisplays.clear();
}

WindowRec *wtOpen(WindClientRec *client, int xbot, int ybot, int xtop, int ytop)
{
    Rect frame = wtRect(xbot, ybot, xtop, ytop);
    return WindCreate(client, &frame, false, 0, nullptr);
}

// Clears cmd to a command of the button (TX_NO_BUTTON: typed) at the point
// in window wid.
static void wtCommandAt(TxCommand *cmd, int button, int x, int y, int wid)
{
    memset(cmd, 0, sizeof *cmd);
    cmd->tx_p.p_x = x;
    cmd->tx_p.p_y = y;
    cmd->tx_wid = wid;
    cmd->tx_button = button;
}

int wtSend(const std::string &line, int x, int y, int wid, WindClientRec *client)
{
    // Static because WindCurrentCommand still points at the command after WindSendCommand returns.
    static TxCommand cmd;
    wtCommandAt(&cmd, TX_NO_BUTTON, x, y, wid);
    size_t used = 0;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        if (end > start) {
            std::string word = line.substr(start, end - start);
            // Words are packed one after another with their terminating zeros: for "center 60",
            // "center" takes bytes 0 to 6 and "60" starts at 7.
            memcpy(cmd.tx_argstring + used, word.c_str(), word.size() + 1);
            cmd.tx_argv[cmd.tx_argc++] = cmd.tx_argstring + used;
            used += word.size() + 1;
        }
        // Moves past one blank; a run of blanks gives empty words, which the test above drops.
        start = end + 1;
    }
    return WindSendCommand(client, &cmd);
}

int wtButton(int button, int action, int x, int y, int wid)
{
    static TxCommand cmd;
    wtCommandAt(&cmd, button, x, y, wid);
    // The word count stays 0, since WindSendCommand rejects a button command that has words.
    cmd.tx_buttonAction = action;
    return WindSendCommand(nullptr, &cmd);
}

static int wtDamageFunc(Tile *tile, ClientData cd)
{
    Rect r;
    TiToRect(tile, &r);
    ((std::vector<Rect> *) cd)->push_back(r);
    return 0;
}

// Collects whole damage tiles, so a rectangle may reach beyond the area asked for.
std::vector<Rect> wtDamage(Plane *plane, const Rect &area)
{
    std::vector<Rect> out;
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, WIND_DAMAGE_TYPE);
    DBSrPaintArea(nullptr, plane, &area, &mask, wtDamageFunc, (ClientData) &out);
    return out;
}
