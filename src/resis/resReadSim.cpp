// The input of a run, made outside the editor from the cell's extraction
// file: the simulator netlist (".sim"), the node file (".nodes") and the
// drive points among the extraction file's attribute lines.  A line that
// cannot be read is reported and passed over, so that one bad line costs
// its own net and not the whole run.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "resis/resInt.h"
#include "commands/commands.h"
#include "textio/textio.h"

// Counted up before use, so from 0 the first transistor gets number 1.
int resTransistorCounter = 0;
// This flag and the next let their warnings through once; the code that prints the warning clears
// its flag.
bool resWarnFetResist = true;
bool resWarnDrivePoint = true;

// The shared text of a terminal without attributes.
static char resNoAttributes[] = "0";

// Returns the number of words, or 0 at the end of the file; an empty line still counts as 1, so
// callers can loop until 0. Each blank or tab ends a word, so two in a row make an empty word
// between them: "a", blank, blank, "b" gives 3.
int ResGetLineWords(ResLine line, FILE *f)
{
    // Words the line does not have read as empty strings, which is how callers find missing fields
    // without looking at the count.
    for (int i = 0; i < RES_MAXWORDS; i++)
        line[i][0] = '\0';
    int w = 0, c = 0, ch;
    bool any = false;
    while ((ch = getc(f)) != EOF) {
        any = true;
        if (ch == '\n') {
            if (w < RES_MAXWORDS)
                line[w][c] = '\0';
            return w < RES_MAXWORDS ? w + 1 : RES_MAXWORDS;
        }
        // Reading goes on to the newline, as the rest of a long line would otherwise be taken for
        // the next line.
        if (w >= RES_MAXWORDS)
            continue;           // words past the last one are dropped
        if (ch == ' ' || ch == '\t') {
            line[w][c] = '\0';
            w++;
            c = 0;
            continue;
        }
        // Characters beyond the word size are dropped, leaving room for the closing zero.
        if (c < RES_WORDSIZE - 1)
            line[w][c++] = (char)ch;
    }
    if (!any)
        return 0;
    // A last line without its newline keeps its last word.
    if (w < RES_MAXWORDS) {
        line[w][c] = '\0';
        // "a b" gives 2, while "a" followed by a blank gives 1, since the empty word after the
        // blank is not counted.
        return c > 0 ? w + 1 : (w > 0 ? w : 1);
    }
    return RES_MAXWORDS;
}

// Sends each line to a handler by its first letter. A null handler skips its lines, except that
// fet must be given. The return value is 1 when the file cannot be opened; bad lines are reported
// but still lead to 0.
int ResReadSimFile(const char *cell, ResFetProc fet, ResLineProc cap, ResLineProc res,
                   ResAttrProc attr, ResLineProc alias)
{
    FILE *f = PathOpen(cell, "r", ".sim", ".", nullptr, nullptr);
    if (f == nullptr) {
        TxError("Cannot open file %s%s\n", cell, ".sim");
        return 1;
    }
    static const struct {
        char letter;
        const char *type;
    } fetTypes[] = {{'e', "efet"}, {'d', "dfet"}, {'n', "nfet"}, {'p', "pfet"}, {'b', "bnpn"}};
    int driveFlag = 0;
    // ResReadDrivePoints can run from inside the attribute handler while this line is still in
    // use, so each reader needs a buffer of its own.
    static ResLine line;
    while (ResGetLineWords(line, f) != 0) {
        int bad = 0;
        switch (line[0][0]) {
        case '|':
            if (strcmp(line[1], "units:") == 0) {
                ResUnitsDivisor = atoi(line[2]);
                // ResReadNodesFile divides by this value, so a 0, which atoi also returns for a
                // missing or unreadable number, becomes 1.
                if (ResUnitsDivisor == 0)
                    ResUnitsDivisor = 1;
            }
            break;
        case '=':
            if (alias != nullptr)
                bad = (*alias)(line);
            break;
        case 'A':
            // The flag lives across the lines of this file, so the drive points are read at most
            // once for it.
            if (attr != nullptr)
                bad = (*attr)(line[1], line[2], cell, &driveFlag);
            break;
        case 'C':
            if (cap != nullptr)
                bad = (*cap)(line);
            break;
        case 'R':
            if (res != nullptr)
                bad = (*res)(line);
            break;
        // These two kinds are known but carry nothing used here, so they pass without the error of
        // the default case.
        case 'D':
        case 'r':
            break;
        case 'e':
        case 'd':
        case 'n':
        case 'p':
        case 'b': {
            const char *name = nullptr;
            // Each letter that leads to this case has an entry in the table, so name is set when
            // the loop ends.
            for (const auto &ft : fetTypes)
                if (ft.letter == line[0][0])
                    name = ft.type;
            int type = DBTypeFind(name);
            if (type < 0) {
                TxError("Error in Reading tran line of sim file.\n");
                bad = 1;
            } else {
                bad = (*fet)(line, (float)ExtCurStyle->transLinearResist[type], type);
            }
            break;
        }
        default:
            bad = 1;
            break;
        }
        if (bad)
            TxError("Error in sim file %s\n", line[0]);
    }
    fclose(f);
    return 0;
}

