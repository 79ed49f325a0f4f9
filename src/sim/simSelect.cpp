// Simulator commands on the selected nodes: the selection turned into a
// list of node names, one command sent per node with its reply read, the
// node values shown as labels on the selected paint, and the "rsim" tool
// whose middle button asks for them.

#include <cstring>

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "extract/extract.h"
#include "select/select.h"
#include "signals/signals.h"
#include "sim/simInt.h"
#include "textio/textio.h"
#include "windows/windows.h"

// Keeps one list of the selected nodes between commands and works on it in place.
// SimGetSelectedNodes rebuilds it when SimRecomputeSel is set or when the hash of the selection's
// tiles differs from simSelPrint, and simSelNodeFunc then turns untaken tiles into named entries.
// SimRunOnSelection walks the list, stores a value text in the entries, and may rename or drop
// some of them. SimLabelNodeValues clears the old labels, runs the "d" command and then puts the
// stored values on the layout, so these steps have to stay in that order.
int SimRecomputeSel = 1;

static SimSelNode *simSelList = nullptr;
// What the selection cell held when the list was made: any change of the
// selection (select, move, undo, ...) makes the list be made again.
static uint64_t simSelPrint = 0;

// The NULL closes the table for Lookup; SimLookupNodeCmd hands out pointers into it.
static const char *const simNodeCommands[] = {"?", "!", "analyzer", "d", "h", "l",
                                              "path", "t", "u", "w", "x", nullptr};

// The root definitions that received value labels, by serial: a deleted
// definition is simply not found again.
struct SimLabelledDef {
    uint64_t serial;
    // Cleared by SimClearValueLabels while the entry itself stays, so a definition labelled again
    // reuses its entry.
    bool labelled;
};
static std::vector<SimLabelledDef> simLabelledDefs;

// The value is not freed because it points at a string literal, unlike the name, which is the
// list's own copy.
static void SimFreeSelNodes(SimSelNode *list)
{
    while (list != nullptr) {
        SimSelNode *next = list->next;
        freeZamix(list->name);
        freeZamix(list);
        list = next;
    }
}

// Unlinks node from the list; the node before it, or NULL when it was first.
static SimSelNode *SimUnlinkSelNode(SimSelNode **list, SimSelNode *node)
{
    SimSelNode *prev = nullptr;
    // The node must be in the list: a search that runs off the end leaves prev at the last node,
    // and the wrong link is rewritten.
    for (SimSelNode *n = *list; n != nullptr && n != node; n = n->next) prev = n;
    if (prev == nullptr) *list = node->next;
    else prev->next = node->next;
    // Cut off so that SimFreeSelNodes, given the unlinked node, frees it alone and not the rest of
    // the list.
    node->next = nullptr;
    return prev;
}

// Xor followed by multiply makes the result depend on the order of the values as well as on the
// values.
static void simMix(uint64_t *h, long long v)
{
    *h ^= (uint64_t)v;
    *h *= 1099511628211ull;
}

// Hashes the address of the root definition and then, plane by plane, the type and the four edges
// of the tiles that are not space. Moving a selected tile by one unit changes its edges and with
// them the hash.
static uint64_t simSelectionPrint()
{
    uint64_t h = 1469598103934665603ull;
    simMix(&h, (long long)(uintptr_t)SelectRootDef);
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        if (SelectDef->cd_planes[p] == nullptr) continue;
        // The plane number goes in too, so equal tiles on different planes give different
        // sequences.
        simMix(&h, p);
        DBSrPaintArea(
            nullptr, SelectDef->cd_planes[p], &TiPlaneRect, &DBAllButSpaceBits,
            [](Tile *t, ClientData cd) -> int {
                uint64_t *h = (uint64_t *)cd;
                for (long long v : {(long long)TiGetType(t), (long long)LEFT(t),
                                    (long long)BOTTOM(t), (long long)RIGHT(t), (long long)TOP(t)})
                    simMix(h, v);
                return 0;
            },
            (ClientData)&h);
    }
    return h;
}

// Marks taken every tile of def connected to the material of the mask
// under the area.
static void simMarkConnected(CellDef *def, const Rect *area, const TileTypeBitMask *mask)
{
    // The tiles are gathered first and marked after the search has ended, so the search does not
    // meet marks made half way through it.
    std::vector<Tile *> tiles;
    DBSrConnectedTiles(
        def, area, mask, DBConnectTbl, &TiPlaneRect,
        [](Tile *t, ClientData cd) -> int {
            ((std::vector<Tile *> *)cd)->push_back(t);
            return 0;
        },
        (ClientData)&tiles);
    for (Tile *t : tiles) TiSetClient(t, (ClientData)1);
}

