// The "iroute" command: its subcommands and the interactive router's
// parameters, shown and set in tables of route layers and contacts, the
// search and wizard settings, the spacings, and written out as a command
// file that the source command reads back.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/commands.h"
#include "debug/debug.h"
#include "irouter/irInternal.h"
#include "irouter/irouter.h"
#include "textio/textio.h"
#include "windows/windows.h"

// Handles every form of the iroute command: IRCommand looks up the second word in irSubcommands
// and runs its handler, or routes at once when there is no second word. The settings handlers work
// through tables that pair a parameter's name with a procedure, and that procedure both sets and
// prints, so showing, changing and saving share one path. All of them act on the private copy of
// the style that IRInit makes, so IRInit has to run before any command can succeed. Saving calls
// the same procedures with a file and no value, which keeps the written text in the form the
// command reads.
#define IR_VERSION "0.6"

// Null until IRInit finds a style, and IRCommand refuses to run while it is. The three lists after
// it are taken from this same copy, not owned separately.
MazeParameters *irParms = nullptr;
RouteLayer *irRouteLayers = nullptr;
RouteContact *irRouteContacts = nullptr;
RouteType *irRouteTypes = nullptr;
// A window id, or -1 for the window the command was given in. It lives outside irParms, so loading
// a style again leaves it as it was.
int irRouteWid = -1;
// Set by IRCommand before a subcommand runs; wzdWindow reads it to turn "." into a window id.
WindowRec *irCurrentWindow = nullptr;
int irDebugId = 0;
int irDebEndPts = 0;
int irDebNoClean = 0;

// This and the next two search the lists of the current style. A type that has no record gives
// null, which the callers here test before use.
RouteType *irFindRouteType(TileType type)
{
    return MZRouteTypeIn(irRouteTypes, type);
}

RouteLayer *irFindRouteLayer(TileType type)
{
    return MZRouteLayerIn(irRouteLayers, type);
}

RouteContact *irFindRouteContact(TileType type)
{
    return MZRouteContactIn(irRouteContacts, type);
}

// The result is one static buffer that the next call overwrites, so it must be printed before
// calling again. The count is held to 0..99, which leaves room for the final null byte.
const char *irRepeatChar(int n, char c)
{
    static char buf[100];
    if (n < 0)
        n = 0;
    if (n > (int)sizeof buf - 1)
        n = (int)sizeof buf - 1;
    memset(buf, c, (size_t)n);
    buf[n] = '\0';
    return buf;
}

// ---- parameter tables ----

// Sets the parameter from the word (when given), then prints its value to
// the file, or to the terminal.
typedef void (*IrParmProc)(void *record, const char *value, FILE *file);
// One row of a parameter table; a null name ends the table. The name has to stay the first member,
// because LookupStruct is given only the table and the size of a row.
struct IrParm {
    const char *ip_name;
    IrParmProc ip_proc;
};

// The format must take exactly one string. Nothing is added after the text, so callers end their
// own lines.
static void irPrint(FILE *file, const char *fmt, const char *text)
{
    if (file != nullptr)
        fprintf(file, fmt, text);
    else
        TxPrintf(fmt, text);
}

// Lets irActive and irWidth serve both tables with one cast. It holds only while the RouteType
// stays at the very start of RouteLayer and RouteContact.
static RouteType *irTypeOf(void *record)
{
    return (RouteType *)record;   // the first member of layers and contacts
}

static void irActive(void *r, const char *v, FILE *f)
{
    SetBoolParam(&irTypeOf(r)->rt_active, v, f);
}
// A wire or contact of no width paints nothing and leaves its route open;
// one wider than the router takes would overflow its sums.
static void irWidth(void *r, const char *v, FILE *f)
{
    int n;
    // Only a proper integer out of range is caught here; any other word goes on to SetIntParam.
    // Clearing v makes that call print the width without setting it, so "0" gives the message and
    // then the old width, and the table row keeps its column.
    if (v != nullptr && StrIsInt(v) && StrToInt(v, &n) && (n < 1 || n > MZ_MAX_DISTANCE)) {
        TxError("Bad width: %d\n", n);
        TxError("Width must be a positive integer, at most %d.\n", MZ_MAX_DISTANCE);
        v = nullptr;
    }
    SetIntParam(&irTypeOf(r)->rt_width, v, f);
}
// The cost procedures cast straight to their own record type, so this one and the next three
// belong only in irLayerParms and irContactCost only in irContactParms.
static void irHCost(void *r, const char *v, FILE *f)
{
    SetIntParam(&((RouteLayer *)r)->rl_hCost, v, f);
}
static void irVCost(void *r, const char *v, FILE *f)
{
    SetIntParam(&((RouteLayer *)r)->rl_vCost, v, f);
}
static void irJogCost(void *r, const char *v, FILE *f)
{
    SetIntParam(&((RouteLayer *)r)->rl_jogCost, v, f);
}
static void irHintCost(void *r, const char *v, FILE *f)
{
    SetIntParam(&((RouteLayer *)r)->rl_hintCost, v, f);
}
static void irContactCost(void *r, const char *v, FILE *f)
{
    SetIntParam(&((RouteContact *)r)->rc_cost, v, f);
}