// A terminal's attribute word ("g=a,b") in the quoted form of a "fet"
// line ("a","b").
static char *resQuoteAttributes(const char *word)
{
    std::string q = "\"";
    // The first two characters, the letter and the "=", are skipped. A word shorter than that
    // gives an empty pair of quotes.
    for (const char *p = strlen(word) >= 2 ? word + 2 : ""; *p != '\0'; p++) {
        if (*p == ',')
            q += "\",\"";
        else
            q += *p;
    }
    q += '"';
    return StrDup(nullptr, q.c_str());
}

// The reference goes to the front of the net's list. A transistor with several terminals on one
// net gets one reference for each.
void resAddTermRef(ResSimNode *net, ResSimTransistor *t, int kind)
{
    ResSimTermRef *ref = (ResSimTermRef *)mallocZamix(sizeof(ResSimTermRef));
    ref->transistor = t;
    ref->terminal = kind;
    ref->next = net->terminals;
    net->terminals = ref;
}

// Links both ways: the net lists the transistor and the transistor points at the net. A kind other
// than gate or source is taken as the drain.
static void resSimTerminal(const char *name, int kind, ResSimTransistor *t)
{
    ResSimNode *net = resSimNodeNamed(name);
    resAddTermRef(net, t, kind);
    if (kind == RES_TERM_GATE)
        t->gate = net;
    else if (kind == RES_TERM_SOURCE)
        t->source = net;
    else
        t->drain = net;
}

// A number of the netlist; "nan" or "inf" would reach the patch as they
// are, where no reader takes them.
static bool resFiniteWord(const char *word)
{
    return std::isfinite(atof(word));
}

// Words 1 to 3 are gate, source and drain, 4 and 5 length and width, 6 and 7 the position, and 8
// to 10 optional attributes. Returns 1 for a bad line and 0 otherwise.
int resSimFetLine(ResLine line, float rpersquare, int type)
{
    // Everything is checked before the transistor joins its nets, so that
    // a bad line leaves nothing behind.
    if (line[5][0] == '\0' || line[4][0] == '\0') {
        TxError("error in input file:\n");
        return 1;
    }
    for (int i = 1; i <= 3; i++) {
        if (line[i][0] == '\0') {
            TxError("Missing transistor connection\n");
            return 1;
        }
    }
    double width = atof(line[5]);
    // The width is a divisor below. atof gives 0 for text that is no number, so such a width is
    // refused here too.
    if (width == 0 || !resFiniteWord(line[5]) || !resFiniteWord(line[4])) {
        TxError("error in input file:\n");
        return 1;
    }
    if (rpersquare == 0 && resWarnFetResist) {
        TxError("Warning- FET resistance not included or set to zero in technology file-\n");
        TxError("All driven nodes will be extracted\n");
        resWarnFetResist = false;
    }
    // The zeroed memory matters: resFreeSimTransistor takes a null layoutTransistor to mean there
    // is none to free.
    ResSimTransistor *t = (ResSimTransistor *)callocZamix(sizeof(ResSimTransistor));
    // Resistance per square times length over width: 9000 with length 2 and width 6 gives 3000.
    t->resistance = (float)(rpersquare * atof(line[4]) / width);
    t->number = ++resTransistorCounter;
    t->location.p_x = atoi(line[6]);
    t->location.p_y = atoi(line[7]);
    t->tileType = type;
    // All three share one static text, and comparing the pointer with it later tells whether a
    // string belongs to the transistor.
    t->gateAttributes = t->sourceAttributes = t->drainAttributes = resNoAttributes;
    for (int i = 8; i <= 10 && line[i][0] != '\0'; i++) {
        char **slot = nullptr;
        switch (line[i][0]) {
        case 'g': slot = &t->gateAttributes; break;
        case 's': slot = &t->sourceAttributes; break;
        case 'd': slot = &t->drainAttributes; break;
        default: TxError("Bad fet attribute\n"); break;
        }
        if (slot == nullptr)
            continue;
        // When a letter comes twice the later word wins, and the earlier string is freed unless it
        // is the shared one.
        if (*slot != resNoAttributes)
            freeZamix(*slot);
        *slot = resQuoteAttributes(line[i]);
    }
    t->next = ResSimTransistorList;
    ResSimTransistorList = t;
    resSimTerminal(line[1], RES_TERM_GATE, t);
    resSimTerminal(line[2], RES_TERM_SOURCE, t);
    resSimTerminal(line[3], RES_TERM_DRAIN, t);
    return 0;
}