namespace {
struct SimSelArgs {
    HashTable *names;
};
}

// Returning 1 ends the search, which happens when CmdGetRootPoint gives no window; 0 goes on to
// the next tile.
static int simSelNodeFunc(Tile *tile, ClientData cdata)
{
    SimSelArgs *args = (SimSelArgs *)cdata;
    WindowRec *w = CmdGetRootPoint(nullptr, nullptr);
    if (w == nullptr) return 1;
    // Taken with a piece of the selection connected to an earlier tile.
    if (TiGetClient(tile) != ExtUnvisited) return 0;
    TileType type = TiGetType(tile);
    LayoutWinData *data = (LayoutWinData *)w->w_clientData;
    // Types hidden in the window are passed over, so a node enters the list through a visible
    // tile.
    if (!TTMaskHasType(&data->visibleTypes, type) || !TTMaskHasType(&DBAllButSpaceAndDRCBits, type))
        return 0;
    HierContext scx;
    scx.scx_use = (CellUse *)w->w_surface;
    scx.scx_x = scx.scx_use->cu_array.ar_xlo;
    scx.scx_y = scx.scx_use->cu_array.ar_ylo;
    scx.scx_trans = GeoIdentityTransform;
    // A one-unit square at the tile's lower-left corner, which lies inside the tile whatever its
    // size: a tile starting at (4,6) gives (4,6) to (5,7).
    scx.scx_area = {{LEFT(tile), BOTTOM(tile)}, {LEFT(tile) + 1, BOTTOM(tile) + 1}};
    // The walk starts from this very tile (of its own type), so that the
    // piece marked taken is the piece named.
    TileTypeBitMask own;
    TTMaskZero(&own);
    TTMaskSetType(&own, type);
    simMarkConnected(SelectDef, &scx.scx_area, &own);
    char buf[SIM_CMDSIZE];
    const char *name = SimNodeNameOfType(&scx, type, 0, buf);
    // An ordinary name already in the table is another piece of a listed node. Names beginning
    // "@=" skip this test because different ones can stand for one node; SimRunOnSelection sorts
    // them out from the simulator's reply.
    if (strncmp(name, "@=", 2) != 0 && HashLookOnly(args->names, name) != nullptr) return 0;
    HashFind(args->names, name);
    SimSelNode *node = (SimSelNode *)mallocZamix(sizeof(SimSelNode));
    // The entry outlives buf, so it needs its own copy of the name.
    node->name = StrDup(nullptr, name);
    TiToRect(tile, &node->area);
    node->value = "?";
    // Added at the front, so the list runs opposite to the order of the search.
    node->next = simSelList;
    simSelList = node;
    return 0;
}

// The list stays owned here: callers must not free it, and pointers into it last at most until the
// next rebuild. The table is filled by a rebuild and left as it came when the kept list is
// returned.
SimSelNode *SimGetSelectedNodes(HashTable *names)
{
    uint64_t print = simSelectionPrint();
    if (SimRecomputeSel || print != simSelPrint) {
        SimFreeSelNodes(simSelList);
        simSelList = nullptr;
        HashInit(&SimAbortReported, 20, HT_STRINGKEYS);
        SimSelArgs args = {names};
        for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
            if (SelectDef->cd_planes[p] == nullptr) continue;
            if (DBSrPaintArea(nullptr, SelectDef->cd_planes[p], &TiPlaneRect,
                              &DBAllButSpaceAndDRCBits, simSelNodeFunc, (ClientData)&args))
                break;
        }
        HashKill(&SimAbortReported);
        // simSelNodeFunc passes over marked tiles, so marks left behind would make the next
        // rebuild miss their nodes.
        ExtClearTileMarks(SelectDef, ExtUnvisited);
        SimClearMarks();
        SimRecomputeSel = 0;
        simSelPrint = print;
    }
    // An interrupt may have cut the walk short; the flag makes the next call build the list anew
    // rather than keep a partial one.
    if (SigInterruptPending) SimRecomputeSel = 1;
    return simSelList;
}

// Reads the rest of a reply to the prompt: lines beginning "time = " are
// kept for the end (the first of them), the others printed unless quiet.
static bool simReadRest(std::string *timeLine, bool quiet)
{
    // Reads up to the NULL line that stands for the prompt. Stopping earlier would leave lines
    // that the next command takes for its own reply.
    for (;;) {
        char *line;
        if (!SimGetReplyLine(&line)) return false;
        if (line == nullptr) return true;
        if (strncmp(line, "time = ", 7) == 0) {
            if (timeLine->empty()) *timeLine = line;
        } else if (!quiet) {
            TxPrintf("%s\n", line);
        }
    }
}

