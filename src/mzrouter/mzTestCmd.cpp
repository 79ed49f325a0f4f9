// The maze router's test command "*mzroute": debugging flags, the
// estimate records and the marked tiles under the box, the number line,
// the route's records, a blockage plane made visible, the version.

#include <cstdlib>

#include "dbwind/dbwind.h"
#include "mzrouter/mzInternal.h"
#include "textio/textio.h"
#include "windows/windows.h"

// Declared ahead because the table below takes their addresses while the bodies follow it.
static void mzTestDebug(WindowRec *w, TxCommand *cmd);
static void mzTestDumpEstimates(WindowRec *w, TxCommand *cmd);
static void mzTestDumpTags(WindowRec *w, TxCommand *cmd);
static void mzTestHelp(WindowRec *w, TxCommand *cmd);
static void mzTestNumberLine(WindowRec *w, TxCommand *cmd);
static void mzTestParms(WindowRec *w, TxCommand *cmd);
static void mzTestPlane(WindowRec *w, TxCommand *cmd);
static void mzTestVersion(WindowRec *w, TxCommand *cmd);

// Both MZTestDispatch and MZTestHelp walk this table, and their listing loops stop at the row
// whose tc_name is null, so that row must stay last. Names are found by unique prefix: "dumpT"
// selects dumpTags, while "du" fits two rows and is reported as ambiguous.
static const MZTestCmdRow mzTestCommands[] = {
    {"debug", mzTestDebug, "set or clear debug flags", "debug [flag] [value]"},
    {"dumpEstimates", mzTestDumpEstimates, "print global estimate info for tiles under box",
     "dumpEstimates"},
    {"dumpTags", mzTestDumpTags, "print tag info on data tiles under box", "dumpTags"},
    {"help", mzTestHelp, "summarize *mzroute subcommands", "help [subcommand]"},
    {"numberLine", mzTestNumberLine, "exercise numberline code", "numberLine"},
    {"parms", mzTestParms, "print internal data structures", "parms"},
    {"plane", mzTestPlane, "make internal tile plane visible", "plane [plane]"},
    {"version", mzTestVersion, "identify mzrouter version", "version"},
    {nullptr, nullptr, nullptr, nullptr},
};

// The row of the subcommand being run.
static const MZTestCmdRow *mzCurTestCmd = nullptr;

// Word counts include the command itself, so a count of 1 is the bare command. The handler
// receives cmd unchanged: its own name is tx_argv[1] and its first argument tx_argv[2], as in
// "*mzroute plane x" with a count of 3. Handlers check their own counts.
void MZTestDispatch(const char *command, const MZTestCmdRow *table, WindowRec *w,
                    TxCommand *cmd)
{
    if (cmd->tx_argc == 1) {
        TxPrintf("Must specify subcommand.");
        TxPrintf("  (type '%s help' for summary)\n", command);
        return;
    }
    // The lookup is given only the table's address and the row size, so the name must remain the
    // first member of MZTestCmdRow. A result of -1 means several rows fit; any other negative
    // result means none does.
    int which = LookupStruct(cmd->tx_argv[1], table, (int)sizeof table[0]);
    if (which >= 0) {
        const MZTestCmdRow *outer = mzCurTestCmd;
        mzCurTestCmd = &table[which];
        (*table[which].tc_proc)(w, cmd);
        mzCurTestCmd = outer;
    } else if (which == -1) {
        TxError("Ambiguous subcommand: \"%s\"\n", cmd->tx_argv[1]);
    } else {
        TxError("Unrecognized subcommand: \"%s\"\n", cmd->tx_argv[1]);
        TxError("Valid subcommands:");
        for (const MZTestCmdRow *c = table; c->tc_name != nullptr; c++)
            TxError(" %s", c->tc_name);
        TxError("\n");
    }
}

// Expects to be reached through a dispatch, with "help" as word 1 and hence a count of at least 2.
// The topic in word 2 goes through the same lookup as a subcommand, so abbreviations work here
// too; words after it are ignored.
void MZTestHelp(const char *command, const MZTestCmdRow *table, TxCommand *cmd)
{
    if (cmd->tx_argc == 2) {
        for (const MZTestCmdRow *c = table; c->tc_name != nullptr; c++)
            TxPrintf("%s %s - %s\n", command, c->tc_name, c->tc_summary);
        TxPrintf("\n%s help [subcmd] - ", command);
        TxPrintf("Print usage info for subcommand.\n");
        return;
    }
    int which = LookupStruct(cmd->tx_argv[2], table, (int)sizeof table[0]);
    if (which >= 0) {
        const MZTestCmdRow *c = &table[which];
        TxPrintf("%s %s - %s\n", command, c->tc_name, c->tc_summary);
        TxPrintf("Usage:  %s %s\n", command, c->tc_usage);
    } else if (which == -1) {
        TxError("Ambiguous %s subcommand: \"%s\"\n", command, cmd->tx_argv[2]);
    } else {
        TxError("Unrecognized %s subcommand: \"%s\"\n", command, cmd->tx_argv[2]);
        TxError("Valid %s subcommands are:  ", command);
        for (const MZTestCmdRow *c = table; c->tc_name != nullptr; c++)
            TxError(" %s", c->tc_name);
        TxError("\n");
    }
}

void MZTest(WindowRec *w, TxCommand *cmd)
{
    MZTestDispatch("*mzroute", mzTestCommands, w, cmd);
}