// The shared text is static and must not go to freeZamix. Terminal references in the nets still
// point at t and are not touched here.
void resFreeSimTransistor(ResSimTransistor *t)
{
    for (char *a : {t->gateAttributes, t->sourceAttributes, t->drainAttributes})
        if (a != resNoAttributes)
            freeZamix(a);
    if (t->layoutTransistor != nullptr)
        freeZamix(t->layoutTransistor);
    freeZamix(t);
}

// "C a b 3" adds 3 to both a and b, while "C a GND 3" adds it to a alone, as does Vdd in the
// second place.
int resSimCapLine(ResLine line)
{
    if (line[1][0] == '\0' || line[2][0] == '\0' || !resFiniteWord(line[3])) {
        TxError("Bad Capacitor\n");
        return 1;
    }
    float value = (float)atof(line[3]);
    resSimNodeNamed(line[1])->capacitance += value;
    if (strcmp(line[2], "GND") != 0 && strcmp(line[2], "Vdd") != 0)
        resSimNodeNamed(line[2])->capacitance += value;
    return 0;
}

int resSimResLine(ResLine line)
{
    if (line[1][0] == '\0' || !resFiniteWord(line[2])) {
        TxError("Bad Resistor\n");
        return 1;
    }
    ResSimNode *net = resSimNodeNamed(line[1]);
    // A resistance of 0 counts as not yet set. A second entry is refused and the first value
    // stays.
    if (net->resistance != 0) {
        TxError("Duplicate Resistance Entries\n");
        return 1;
    }
    net->resistance = (float)atof(line[2]);
    return 0;
}

// Folds the second net into the first: resistance and capacitance are added and the terminals move
// over.
int resSimAliasLine(ResLine line)
{
    if (line[1][0] == '\0' || line[2][0] == '\0') {
        TxError("Bad node alias line\n");
        return 1;
    }
    ResSimNode *net = resSimNodeNamed(line[1]);
    ResSimNode *alias = resSimNodeNamed(line[2]);
    // A net aliased to itself must stop here. The loop below would take its first reference off
    // and put it back without end.
    if (net == alias)
        return 0;
    alias->status |= RES_SIM_ALIAS;
    alias->forward = net;
    net->resistance += alias->resistance;
    net->capacitance += alias->capacitance;
    while (alias->terminals != nullptr) {
        ResSimTermRef *ref = alias->terminals;
        alias->terminals = ref->next;
        ref->next = net->terminals;
        net->terminals = ref;
        // The transistor now names the net itself, so that it is found
        // when that net's terminals are given their output names.
        ResSimTransistor *t = ref->transistor;
        // The three tests are independent, because one transistor can have several terminals on
        // the alias.
        if (t->gate == alias) t->gate = net;
        if (t->source == alias) t->source = net;
        if (t->drain == alias) t->drain = net;
    }
    return 0;
}

