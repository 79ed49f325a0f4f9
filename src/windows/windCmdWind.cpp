// windows: the global commands that open, close, stack, move and zoom
// windows, and redraw or reset the display.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "database/database.h"
#include "graphics/graphics.h"
#include "main/main.h"
#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windCmd.h"
#include "windows/windInt.h"
#include "windows/windows.h"

// Carries out the commands that act on windows and on the display. A handler receives the window
// pointed at, or null, and the split command line; it reports bad usage through TxError and
// otherwise passes the work to the window manager or the graphics driver. The layout client takes
// part through a table of optional procedures, registered with WindSetLayoutProcs and tested for
// null before each call. Redrawing is mostly indirect: a command changes a window or marks an
// area, and WindUpdate does the drawing.
int windScreenCoord(const char *word)
{
    // strtol saturates at the ends of long, so clamping before the cast turns a 30-digit word into
    // WIND_MAX_SCREEN_COORD and not into a wrapped int. A word without digits gives 0, so
    // windSpecialOpenCmd tests its words with StrIsInt first.
    long v = strtol(word, nullptr, 10);
    if (v > WIND_MAX_SCREEN_COORD) v = WIND_MAX_SCREEN_COORD;
    if (v < -WIND_MAX_SCREEN_COORD) v = -WIND_MAX_SCREEN_COORD;
    return (int) v;
}

// Moves the view so that the point under the cursor becomes its middle, keeping the size of the
// visible surface and so the scale.
void windCenterCmd(WindowRec *w, TxCommand *cmd)
{
    if (w == nullptr) {
        TxError("Point to a window first.\n");
        return;
    }
    if (cmd->tx_argc > 1) {
        TxError("Usage: center\n");
        return;
    }
    if (!(w->w_flags & WIND_SCROLLABLE)) {
        TxError("Sorry, can't scroll this window.\n");
        return;
    }
    Point p;
    WindPointToSurface(w, &cmd->tx_p, &p, nullptr);
    int width = w->w_surfaceArea.r_xtop - w->w_surfaceArea.r_xbot;
    int height = w->w_surfaceArea.r_ytop - w->w_surfaceArea.r_ybot;
    Rect r;
    // The upper edges are built from the lower ones plus the full size, so halving an odd size
    // loses nothing. With a visible x range of 0 to 101 and the point at 70, the new range is 20
    // to 121, still 101 wide.
    r.r_xbot = p.p_x - width / 2;
    r.r_ybot = p.p_y - height / 2;
    r.r_xtop = r.r_xbot + width;
    r.r_ytop = r.r_ybot + height;
    WindMove(w, &r);
}

void windCloseCmd(WindowRec *w, TxCommand *)
{
    if (w == nullptr) {
        TxError("Point to a window first\n");
        return;
    }
    // flock_close_wlist runs only when WindDelete reports success; a window that refuses to close
    // leaves it uncalled.
    if (WindDelete(w))
        flock_close_wlist();
    else
        TxError("Unable to close that window\n");
}

void windGrowCmd(WindowRec *w, TxCommand *)
{
    if (w == nullptr) {
        TxError("Point to a window first.\n");
        return;
    }
    WindFullScreen(w);
}

void windOverCmd(WindowRec *w, TxCommand *cmd)
{
    if (cmd->tx_argc > 1) TxError("Usage: %s\n", cmd->tx_argv[0]);
    if (w == nullptr) {
        TxError("Point to a window first\n");
        return;
    }
    WindOver(w);
}

void windUnderCmd(WindowRec *w, TxCommand *cmd)
{
    if (cmd->tx_argc > 1) TxError("Usage: %s\n", cmd->tx_argv[0]);
    if (w == nullptr) {
        TxError("Point to a window first.\n");
        return;
    }
    WindUnder(w);
}

void windOpenCmd(WindowRec *w, TxCommand *cmd)
{
    Point centre;
    // The command's point is relative to the window it was given in, so it is converted to frame
    // coordinates first. Without a window the point is not used, and the new frame goes at half
    // the screen's width and height.
    if (w != nullptr) {
        windScreenToFrame(w, &cmd->tx_p, &centre);
    } else {
        centre.p_x = (GrScreenRect.r_xtop - GrScreenRect.r_xbot) / 2;
        centre.p_y = (GrScreenRect.r_ytop - GrScreenRect.r_ybot) / 2;
    }
    Rect frame;
    // The frame reaches 150 pixels to each side of the centre: a centre x of 400 gives 250 to 550.
    // It is not held inside the screen here.
    frame.r_xbot = centre.p_x - 150;
    frame.r_xtop = centre.p_x + 150;
    frame.r_ybot = centre.p_y - 150;
    frame.r_ytop = centre.p_y + 150;

    // The layout client is expected to be registered by now, so its absence is reported as an
    // internal error and not as a user's mistake.
    WindClientRec *layout = WindGetClient("layout");
    if (layout == nullptr) {
        ReportBotch("windOpenCmd");
        return;
    }
    // The command name is dropped, so the client sees only the words that followed it.
    if (WindCreate(layout, &frame, false, cmd->tx_argc - 1, cmd->tx_argv + 1) == nullptr)
        TxError("Could not create window\n");
}