// The word count picks the action: 4 sets a flag, 5 or more is refused, and the rest lists the
// flags. A flag named without a value, a count of 3, therefore lists and changes nothing.
void MZTestDebugFlags(int clientID, TxCommand *cmd, const char *tooMany)
{
    if (cmd->tx_argc >= 5) {
        TxError("%s", tooMany);
        return;
    }
    if (cmd->tx_argc != 4) {
        DebugShow(clientID);
        return;
    }
    // The boolean reader echoes the value; the echo is shown only when the
    // word was a boolean, since a bad word leaves the sentinel behind.
    int value = -1;
    char *echo = nullptr;
    size_t length = 0;
    FILE *f = open_memstream(&echo, &length);
    if (f == nullptr)
        return;
    SetBoolParam(&value, cmd->tx_argv[3], f);
    // The stream's buffer and length are only dependable after a flush or close, so this must come
    // before echo is printed. The buffer outlives the stream and is released by the free below,
    // whether or not the value was accepted.
    fclose(f);
    if (value == 0 || value == 1) {
        TxPrintf("%s\n", echo);
        // DebugSet takes a vector of flag names; the address of word 2 with a count of 1 passes
        // just that one flag.
        DebugSet(clientID, 1, &cmd->tx_argv[2], value);
    }
    free(echo);
}

static void mzTestDebug(WindowRec *, TxCommand *cmd)
{
    MZTestDebugFlags(mzDebugID, cmd, "Too many args on '*mzroute debug'\n");
}

// The dump subcommands: no further word, and the box's area.
template <typename Fn>
static void mzWithBoxArea(TxCommand *cmd, const char *tooMany, Fn fn)
{
    // The command and subcommand make a count of 2, so 3 already means an extra word. fn runs only
    // when this check and the box lookup both succeed, and it gets a pointer to a local Rect that
    // it must not keep.
    if (cmd->tx_argc >= 3) {
        TxError("%s", tooMany);
        return;
    }
    CellDef *root;
    Rect box;
    if (!DBWGetBox(&root, &box)) {
        TxError("No Box.\n");
        return;
    }
    fn(&box);
}

static void mzTestDumpEstimates(WindowRec *, TxCommand *cmd)
{
    mzWithBoxArea(cmd, "Too many args on '*mzroute dumpEstimates'\n",
                  [](Rect *box) { mzDumpEstimates(box, nullptr); });
}

static void mzTestDumpTags(WindowRec *, TxCommand *cmd)
{
    mzWithBoxArea(cmd, "Too many args on '*mzroute dumpTags'\n",
                  [](Rect *box) { MZPrintDestTags(box); });
}

static void mzTestHelp(WindowRec *, TxCommand *cmd)
{
    MZTestHelp("*mzroute", mzTestCommands, cmd);
}

static void mzTestNumberLine(WindowRec *, TxCommand *)
{
    NumberLine nl;
    NumberLineInit(&nl, 2);
    // The values include duplicates (10 and 0 twice) and arrive unsorted on both sides of zero.
    // The queries below then fall beyond both ends (35, -35), on inserted values (0, 20) and
    // between neighbours (5, 12, -12). Results are printed, not checked.
    for (int v : {10, 10, -10, 0, 20, -20, 0}) {
        TxPrintf("Inserting %d\n", v);
        NumberLineInsert(&nl, v);
    }
    for (int q : {35, -35, 0, 5, 12, -12, 20}) {
        int *pair = NumberLineFind(&nl, q);
        TxPrintf("query = %d,  result = (%d, %d)\n", q, pair[0], pair[1]);
    }
    NumberLineFree(&nl);
}

static void mzTestParms(WindowRec *, TxCommand *)
{
    MZPrintRouteLayers(mzRouteLayers);
    TxMore("");
    MZPrintRouteContacts(mzRouteContacts);
}

static void mzTestPlane(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 3) {
        TxError("Usage:  *mzroute plane route-layer");
        TxError("makes corresponding blockage plane visible)\n ");
        return;
    }
    const char *name = cmd->tx_argv[2];
    TileType type = DBTypeFind(name);
    // Must be tested before the general negative case, which would also catch -1 and report an
    // ambiguous name as unknown.
    if (type == -1) {
        TxError("`%s' is ambiguous\n", name);
        return;
    }
    if (type < 0) {
        TxError("`%s' type not recognized\n", name);
        return;
    }
    // A type known to the database need not be one the router uses, so a valid name can still end
    // here without a plane.
    RouteType *rt = mzFindRouteType(type);
    if (rt == nullptr) {
        TxError("`%s' is not a routeType ", name);
        TxError("- so there is no associated blockage plane.\n");
        return;
    }
    if (mzBlockDef == nullptr)
        return;
    // Stores the pointer, not a copy: the cell now displays the route type's own horizontal-strip
    // plane, and rt_vBlock is not shown.
    mzBlockDef->cd_planes[PL_M_HINT] = rt->rt_hBlock;
    // Swapping the plane can change the picture anywhere, so the whole plane is marked as changed
    // before WindUpdate is called.
    Rect all = TiPlaneRect;
    DBWAreaChanged(mzBlockDef, &all, -1, nullptr);
    WindUpdate();
}

static void mzTestVersion(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc == 2)
        TxPrintf("\tMzrouter version %s\n", "0.6");
    else
        TxError("Too many args on 'mzroute version'\n");
}