// The order is part of the saved file's format: irSaveTable writes a row's values in this order
// without names, and IrValues hands them back the same way. Moving an entry would load older files
// into the wrong parameters.
static const IrParm irLayerParms[] = {
    {"active", irActive},   {"width", irWidth},       {"hCost", irHCost},
    {"vCost", irVCost},     {"jogCost", irJogCost},   {"hintCost", irHintCost},
    {nullptr, nullptr},
};
static const IrParm irContactParms[] = {
    {"active", irActive}, {"width", irWidth}, {"cost", irContactCost}, {nullptr, nullptr},
};

// Search and wizard settings are single values in irParms, so the record argument goes unused;
// irSettingsCmd passes null for it.
static void irSrchRate(void *, const char *v, FILE *f)
{
    SetDoubleIntParam(&irParms->mp_wRate, v, f);
}
static void irSrchWidth(void *, const char *v, FILE *f)
{
    SetDoubleIntParam(&irParms->mp_wWidth, v, f);
}
static const IrParm irSearchParms[] = {
    {"rate", irSrchRate}, {"width", irSrchWidth}, {nullptr, nullptr},
};

// A keyword and the number it stands for, again with the name first for LookupStruct and a null
// name at the end.
struct IrWord {
    const char *iw_name;
    int iw_value;
};

// AUTOMATIC (-1) or a count, at most the largest distance the router
// takes.
static void irSetNoisyAutoInt(int *parm, const char *value, FILE *file)
{
    static const IrWord words[] = {{"automatic", -1}, {nullptr, 0}};
    if (value != nullptr) {
        // An index means the keyword matched, -1 that it was ambiguous, and any other negative
        // result that it is no keyword and may be a number. A literal "-1" ends up in the number
        // branch and is refused, so automatic can only be set by its word.
        int which = LookupStruct(value, words, (int)sizeof words[0]);
        if (which >= 0) {
            *parm = words[which].iw_value;
        } else if (which == -1) {
            TxError("Ambiguous value: '%s'\n", value);
            TxError("Value must be 'AUTOMATIC', or a nonnegative integer\n");
            // A refused value leaves by return, so neither the parameter changes nor the old value
            // is printed.
            return;
        } else {
            int n;
            if (!StrIsInt(value) || !StrToInt(value, &n) || n < 0) {
                TxError("Bad value: \"%s\"\n", value);
                TxError("Value must be 'AUTOMATIC', or a nonnegative integer\n");
                return;
            }
            if (n > MZ_MAX_DISTANCE) {
                TxError("Bad value: \"%s\"\n", value);
                TxError("Value must be 'AUTOMATIC', or a nonnegative integer up to %d\n",
                        MZ_MAX_DISTANCE);
                return;
            }
            *parm = n;
        }
    }
    if (*parm == -1) {
        irPrint(file, "%s", "AUTOMATIC");
    } else {
        char buf[32];
        snprintf(buf, sizeof buf, "%8d ", *parm);
        irPrint(file, "%s", buf);
    }
}

