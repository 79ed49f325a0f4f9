// commands: extract, extresist and *extract until the extractors install
// their own handlers.  Their words are parsed here as the extractors will
// take them, the settings the commands own (the extractor's option and
// warning bits, the resistance extractor's options) are set, and where a
// command would run an extractor it says that the extractor is not in this
// version.

#include <cstdlib>
#include <cstring>

#include "commands/cmdInt.h"

#include "textio/textio.h"
#include "utils/utils.h"

// ---- extract ----

static const CmdExtractProcs *cmdExtProcs = nullptr;
static ClientData cmdExtClientData = nullptr;

// Only the pointer is kept, so the caller's table has to stay valid for as long as these commands
// can run. Until a non-null table is registered, the parts of the commands that need an extractor
// go to cmdEngineMissing instead of calling through it.
void CmdRegisterExtract(const CmdExtractProcs *procs, ClientData cdata)
{
    cmdExtProcs = procs;
    cmdExtClientData = cdata;
}

// Lookup's result is used as a row number, so the rows must stay in the same order as the EXT_
// enumerators below. The same rows serve as the help text, which is why each carries its
// description after the option word.
static const char *const cmdExtractOption[] = {
    "all\t\t\textract root cell and all its children",
    "cell name\t\textract selected cell into file \"name\"",
    "do [option]\t\tenable extractor option",
    "help\t\t\tprint this help information",
    "length [option]\tcontrol pathlength extraction information",
    "no [option]\t\tdisable extractor option",
    "parents\t\textract selected cell and all its parents",
    "showparents\t\tshow all parents of selected cell",
    "style [stylename]\tset current extraction parameter style",
    "unique [#]\tgenerate unique names when different nodes\n\t\t\thave the same name",
    "warn [ [no] option]\tenable/disable reporting of non-fatal errors",
    nullptr,
};
// Each value is the row number of its option in cmdExtractOption; a row added or moved there needs
// the same change here.
enum {
    EXT_ALL, EXT_CELL, EXT_DO, EXT_HELP, EXT_LENGTH, EXT_NO, EXT_PARENTS, EXT_SHOWPARENTS,
    EXT_STYLE, EXT_UNIQUE, EXT_WARN
};

// Row order is shared with cmdExtDoBits: the row number found here picks the bits there.
static const char *const cmdExtDoOption[] = {
    "adjust\t\t\tcompensate R and C hierarchically",
    "all\t\t\tall options",
    "capacitance\t\textract substrate capacitance",
    "coupling\t\textract coupling capacitance",
    "length\t\t\tcompute driver-receiver pathlengths",
    "resistance\t\testimate resistance",
    nullptr,
};
// Parallel to cmdExtDoOption. "coupling" is row 3, for example, and so selects EXT_DOCOUPLING.
static const int cmdExtDoBits[] = {EXT_DOADJUST,   EXT_DOALL,    EXT_DOCAPACITANCE,
                                   EXT_DOCOUPLING, EXT_DOLENGTH, EXT_DORESISTANCE};

static const char *const cmdExtWarnOption[] = {
    "all\t\t\tenable all warnings",
    "dup\t\t\twarn when different nodes have the same name",
    "fets\t\t\twarn about badly constructed fets",
    "labels\t\twarn when subcell nodes are unlabelled",
    nullptr,
};
// Parallel to cmdExtWarnOption. The first entry joins the three warning bits, so "all" sets or
// clears them together.
static const int cmdExtWarnBits[] = {EXT_WARNDUP | EXT_WARNLABELS | EXT_WARNFETS, EXT_WARNDUP,
                                     EXT_WARNFETS, EXT_WARNLABELS};

// No enumerators go with these rows: cmdExtLength tests the row numbers directly, 0 for clear, 1
// for driver and 2 for receiver, so the order is fixed.
static const char *const cmdExtLengthOption[] = {
    "clear\t\t\tclear the driver and receiver tables",
    "driver termName(s)\tidentify a driving (output) terminal",
    "receiver termName(s)\tidentify a receiving (input) terminal",
    nullptr,
};

// The rows of an option table, each as "  %s\n", on standard output or
// with an error's lines on standard error.
static void cmdExtRows(const char *const *rows, bool error)
{
    // The null entry ends the table; one without it would be read past its end.
    for (int i = 0; rows[i] != nullptr; i++) {
        if (error)
            TxError("  %s\n", rows[i]);
        else
            TxPrintf("  %s\n", rows[i]);
    }
}

