// Test driver: the layout editor on the routers' technology sections, with
// commands of its own in the layout command table, so that the
// program-level tests can route the way a user will:
//     *chanroute netlist   routes the nets of the netlist inside the box
//     *viamin              minimises the contacts of the current netlist
//     *route [netlist]     the channel-router driver over the box (with a
//                          name, that netlist is selected first)
//     garoute channel xbot ybot xtop ytop [h|v]
//                          defines a gate-array channel (a river channel
//                          with h or v), as generated definitions read back
//     garoute route [netlist]
//                          the gate-array route of the channels defined
//     garoute generate h|v [file]
//                          the channel definitions of the box
// The route of *chanroute is the channel route of the decomposition:
// channels around the subcells, their obstacles, pins and hazards, each
// channel routed and painted back.  Its terminals get straight stems of the
// test's own: a label whose text points up (down) is joined to the bottom
// (top) pin of the channel above (below) it, in the layer the channel wire
// there has.  The other routes are the routers' own, stems and global
// routing included.  Everything else is the editor's own start-up and
// commands.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/commands.h"
#include "database/database.h"
#include "dbwind/dbwind.h"
#include "garouter/garouter.h"
#include "grouter/grouter.h"
#include "main/main.h"
#include "mzrouter/mzrouter.h"
#include "netlist/netlist.h"
#include "netmenu/netmenu.h"
#include "router/router.h"
#include "router/test/rtrTestSupport.h"
#include "select/select.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "windows/windows.h"

namespace {

// ---- stems ----

struct Stem {
    Rect label;
    int gx;                 // the grid line of the stem
    bool up;                // to the channel above
    GCRChannel *ch;
    GCRPin *pin;
};

// The channel met walking from the label straight up or down through the
// obstacles of the channel plane.
GCRChannel *channelBeyond(const Rect &r, int gx, bool up, Rect *area)
{
    Point p = {gx, up ? r.r_ytop : r.r_ybot - 1};
    for (;;) {
        if (p.p_y < rtrRouteArea.r_ybot || p.p_y >= rtrRouteArea.r_ytop) return nullptr;
        Tile *tp = TiSrPoint(nullptr, RtrChannelPlane, &p);
        if (TiGetBody(tp) == (ClientData) 0) {
            ClientData c = TiGetClient(tp);
            if (c == nullptr || c == CLIENTDEFAULT) return nullptr;
            GCRChannel *ch = (GCRChannel *) c;
            *area = ch->gcr_area;
            return ch;
        }
        p.p_y = up ? TOP(tp) : BOTTOM(tp) - 1;
    }
}

void assignStems(NLNetList *list, std::vector<Stem> *stems)
{
    for (NLNet *net = list->nnl_nets; net != nullptr; net = net->nnet_next) {
        for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next) {
            for (NLTermLoc *loc = term->nterm_locs; loc != nullptr; loc = loc->nloc_next) {
                int just = loc->nloc_label->lab_just;
                if (just != GEO_NORTH && just != GEO_SOUTH) continue;
                bool up = just == GEO_NORTH;
                const Rect &r = loc->nloc_rect;
                int mid = RtrContactOffset
                          + (r.r_xbot + r.r_xtop + RtrGridSpacing - RtrContactWidth) / 2;
                int gx = RtrGridDown(mid, RtrGridOrigin.p_x);
                Rect area;
                GCRChannel *ch = channelBeyond(r, gx, up, &area);
                if (ch == nullptr) continue;
                Point at = {gx, up ? area.r_ybot : area.r_ytop};
                GCRPin *pin = RtrPointToPin(ch, up ? GCR_BOTTOM : GCR_TOP, &at);
                if (pin == nullptr || pin->gcr_net != nullptr || pin->gcr_point.p_x != gx) continue;
                pin->gcr_net = (GCRNet *) net;
                pin->gcr_segment = 0;
                stems->push_back({r, gx, up, ch, pin});
            }
        }
    }
}

int firstTypeFunc(Tile *tile, ClientData cdata)
{
    *(TileType *) cdata = TiGetType(tile);
    return 1;
}