static void wzdBloom(void *, const char *v, FILE *f)
{
    SetDoubleIntParam(&irParms->mp_bloomDeltaCost, v, f);
}
static void wzdBoundsIncrement(void *, const char *v, FILE *f)
{
    irSetNoisyAutoInt(&irParms->mp_boundsIncrement, v, f);
}
static void wzdEstimate(void *, const char *v, FILE *f)
{
    SetBoolParam(&irParms->mp_estimate, v, f);
}
static void wzdExpandDests(void *, const char *v, FILE *f)
{
    SetBoolParam(&irParms->mp_expandDests, v, f);
}
static void wzdPenalty(void *, const char *v, FILE *f)
{
    if (v != nullptr) {
        float value;
        // The penalty is kept as a whole number of 1/2^shift steps. With a shift of 4, 1.5 is
        // stored as 24 and prints as 1.500000, while 1.3 gives 20.8, is cut to 20 and prints as
        // 1.250000. The range is tested before the cast, since converting a float too large for an
        // int is undefined.
        if (sscanf(v, "%f", &value) == 1 && MZPenaltyFits(value, irParms->mp_penaltyShift))
            irParms->mp_penaltyMantissa = (int)((float)(1 << irParms->mp_penaltyShift) * value);
        else
            TxError("Bad penalty value: %s\n", v);
    }
    char buf[64];
    snprintf(buf, sizeof buf, "%f",
             (double)irParms->mp_penaltyMantissa / (double)(1 << irParms->mp_penaltyShift));
    irPrint(f, "%s", buf);
}
static void wzdPenetration(void *, const char *v, FILE *f)
{
    irSetNoisyAutoInt(&irParms->mp_maxWalkLength, v, f);
}
static void wzdWindow(void *, const char *v, FILE *f)
{
    // The -2 only marks "." within this procedure and is never stored; the window's real id takes
    // its place.
    static const IrWord words[] = {{"command", -1}, {".", -2}, {nullptr, 0}};
    if (v != nullptr) {
        int which = LookupStruct(v, words, (int)sizeof words[0]);
        if (which >= 0 && words[which].iw_value == -1) {
            irRouteWid = -1;
        } else if (which >= 0) {
            // A command can arrive without a window, and then "." has nothing to refer to.
            if (irCurrentWindow == nullptr) {
                TxError("Point to a layout window first!\n");
                return;
            }
            irRouteWid = irCurrentWindow->w_id;
        } else if (which == -1) {
            TxError("Ambiguous argument: '%s'\n", v);
            TxError("Argument must 'COMMAND', '.', or a nonneg. integer\n");
            return;
        } else {
            int n;
            if (!StrIsInt(v) || !StrToInt(v, &n) || n < 0) {
                TxError("Bad argument: \"%s\"\n", v);
                TxError("Argument must be 'COMMAND', '.', or a nonneg. integer\n");
                return;
            }
            irRouteWid = n;
        }
    }
    if (irRouteWid == -1) {
        irPrint(f, "%s", "COMMAND");
    } else {
        char buf[32];
        snprintf(buf, sizeof buf, "%d", irRouteWid);
        irPrint(f, "%s", buf);
    }
}

static const IrParm irWizardParms[] = {
    {"bloom", wzdBloom},
    {"boundsIncrement", wzdBoundsIncrement},
    {"estimate", wzdEstimate},
    {"expandDests", wzdExpandDests},
    {"penalty", wzdPenalty},
    {"penetration", wzdPenetration},
    {"window", wzdWindow},
    {nullptr, nullptr},
};

// ---- the tables of route layers and contacts ----

struct IrTable {
    // irSaveTable also writes this word as the subcommand, so "layer" must keep matching "layers"
    // and "contact" must keep matching "contacts" when the file is read.
    const char *heading;            // also the first column's title
    const IrParm *parms;
    void *first;                    // the first record
    // These three procedures hide the record's real type, so the same code can walk, name and look
    // up both layers and contacts.
    void *(*next)(void *record);
    TileType (*type)(void *record);
    void *(*find)(TileType type);
    // Both of these are printf formats handed to TxError with the user's word, so each needs
    // exactly one string conversion.
    const char *rowUnknown;         // a type that has no record, for a row
    const char *cellUnknown;        // the same for a cell
    const char *columnValid;        // heading of the parameter list, for a column
    const char *cellValid;          // the same for a cell
};

static void *irNextLayer(void *r)
{
    return ((RouteLayer *)r)->rl_next;
}
static void *irNextContact(void *r)
{
    return ((RouteContact *)r)->rc_next;
}
static TileType irRecordType(void *r)
{
    return irTypeOf(r)->rt_tileType;
}
static void *irFindLayerRecord(TileType t)
{
    return irFindRouteLayer(t);
}
static void *irFindContactRecord(TileType t)
{
    return irFindRouteContact(t);
}

// The values of a table command, words 4 on, handed out in printing order
// and from the first again when they run out.
struct IrValues {
    TxCommand *cmd;
    // Words 0 to 3 are the command, the subcommand, the type and the parameter, so the values
    // start at 4.
    int next = 4;
    int lastUsed = -1;
    // Null when the command has no values, which turns every parameter procedure into a plain
    // print. With the two values a and b and three parameters, the calls return a, b, a.
    const char *take()
    {
        if (cmd->tx_argc < 5)
            return nullptr;
        lastUsed = next;
        const char *v = cmd->tx_argv[next++];
        if (next >= cmd->tx_argc)
            next = 4;
        return v;
    }
    void check()
    {
        // Only the last word handed out is compared with the last word given. Three values over
        // six parameters end on the third and pass quietly; two values over three parameters end
        // on the first and bring the warning. A single value repeated for all never warns.
        if (cmd->tx_argc >= 5 && lastUsed != cmd->tx_argc - 1)
            TxError("Warning:  Number of parameter values didn't match number of parameters.\n");
    }
};