// Serves both "do" and "no", with the flag choosing whether the bits are set or cleared.
// CmdExtract has already limited the command to two or three words, so argv[2] exists once the
// two-word form is handled.
static void cmdExtDoNo(TxCommand *cmd, bool on)
{
    // Without an option word, "do" and "no" behave alike and only print the settings.
    if (cmd->tx_argc == 2) {
        TxPrintf("The following are the extractor option settings:\n");
        // The "all" row is left out because this listing shows the individual settings. The names
        // and the bits below are paired by position, and the loop count of 5 must follow both
        // arrays.
        static const char *const shown[] = {"adjust", "capacitance", "coupling", "length",
                                            "resistance"};
        static const int bits[] = {EXT_DOADJUST, EXT_DOCAPACITANCE, EXT_DOCOUPLING, EXT_DOLENGTH,
                                   EXT_DORESISTANCE};
        for (int i = 0; i < 5; i++)
            TxPrintf("%s %s\n", (ExtOptions & bits[i]) ? "do" : "no", shown[i]);
        return;
    }
    int which = Lookup(cmd->tx_argv[2], cmdExtDoOption);
    if (which < 0) {
        TxError("Usage: extract do option\n");
        TxError("   or  extract no option\n");
        TxError("where option is one of:\n");
        cmdExtRows(cmdExtDoOption, true);
        return;
    }
    // Only the bits of the chosen row change. "extract no coupling" finds row 3 and clears
    // EXT_DOCOUPLING, leaving the other options as they were.
    if (on)
        ExtOptions |= cmdExtDoBits[which];
    else
        ExtOptions &= ~cmdExtDoBits[which];
}

// Takes two to four words, a limit CmdExtract checks first. Two words list the warnings; otherwise
// the named row's bits are changed in ExtDoWarn.
static void cmdExtWarn(TxCommand *cmd)
{
    if (cmd->tx_argc == 2) {
        TxPrintf("The following extractor warnings are enabled:\n");
        TxPrintf("    %s dup\n", (ExtDoWarn & EXT_WARNDUP) ? "do" : "no");
        TxPrintf("    %s fets\n", (ExtDoWarn & EXT_WARNFETS) ? "do" : "no");
        TxPrintf("    %s labels\n", (ExtDoWarn & EXT_WARNLABELS) ? "do" : "no");
        return;
    }
    // "no" is a prefix only when another word follows it. In "extract warn no fets" there are four
    // words, so argv[3] is looked up, gives row 2, and EXT_WARNFETS is cleared. In "extract warn
    // no" the word "no" is itself looked up as an option, matches no row and brings the usage
    // message.
    bool no = cmd->tx_argc >= 4 && strcmp(cmd->tx_argv[2], "no") == 0;
    int which = Lookup(cmd->tx_argv[no ? 3 : 2], cmdExtWarnOption);
    if (which < 0) {
        TxError("Usage: extract warnings [no] option\n");
        TxError("where option is one of:\n");
        cmdExtRows(cmdExtWarnOption, true);
        return;
    }
    if (no)
        ExtDoWarn &= ~cmdExtWarnBits[which];
    else
        ExtDoWarn |= cmdExtWarnBits[which];
}

// Checks its own word count, since CmdExtract lets any number through for "length". The words are
// checked before the extractor is, so usage errors are reported even when none is registered.
static void cmdExtLength(TxCommand *cmd)
{
    // A missing option word is given a negative value too, so it shares the usage message with an
    // unknown or ambiguous one.
    int which = cmd->tx_argc >= 3 ? Lookup(cmd->tx_argv[2], cmdExtLengthOption) : -2;
    if (which < 0) {
        TxError("Usage: extract length option [args]\n");
        TxError("where option is one of:\n");
        cmdExtRows(cmdExtLengthOption, true);
        return;
    }
    // Row 0, clear, needs no names; driver and receiver need at least one, and with three words
    // there is none.
    if (which != 0 && cmd->tx_argc == 3) {
        TxError("Must specify one or more terminal names\n");
        return;
    }
    if (cmdExtProcs == nullptr) {
        cmdEngineMissing("extract");
        return;
    }
    if (which == 0) {
        (*cmdExtProcs->lengthForget)();
        return;
    }
    // Names start at argv[3] and are handed over one per call, in the order typed. "extract length
    // driver a b" has five words and makes two calls to lengthDriver, first with a, then with b.
    for (int i = 3; i < cmd->tx_argc; i++)
        (*(which == 1 ? cmdExtProcs->lengthDriver : cmdExtProcs->lengthReceiver))(cmd->tx_argv[i]);
}

