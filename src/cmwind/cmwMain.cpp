// The "color" window client: its windows, its command procedure, the mouse
// on bars, pumps and the colour box, and the question before a modified
// colour map is lost.
#include <cstdio>
#include <cstdlib>

#include "cmwind/cmwInt.h"

#include "graphics/graphics.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"
#include "windows/windows.h"

// Runs the colour window client, which CMWinit registers with its callbacks. CMWcommand passes
// typed words to the command table and button events to the bars, pumps and colour box. Bars,
// pumps and copied pixels all end in cmwChangeColor, which keeps the map, the modified flag, the
// undo record and the bars in step. A pick spans two events: the press remembers the window and
// the release reads the pixel, unless the window is deleted or CMWReset is called in between.
WindClientRec *CMWclientID = nullptr;
bool cmwModified = false;

// A pick: pressed in the colour box of this window, released over a pixel.
static WindowRec *cmwPickWindow = nullptr;
static bool cmwPickPending = false;

// ---- windows ----

static bool cmwCreate(WindowRec *w, int argc, char *argv[])
{
    int color = 0;
    // The argument is parsed before anything is allocated, so a bad colour leaves nothing to free.
    if (argc > 0 && !cmwParseColor(argv[0], &color))
        return false;
    CMWclientRec *cr = (CMWclientRec *) mallocZamix(sizeof(CMWclientRec));
    cr->cmw_color = color;
    w->w_clientData = (ClientData) cr;
    // The caption still names the colour for the display's own title.
    w->w_flags &= ~(WIND_SCROLLBARS | WIND_CAPTION);
    // The window starts 250 wide and 200 high against the right edge of the screen.
    w->w_frameArea.r_xbot = GrScreenRect.r_xtop - 250;
    w->w_frameArea.r_ybot = 0;
    w->w_frameArea.r_xtop = GrScreenRect.r_xtop;
    w->w_frameArea.r_ytop = 200;
    WindSetWindowAreas(w);
    // This writes through w_clientData, so the record must be attached by now.
    CMWloadWindow(w, color);
    return true;
}

static bool cmwDelete(WindowRec *w)
{
    // Without this, a later button release would use the deleted window and its freed record.
    if (w == cmwPickWindow) {
        cmwPickWindow = nullptr;
        cmwPickPending = false;
    }
    freeZamix(w->w_clientData);
    w->w_clientData = nullptr;
    return true;
}

static void cmwReposition(WindowRec *w, Rect *, bool final)
{
    // The surface is fitted to the window once, at the end of the move, and not at each step on
    // the way.
    if (final)
        WindMove(w, (Rect *) &cmwSurfaceArea);
}

void CMWloadWindow(WindowRec *w, int color)
{
    ((CMWclientRec *) w->w_clientData)->cmw_color = color;
    char caption[40];
    // The number is octal like the typed one: colour 8 shows as "COLOR = 010".
    snprintf(caption, sizeof caption, "COLOR = 0%o", color);
    WindCaption(w, caption);
    WindAreaChanged(w, nullptr);
    WindMove(w, (Rect *) &cmwSurfaceArea);
}

// ---- changing the colour ----

// Writes a colour the window changed: the map, the modified flag, undo and
// the bars of every window that edits it.
static void cmwChangeColor(int color, const int old[3], const int now[3])
{
    GrPutColor(color, now[0], now[1], now[2]);
    cmwModified = true;
    cmwUndoColor(color, old[0], old[1], old[2], now[0], now[1], now[2]);
    cmwRedrawBars(color);
}

// Components 0 to 2 are red, green and blue, 3 to 5 hue, saturation and value. An absolute value
// replaces the component; otherwise it is added to it.
void CMWsetComponent(WindowRec *w, int component, double value, bool absolute)
{
    int color = ((CMWclientRec *) w->w_clientData)->cmw_color;
    int old[3];
    GrGetColor(color, &old[0], &old[1], &old[2]);
    double c[6];
    for (int i = 0; i < 3; i++)
        c[i] = old[i] / 255.0;
    cmwRGBtoHSV(c[0], c[1], c[2], &c[3], &c[4], &c[5]);
    c[component] = absolute ? value : c[component] + value;
    // The result is held between 0 and 1, so hue stops at its ends instead of wrapping round.
    if (c[component] < 0)
        c[component] = 0;
    if (c[component] > 1)
        c[component] = 1;
    // Only a change to hue, saturation or value needs converting back; after a change to red,
    // green or blue, c[3] to c[5] are stale but no longer read.
    if (component >= 3)
        cmwHSVtoRGB(c[3], c[4], c[5], &c[0], &c[1], &c[2]);
    int now[3];
    // Adding 0.5 rounds to the nearest step, so an untouched 128 comes back from 128 / 255.0 as
    // 128.
    for (int i = 0; i < 3; i++)
        now[i] = (int) (c[i] * 255 + 0.5);
    cmwChangeColor(color, old, now);
}

// ---- the mouse ----

