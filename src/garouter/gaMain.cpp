// The gate-array router's start-up, its debugging flags and test command,
// the gate-array route driver and the route core that both drivers share.

#include <cstring>

#include "garouter/gaInternal.h"

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "debug/debug.h"
#include "drc/drc.h"
#include "graphics/graphics.h"
#include "netmenu/netmenu.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "windows/windows.h"

// Sets the router up once and runs a route from netlist to painted wires. GARouteCmd prepares the
// maze router, channel plane and netlist, then hands over to GARoute, which can also be called
// through the hook set in GARegister. GARoute assigns stems, routes globally, routes each channel,
// and only then paints channels and stems. Its phases share rtrRouteArea, the region later checked
// and redrawn, and each phase begins only if no interrupt, internal error or global routing
// failure has come up.
int gaDebugID = -1;
int gaDebChanOnly, gaDebChanStats, gaDebMaze, gaDebNoSimple, gaDebPaintStems, gaDebShowChans,
    gaDebShowMaze, gaDebStems, gaDebVerbose, gaDebNoClean;

// The ID test comes first, so the flags' initial zeros are never looked up as real flags before
// GAInit has run.
bool gaDebug(int flag)
{
    return gaDebugID >= 0 && DebugIsSet(gaDebugID, flag);
}

// Both the test command and the route command call this, so whichever runs first does the work and
// later calls return at once.
void GAInit()
{
    static bool done = false;
    if (done) return;
    done = true;
    gaDebugID = DebugNewClient("garouter", 11);
    struct {
        const char *name;
        int *flag;
    } flags[] = {
        {"chanonly", &gaDebChanOnly},     {"chanstats", &gaDebChanStats},
        {"maze", &gaDebMaze},             {"nosimple", &gaDebNoSimple},
        {"paintstems", &gaDebPaintStems}, {"showchans", &gaDebShowChans},
        {"showmaze", &gaDebShowMaze},     {"stems", &gaDebStems},
        {"verbose", &gaDebVerbose},       {"noclean", &gaDebNoClean},
    };
    for (auto &f : flags) *f.flag = DebugAddFlag(gaDebugID, f.name);
    gaChannelInit();
}

void GARegister()
{
    CmdRegisterHandler("*garoute", GATest);
    RtrSetRouteCore(GARoute);
}

// ---- the test command ----

namespace {

// One row of the subcommand table. GATest uses the row's value to choose between showing flags and
// setting them, so a new subcommand of another kind needs a new case there.
struct GASubcommand {
    const char *name;
    int value;          // DebugSet's value; -1: show
};

// The row with a null name ends the loop that prints the valid subcommands and must stay last.
const GASubcommand gaSubcommands[] = {
    {"clrdebug", 0},
    {"setdebug", 1},
    {"showdebug", -1},
    {nullptr, 0},
};

} // namespace

void GATest(WindowRec *, TxCommand *cmd)
{
    GAInit();
    if (cmd->tx_argc < 2) {
        TxError("Must give subcommand\n");
        return;
    }
    int n = LookupStruct(cmd->tx_argv[1], gaSubcommands, sizeof(GASubcommand));
    if (n < 0) {
        TxError("Unrecognized subcommand: %s\n", cmd->tx_argv[1]);
        TxError("Valid subcommands:");
        for (const GASubcommand *s = gaSubcommands; s->name != nullptr; s++)
            TxError(" %s", s->name);
        TxError("\n");
        return;
    }
    // The first two words are the command and its subcommand, so the flag names passed on start at
    // the third.
    if (gaSubcommands[n].value < 0)
        DebugShow(gaDebugID);
    else
        DebugSet(gaDebugID, cmd->tx_argc - 2, &cmd->tx_argv[2], gaSubcommands[n].value);
}

// ---- the gate-array driver ----

static int gaBuildNetList(const char *name, CellUse *routeUse, NLNetList *list)
{
    // A given name replaces the current netlist. Without one, a list already selected is kept, and
    // the cell's own name is used only when there is none.
    if (name != nullptr) {
        NMNewNetlist(name);
    } else if (!NMHasList()) {
        TxPrintf("No netlist selected yet; using \"%s\".\n", routeUse->cu_def->cd_name);
        NMNewNetlist(routeUse->cu_def->cd_name);
    }
    if (gaDebug(gaDebVerbose)) TxPrintf("Reading netlist %s.\n", NMNetlistName());
    int nets = rtrBuildNetList(routeUse, list);
    if (gaDebug(gaDebVerbose)) TxPrintf("Read %d nets.\n", nets);
    return nets;
}

