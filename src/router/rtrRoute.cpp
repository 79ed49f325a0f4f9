// The channel-router driver: the current netlist's nets routed inside an
// area through the channels its decomposition makes, by the route core
// that the gate-array router registers.

#include "router/router.h"

#include "netmenu/netmenu.h"
#include "signals/signals.h"
#include "textio/textio.h"

// Drives a whole route: build the netlist, decompose the area into channels, hand both to the
// registered core and report its error count. RtrSetRouteCore must have been called first, or
// RtrRoute stops before touching anything. The channels reach the core through the global
// rtrChannelList, while the netlist is local to RtrRoute.
static RtrRouteCoreProc rtrRouteCore = nullptr;

void RtrSetRouteCore(RtrRouteCoreProc proc)
{
    rtrRouteCore = proc;
}

// False also when no global router is registered or it leaves this hook null.
bool RtrGlobalStemsOnly()
{
    const RtrGlobalRouter *gr = RtrGetGlobalRouter();
    return gr != nullptr && gr->gr_stemsOnly != nullptr && (*gr->gr_stemsOnly)();
}

bool RtrGlobalGreedy()
{
    const RtrGlobalRouter *gr = RtrGetGlobalRouter();
    return gr != nullptr && gr->gr_greedy != nullptr && (*gr->gr_greedy)();
}

int rtrBuildNetList(CellUse *use, NLNetList *list)
{
    RtrMilestoneStart("Building netlist");
    int nets = NLBuild(use, list);
    RtrMilestoneDone();
    if (nets == 0) TxPrintf("No nets to route.\n");
    return nets;
}

// Nets come first because the decomposition takes the list as input. False means there is nothing
// to route, and the reason has been printed.
bool rtrBuildChannels(CellUse *use, Rect *area, NLNetList *list)
{
    if (rtrBuildNetList(use, list) == 0) return false;
    RtrMilestoneStart("Channel decomposition");
    CellDef *chanDef = RtrDecompose(use, area, list);
    RtrMilestoneDone();
    if (chanDef == nullptr) {
        TxPrintf("Routing area (box) is too small to be of any use.\n");
        return false;
    }
    rtrMakeChannels();
    return true;
}

void RtrRoute(CellUse *rootUse, Rect *area)
{
    if (rtrRouteCore == nullptr) {
        TxError("The route core is not available in this version.\n");
        return;
    }
    if (!NMHasList()) {
        TxPrintf("No netlist selected yet;  using \"%s\".\n", rootUse->cu_def->cd_name);
        NMNewNetlist(rootUse->cu_def->cd_name);
    }
    NLNetList list;
    // An interrupt during the build skips the core, even if channels were made.
    if (rtrBuildChannels(rootUse, area, &list) && !SigInterruptPending) {
        int errors = (*rtrRouteCore)(rtrChannelList, rootUse, &list);
        // An interrupted route did not find out how many errors it has.
        if (SigInterruptPending)
            ;
        else if (errors == 0)
            TxPrintf("No routing errors.\n");
        else if (errors == 1)
            TxPrintf("There was one routing error:  see feedback.\n");
        else
            TxPrintf("There were %d routing errors:  see feedback.\n", errors);
    }
    // Reached on failure and interrupt too, so the list is released however far the build got.
    NLFree(&list);
}