// The routing layer painted at a point of the cell, or 0.
TileType layerAt(CellDef *def, int x, int y)
{
    Rect r = {{x, y}, {x + 1, y + 1}};
    for (TileType type : {RtrLayer1Type, RtrLayer2Type}) {
        TileTypeBitMask mask;
        TTMaskSetOnlyType(&mask, type);
        TileType found = 0;
        DBSrPaintArea(nullptr, def->cd_planes[DBTypePlaneTbl[type]], &r, &mask, firstTypeFunc,
                      (ClientData) &found);
        if (found != 0) return found;
    }
    return 0;
}

void paintStems(CellDef *def, const std::vector<Stem> &stems)
{
    for (const Stem &s : stems) {
        const Rect &a = s.ch->gcr_area;
        TileType layer = layerAt(def, s.gx, s.up ? a.r_ybot : a.r_ytop - 1);
        if (layer == 0) continue;
        int w = layer == RtrLayer1Type ? RtrLayer1Width : RtrLayer2Width;
        Rect r;
        r.r_xbot = s.gx;
        r.r_xtop = s.gx + w;
        r.r_ybot = s.up ? s.label.r_ytop : a.r_ytop;
        r.r_ytop = s.up ? a.r_ybot : s.label.r_ybot;
        DBPaintRect(def, &r, layer);
    }
}

// ---- the route ----

// The box, when it lies in the edit cell.
bool boxInEditCell(Rect *area)
{
    CellDef *root;
    if (!DBWGetBox(&root, area) || EditCellUse == nullptr || root != EditCellUse->cu_def) {
        TxError("Put the box in the edit cell.\n");
        return false;
    }
    return true;
}

void route(const char *netlist)
{
    Rect area;
    if (!boxInEditCell(&area)) return;
    CellUse *use = EditCellUse;
    CellDef *def = use->cu_def;
    NMNewNetlist(netlist);
    NLNetList list;
    if (!rtrBuildChannels(use, &area, &list)) {
        NLFree(&list);
        return;
    }
    int before = DBWFeedbackCount;
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) {
        RtrChannelObstacles(use, ch);
        RtrChannelDensity(ch);
        RtrChannelCleanObstacles(ch);
    }
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) RtrPinsInit(ch);
    std::vector<Stem> stems;
    assignStems(&list, &stems);
    for (bool changed = true; changed;) {
        changed = false;
        for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next)
            changed |= RtrPinsBlock(ch);
    }
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) {
        RtrPinsLink(ch);
        RtrHazards(ch);
    }
    int channels = 0;
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) channels++;
    RtrMilestoneStart("Channel routing");
    int errors = 0;
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next)
        RtrChannelRoute(ch, &errors);
    RtrMilestoneDone();
    RtrMilestoneStart("Painting results");
    for (GCRChannel *ch = rtrChannelList; ch != nullptr; ch = ch->gcr_next) {
        RtrMilestonePrint();
        RtrPaintBack(ch, def);
        DBRecomputeCellBbox(def);
    }
    paintStems(def, stems);
    RtrMilestoneDone();
    rtrCountLength(TT_SPACE, 0);
    DBRecomputeCellBbox(def);
    DBWAreaChanged(def, &rtrRouteArea, -1, nullptr);
    TxPrintf("Channels: %d\nRouting errors: %d\nFeedback: %d\n", channels, errors,
             DBWFeedbackCount - before);
    NLFree(&list);
}

// ---- the routers' drivers ----

void routeChannels(TxCommand *cmd)
{
    Rect area;
    if (cmd->tx_argc > 2) {
        TxError("Usage: *route [netlist]\n");
        return;
    }
    if (!boxInEditCell(&area)) return;
    if (cmd->tx_argc == 2) NMNewNetlist(cmd->tx_argv[1]);
    RtrRoute(EditCellUse, &area);
}