// Takes the character after the '='. The "?" given for other characters, including the '\0' of a
// reply ending in '=', is what SimPutValueLabels tests to skip a node.
static const char *simValueText(char c)
{
    switch (c) {
    case '1': return "RSIM=1";
    case '0': return "RSIM=0";
    case 'X': return "RSIM=X";
    default: return "?";
    }
}

// One node's reply is read to its end before the next command is sent. Returns 0 when the
// simulator is not running, when no node is listed or when the exchange fails; values stored
// before a failure stay in the list.
int SimRunOnSelection(const char *command)
{
    if (!SimRsimRunning) {
        SimPrintStartHelp();
        return 0;
    }
    SimCoordMode = SimHasCoords;
    HashTable names;
    HashInit(&names, 60, HT_STRINGKEYS);
    if (SimGetSelectedNodes(&names) == nullptr) {
        TxPrintf("You must select paint (rather than a cell) to use Rsim on the selection.\n");
        HashKill(&names);
        return 0;
    }
    std::string timeLine;
    bool ok = true;
    // The next pointer is taken first because the body may free the node.
    for (SimSelNode *node = simSelList, *next; node != nullptr && ok; node = next) {
        next = node->next;
        node->value = "?";
        char *line;
        if (!SimWriteNodeCommand(command, node->name) || !SimGetReplyLine(&line)) {
            ok = false;
            break;
        }
        // The prompt came at once, so nothing is left to read for this node.
        if (line == nullptr) continue;
        std::string first = line;
        if (first.compare(0, 7, "time = ") == 0) {
            // The simulator knows no such node.
            if (timeLine.empty()) timeLine = first;
            TxPrintf("%s not recognized in sim file\n", node->name);
            ok = simReadRest(&timeLine, true);
            continue;
        }
        bool removed = false;
        if (command[0] == 'd') {
            // The last '=' parts the name from the value, so the name may hold one itself: "a=b=1"
            // gives "a=b" and '1'.
            size_t eq = first.rfind('=');
            if (eq != std::string::npos) {
                if (strncmp(node->name, "@=", 2) == 0) {
                    std::string simName = first.substr(0, eq);
                    if (HashLookOnly(&names, simName.c_str()) != nullptr) {
                        // Another selected piece of a node already listed.
                        SimUnlinkSelNode(&simSelList, node);
                        SimFreeSelNodes(node);
                        removed = true;
                    } else {
                        // The simulator's name replaces the "@=" one in the kept list. It also
                        // goes into the table, so that a later terminal of the same node is seen
                        // as a duplicate.
                        StrDup(&node->name, simName.c_str());
                        HashFind(&names, simName.c_str());
                        node->value = simValueText(first[eq + 1]);
                    }
                } else {
                    node->value = simValueText(first[eq + 1]);
                }
            }
        }
        if (!removed) TxPrintf("%s\n", first.c_str());
        // The rest of a dropped duplicate's reply is still read, but not printed.
        ok = simReadRest(&timeLine, removed);
    }
    // One time line is printed for the whole run, however many nodes answered.
    if (ok && !timeLine.empty()) TxPrintf("%s\n", timeLine.c_str());
    HashKill(&names);
    return ok ? 1 : 0;
}

int SimPutLabel(CellDef *def, const Rect *rect, int position, const char *text, TileType type)
{
    // A value label alone never makes the cell need saving.
    int keep = def->cd_flags & (CELL_MODIFIED | CELL_NEEDS_STAMP);
    int used = DBPutLabel(def, rect, position, text, type);
    // Both bits are cleared and the saved ones put back, so a cell that was already modified stays
    // so.
    def->cd_flags = (def->cd_flags & ~(CELL_MODIFIED | CELL_NEEDS_STAMP)) | keep;
    return used;
}

void SimPutValueLabels(SimSelNode *list, CellDef *root)
{
    for (SimSelNode *node = list; node != nullptr; node = node->next) {
        // Nodes for which no 0, 1 or X was read get no label.
        if (node->value[0] == '?') continue;
        int used = SimPutLabel(root, &node->area, GEO_CENTER, node->value, TT_SPACE);
        DBRecomputeCellBbox(root);
        DBWLabelChanged(root, const_cast<char *>(node->value), &node->area, used, -1);
    }
}

