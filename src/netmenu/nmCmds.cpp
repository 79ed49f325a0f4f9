// The typed commands of the netlist window, and measure, which follows
// their conventions but is in no table.
#include <cstring>
#include <string>
#include <vector>

#include "netmenu/nmInt.h"

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "textio/textio.h"

// Turns the words of a typed command into a call on the current netlist, after testing the
// argument count and what else the operation needs, such as a netlist, a selected net or an edit
// cell. The commands share the current netlist and the selected net, so what one changes the next
// one sees. Cleanup works in two passes, gathering problems during the walk over the nets and
// asking about them afterwards. The label search needs no netlist: it runs from the box's window
// and leaves its matches as feedback.
const char *const nmCommandTable[] = {
    "add term1 term2         add term1 to net of term2",
    "cleanup                 interactively cleanup netlist",
    "cull                    remove fully-wired nets from the current netlist",
    "dnet name name ...      delete the net(s) containing name(s)\n"
    "                        or current net if no name(s) given",
    "dterm name name ...     delete terminals from nets",
    "extract                 generate net for terminals connected to box",
    "find pattern [layers]   find all occurrences of any labels matching\n"
    "                        pattern beneath the box (on layers if specified)\n"
    "                        and leave as feedback",
    "flush [netlist]         flush changes to netlist (current list default)",
    "join term1 term2        join the nets containing term1 and term2",
    "netlist [name]          switch current netlist to name.net (default\n"
    "\t\t\tis edit cell name)",
    "print [name]            print all terminals in name, or in current net\n"
    "\t\t\tif no name given",
    "ripup [netlist]         ripup edit cell paint connected to paint under\n"
    "\t\t\tbox, or ripup current netlist if \"netlist\"\n"
    "                        typed as argument",
    "savenetlist [file]      write out current netlist",
    "shownet                 highlight edit cell paint connected to paint\n"
    "\t\t\tunder box",
    "showterms               generate feedback for all terminals in netlist",
    "trace [name]            highlight material connected to a net's \n"
    "                        terminals (use current net if no name given)",
    "verify                  make sure current netlist is correctly wired",
    "writeall                write out all modified netlists",
    nullptr,
};

// Indexed by the row that Lookup finds in nmCommandTable: "add" is row 0 and runs NMCmdAdd, "cull"
// is row 2 and runs NMCmdCull. A new command must go in at the same place in both lists, or every
// later row runs the wrong procedure.
const nmCmdProc nmCommandProcs[] = {
    NMCmdAdd,     NMCmdCleanup, NMCmdCull,        NMCmdDnet,    NMCmdDterm,
    NMCmdExtract, NMCmdFind,    NMCmdFlush,       NMCmdJoin,    NMCmdNetlist,
    NMCmdPrint,   NMCmdRipup,   NMCmdSavenetlist, NMCmdShownet, NMCmdShowterms,
    NMCmdTrace,   NMCmdVerify,  NMCmdWriteall,
};

// The text table is one longer than the procedure table because of its closing nullptr, now 19
// against 18. This compares the lengths only; two rows swapped in one table still compile.
static_assert(sizeof(nmCommandProcs) / sizeof(nmCommandProcs[0])
                  == sizeof(nmCommandTable) / sizeof(nmCommandTable[0]) - 1,
              "one procedure per command");

// FALSE after the message when there is no current netlist.
static bool nmNeedNetlist()
{
    if (NMHasList())
        return true;
    TxError("Select a netlist first.\n");
    return false;
}

// The operation on every name of the command that is in a net.
static void nmEachName(TxCommand *cmd, void (*op)(const char *name))
{
    for (int i = 1; i < cmd->tx_argc; i++) {
        // Looked up again for each name, since an earlier one may have changed the netlist. When
        // "dnet a b" names two terminals of one net, a deletes the net and b is then reported as
        // not in the list.
        if (NMTermInList(cmd->tx_argv[i]) != nullptr) {
            (*op)(cmd->tx_argv[i]);
        } else {
            TxError("\"%s\" isn't in the current netlist.", cmd->tx_argv[i]);
            TxError("  Do you have the right netlist?.\n");
        }
    }
}

void NMCmdAdd(WindowRec *, TxCommand *cmd)
{
    // tx_argc counts the command word too, so two terminals make three.
    if (cmd->tx_argc != 3) {
        TxError("Usage: add term1 term2\n");
        return;
    }
    // Neither name has to be in a net yet: NMAddTerm first makes a net of term2 when it has none,
    // so adding to an unknown name starts a new net.
    if (nmNeedNetlist())
        NMAddTerm(cmd->tx_argv[1], cmd->tx_argv[2]);
}