// Works in stages: find the root cell use, look up the option, check the word count for that
// option, then act. The root comes first, so every form of the command, help included, needs a
// layout window or a box. The handlers for do, no, warn and length rely on the count check made
// here.
void CmdExtract(WindowRec *w, TxCommand *cmd)
{
    // The root: the window's, else the box's.
    w = cmdLayoutWindow(w);
    CellUse *root;
    if (w == nullptr) {
        CellDef *boxRoot;
        // boxRoot is read only after DBWGetBox has succeeded. The extractor wants a cell use
        // rather than a definition, so the head of the definition's cd_parents list stands for the
        // root, and a definition with no use is refused.
        if (!DBWGetBox(&boxRoot, nullptr) || boxRoot->cd_parents == nullptr) {
            TxError("Point to a window first\n");
            return;
        }
        root = boxRoot->cd_parents;
    } else {
        // A layout window keeps its root cell use in w_surface, which needs the cast.
        root = (CellUse *)w->w_surface;
    }
    // The bare command extracts incrementally, passing the root to extractChanged, while "extract
    // all" goes through extractAll.
    if (cmd->tx_argc == 1) {
        if (cmdExtProcs == nullptr)
            cmdEngineMissing("extract");
        else
            (*cmdExtProcs->extractChanged)(root);
        return;
    }
    int option = Lookup(cmd->tx_argv[1], cmdExtractOption);
    if (option < 0) {
        TxError("\"%s\" isn't a valid extract option.", cmd->tx_argv[1]);
        TxError("  Type \"extract help\" for a list of valid options.\n");
        return;
    }
    int argc = cmd->tx_argc;
    bool countOk;
    // The counts include the command word and the option, so 2 means no further words. The default
    // covers do, no, style and unique, which each take at most one more word; length makes its own
    // check.
    switch (option) {
    case EXT_ALL:
    case EXT_HELP:
    case EXT_PARENTS:
    case EXT_SHOWPARENTS: countOk = argc == 2; break;
    case EXT_CELL: countOk = argc == 3; break;
    case EXT_WARN: countOk = argc <= 4; break;
    case EXT_LENGTH: countOk = true; break;
    default: countOk = argc <= 3; break;
    }
    if (!countOk) {
        TxError("Wrong number of arguments in \"extract\" command.");
        TxError("  Try \"extract help\" for help.\n");
        return;
    }
    // The count check has passed, so a case may read argv[2] when its count guarantees the word,
    // as it does for "cell".
    switch (option) {
    case EXT_CELL:
    case EXT_PARENTS:
    case EXT_SHOWPARENTS: {
        // These three work on the selected cell and not on the root found above. A missing
        // selection is reported before a missing extractor.
        CellUse *selected = CmdGetSelectedCell(nullptr);
        if (selected == nullptr) {
            TxError("No cell selected\n");
            return;
        }
        if (cmdExtProcs == nullptr)
            cmdEngineMissing("extract");
        else if (option == EXT_CELL)
            (*cmdExtProcs->extractCell)(selected->cu_def, cmd->tx_argv[2], false);
        else if (option == EXT_PARENTS)
            (*cmdExtProcs->extractParents)(selected);
        else
            (*cmdExtProcs->listParents)(selected);
        return;
    }
    case EXT_UNIQUE:
        // "#" is the only word accepted here; with two words the comparison is skipped, so argv[2]
        // is not read.
        if (argc == 3 && strcmp(cmd->tx_argv[2], "#") != 0) {
            TxError("Usage: extract unique [#]\n");
            return;
        }
        // The second argument of uniqueAll is true for plain "extract unique" and false when "#"
        // was given.
        if (cmdExtProcs == nullptr)
            cmdEngineMissing("extract");
        else
            (*cmdExtProcs->uniqueAll)(root, argc == 2);
        return;
    case EXT_ALL:
        if (cmdExtProcs == nullptr)
            cmdEngineMissing("extract");
        else
            (*cmdExtProcs->extractAll)(root);
        return;
    case EXT_STYLE:
        // Without a style name the extractor is called with a null pointer, which is how it can
        // tell that no name was typed.
        if (cmdExtProcs == nullptr)
            cmdEngineMissing("extract");
        else
            (*cmdExtProcs->selectStyle)(argc == 3 ? cmd->tx_argv[2] : nullptr);
        return;
    case EXT_DO:
    case EXT_NO: cmdExtDoNo(cmd, option == EXT_DO); return;
    case EXT_WARN: cmdExtWarn(cmd); return;
    case EXT_LENGTH: cmdExtLength(cmd); return;
    case EXT_HELP:
        TxPrintf("Extract commands have the form \"extract option\",\n");
        TxPrintf("where option is one of:\n");
        cmdExtRows(cmdExtractOption, false);
        TxPrintf("If no option is given, the root cell and all its\n");
        TxPrintf("children are extracted incrementally.\n");
        return;
    default: cmdEngineMissing("extract"); return;
    }
}