void SimClearValueLabels()
{
    for (SimLabelledDef &l : simLabelledDefs) {
        if (!l.labelled) continue;
        // Cleared before the lookup, so a deleted definition is not looked for again next time.
        l.labelled = false;
        CellDef *def = DBCellFindBySerial(l.serial);
        if (def == nullptr) continue;
        for (const char *text : {"RSIM=X", "RSIM=1", "RSIM=0"})
            DBEraseLabelsMatching(def, nullptr, -1, -1, text);
    }
}

void SimLabelNodeValues(WindowRec *w)
{
    if (w == nullptr || w->w_client != DBWclientID) {
        TxError("Put the cursor in a layout window\n");
        return;
    }
    CellDef *root = ((CellUse *)w->w_surface)->cu_def;
    SimLabelledDef *entry = nullptr;
    for (SimLabelledDef &l : simLabelledDefs)
        if (l.serial == root->cd_serial) entry = &l;
    if (entry == nullptr) {
        // A growing vector can move its elements, so the pointer is taken after the push. Nothing
        // later in this method adds entries, which keeps it valid.
        simLabelledDefs.push_back({root->cd_serial, false});
        entry = &simLabelledDefs.back();
    }
    // Clears the labels of every flagged definition, not just this root, and has to come before
    // the flag is set below, which it would reset.
    SimClearValueLabels();
    if (SimRunOnSelection("d")) {
        entry->labelled = true;
        SimPutValueLabels(simSelList, root);
    }
}

// The format needs exactly one %s, for the name. Returns the last node printed, which still
// belongs to the kept list, or NULL when there was none.
static SimSelNode *simPrintNames(int coordMode, const char *format)
{
    SimCoordMode = coordMode;
    HashTable names;
    HashInit(&names, 60, HT_STRINGKEYS);
    SimSelNode *list = SimGetSelectedNodes(&names);
    // The entries hold their own copies of the names, so the table can go before they are printed.
    HashKill(&names);
    if (list == nullptr) {
        TxPrintf("You must select paint (not a cell) to use getnode.\n");
        return nullptr;
    }
    SimSelNode *last = nullptr;
    for (SimSelNode *node = list; node != nullptr; node = node->next) {
        TxPrintf(format, node->name);
        last = node;
    }
    return last;
}

SimSelNode *SimPrintSelNodeNames()
{
    return simPrintNames(0, "node name : %s\n");
}

SimSelNode *SimPrintSelShortNames()
{
    return simPrintNames(1, "short node name : %s\n");
}

const char *SimLookupNodeCmd(const char *word)
{
    // A negative result gives NULL. Otherwise the pointer is to the table's own word, which the
    // caller must not free.
    int i = Lookup(word, simNodeCommands);
    return i >= 0 ? simNodeCommands[i] : nullptr;
}

// ---- the rsim tool ----

#define SIM_TOOL_CURSOR 21

void SimToolButton(WindowRec *w, TxCommand *cmd)
{
    // The press asks for the values; the release also ends here, so it does not reach the box
    // code.
    if (cmd->tx_button == TX_MIDDLE_BUTTON) {
        if (cmd->tx_buttonAction == TX_BUTTON_DOWN) SimLabelNodeValues(w);
        return;
    }
    DBWBoxButtons(cmd, SIM_TOOL_CURSOR);
}

static const char simToolHelp[] =
    "You are currently using the \"rsim\" tool.  The button actions are:\n"
    "   left    - move the box so its lower-left corner is at cursor position\n"
    "   right   - resize box by moving upper-right corner to cursor position\n"
    "   middle  - display the Rsim node values of the selected paint\n"
    "You can move or resize the box by different corners by pressing left\n"
    "    or right, holding it down, moving the cursor near a different corner\n"
    "    and clicking the other (left or right) button down then up without\n"
    "    releasing the initial button.  Rsim must already have been started\n"
    "    to display the node values on the circuit.\n";

void SimRegisterTool()
{
    DBWAddButtonHandler("rsim", SimToolButton, SIM_TOOL_CURSOR, simToolHelp);
    CmdRegisterHandler("rsim", CmdRsim);
    CmdRegisterHandler("startrsim", CmdStartRsim);
    CmdRegisterHandler("simcmd", CmdSimCmd);
    CmdRegisterHandler("getnode", CmdGetNode);
    // The labels come off before a save, so that simulated values are not stored with the layout.
    CmdRegisterBeforeSave([](ClientData) { SimClearValueLabels(); }, nullptr);
    // The flag forces a rebuild even where the hash of the tiles comes out the same.
    CmdRegisterSelectChanged([](ClientData) { SimRecomputeSel = 1; }, nullptr);
}