// The header and rule lines over the columns given (-1: every parameter).
static void irTableHeader(const IrTable &tab, int only)
{
    // The first pass prints the titles and the second a dash under each letter. The widths of 12
    // and 8 are those of the rows, and longer names are cut to keep the columns in line.
    for (int line = 0; line < 2; line++) {
        const char *first = line == 0 ? tab.heading : irRepeatChar((int)strlen(tab.heading), '-');
        TxPrintf("%-12.12s ", first);
        for (int i = 0; tab.parms[i].ip_name != nullptr; i++) {
            if (only >= 0 && i != only)
                continue;
            const char *name = tab.parms[i].ip_name;
            TxPrintf("%8.8s ", line == 0 ? name : irRepeatChar((int)strlen(name), '-'));
        }
        TxPrintf("\n");
    }
}

static void irTableLine(const IrTable &tab, void *record, int only, IrValues *values)
{
    TxPrintf("%-12.12s ", MZTypeName((*tab.type)(record)));
    // A value is taken only for a column that is printed, so skipped parameters use up none. Since
    // each procedure sets before it prints, the row shows the new values.
    for (int i = 0; tab.parms[i].ip_name != nullptr; i++)
        if (only < 0 || i == only)
            (*tab.parms[i].ip_proc)(record, values->take(), nullptr);
    TxPrintf("\n");
}

// Fails in two ways, each with its own message: the word names no type, or the type has no record
// in this table. Either way the caller gets null and has nothing more to report.
static void *irTableRecord(const IrTable &tab, const char *word, const char *unknown)
{
    TileType t = DBTypeFind(word);
    if (t < 0) {
        TxError("Unrecognized layer (type): \"%.20s\"\n", word);
        return nullptr;
    }
    void *record = (*tab.find)(t);
    if (record == nullptr)
        TxError(unknown, word);
    return record;
}

static void irListParms(const char *heading, const IrParm *parms)
{
    TxError("%s", heading);
    for (int i = 0; parms[i].ip_name != nullptr; i++)
        TxError(" %s", parms[i].ip_name);
    TxError("\n");
}

// Returns the index in the table, or a negative number once the message is out. The valid names
// are listed only for an unknown word, not for an ambiguous one.
static int irLookupParm(const char *word, const IrParm *parms, const char *validHeading)
{
    int which = LookupStruct(word, parms, (int)sizeof parms[0]);
    if (which == -1) {
        TxError("Ambiguous parameter: \"%s\"\n", word);
    } else if (which < 0) {
        TxError("Unrecognized parameter: %s\n", word);
        irListParms(validHeading, parms);
    }
    return which;
}

static void irTableCmd(const IrTable &tab, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    // A missing word counts as "*", so the bare subcommand prints the whole table. Values can only
    // follow when both words are written out.
    const char *typeWord = argc >= 3 ? cmd->tx_argv[2] : "*";
    const char *parmWord = argc >= 4 ? cmd->tx_argv[3] : "*";
    bool allTypes = strcmp(typeWord, "*") == 0;
    bool allParms = strcmp(parmWord, "*") == 0;
    IrValues values{cmd};
    // The four cases are the whole table, one row, one column and one cell. Errors return before
    // values.check, so a bad name does not also bring a warning about the number of values.
    if (allTypes && allParms) {
        irTableHeader(tab, -1);
        for (void *r = tab.first; r != nullptr; r = (*tab.next)(r))
            irTableLine(tab, r, -1, &values);
    } else if (allParms) {
        void *r = irTableRecord(tab, typeWord, tab.rowUnknown);
        if (r == nullptr)
            return;
        irTableHeader(tab, -1);
        irTableLine(tab, r, -1, &values);
    } else if (allTypes) {
        int p = irLookupParm(parmWord, tab.parms, tab.columnValid);
        if (p < 0)
            return;
        irTableHeader(tab, p);
        // The values run down the rows here: "layers * width 3 4" gives the first layer 3, the
        // second 4 and the third 3 again.
        for (void *r = tab.first; r != nullptr; r = (*tab.next)(r))
            irTableLine(tab, r, p, &values);
    } else {
        void *r = irTableRecord(tab, typeWord, tab.cellUnknown);
        if (r == nullptr)
            return;
        int p = irLookupParm(parmWord, tab.parms, tab.cellValid);
        if (p < 0)
            return;
        (*tab.parms[p].ip_proc)(r, values.take(), nullptr);
        TxPrintf("\n");
    }
    values.check();
}