// ---- extresist ----

static const CmdResisProcs *cmdResProcs = nullptr;

// As with the extract table, the pointer is stored and not the contents, so the table must outlive
// its use by extresist.
void CmdRegisterResis(const CmdResisProcs *procs)
{
    cmdResProcs = procs;
}

// runAll takes no arguments, so callers must put ResOptions in its final state before calling
// this.
static void cmdResRunAll()
{
    if (cmdResProcs == nullptr)
        cmdEngineMissing("extresist");
    else
        (*cmdResProcs->runAll)();
}

// Row order must match the RES_ enumerators below, since the row number found by Lookup is
// compared with them.
static const char *const cmdResOption[] = {
    "tolerance value      set ratio between resistor and transistor tol.",
    "all \t\t       extract all the nets",
    "simplify [on/off]    turn on/off simplification of resistor nets",
    "extout   [on/off]    turn on/off writing of .res.ext file",
    "lumped   [on/off]    turn on/off writing of updated lumped resistances",
    "silent   [on/off]    turn on/off printing of net statistics",
    "skip     mask        don't extract these types",
    "box      type        extract the signal under the box on layer type",
    "help                 print this message",
    nullptr,
};
// Simplify, extout, lumped and silent must also stay next to each other in this order, because
// their distance from RES_SIMPLIFY indexes onOffBits.
enum {
    RES_TOLERANCE, RES_ALL, RES_SIMPLIFY, RES_EXTOUT, RES_LUMPED, RES_SILENT, RES_SKIP, RES_BOX,
    RES_HELP
};

// Tells the two ways of running apart: "extresist all" sets this bit and the bare command clears
// it before the same call to runAll.
#define RES_OPT_ALL 0x2
#define RES_OPT_TOLERANCE 0x80

// Every type's copy mask back to what the technology connects it to.
static void cmdResCopyConnectivity()
{
    // Overwrites each mask whole, so whatever earlier "skip" commands removed comes back.
    for (int t = 0; t < TT_MAXTYPES; t++) ResCopyMask[t] = DBConnectTbl[t];
}