// Returns -1 when routing could not start, otherwise the number of feedback entries GARoute added.
// The two early failures leave the defined channels in place, while any later exit clears them, so
// they must be defined again before the next route.
int GARouteCmd(CellUse *routeUse, const char *netListName)
{
    GAInit();
    // This must precede stem assignment, because gaMazeRoute refuses a cell other than the one
    // placed in its top cell here.
    if (!gaMazeInit(routeUse)) {
        TxError("Could not initialize maze router.\n");
        return -1;
    }
    if (gaChannelList == nullptr) {
        TxError("Must define channels before routing.\n");
        return -1;
    }
    // Stem assignment finds a terminal's channel by searching this plane, so it has to match the
    // channel list first.
    gaChannelsToPlane();
    NLNetList list;
    gaBuildNetList(netListName, routeUse, &list);
    // A route interrupted before it began could not start.
    int errors = -1;
    if (!SigInterruptPending) {
        // The route area: every channel and every net's labels.
        rtrRouteArea = {{TI_INFINITY, TI_INFINITY}, {-TI_INFINITY, -TI_INFINITY}};
        // The box starts inverted, so the first rectangle included sets its bounds.
        for (GCRChannel *ch = gaChannelList; ch != nullptr; ch = ch->gcr_next)
            GeoIncludeAll(&ch->gcr_area, &rtrRouteArea);
        for (NLNet *net = list.nnl_nets; net != nullptr; net = net->nnet_next)
            GeoIncludeAll(&net->nnet_area, &rtrRouteArea);
        errors = GARoute(gaChannelList, routeUse, &list);
    }
    NLFree(&list);
    gaClearChannels();
    return errors;
}

// ---- the route core ----

// The routed area queued for checking and redrawn.
static void gaRouteDone(CellDef *def, bool modified)
{
    // Interrupts are held off so that the bounding box, the check queue and the redraw are all
    // brought up to date, even when the route itself was interrupted.
    SigDisableInterrupts();
    DBRecomputeCellBbox(def);
    if (modified) DBCellSetModified(def, true);
    DRCQueueCheck(def, 1, &rtrRouteArea);
    DBWAreaChanged(def, &rtrRouteArea, -1, &DBAllTypeBits);
    SigEnableInterrupts();
}

int GARoute(GCRChannel *channels, CellUse *routeUse, NLNetList *netList)
{
    // The result is the growth of the feedback count, so a failure that should be counted has to
    // leave a feedback entry.
    int before = DBWFeedbackCount;
    CellDef *def = routeUse->cu_def;
    GCRAbandonGuard guard;
    bool given_up = false;      // by the global router, after its own report
    // Evaluated afresh at each use, as an interrupt or internal error can arrive during any phase.
    // It and the variables above are declared before the first goto because C++ forbids jumping
    // past their initialization.
    auto stop = [&given_up]() { return SigInterruptPending || GCRAbandoned() || given_up; };

    gaChannelInitAll(channels, routeUse, netList);
    if (stop() || gaDebug(gaDebChanOnly) || RtrGlobalStemsOnly()) goto done;

    RtrMilestoneStart("Global routing");
    given_up = !RtrGlobalRoute(channels, netList);
    RtrMilestoneDone();
    if (stop() || RtrGlobalGreedy()) goto done;

    {
        RtrMilestoneStart("Channel routing");
        int errors = 0;
        for (GCRChannel *ch = channels; ch != nullptr && !stop(); ch = ch->gcr_next)
            RtrChannelRoute(ch, &errors);
        RtrMilestoneDone();
        // Bad connections are reported but do not stop the route: the channels are still painted.
        if (errors > 0) TxError("%d bad connection%s.\n", errors, errors == 1 ? "" : "s");
    }
    if (stop()) goto done;

    {
        // What the route paints is an undo group of its own, so that an
        // internal error while painting can take all of it back.
        bool recording = UndoDisableCount == 0;
        // Closing the open group keeps earlier edits out of the one that UndoBackward may take
        // back. With undo disabled there is no such group, and the paint stays.
        if (recording) UndoCloseGroup();
        RtrMilestoneStart("Painting results");
        for (GCRChannel *ch = channels; ch != nullptr && !stop(); ch = ch->gcr_next) {
            RtrMilestonePrint();
            RtrPaintBack(ch, def);
            DBRecomputeCellBbox(def);
        }
        RtrMilestoneDone();
        if (!stop()) {
            if (gaDebug(gaDebPaintStems)) {
                DRCQueueCheck(def, 1, &rtrRouteArea);
                DBWAreaChanged(def, &rtrRouteArea, -1, &DBAllTypeBits);
                WindUpdate();
                TxMore("After channel paintback");
            }
            // Stems come after the channels, since the layers a stem may end on are worked out
            // from its pin once channel routing is over.
            gaStemPaintAll(routeUse, netList);
        }
        // Only an internal error takes the paint back. A plain interrupt keeps what was painted so
        // far.
        bool undone = GCRAbandoned() && recording;
        if (undone) {
            UndoCloseGroup();
            UndoBackward(1);
        }
        // Whatever was painted, also before an interrupt, is checked.
        gaRouteDone(def, !GCRAbandoned());
    }
done:
    if (GCRAbandoned() || given_up) {
        // A route given up is an error the user can find, not silence.
        TxError("Routing abandoned after an internal error.\n");
        DBWFeedbackAdd(&rtrRouteArea, "Routing abandoned after an internal error", def, 1,
                       GR_STYLE_PALE);
    }
    return DBWFeedbackCount - before;
}