// Built anew for each command because IRInit frees the old style and replaces irRouteContacts; a
// table kept from before would point at freed records. irLayerTable is built per call for the same
// reason.
static IrTable irContactTable()
{
    return IrTable{"contact",
                   irContactParms,
                   irRouteContacts,
                   irNextContact,
                   irRecordType,
                   irFindContactRecord,
                   "Unrecognized route-contact: \"%.20s\"\n",
                   "Unrecognized route-contact: \"%.20s\"\n",
                   "Valid contact parameters are:  ",
                   "Valid contact parameters are:  "};
}

static IrTable irLayerTable()
{
    return IrTable{"layer",
                   irLayerParms,
                   irRouteLayers,
                   irNextLayer,
                   irRecordType,
                   irFindLayerRecord,
                   "Unrecognized route layer or contact: \"%.20s\"\n",
                   "Unrecognized layer: \"%.20s\"\n",
                   "Valid layer parameters are:  ",
                   "Valid route layer parameters are:  "};
}

static void irContactsCmd(WindowRec *, TxCommand *cmd)
{
    irTableCmd(irContactTable(), cmd);
}

static void irLayersCmd(WindowRec *, TxCommand *cmd)
{
    irTableCmd(irLayerTable(), cmd);
}

// ---- search and wizard parameters ----

static void irSettingsCmd(TxCommand *cmd, const IrParm *parms, bool oneLine,
                          const char *validHeading, const char *tooMany)
{
    if (cmd->tx_argc > 4) {
        TxError("%s", tooMany);
        return;
    }
    // Two words show every setting, three show one, and four set one and show the result. The null
    // value passed here is what makes the procedures print only.
    if (cmd->tx_argc == 2) {
        for (int i = 0; parms[i].ip_name != nullptr; i++) {
            TxPrintf("  %s=", parms[i].ip_name);
            (*parms[i].ip_proc)(nullptr, nullptr, nullptr);
            if (!oneLine)
                TxPrintf("\n");
        }
        if (oneLine)
            TxPrintf("\n");
        return;
    }
    int p = irLookupParm(cmd->tx_argv[2], parms, validHeading);
    if (p < 0)
        return;
    TxPrintf("  %s=", parms[p].ip_name);
    (*parms[p].ip_proc)(nullptr, cmd->tx_argc == 4 ? cmd->tx_argv[3] : nullptr, nullptr);
    TxPrintf("\n");
}

static void irSearchCmd(WindowRec *, TxCommand *cmd)
{
    irSettingsCmd(cmd, irSearchParms, true, "Valid search parameters are:  ",
                  "Too many args on 'iroute search'\n");
}

static void irWizardCmd(WindowRec *, TxCommand *cmd)
{
    irSettingsCmd(cmd, irWizardParms, false, "Valid wizard parameters are:  ",
                  "Too many args on 'iroute wizard'\n");
}

// ---- spacings ----

static const IrWord irSubcellWords[] = {{"subcell", MZ_SUBCELL}, {nullptr, 0}};

// A type word of the spacings: a type or the word subcell; -1 after a
// message (prefixed by lead).
static int irSpacingType(const char *word, const char *lead)
{
    // Layer names are tried first, so the word subcell counts only when no type matches. The
    // number returned is used directly as an index into rt_spacing.
    TileType t = DBTypeFind(word);
    if (t >= 0)
        return t;
    int which = LookupStruct(word, irSubcellWords, (int)sizeof irSubcellWords[0]);
    if (which >= 0)
        return irSubcellWords[which].iw_value;
    TxError("%sUnrecognized layer (type): \"%.20s\"\n", lead, word);
    return -1;
}

// MZ_SUBCELL is a slot of the spacing array rather than a tile type, so it needs a name of its
// own; the name is one that irSpacingType reads back.
static const char *irSpacingName(int t)
{
    return t == MZ_SUBCELL ? "SUBCELL" : MZTypeName(t);
}

static void irPrintSpacings(RouteType *rt)
{
    TxPrintf("%s:  ", MZTypeName(rt->rt_tileType));
    for (int t = 0; t < MZ_NSPACING; t++)
        if (rt->rt_spacing[t] >= 0)
            TxPrintf("%s=%d ", irSpacingName(t), rt->rt_spacing[t]);
    TxPrintf("\n\n");
}

static const IrWord irNilWords[] = {
    {"n", -1}, {"nil", -1}, {"none", -1}, {"null", -1}, {nullptr, 0},
};

