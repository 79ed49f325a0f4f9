// The typed commands of the colour window: color, load, save.
#include <cstdlib>

#include "cmwind/cmwInt.h"

#include "graphics/graphics.h"
#include "main/main.h"
#include "textio/textio.h"

// Carries out the typed commands of the colour window: choosing or printing the entry being
// edited, and reading or writing a whole map. CMWcommand uses the row that Lookup finds here as an
// index into cmwCommandProcs, so both tables must keep the same order, and the null ends this one.
// Load and save take their file name parts from cmwMapName.
const char *const cmwCommandTable[] = {
    "color [color-#]\t        specify color to edit, or print current intensities",
    "load [techStyle displayStyle monitorType]\n"
    "                        load new color map techStyle.displayStyle.monitorType",
    "save [techStyle displayStyle monitorType]\n"
    "                        save color map to techStyle.displayStyle.monitorType",
    nullptr,
};

bool cmwParseColor(const char *text, int *color)
{
    char *end;
    // Testing the first character keeps out the blanks and signs that strtol would accept. It also
    // leaves end unset for bad text, which is why value is tested before *end. "17" gives 15.
    long value = text[0] >= '0' && text[0] <= '7' ? strtol(text, &end, 8) : -1;
    if (value < 0 || *end != '\0') {
        TxError("A color is an octal number: %s\n", text);
        return false;
    }
    // A bit outside the mask means the map has no such entry: with a mask of 0377, 0400 is
    // refused.
    if (value & ~(long) grBitPlaneMask) {
        TxError("This colormap only has values from 0 to %o (octal)\n", grBitPlaneMask);
        return false;
    }
    *color = (int) value;
    return true;
}

void cmwColorCmd(WindowRec *w, TxCommand *cmd)
{
    // A command held by a grab may come with another client's window.
    if (w == nullptr || w->w_client != CMWclientID) {
        TxError("Point to a color window first.\n");
        return;
    }
    CMWclientRec *cr = (CMWclientRec *) w->w_clientData;
    if (cmd->tx_argc == 1) {
        int red, green, blue;
        GrGetColor(cr->cmw_color, &red, &green, &blue);
        TxPrintf("Current color is %o octal (%d decimal) (red = %d, green = %d, blue = %d)\n",
                 cr->cmw_color, cr->cmw_color, red, green, blue);
    } else if (cmd->tx_argc == 2) {
        int color;
        // color is set only when the parse succeeds; otherwise the message is already out.
        if (cmwParseColor(cmd->tx_argv[1], &color))
            CMWloadWindow(w, color);
    } else {
        TxError("Usage: color [#]\n");
    }
}

// The colour map's name parts: those typed, or the current ones.
static bool cmwMapName(TxCommand *cmd, const char **tech, const char **disp, const char **mon)
{
    // tx_argc counts the command word, so 1 means no names and 4 means all three.
    if (cmd->tx_argc == 1) {
        *tech = WindStyleType();
        *disp = nullptr;
        *mon = MainMonitorType;
        return true;
    }
    if (cmd->tx_argc == 4) {
        *tech = cmd->tx_argv[1];
        *disp = cmd->tx_argv[2];
        *mon = cmd->tx_argv[3];
        return true;
    }
    TxError("Usage: %s [techStyle displayStyle monitorType]\n", cmd->tx_argv[0]);
    return false;
}

void cmwSaveCmd(WindowRec *, TxCommand *cmd)
{
    const char *tech, *disp, *mon;
    if (!cmwMapName(cmd, &tech, &disp, &mon))
        return;
    // The flag is cleared only after a successful write, so a failed save still leads to the
    // question about lost changes.
    if (GrSaveCMap(tech, disp, mon, ".", MainSystemPath))
        cmwModified = false;
}

void cmwLoadCmd(WindowRec *, TxCommand *cmd)
{
    const char *tech, *disp, *mon;
    // The arguments are checked first, so a mistyped command does not ask about losing changes.
    if (!cmwMapName(cmd, &tech, &disp, &mon) || !CMWcheckWritten())
        return;
    // Every window shows the new map's values.
    if (GrReadCMap(tech, disp, mon, ".", MainSystemPath))
        cmwRedrawBars(-1);
}