void gateArray(TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    const char *sub = argc > 1 ? argv[1] : "";
    if (strcmp(sub, "channel") == 0 && (argc == 6 || argc == 7)) {
        int type = GCR_NORMAL;
        if (argc == 7) {
            if (strcmp(argv[6], "h") != 0 && strcmp(argv[6], "v") != 0) {
                TxError("A river channel is h or v.\n");
                return;
            }
            type = argv[6][0] == 'h' ? GCR_HRIVER : GCR_VRIVER;
        }
        Rect r = {{atoi(argv[2]), atoi(argv[3])}, {atoi(argv[4]), atoi(argv[5])}};
        GADefineChannel(type, &r);
    } else if (strcmp(sub, "route") == 0 && argc <= 3) {
        if (EditCellUse == nullptr) return;
        int errors = GARouteCmd(EditCellUse, argc == 3 ? argv[2] : nullptr);
        TxPrintf("Gate-array routing errors: %d\n", errors);
    } else if (strcmp(sub, "generate") == 0 && (argc == 3 || argc == 4)
               && (strcmp(argv[2], "h") == 0 || strcmp(argv[2], "v") == 0)) {
        Rect area;
        if (!boxInEditCell(&area)) return;
        FILE *f = stdout;
        if (argc == 4 && (f = fopen(argv[3], "w")) == nullptr) {
            TxError("Can't write %s.\n", argv[3]);
            return;
        }
        TxFlush();
        GAGenChannels(argv[2][0] == 'h' ? 1 : 2, &area, f);
        if (f == stdout)
            fflush(f);
        else
            fclose(f);
    } else {
        TxError("Usage: garoute channel xbot ybot xtop ytop [h|v] | route [netlist] | "
                "generate h|v [file]\n");
    }
}

// ---- the commands ----

WindCommandProc layoutCommand = nullptr;
std::vector<const char *> commandTable;

void driverCommand(WindowRec *w, TxCommand *cmd)
{
    const char *name = cmd->tx_argc > 0 ? cmd->tx_argv[0] : "";
    if (strcmp(name, "*chanroute") == 0) {
        if (cmd->tx_argc != 2)
            TxError("Usage: *chanroute netlist\n");
        else
            route(cmd->tx_argv[1]);
    } else if (strcmp(name, "*route") == 0) {
        routeChannels(cmd);
    } else if (strcmp(name, "garoute") == 0) {
        gateArray(cmd);
    } else if (strcmp(name, "*viamin") == 0) {
        if (EditCellUse != nullptr) {
            CellDef *def = EditCellUse->cu_def;
            TxPrintf("Contacts removed: %d\n", RtrViaMinimize(def));
            DBWAreaChanged(def, &def->cd_bbox, -1, nullptr);
        }
    } else {
        (*layoutCommand)(w, cmd);
        return;
    }
    UndoCloseGroup();
}

void addCommands()
{
    WindClientRec *layout = WindGetClient("layout");
    for (const char *const *p = layout->w_commandTable; *p != nullptr; p++)
        commandTable.push_back(*p);
    commandTable.push_back("*chanroute netlist\troute the netlist inside the box (test)");
    commandTable.push_back("*viamin\t\tminimise the contacts of the netlist (test)");
    commandTable.push_back("*route [netlist]\troute the netlist inside the box (test)");
    commandTable.push_back("garoute subcmd [args]\tgate-array channels and routes (test)");
    commandTable.push_back(nullptr);
    layout->w_commandTable = commandTable.data();
    layoutCommand = layout->w_command;
    layout->w_command = driverCommand;
}

// ---- start-up ----

void stylesSection(ClientData)
{
    TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr, false);
}

void techSections(ClientData)
{
    rtrtest::RegisterRouteSections();
}

const char *styleType(ClientData)
{
    return DBWStyleType;
}

void initModules(ClientData)
{
    WindInit();
    CmdInit();
    DBWinit();
    SelectInit();
    MZInit();
    NMinit();
    GlInit();
    GARegister();
    addCommands();
}

void loadCell(const char *name, ClientData)
{
    DBWLoadAllWindows(name);
}

void boxToEditCell(ClientData)
{
    if (EditCellUse != nullptr) DBWSetBox(EditCellUse->cu_def, &EditCellUse->cu_def->cd_bbox);
}

} // namespace

int main(int argc, char **argv)
{
    static const MainModuleProcs modules = {stylesSection, techSections, styleType,
                                            initModules,   loadCell,     boxToEditCell};
    MainSetModules(&modules, nullptr);
    return MainRun(argc, argv);
}