static void irValidSpacings()
{
    TxError("Valid spacing values are:  ");
    TxError("<a nonnegative integer> -1");
    for (const IrWord *w = irNilWords; w->iw_name != nullptr; w++)
        TxError(" %s", w->iw_name);
    TxError("\n");
}

static void irSpacingsCmd(WindowRec *, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    if (argc == 2) {
        for (RouteType *rt = irRouteTypes; rt != nullptr; rt = rt->rt_next)
            irPrintSpacings(rt);
        return;
    }
    // Must be tested before the type lookup, which would reject the word. Only this exact
    // upper-case spelling counts, and it is the one the saved file uses.
    if (argc == 3 && strcmp(argv[2], "CLEAR") == 0) {
        for (RouteType *rt = irRouteTypes; rt != nullptr; rt = rt->rt_next)
            for (int t = 0; t < MZ_NSPACING; t++)
                rt->rt_spacing[t] = -1;
        return;
    }
    TileType type = DBTypeFind(argv[2]);
    if (type < 0) {
        TxError("Unrecognized layer (type): \"%.20s\"\n", argv[2]);
        return;
    }
    RouteType *rt = irFindRouteType(type);
    if (rt == nullptr) {
        TxError("Unrecognized route layer or contact: \"%.20s\"\n", argv[2]);
        return;
    }
    if (argc == 3) {
        irPrintSpacings(rt);
        return;
    }
    if (argc == 4) {
        int t = irSpacingType(argv[3], "");
        if (t < 0)
            return;
        if (rt->rt_spacing[t] >= 0)
            TxPrintf("\t%d\n", rt->rt_spacing[t]);
        else
            TxPrintf("\tNIL\n");
        return;
    }
    // The pairs begin at word 3: seven words make two pairs, six leave a type without its value.
    // The check comes before the loop so that an uneven list changes nothing.
    if ((argc - 3) % 2 != 0) {
        TxError("Type and value args don't pair evenly.\n");
        return;
    }
    TxPrintf("\t");
    for (int i = 3; i + 1 < argc; i += 2) {
        int t = irSpacingType(argv[i], "\n");
        // A pair with an unknown type, or with a word that is no spacing, is passed over and the
        // rest still apply. A number out of range ends the command instead; pairs stored before it
        // stay in force.
        if (t < 0)
            continue;
        const char *word = argv[i + 1];
        int value;
        if (StrIsInt(word)) {
            value = StrToIntClamped(word);
            // The number -1 is accepted and means no spacing, the same as the words in irNilWords.
            if (value < -1 || value > MZ_MAX_DISTANCE) {
                TxError("\nBad spacing value: %d\n", value);
                irValidSpacings();
                return;
            }
        } else {
            int which = LookupStruct(word, irNilWords, (int)sizeof irNilWords[0]);
            if (which == -1) {
                TxError("\nAmbiguous value: \"%s\"\n", word);
                continue;
            }
            if (which < 0) {
                TxError("Bad spacing value: %s\n", word);
                irValidSpacings();
                continue;
            }
            value = irNilWords[which].iw_value;
        }
        rt->rt_spacing[t] = value;
        if (value < 0)
            TxPrintf(" %s=NIL", irSpacingName(t));
        else
            TxPrintf(" %s=%d", irSpacingName(t), value);
    }
    TxPrintf("\n");
}

// ---- verbosity, version ----

static void irVerbosityCmd(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 3) {
        TxError("'iroute verbosity' only takes one arg!\n");
        return;
    }
    if (cmd->tx_argc == 3) {
        int value;
        if (!StrIsInt(cmd->tx_argv[2]) || !StrToInt(cmd->tx_argv[2], &value) || value < 0) {
            TxError("Bad argument: \"%s\"\n", cmd->tx_argv[2]);
            TxError("Argument must be a nonnegative integer\n");
            return;
        }
        // IRCommand has already decided whether this command prints, so a new level affects
        // printing from the next command on.
        irParms->mp_verbosity = value;
    }
    // Level 0 prints nothing, in keeping with its meaning of errors and warnings only.
    int v = irParms->mp_verbosity;
    if (v == 1)
        TxPrintf("\t1 (Brief messages)\n");
    else if (v > 1)
        TxPrintf("\t%d (Lots of statistics)\n", v);
}

static void irVersionCmd(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc == 2)
        TxPrintf("\tIrouter version %s\n", IR_VERSION);
    else
        TxError("Too many args on 'iroute version'\n");
}

// ---- saving the parameters ----