// ---- cleanup ----

struct nmProblem {
    // Borrowed from the netlist's table, not copied. The text lives as long as the table, so it
    // stays readable after the terminal or its net has been deleted by an earlier answer.
    char *name;
    bool small;         // a net of fewer than two labelled terminals; else a missing terminal
};

// What nmCleanupFunc carries from one terminal to the next. Nothing may be deleted while
// NMEnumNets runs, so the problems are only noted here.
struct nmCleanupArgs {
    std::vector<nmProblem> problems;
    int labels;         // of the net being walked
    // The terminal visited last, NULL before the first one; it stands for its net when that net
    // ends.
    char *last;
};

// Closes the net just walked. It counts labels, not names: one terminal with two labels is enough,
// while two terminals with one label between them make a small net.
static void nmEndNet(nmCleanupArgs *a)
{
    if (a->last != nullptr && a->labels <= 1)
        a->problems.push_back(nmProblem{a->last, true});
}

// A net's end shows only when the next one begins, so the first terminal of a net closes the net
// before it and starts the count again. Returning 0 keeps the enumeration going.
static int nmCleanupFunc(char *name, bool first, ClientData cdata)
{
    nmCleanupArgs *a = (nmCleanupArgs *) cdata;
    if (first) {
        nmEndNet(a);
        a->labels = 0;
    }
    // Zero means the name matches no label below the edit cell's use. For a net of x with one
    // label and y with none, y is noted as missing and then, the sum being 1, the net as small.
    int n = nmCountLabels(name);
    if (n == 0)
        a->problems.push_back(nmProblem{name, false});
    a->labels += n;
    a->last = name;
    return 0;
}

// Walks the nets once to list the problems, then puts them to the user one by one and deletes as
// told. An abort leaves the deletions already made in place.
void NMCmdCleanup(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1) {
        TxError("Usage: cleanup\n");
        return;
    }
    if (!nmNeedNetlist())
        return;
    nmCleanupArgs a;
    a.labels = 0;
    a.last = nullptr;
    NMEnumNets(nmCleanupFunc, (ClientData) &a);
    // No further net follows to close the last one, so it is closed here. With no nets at all,
    // last is still NULL and nothing is added.
    nmEndNet(&a);
    if (a.problems.empty()) {
        TxPrintf("No problems found.\n");
        return;
    }
    // The order is used below: 0 aborts, 1 deletes the net, 2 deletes the terminal, and 3 matches
    // no branch and so skips.
    static const char *const answers[] = {"abort", "dnet", "dterm", "skip", nullptr};
    // Taken as the answer when input ends. It starts at abort, so with no input at all nothing is
    // deleted.
    int previous = 0;
    // Newest first.
    for (auto it = a.problems.rbegin(); it != a.problems.rend(); ++it) {
        if (it->small)
            TxPrintf("Net \"%s\" has less than two terminals.\n", it->name);
        else
            TxPrintf("\"%s\" doesn't exist in the circuit.\n", it->name);
        // An empty line takes the remedy that fits the problem: the whole net when it is too
        // small, just the name when it has no label.
        const char *deflt = it->small ? "dnet" : "dterm";
        int which;
        for (;;) {
            TxPrintf("Delete terminal (dterm), delete net (dnet), ");
            TxPrintf("skip, or abort command? [%s] ", deflt);
            char answer[31];
            if (TxGetLine(answer, sizeof answer) == nullptr)
                which = previous;
            else
                which = Lookup(answer[0] == '\0' ? deflt : answer, answers);
            // Lookup gives a negative value for a word it can't settle on, and the question is
            // asked again.
            if (which >= 0)
                break;
        }
        previous = which;
        if (which == 0)
            return;
        if (which == 1)
            NMDeleteNet(it->name);
        else if (which == 2)
            NMDeleteTerm(it->name);
    }
}

void NMCmdCull(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1) {
        TxError("Usage: cull\n");
        return;
    }
    if (nmNeedNetlist())
        NMCull();
}

void NMCmdDnet(WindowRec *, TxCommand *cmd)
{
    if (!nmNeedNetlist())
        return;
    if (cmd->tx_argc == 1) {
        // With no names and nothing selected the command ends silently.
        if (NMCurrentNet() == nullptr)
            return;
        // The name is copied and the selection cleared before the net goes, so that the current
        // net never names a terminal of a deleted net.
        std::string net = NMCurrentNet();
        NMSelectNet(nullptr);
        NMDeleteNet(net.c_str());
        return;
    }
    nmEachName(cmd, NMDeleteNet);
}