static void cmwButtonDown(WindowRec *w, Point *screen, int button)
{
    Point p;
    WindPointToSurface(w, screen, &p, nullptr);
    for (const cmwBar &bar : cmwBars) {
        if (!cmwInside(p, bar.cb_rect))
            continue;
        const Rect &r = bar.cb_rect;
        int x = p.p_x < r.r_xbot ? r.r_xbot : (p.p_x > r.r_xtop ? r.r_xtop : p.p_x);
        // The position along the bar is the new value: on a bar from 100 to 300, x = 150 gives
        // 0.25. The cast keeps the division from truncating to 0.
        CMWsetComponent(w, bar.cb_component, (double) (x - r.r_xbot) / (r.r_xtop - r.r_xbot),
                        true);
        return;
    }
    for (const cmwPump *pump = cmwPumps; pump->cp_component >= 0; pump++) {
        if (!cmwInside(p, pump->cp_rect))
            continue;
        // The left button moves by one step, the other buttons by five.
        double step = button == TX_LEFT_BUTTON ? pump->cp_step : 5 * pump->cp_step;
        CMWsetComponent(w, pump->cp_component, step, false);
        return;
    }
    if (cmwInside(p, cmwColorBox)) {
        cmwPickWindow = w;
        cmwPickPending = true;
        TxPrintf(button == TX_LEFT_BUTTON ? "Release button over new color to edit.\n"
                                          : "Release button over color to copy.\n");
    }
}

static void cmwButtonUp(TxCommand *cmd, int button)
{
    // Releases that follow a press on a bar or pump arrive here too and must do nothing.
    if (!cmwPickPending)
        return;
    // Cleared before any return, so a pick is used once even if it fails.
    cmwPickPending = false;
    WindowRec *w = cmwPickWindow;
    int color = (*GrReadPixelProc)(w, cmd->tx_p.p_x, cmd->tx_p.p_y);
    // An unreadable pixel counts as colour 0 and the pick goes on, whereas a value outside the map
    // ends it.
    if (color < 0) {
        TxError("Couldn't read that pixel!\n");
        color = 0;
    } else if (color & ~grBitPlaneMask) {
        TxError("This colormap only has values from 0 to %o (octal)\n", grBitPlaneMask);
        return;
    }
    // The left button makes the picked colour the one to edit. The others copy its intensities
    // into the entry already being edited, as a change that undo records.
    if (button == TX_LEFT_BUTTON) {
        CMWloadWindow(w, color);
        return;
    }
    int target = ((CMWclientRec *) w->w_clientData)->cmw_color;
    int old[3], now[3];
    GrGetColor(target, &old[0], &old[1], &old[2]);
    GrGetColor(color, &now[0], &now[1], &now[2]);
    cmwChangeColor(target, old, now);
}

// ---- commands ----

static void (*const cmwCommandProcs[])(WindowRec *, TxCommand *) = {cmwColorCmd, cmwLoadCmd,
                                                                   cmwSaveCmd};

static void CMWcommand(WindowRec *w, TxCommand *cmd)
{
    switch (cmd->tx_button) {
    case TX_NO_BUTTON:
        if (cmd->tx_argc > 0) {
            int row = Lookup(cmd->tx_argv[0], cmwCommandTable);
            if (row < 0)
                ReportBotch("CMWcommand");
            else
                (*cmwCommandProcs[row])(w, cmd);
        }
        break;
    case TX_LEFT_BUTTON:
    case TX_MIDDLE_BUTTON:
    case TX_RIGHT_BUTTON:
        // A press counts only inside a colour window. A release is passed on whatever w is,
        // because the pointer may by then be over another window.
        if (cmd->tx_buttonAction == TX_BUTTON_DOWN) {
            if (w != nullptr && w->w_client == CMWclientID)
                cmwButtonDown(w, &cmd->tx_p, cmd->tx_button);
        } else {
            cmwButtonUp(cmd, cmd->tx_button);
        }
        break;
    default:
        ReportBotch("CMWcommand");
        break;
    }
    // Closing the group here makes the changes of one command a single undo step.
    UndoCloseGroup();
}

// ---- leaving ----

bool CMWcheckWritten()
{
    // True means that the caller may go on and the changes may be lost.
    if (!cmwModified)
        return true;
    static const char *const answers[] = {"no", "yes", nullptr};
    for (;;) {
        TxPrintf("The color map has been modified.");
        TxPrintf("  Do you want to lose the changes? [no] ");
        char answer[13];
        // End of input or an empty line takes the default shown in brackets, no.
        if (TxGetLine(answer, sizeof answer) == nullptr || answer[0] == '\0')
            return false;
        int which = Lookup(answer, answers);
        // An answer that Lookup cannot place is negative, and the question is asked again.
        if (which >= 0)
            return which == 1;
    }
}

void CMWinit()
{
    // A second call returns here, so the client is registered only once.
    if (CMWclientID != nullptr)
        return;
    CMWclientID = WindAddClient("color", cmwCreate, cmwDelete, cmwRedisplay, CMWcommand, nullptr,
                                CMWcheckWritten, cmwReposition, cmwCommandTable, nullptr);
    CMWundoInit();
}

void CMWReset()
{
    // Unsaved changes are forgotten without a question, and a pending pick is dropped; the client
    // itself stays registered.
    cmwModified = false;
    cmwPickWindow = nullptr;
    cmwPickPending = false;
}