static void irSaveTable(FILE *f, const IrTable &tab)
{
    // Writes one line per record, with "*" for the parameter and all the values in table order, so
    // that reading it back fills a whole row in one command.
    for (void *r = tab.first; r != nullptr; r = (*tab.next)(r)) {
        fprintf(f, ":iroute %s %s * ", tab.heading, MZTypeName((*tab.type)(r)));
        for (int i = 0; tab.parms[i].ip_name != nullptr; i++)
            (*tab.parms[i].ip_proc)(r, nullptr, f);
        fprintf(f, "\n");
    }
}

static void irSaveParametersCmd(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc == 2) {
        TxError("Must specify save file!\n");
        return;
    }
    if (cmd->tx_argc > 3) {
        TxError("Too many args on ':iroute saveParameter'\n");
        return;
    }
    FILE *f = fopen(cmd->tx_argv[2], "w");
    if (f == nullptr) {
        TxError("Could not open file '%s' for writing.\n", cmd->tx_argv[2]);
        return;
    }
    fprintf(f, "# Irouter version %s\n", IR_VERSION);
    fprintf(f, "#\n");
    fprintf(f, "# This is a Zamix command file generated by the Zamix command\n");
    fprintf(f, "#\t:iroute saveParameters\n");
    fprintf(f, "# To restore these parameter settings,");
    fprintf(f, " use the Zamix `:source' command.\n\n");
    // Silences the commands that follow while the file is being read; the last line written
    // restores the real level, so it has to stay last.
    fprintf(f, ":iroute verbosity 0\n");
    irSaveTable(f, irContactTable());
    irSaveTable(f, irLayerTable());
    for (const IrParm *p = irSearchParms; p->ip_name != nullptr; p++) {
        fprintf(f, ":iroute search %s ", p->ip_name);
        (*p->ip_proc)(nullptr, nullptr, f);
        fprintf(f, "\n");
    }
    // Only spacings that are set get written. Without this line first, those left out would keep
    // whatever value they had when the file is read.
    fprintf(f, ":iroute spacings CLEAR\n");
    for (RouteType *rt = irRouteTypes; rt != nullptr; rt = rt->rt_next)
        for (int t = 0; t < MZ_NSPACING; t++)
            if (rt->rt_spacing[t] >= 0)
                fprintf(f, ":iroute spacings %s %s %d\n", MZTypeName(rt->rt_tileType),
                        irSpacingName(t), rt->rt_spacing[t]);
    for (const IrParm *p = irWizardParms; p->ip_name != nullptr; p++) {
        fprintf(f, ":iroute wizard %s ", p->ip_name);
        (*p->ip_proc)(nullptr, nullptr, f);
        fprintf(f, "\n");
    }
    fprintf(f, ":iroute verbosity %d\n", irParms->mp_verbosity);
    // Output is buffered, so a full disk may show up only when the file is closed.
    if (fclose(f) != 0)
        TxError("Could not write file '%s'.\n", cmd->tx_argv[2]);
}

// ---- the command ----

static void irHelpCmd(WindowRec *w, TxCommand *cmd);

struct IrSubcmd {
    const char *sc_name;
    void (*sc_proc)(WindowRec *w, TxCommand *cmd);
    const char *sc_help;
    const char *sc_usage;
};

// The table ends with a null name and is searched by LookupStruct, which can report a word as
// ambiguous, so a new name may stop a short form from working. It refers to irHelpCmd, which in
// turn reads the table, hence the declaration ahead of it.
static const IrSubcmd irSubcommands[] = {
    {"contacts", irContactsCmd, "set route-contact parameters",
     "contacts [type] [parameter] [value1] ... [valuen]\n\t(can use '*' for type or parameter)"},
    {"help", irHelpCmd, "summarize iroute subcommands", "help [subcommand]"},
    {"layers", irLayersCmd, "set route-layer parameters",
     "layers [type] [parameter] [value1] ... [valuen]\n\t(can use '*' for type or parameter)"},
    {"route", irRouteCmd, "connect point to node(s)",
     "route [options]\n"
     "\t-sLayers layers = layers route may start on.\n"
     "\t-sCursor = start route at cursor (DEFAULT)\n"
     "\t-sLabel name = start route at label of given name\n"
     "\t-sPoint x y = start route at given coordinates\n"
     "\t-dLayers layers = layers route may end on.\n"
     "\t-dBox = route to box (DEFAULT)\n"
     "\t-dLabel name = route to label of given name\n"
     "\t-dRect xbot ybot xtop ytop =  route to rectangle of given coordinates\n"
     "\t-dSelection = route to selection"},
    {"saveParameters", irSaveParametersCmd,
     "write out all irouter parameters\n\t(can be read back with :source)",
     "saveParameters <filename>"},
    {"search", irSearchCmd, "set parameters controlling the internal search for routes",
     "search [searchParameter] [value]"},
    {"spacings", irSpacingsCmd, "set minimum spacing between route-type and arbitrary type",
     "spacings [route-type] [type] [spacing] ... [typen spacingn]\n"
     "\t(types can be 'SUBCELL', spacing can be 'nil')\n"
     "iroute spacings CLEAR\n"
     "\t(sets all spacings to nil)"},
    {"verbosity", irVerbosityCmd, "control the amount of messages printed",
     "verbosity [level]\n\t(0 = errors and warnings only, 1 = brief, 2 = lots of statistics)"},
    {"version", irVersionCmd, "identify irouter version", "version"},
    {"wizard", irWizardCmd, "set miscellaneous parameters", "wizard [wizardParameter] [value]"},
    {nullptr, nullptr, nullptr, nullptr},
};