// Walks a comma-separated list and passes over words it does not know. Skip and force exclude each
// other: the one seen first stays and the other brings a warning.
int resSimAttrLine(const char *netName, const char *attr, const char *cell, int *driveFlag)
{
    if (netName[0] == '\0')
        return 1;
    ResSimNode *net = resSimNodeNamed(netName);
    for (const char *p = attr; p != nullptr;) {
        if (strncmp(p, "res:skip", 8) == 0) {
            if (net->status & RES_SIM_FORCE)
                TxError("Warning: Node %s is both forced and skipped\n", netName);
            else
                net->status |= RES_SIM_SKIP;
        } else if (strncmp(p, "res:force", 9) == 0) {
            if (net->status & RES_SIM_SKIP)
                TxError("Warning: Node %s is both skipped and forced \n", netName);
            else
                net->status |= RES_SIM_FORCE;
        } else if (strncmp(p, "res:min=", 8) == 0) {
            char value[48];
            size_t n = 0;
            // The number is copied up to the next comma. "res:min=25,res:force" gives 25, and the
            // step at the loop's end then moves on to "res:force".
            for (const char *q = p + 8; *q != '\0' && *q != ',' && n < sizeof value - 1; q++)
                value[n++] = *q;
            value[n] = '\0';
            net->status |= RES_SIM_MINRES;
            net->minResistance = (float)atof(value);
        } else if (strncmp(p, "res:drive", 9) == 0 && (ResOptions & RES_OPT_EXTRACT)) {
            if (*driveFlag == 0) {
                ResReadDrivePoints(cell);
                *driveFlag = 1;
            }
            // A coordinate still at TI_INFINITY means that no drive point was read for this net.
            if (net->drivePoint.p_x == TI_INFINITY) {
                if (resWarnDrivePoint) {
                    TxError("Drivepoint for %s not defined in %s.ext; is it defined in a child "
                            " cell?\n",
                            netName, cell);
                    resWarnDrivePoint = false;
                }
            } else {
                net->status |= RES_SIM_DRIVE;
            }
        }
        p = strchr(p, ',');
        if (p != nullptr)
            p++;
    }
    return 0;
}

// Takes "attr" lines whose word 7 is the quoted res:drive, with the net in word 1, the position in
// 2 and 3 and the layer in 6. When a net has several such lines the last one stands.
void ResReadDrivePoints(const char *cell)
{
    FILE *f = PathOpen(cell, "r", ".ext", ".", nullptr, nullptr);
    if (f == nullptr) {
        TxError("Cannot open file %s%s\n", cell, ".ext");
        return;
    }
    static ResLine line;
    while (ResGetLineWords(line, f) != 0) {
        if (strncmp(line[0], "attr", 4) != 0 || strncmp(line[7], "\"res:drive\"", 11) != 0)
            continue;
        if (line[1][0] == '\0' || !StrIsInt(line[2]) || !StrIsInt(line[3])) {
            TxError("Bad drive point in %s.ext for node %s\n", cell, line[1]);
            continue;
        }
        int type = DBTypeFindNoisy(line[6]);
        if (type < 0)
            continue;
        ResSimNode *net = resSimNodeNamed(line[1]);
        net->drivePoint.p_x = atoi(line[2]);
        net->drivePoint.p_y = atoi(line[3]);
        net->driveType = type;
    }
    fclose(f);
}

// Gives nets their position and layer. The netlist has to be read first, because its units line
// sets the divisor used here. Bad lines are reported and skipped, and the result is still 0.
int ResReadNodesFile(const char *cell)
{
    FILE *f = PathOpen(cell, "r", ".nodes", ".", nullptr, nullptr);
    if (f == nullptr) {
        TxError("Cannot open file %s%s\n", cell, ".nodes");
        return 1;
    }
    static ResLine line;
    while (ResGetLineWords(line, f) != 0) {
        if (line[1][0] == '\0' || !StrIsInt(line[2]) || !StrIsInt(line[3]) || line[2][0] == '\0'
            || line[3][0] == '\0') {
            TxError("Bad line in %s.nodes file for node %s\n", cell, line[1]);
            continue;
        }
        // The layer name ends at a semicolon, which has to go before the lookup.
        char *semi = strchr(line[4], ';');
        if (semi != nullptr)
            *semi = '\0';
        int type = DBTypeFind(line[4]);
        if (type < 0) {
            TxError("Bad tile type name in %s.nodes file for node %s\n", cell, line[1]);
            TxError("Did you use the newest version of korvex?\n");
            continue;
        }
        ResSimNode *net = resSimNodeNamed(line[1]);
        // With a divisor of 2, a coordinate of 400 in the file becomes 200.
        net->location.p_x = atoi(line[2]) / ResUnitsDivisor;
        net->location.p_y = atoi(line[3]) / ResUnitsDivisor;
        net->tileType = type;
        net->status |= RES_SIM_LOCATED;
    }
    fclose(f);
    return 0;
}