static void windSpecialOpenUsage()
{
    TxPrintf("Usage: specialopen [leftx bottomy rightx topy] type [args]\n");
    TxPrintf("Valid window types are:\n");
    WindPrintClientList(false);
}

// Opens a window of any public client. The first word decides the form: a number means that four
// frame coordinates precede the type, anything else is taken as the type itself.
void windSpecialOpenCmd(WindowRec *, TxCommand *cmd)
{
    Rect frame;
    const char *name;
    int argc;
    char **argv;

    if (cmd->tx_argc < 2) {
        windSpecialOpenUsage();
        return;
    }
    if (StrIsInt(cmd->tx_argv[1])) {
        // The command name, four coordinates and the type make six words at least. In "specialopen
        // 10 20 400 300 layout foo" the type is word 5, and the client gets one argument, foo.
        if (cmd->tx_argc < 6 || !StrIsInt(cmd->tx_argv[2]) || !StrIsInt(cmd->tx_argv[3]) ||
            !StrIsInt(cmd->tx_argv[4])) {
            windSpecialOpenUsage();
            return;
        }
        frame.r_xbot = windScreenCoord(cmd->tx_argv[1]);
        frame.r_ybot = windScreenCoord(cmd->tx_argv[2]);
        frame.r_xtop = windScreenCoord(cmd->tx_argv[3]);
        frame.r_ytop = windScreenCoord(cmd->tx_argv[4]);
        // Enforces a minimum size by pushing out the upper right corner while the lower left one
        // stays. With 7-pixel scroll bars the width is at least 37 + 21 = 58, so a left edge of 10
        // needs a right edge of 68 or more. Corners given in reverse order are corrected the same
        // way.
        int s = WindScrollBarWidth;
        if (frame.r_xtop < frame.r_xbot + 37 + 3 * s) frame.r_xtop = frame.r_xbot + 37 + 3 * s;
        if (frame.r_ytop < frame.r_ybot + 33 + 3 * s + windCaptionHeight)
            frame.r_ytop = frame.r_ybot + 33 + 3 * s + windCaptionHeight;
        name = cmd->tx_argv[5];
        argc = cmd->tx_argc - 6;
        argv = cmd->tx_argv + 6;
    } else {
        name = cmd->tx_argv[1];
        frame.r_xbot = cmd->tx_p.p_x - 150;
        frame.r_xtop = cmd->tx_p.p_x + 150;
        frame.r_ybot = cmd->tx_p.p_y - 150;
        frame.r_ytop = cmd->tx_p.p_y + 150;
        argc = cmd->tx_argc - 2;
        argv = cmd->tx_argv + 2;
    }
    WindClientRec *client = WindGetClient(name);
    // The star is looked for in the name of the client that was found, not in the typed word. Such
    // clients are refused exactly like unknown types.
    if (client == nullptr || client->w_clientName[0] == '*') {
        windSpecialOpenUsage();
        return;
    }
    WindCreate(client, &frame, false, argc, argv);
}

// Writes one window as a specialopen command. The order left, bottom, right, top, type is the one
// windSpecialOpenCmd reads, so the two must change together.
static int windPositionsFunc(WindowRec *w, ClientData cd)
{
    fprintf((FILE *) cd, "specialopen %d %d %d %d %s\n", w->w_frameArea.r_xbot,
            w->w_frameArea.r_ybot, w->w_frameArea.r_xtop, w->w_frameArea.r_ytop,
            w->w_client->w_clientName);
    return 0;
}

void windPositionsCmd(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 2) {
        TxError("Usage:  windowpositions [file]\n");
        return;
    }
    FILE *f = stdout;
    if (cmd->tx_argc == 2) {
        f = fopen(cmd->tx_argv[1], "w");
        if (f == nullptr) {
            TxError("Could not open file %s for writing.\n", cmd->tx_argv[1]);
            return;
        }
    } else {
        // The lines below go straight to stdout, so text still held by the Tx layer is pushed out
        // first to keep the output in order.
        TxFlush();
    }
    WindSearch(nullptr, nullptr, nullptr, windPositionsFunc, (ClientData) f);
    // Only a file opened here is closed; stdout has to stay open for the rest of the session.
    if (f != stdout)
        fclose(f);
    else
        fflush(stdout);
}