void NMCmdDterm(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc < 2) {
        TxError("Usage: dterm name name ...\n");
        return;
    }
    if (!nmNeedNetlist())
        return;
    nmEachName(cmd, NMDeleteTerm);
}

void NMCmdExtract(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1) {
        TxError("Usage: extract\n");
        return;
    }
    if (nmNeedNetlist())
        NMExtract();
}

// Works without a netlist, since it looks at labels in the layout and not at nets.
void NMCmdFind(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 2 && cmd->tx_argc != 3) {
        TxError("Usage: find pattern [layers]\n");
        return;
    }
    TileTypeBitMask mask = DBAllTypeBits;
    // Without the layers argument the mask stays at all types. A layer list that can't be parsed
    // ends the command before any search.
    if (cmd->tx_argc == 3 && !CmdParseLayers(cmd->tx_argv[2], &mask))
        return;
    NMFindLabels(cmd->tx_argv[1], &mask);
}

// With a name, any loaded netlist can be flushed, not just the current one; without it the name
// last asked for is used.
void NMCmdFlush(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 2) {
        TxError("Usage: flush [netlist]\n");
        return;
    }
    if (cmd->tx_argc == 2) {
        NMFlushNetlist(cmd->tx_argv[1]);
        return;
    }
    if (nmMenuNetlistName == nullptr || nmMenuNetlistName[0] == '\0') {
        TxError("There's no current netlist to flush.\n");
        return;
    }
    NMFlushNetlist(nmMenuNetlistName);
}

void NMCmdJoin(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 3) {
        TxError("Usage: join term1 term2\n");
        return;
    }
    if (!nmNeedNetlist())
        return;
    // NMJoinNets needs both terminals in nets, so both are tested before anything changes, and the
    // first one that fails is named.
    for (int i = 1; i <= 2; i++) {
        if (NMTermInList(cmd->tx_argv[i]) == nullptr) {
            TxError("\"%s\" isn't in a net, so can't join it.\n", cmd->tx_argv[i]);
            return;
        }
    }
    NMJoinNets(cmd->tx_argv[1], cmd->tx_argv[2]);
}

// Without an argument the edit cell's name is used; if there is no edit cell either, the current
// netlist stays as it is.
void NMCmdNetlist(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 2) {
        TxError("Usage: netlist [name]\n");
        return;
    }
    if (cmd->tx_argc == 2)
        NMNewNetlist(cmd->tx_argv[1]);
    else if (EditCellUse != nullptr)
        NMNewNetlist(EditCellUse->cu_def->cd_name);
}

// Prints the heading before the first terminal only. The flag also tells NMCmdPrint whether there
// was any terminal at all.
static int nmPrintFunc(char *name, ClientData cdata)
{
    bool *printed = (bool *) cdata;
    if (!*printed)
        TxPrintf("Nodes in net:\n");
    *printed = true;
    TxPrintf("    %s\n", name);
    return 0;
}

void NMCmdPrint(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1 && cmd->tx_argc != 2) {
        TxError("Usage: print [name]\n");
        return;
    }
    const char *name = cmd->tx_argc == 2 ? cmd->tx_argv[1] : NMCurrentNet();
    if (name == nullptr) {
        TxError("Can't print current net:  there's nothing selected!\n");
        return;
    }
    bool printed = false;
    // A name that is in no net makes this enumerate nothing, which leaves printed FALSE and leads
    // to the message below.
    NMEnumTerms(name, nmPrintFunc, (ClientData) &printed);
    if (!printed)
        TxError("There's nothing in the current net!\n");
}

void NMCmdRipup(WindowRec *, TxCommand *cmd)
{
    // The form without an argument starts from the paint under the box, so it asks for no netlist.
    if (cmd->tx_argc == 1) {
        NMRipup();
    } else if (cmd->tx_argc == 2) {
        if (strcmp(cmd->tx_argv[1], "netlist") == 0)
            NMRipupList();
        else
            TxError("The only permissible argument to \"ripup\" is \"netlist\".\n");
    } else {
        TxError("Usage: ripup [list]\n");
    }
}