// Most forms only change settings that stay in force for later commands; the bare command and
// "all" run the extractor, and "box" asks it for a single net. All of them, help included, need
// the box to be in a window.
void CmdExtresist(WindowRec *, TxCommand *cmd)
{
    // The defaults are set once, at the first call, and not at each one, because tolerance and
    // skip settings must survive from one command to the next. This comes before the box check, so
    // even a first call that is refused leaves the defaults in place.
    static bool first = true;
    if (first) {
        cmdResCopyConnectivity();
        ResTolerance = ResRCTolerance = 1.0;
        first = false;
    }
    Rect box;
    if (DBWGetBoxWindow(&box, nullptr) == nullptr) {
        TxError("Sorry, the box must appear in one of the windows.\n");
        return;
    }
    if (cmd->tx_argc == 1) {
        // ResOptions outlives the command, so the bit left by an earlier "extresist all" has to be
        // cleared here.
        ResOptions &= ~RES_OPT_ALL;
        cmdResRunAll();
        return;
    }
    int option = Lookup(cmd->tx_argv[1], cmdResOption);
    // Lookup tells the two failures apart: -1 when the word fits more than one option, -2 when it
    // fits none.
    if (option == -1 || option == -2) {
        TxPrintf(option == -1 ? "Ambiguous option: %s\n" : "Unknown option: %s\n",
                 cmd->tx_argv[1]);
        TxFlush();
        return;
    }
    // Null means no third word was typed; the cases below must test for it before using the text.
    const char *arg = cmd->tx_argc >= 3 ? cmd->tx_argv[2] : nullptr;
    // Indexed by the option's distance from RES_SIMPLIFY. For "silent" that is 5 - 2 = 3, which
    // gives 0x40. Simplify switches two bits together, 0x200 and 0x4.
    static const int onOffBits[] = {0x204, 0x8, 0x20, 0x40};
    switch (option) {
    case RES_TOLERANCE:
        // The bit goes on whether or not a value follows; a plain "tolerance" keeps the current
        // number.
        ResOptions |= RES_OPT_TOLERANCE;
        if (arg != nullptr) {
            char *end;
            double v = strtod(arg, &end);
            // The whole word must be a number above zero. A word with no number leaves end at arg,
            // "2x" leaves end at the x, and zero or a negative value fails the last test; in these
            // cases both tolerances keep their old values.
            if (end != arg && *end == '\0' && v > 0) {
                ResTolerance = ResRCTolerance = (float) v;
            } else {
                TxError("Usage:  %s tolerance [value]\n", cmd->tx_argv[0]);
            }
        }
        return;
    case RES_SIMPLIFY:
    case RES_EXTOUT:
    case RES_LUMPED:
    case RES_SILENT:
        // A missing word counts as "on". Any word other than exactly "on" clears the bits, not
        // just "off".
        if (arg == nullptr || strcmp(arg, "on") == 0)
            ResOptions |= onOffBits[option - RES_SIMPLIFY];
        else
            ResOptions &= ~onOffBits[option - RES_SIMPLIFY];
        return;
    case RES_SKIP: {
        // Plain "skip" ends all skipping by restoring the technology's connections.
        if (arg == nullptr) {
            cmdResCopyConnectivity();
            return;
        }
        TileType type = DBTypeFind(arg);
        if (type < 0) {
            TxError(type == -1 ? "Ambiguous layer (type) name \"%s\"\n"
                               : "Unrecognized layer (type) name \"%s\"\n",
                    arg);
            return;
        }
        // The type is cut off in both directions: it leaves the masks of the technology's types,
        // then its own mask is emptied. Successive skips add up until a plain "skip" restores the
        // masks.
        for (int t = TT_TECHDEPBASE; t < TT_MAXTYPES; t++) TTMaskClearType(&ResCopyMask[t], type);
        TTMaskZero(&ResCopyMask[type]);
        return;
    }
    case RES_BOX: {
        if (cmd->tx_argc != 3) return;
        TileType type = DBTypeFind(arg);
        // Type 0 is refused along with the negative results of a failed name lookup. Only the type
        // is passed on to boxNet, so the presence of a box is checked here first.
        if (type <= 0 || !DBWGetBox(nullptr, nullptr)) return;
        if (cmdResProcs == nullptr)
            cmdEngineMissing("extresist");
        else
            (*cmdResProcs->boxNet)(type);
        return;
    }
    case RES_HELP:
        for (int i = 0; cmdResOption[i] != nullptr; i++) TxPrintf("%s\n", cmdResOption[i]);
        return;
    default: // all
        // The bit must be set before the run, as runAll is given nothing else to tell it that all
        // nets are wanted.
        ResOptions |= RES_OPT_ALL;
        cmdResRunAll();
        return;
    }
}

// ---- *extract ----

static const char *const cmdExtTestOption[] = {
    "clrdebug", "clrlength", "driver",   "interactions", "intercount", "parents",  "receiver",
    "setdebug", "showdebug", "showparents", "showtech",  "stats",      "step",     "times",
    nullptr,
};

// Checks the words as far as it can and then reports the missing extractor; nothing is changed by
// any of the subcommands.
void CmdExtractTest(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc == 1) {
        // The bare form applies to the selected cell, so a missing selection is reported first.
        if (CmdGetSelectedCell(nullptr) == nullptr) {
            TxError("No cell selected\n");
            return;
        }
        cmdEngineMissing("*extract");
        return;
    }
    int which = Lookup(cmd->tx_argv[1], cmdExtTestOption);
    if (which < 0) {
        TxError("Unrecognized subcommand: %s\n", cmd->tx_argv[1]);
        TxError("Valid subcommands:");
        for (int i = 0; cmdExtTestOption[i] != nullptr; i++) TxError(" %s", cmdExtTestOption[i]);
        TxError("\n");
        return;
    }
    // The name is taken from the table and not from the typed word, so the comparisons below also
    // hold when the word was abbreviated.
    const char *name = cmdExtTestOption[which];
    // Driver and receiver take exactly one terminal name here, unlike "extract length", which
    // accepts several.
    if ((strcmp(name, "driver") == 0 || strcmp(name, "receiver") == 0) && cmd->tx_argc != 3) {
        TxError("Usage: *extract %s terminalname\n", name);
        return;
    }
    cmdEngineMissing("*extract");
}