void windScrollBarsCmd(WindowRec *, TxCommand *cmd)
{
    static const char *const onOff[] = {"on", "off", nullptr};
    // A wrong number of words gives -2, which joins Lookup's negative failure results in the
    // single test below.
    int which = (cmd->tx_argc == 2) ? Lookup(cmd->tx_argv[1], onOff) : -2;
    if (which < 0) {
        TxError("Usage: %s [on|off]\n", cmd->tx_argv[0]);
        return;
    }
    WindNewWindowsHaveScrollBars = (which == 0);
    if (WindNewWindowsHaveScrollBars)
        TxPrintf("New windows will have scroll bars.\n");
    else
        TxPrintf("New windows will not have scroll bars.\n");
}

// A floating-point number spelled by the whole word.
static bool windReadAmount(const char *word, double *value)
{
    char *end;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    double v = strtod(word, &end);
    // Refuses, in turn, a word with no number, trailing text as in "0.5x", a value out of range,
    // and the spelled forms "inf" and "nan". On refusal *value is left as it was.
    if (end == word || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// A screen-offset component, held inside the range the view arithmetic takes.
static int windOffset(double v)
{
    // Converting a double that does not fit in an int is undefined, so the limits are applied
    // before the cast. An infinite product is caught here too.
    if (v > WIND_MAX_SCREEN_COORD) return WIND_MAX_SCREEN_COORD;
    if (v < -WIND_MAX_SCREEN_COORD) return -WIND_MAX_SCREEN_COORD;
    return (int) v;
}

void windScrollCmd(WindowRec *w, TxCommand *cmd)
{
    if (cmd->tx_argc < 2 || cmd->tx_argc > 3) {
        TxError("Usage: %s [direction [amount]]\n", cmd->tx_argv[0]);
        return;
    }
    if (w == nullptr) {
        TxError("Point to a window first.\n");
        return;
    }
    if (!(w->w_flags & WIND_SCROLLABLE)) {
        TxError("Sorry, can't scroll this window.\n");
        return;
    }
    // A result of zero or less gives no direction to scroll in, and the command ends without a
    // further message from here.
    int pos = GeoNameToPos(cmd->tx_argv[1], false, true);
    if (pos <= 0) return;

    // The amount is a fraction of the window's inside: in one 800 pixels wide the default of 0.5
    // scrolls by 400, and 1 scrolls by a full width.
    double amount = 0.5;
    if (cmd->tx_argc == 3 && !windReadAmount(cmd->tx_argv[2], &amount)) {
        TxError("Usage: %s [direction [amount]]\n", cmd->tx_argv[0]);
        return;
    }
    int dx = windOffset((w->w_screenArea.r_xtop - w->w_screenArea.r_xbot) * amount);
    int dy = windOffset((w->w_screenArea.r_ytop - w->w_screenArea.r_ybot) * amount);
    Point off = {0, 0};
    // The picture moves against the named direction: to see what lies north, the contents move
    // down, hence the negative dy. A diagonal combines both components at full length.
    switch (pos) {
        case GEO_NORTH: off = {0, -dy}; break;
        case GEO_NORTHEAST: off = {-dx, -dy}; break;
        case GEO_EAST: off = {-dx, 0}; break;
        case GEO_SOUTHEAST: off = {-dx, dy}; break;
        case GEO_SOUTH: off = {0, dy}; break;
        case GEO_SOUTHWEST: off = {dx, dy}; break;
        case GEO_WEST: off = {dx, 0}; break;
        case GEO_NORTHWEST: off = {dx, -dy}; break;
    }
    WindScroll(w, nullptr, &off);
}

void windZoomCmd(WindowRec *w, TxCommand *cmd)
{
    if (w == nullptr) return;
    if (!(w->w_flags & WIND_SCROLLABLE)) {
        TxError("Sorry, can't zoom this window.\n");
        return;
    }
    if (cmd->tx_argc != 2) {
        TxError("Usage: %s factor\n", cmd->tx_argv[0]);
        return;
    }
    // atof returns 0 for a word that is not a number, so the range test rejects that as well. The
    // test is written as a negated "inside" so that a NaN fails it; both 0 and 20 are themselves
    // refused.
    float factor = (float) atof(cmd->tx_argv[1]);
    if (!(factor > 0.0f && factor < 20.0f)) {
        TxError("zoom factor must be between 0 and 20.\n");
        return;
    }
    WindZoom(w, factor);
}

void windViewCmd(WindowRec *w, TxCommand *)
{
    if (w == nullptr) return;
    if (!(w->w_flags & WIND_SCROLLABLE)) {
        TxError("Sorry, can't zoom out this window.\n");
        return;
    }
    WindView(w);
}

// ---- the layout windows' part ----

static WindLayoutProcs windLayout = {};
// Handed back as the last argument of each windLayout procedure, so it has to be replaced together
// with the table.
static ClientData windLayoutCd = nullptr;

// Until this is called the table holds null pointers and the code here uses its fallbacks: the
// style type "std", a window mask of 0, and no report of changed areas.
void WindSetLayoutProcs(const WindLayoutProcs *procs, ClientData cd)
{
    RegisterProcs(&windLayout, &windLayoutCd, procs, cd);
}

const char *WindStyleType()
{
    return windLayout.wl_styleType != nullptr ? (*windLayout.wl_styleType)(windLayoutCd) : "std";
}

// A use that xview closed is drawn again, as a box, in its parent.
static int windXviewFunc(CellUse *use, ClientData cdata)
{
    // A use without a parent has no cell in which its box could be redrawn. cdata points at the
    // mask local to windXviewCmd, which is valid because DBExpandArea calls back before that
    // function returns.
    if (use->cu_parent != nullptr && windLayout.wl_areaChanged != nullptr)
        (*windLayout.wl_areaChanged)(use->cu_parent, &use->cu_bbox, *(int *) cdata,
                                     windLayoutCd);
    return 0;
}

void windXviewCmd(WindowRec *w, TxCommand *)
{
    if (w == nullptr) return;
    if (!(w->w_flags & WIND_SCROLLABLE)) {
        TxError("Sorry, can't zoom out this window.\n");
        return;
    }
    // Only a layout window with a cell loaded has uses to close.
    int mask =
        windLayout.wl_windowMask != nullptr ? (*windLayout.wl_windowMask)(w, windLayoutCd) : 0;
    // The nonzero mask also guards the cast below: w_surface may be treated as a CellUse only for
    // a layout window.
    if (mask != 0) {
        CellUse *root = (CellUse *) w->w_surface;
        Rect area = root->cu_bbox;
        DBExpandArea(root, &area, mask, false, windXviewFunc, (ClientData) &mask);
    }
    // Reached with a mask of 0 too, in which case the command does the same as windViewCmd.
    WindView(w);
}

void windRedrawCmd(WindowRec *, TxCommand *)
{
    // Two nulls mean all windows and their whole area. This only marks the damage; the drawing
    // happens at the next WindUpdate.
    WindAreaChanged(nullptr, nullptr);
}

void windUpdateCmd(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 1) {
        TxError("Usage: %s\n", cmd->tx_argv[0]);
        return;
    }
    WindUpdate();
}

void windResetCmd(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 1) {
        TxError("Usage: %s\n", cmd->tx_argv[0]);
        return;
    }
    if (WindPackageType != WIND_SHARED_SCREEN) {
        TxError("The :reset command doesn't make sense unless you are\n"
                "using a serial-line graphics terminal.\n");
        return;
    }
    // The old driver is shut down before the new one is set up, so from here on a failure cannot
    // simply return to the previous display.
    if (GrCloseProc != nullptr) (*GrCloseProc)();

    // GrSetDisplay upper-cases its type in place.
    char type[100];
    // Works on a local copy because MainDisplayType must keep its spelling for a later reset.
    // Names are cut at 99 characters, and a missing type becomes "NULL".
    snprintf(type, sizeof type, "%s", MainDisplayType ? MainDisplayType : "NULL");
    if (!GrSetDisplay(type, MainGraphicsPort, MainMousePort)) {
        TxError("Unable to set up graphics display.\n");
        // The old driver is closed: fall back to the null display so that
        // the session can go on and the work can be saved.
        char nullType[] = "NULL";
        GrSetDisplay(nullType, MainGraphicsPort, MainMousePort);
        return;
    }
    GrResetCMap();
    // The two loaders report differently: GrLoadStyles returns 0 on success, GrLoadCursors returns
    // true. The screen is marked last, so that the redraw uses the reloaded colours and styles.
    if (GrLoadStyles(WindStyleType(), ".", MainSystemPath) != 0) return;
    if (!GrLoadCursors(".", MainSystemPath)) return;
    WindAreaChanged(nullptr, nullptr);
}