void NMCmdSavenetlist(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1 && cmd->tx_argc != 2) {
        TxError("Usage: savenetlist [file]\n");
        return;
    }
    // A null name writes the netlist back to its own file.
    if (nmNeedNetlist())
        NMWriteNetlist(cmd->tx_argc == 2 ? cmd->tx_argv[1] : nullptr);
}

void NMCmdShownet(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1) {
        TxError("Usage: shownet\n");
        return;
    }
    NMShowUnderBox();
}

void NMCmdShowterms(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1) {
        TxError("Usage: showterms\n");
        return;
    }
    if (!nmNeedNetlist() || EditCellUse == nullptr)
        return;
    for (std::vector<char *> &net : nmCollectNets()) {
        for (char *t : net) {
            for (const nmLabelRect &l : nmTermLabels(t)) {
                // Grown by one unit on each side, so that a label that is a point or a line still
                // gives a box with an area: a point at (5,5) becomes (4,4) to (6,6).
                Rect r = nmGrow(l.rect, 1);
                DBWFeedbackAdd(&r, "\"Showterms\" result", EditCellUse->cu_def, 1, GR_STYLE_PALE);
            }
        }
    }
}

void NMCmdTrace(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1 && cmd->tx_argc != 2) {
        TxError("Usage: trace [name]\n");
        return;
    }
    NMShowRoutedNet(cmd->tx_argc == 2 ? cmd->tx_argv[1] : nullptr);
}

void NMCmdVerify(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1) {
        TxError("Usage: verify\n");
        return;
    }
    if (nmNeedNetlist())
        NMVerify();
}

void NMCmdWriteall(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1) {
        TxError("Usage: writeall\n");
        return;
    }
    // Deals with every modified netlist, so it doesn't ask for a current one.
    NMWriteAll();
}

// Measuring the selection needs no netlist. The test for one comes after that case and before the
// option is read, so a wrong option without a netlist gets the netlist message.
void NMCmdMeasure(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc >= 4) {
        TxError("Usage: measure [all [filename]]\n");
        return;
    }
    if (cmd->tx_argc == 1) {
        NMMeasureSelection();
        return;
    }
    if (!NMHasList()) {
        TxError("First select a net list!\n");
        return;
    }
    if (strcmp(cmd->tx_argv[1], "all") != 0) {
        TxError("Unknown option \"%s\"\n", cmd->tx_argv[1]);
        return;
    }
    if (cmd->tx_argc == 2) {
        NMMeasureAll(nullptr);
        return;
    }
    // Opening for writing empties an existing file of that name. It is done last, when the other
    // arguments are known to be good.
    FILE *log = fopen(cmd->tx_argv[2], "w");
    if (log == nullptr) {
        TxError("Can't open %s\n", cmd->tx_argv[2]);
        return;
    }
    TxPrintf("Log file is %s\n", cmd->tx_argv[2]);
    NMMeasureAll(log);
    fclose(log);
}

// ---- finding labels ----

struct nmFindArgs {
    // The root cell of the window searched, which owns the feedback.
    CellDef *root;
};

static int nmFindFunc(HierContext *scx, Label *lab, TerminalPath *tpath, ClientData cdata)
{
    nmFindArgs *a = (nmFindArgs *) cdata;
    // The feedback text is the layer's short name, a semicolon, then the path and label, in the
    // form "layer;use/label".
    std::string text = std::string(DBTypeShortName(lab->lab_type)) + ";" + tpath->tp_first
                       + lab->lab_text;
    Rect r;
    // The label's rectangle is in the coordinates of its own cell; scx_trans takes it to the root,
    // where the feedback is placed.
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &r);
    r = nmGrow(r, 1);
    DBWFeedbackAdd(&r, text.c_str(), a->root, 1, GR_STYLE_PALE);
    return 0;
}

void NMFindLabels(const char *pattern, const TileTypeBitMask *layers)
{
    Rect box;
    int mask = 0;
    WindowRec *w = DBWGetBoxWindow(&box, &mask);
    if (w == nullptr) {
        TxError("There's no box!  Please use the box to select\n");
        TxError("the area to search for a label match.\n");
        return;
    }
    // The search starts at the root of the window that holds the box, which needn't be the edit
    // cell. The box is in that root's coordinates, and the window's mask goes along with the
    // search.
    CellUse *root = (CellUse *) w->w_surface;
    HierContext scx = nmRootContext(root, box);
    nmFindArgs a = {root->cu_def};
    DBTreeSrLabelsMatching(&scx, layers, mask, pattern, nmFindFunc, (ClientData) &a);
}