static void irListSubcommands()
{
    TxError("Valid iroute irSubcommands are:  ");
    for (const IrSubcmd *s = irSubcommands; s->sc_name != nullptr; s++)
        TxError(" %s", s->sc_name);
    TxError("\n");
}

// The subcommand of a word, or -1 after a message.
static int irLookupSubcommand(const char *word)
{
    int which = LookupStruct(word, irSubcommands, (int)sizeof irSubcommands[0]);
    if (which == -1) {
        TxError("Ambiguous iroute subcommand: \"%s\"\n", word);
    } else if (which < 0) {
        TxError("Unrecognized iroute subcommand: \"%s\"\n", word);
        irListSubcommands();
    }
    return which;
}

static void irHelpCmd(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc == 2) {
        TxPrintf("\niroute - route from cursor to box\n\n");
        for (const IrSubcmd *s = irSubcommands; s->sc_name != nullptr; s++)
            TxPrintf("iroute %s - %s\n", s->sc_name, s->sc_help);
        TxPrintf("\niroute help <subcmd>");
        TxPrintf(" - print usage info for subcommand.\n\n");
        return;
    }
    // The help word goes through the same lookup as a real call, so short forms and error messages
    // agree with those of the command.
    int which = irLookupSubcommand(cmd->tx_argv[2]);
    if (which < 0)
        return;
    TxPrintf("\niroute %s - %s\n", irSubcommands[which].sc_name, irSubcommands[which].sc_help);
    TxPrintf("\nusage:\niroute %s\n", irSubcommands[which].sc_usage);
}

void IRCommand(WindowRec *w, TxCommand *cmd)
{
    if (irParms == nullptr) {
        TxError("Need irouter style in mzrouter section of technology file");
        TxError(" to use irouter.\n");
        return;
    }
    irCurrentWindow = w;
    // Kept in a local because the verbosity subcommand may change the level while it runs. Testing
    // the parameter again at the end could leave printing switched off.
    bool quiet = irParms->mp_verbosity == 0;
    // Remembers whether printing was on before, so that a caller who had already turned it off
    // finds it still off afterwards.
    bool wasOn = quiet ? TxPrintOff() : true;
    if (cmd->tx_argc == 1) {
        // With no subcommand the route runs from the cursor to the box, with null for the
        // remaining options.
        irRoute(w, ST_CURSOR, nullptr, nullptr, nullptr, DT_BOX, nullptr, nullptr, nullptr);
    } else {
        int which = irLookupSubcommand(cmd->tx_argv[1]);
        if (which >= 0)
            (*irSubcommands[which].sc_proc)(w, cmd);
    }
    if (quiet && wasOn)
        TxPrintOn();
}

// ---- start-up ----

MazeParameters *IRInit()
{
    static bool done = false;
    // The debug flags and command handlers are registered once, while the code below runs on every
    // call and so picks up the style anew each time.
    if (!done) {
        done = true;
        irDebugId = DebugNewClient("irouter", 3);
        irDebEndPts = DebugAddFlag(irDebugId, "endpts");
        irDebNoClean = DebugAddFlag(irDebugId, "noclean");
        CmdRegisterHandler("iroute", IRCommand);
        CmdRegisterHandler("*iroute", IRTest);
    }
    MZFreeParms(irParms);
    // A copy is taken so that settings changed by the user never touch the style itself. Calling
    // IRInit again drops those changes, and the lists must then be taken from the new copy because
    // the old records are gone.
    irParms = MZCopyParms(MZFindStyle("irouter"));
    if (irParms != nullptr) {
        irRouteLayers = irParms->mp_rLayers;
        irRouteContacts = irParms->mp_rContacts;
        irRouteTypes = irParms->mp_rTypes;
    }
    return irParms;
}
