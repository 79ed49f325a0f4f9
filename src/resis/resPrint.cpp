// The output of a net: its lines of the ".res.ext" patch (the lumped node
// killed, the network's nodes and resistors added, the transistors on new
// nodes repeated at the end of the run) and of ".res.lump"; the check of a
// network's consistency, the run's statistics and the listings of the box
// option.

#include <climits>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "resis/resInt.h"
#include "commands/commands.h"
#include "textio/textio.h"

// Texts that names made during the command point to, freed with the input.
static std::vector<char *> resKeptNames;

// The returned copy keeps its address while the vector grows, because growth moves the pointers
// and not the texts.
const char *resKeepName(const char *text)
{
    resKeptNames.push_back(StrDup(nullptr, text));
    return resKeptNames.back();
}

// Pointers handed out by resKeepName are void after this call, and so is an oldName set through
// ResPrintResistors, which must not be read any more.
void resFreeKeptNames()
{
    for (char *s : resKeptNames)
        freeZamix(s);
    resKeptNames.clear();
}

// Names made here for the nodes of a written net: the base name, ".n" or
// ".r", and a count from 0 for each net, skipping names the netlist has.
static char *resMakeNodeName(const char *base, const char *kind, int *count, const char *old)
{
    char name[RES_WORDSIZE + 32];
    HashEntry *he;
    // With base "a" and kind ".n" the tries run "a.n0", "a.n1" and so on. HashLookOnly does not
    // enter the tried names, so a rejected try leaves the table as it was.
    do {
        snprintf(name, sizeof name, "%s%s%d", base, kind, (*count)++);
    } while ((he = HashLookOnly(&ResSimNodeTable, name)) != nullptr);
    // HashFind enters the free name at once, so that no later node, of this net or another, can be
    // given the same one.
    he = HashFind(&ResSimNodeTable, name);
    ResSimNode *net = ResGetSimNode(he);
    // The pointer itself is stored, not a copy, so the old text has to outlive the table entry.
    // ResPrintResistors passes a kept copy for this reason, since its base is a local buffer of
    // ResWriteExtFile.
    net->oldName = (char *)old;
    return net->name;
}

// Nodes without a name get one even when f is null; the null file suppresses the writing alone. A
// name the node already has, such as one given with a transistor terminal, is kept.
void ResPrintNodes(FILE *f, ResNode *nodes, const char *netName)
{
    char base[RES_WORDSIZE];
    resBaseName(netName, base, sizeof base);
    int count = 0;
    if (f != nullptr)
        fprintf(f, "killnode \"%s\"\n", netName);
    for (ResNode *n = nodes; n != nullptr; n = n->next) {
        if (n->name == nullptr)
            n->name = resMakeNodeName(base, ".n", &count, netName);
        if (f != nullptr)
            fprintf(f, "rnode \"%s\" 0 %g %d %d %d\n", n->name,
                    (double)n->capacitance / ExtCurStyle->cscale, n->x, n->y, 0);
    }
}

// After ResPrintNodes has run on the same net, the nodes of its list have names, so ".r" names go
// to resistor ends that were not on that list.
void ResPrintResistors(FILE *f, ResResistor *list, const char *base)
{
    int count = 0;
    const char *old = resKeepName(base);
    for (ResResistor *r = list; r != nullptr; r = r->next) {
        for (ResNode *n : {r->node1, r->node2})
            if (n->name == nullptr)
                n->name = resMakeNodeName(base, ".r", &count, old);
        if (f != nullptr)
            fprintf(f, "resist \"%s\" \"%s\" %d\n", r->node1->name, r->node2->name,
                    r->resistance / ExtCurStyle->rscale);
    }
}

// A transistor is repeated when it is marked as renamed and has a layout transistor, which
// supplies the type, area, perimeter and sizes. The terminal names come from the netlist side, so
// the nets must be renamed before this runs.
void ResPrintFets(FILE *f, ResSimTransistor *list)
{
    if (f == nullptr)
        return;
    const ExtractStyle *s = ExtCurStyle;
    for (ResSimTransistor *t = list; t != nullptr; t = t->next) {
        ResTransistor *l = t->layoutTransistor;
        if (!(t->status & RES_SIMTRANS_RENAMED) || l == nullptr)
            continue;
        const char *subs = s->transSubsNode[l->tileType];
        // The rectangle written is a unit square at the lower left corner: a corner at 10 20 gives
        // "10 20 11 21". The gate carries twice the length and source and drain the width each, so
        // length 2 and width 6 give 4, 6 and 6.
        fprintf(f, "fet %s %d %d %d %d %lld %d %s \"%s\" %d %s \"%s\" %d %s \"%s\" %d %s\n",
                s->transName[l->tileType] ? s->transName[l->tileType] : "", l->rect.r_xbot,
                l->rect.r_ybot, l->rect.r_xbot + 1, l->rect.r_ybot + 1, l->area, l->perimeter,
                subs != nullptr ? subs : "", t->gate->name, 2 * l->length, t->gateAttributes,
                t->source->name, l->width, t->sourceAttributes, t->drain->name, l->width,
                t->drainAttributes);
    }
}

// With the delay option the lumped value is the resistance that would explain the worst delay,
// less the driver's share. Delay 6000, capacitance 2 and driver 1000 give (3000 - 1000) / 1000 =
// 2. A zero capacitance gives 0 instead of a division by zero.
void ResPrintLumped(ResSimNode *net)
{
    if (ResLumpFile == nullptr)
        return;
    const ResNetParamsRec &p = ResNetParams;
    double value;
    if (ResOptions & RES_OPT_DELAY)
        value = p.capacitance != 0 ? (p.delay / p.capacitance - p.driverResistance) / 1000.0 : 0;
    else
        value = p.maxPathResistance;
    // Converting a double outside the range of int is undefined in C++, so the value is clamped to
    // the limits first.
    int v = value >= (double)INT_MAX ? INT_MAX : value <= (double)INT_MIN ? INT_MIN : (int)value;
    fprintf(ResLumpFile, "R %s %d\n", net->name, v);
}

// Returns 1 when the net goes to the output as a network and 0 when it stays lumped. It reads the
// delay and capacitance left in ResNetParams, so the net must have been measured before.
int ResWriteExtFile(ResSimNode *net, double tol, double rctol)
{
    const ResNetParamsRec &p = ResNetParams;
    double c = p.capacitance, d = p.delay;
    float rc = (float)p.driverResistance * p.capacitance;
    // This is d > rc * (1 + 1 / rctol) without the division, so rctol may be 0. With rctol 10 and
    // rc 100 the delay has to exceed 110.
    bool worth = rctol * d > (rctol + 1) * rc;
    // The net is left out when all of these hold together. A zero tolerance, a forced net, the
    // option for all nets or a run without simplification each writes it whatever its delay.
    if (tol != 0 && !(net->status & RES_SIM_FORCE) && !(ResOptions & RES_OPT_ALL)
        && (ResOptions & RES_OPT_SIMPLIFY) && !worth)
        return 0;
    // ResSimplifyNet sets the delay to -1 when it could not be computed.
    if (d == -1)
        resBotch("ResWriteExtFile");
    char base[RES_WORDSIZE];
    resBaseName(net->name, base, sizeof base);
    if ((ResOptions & RES_OPT_DELAY) && !(ResOptions & RES_OPT_SILENT) && worth)
        TxError("Adding  %s; Tnew = %.2fns,Told = %.2fns\n", net->name, d / 1e12, rc / 1e12);
    (void)c;
    // The terminals are named before the nodes are printed, because ResPrintNodes makes up a name
    // for any node still without one.
    for (ResSimTermRef *ref = net->terminals; ref != nullptr; ref = ref->next) {
        ResTransistor *l = resFindTransistorAt(&ref->transistor->location);
        if (l != nullptr)
            resNameTransistorTerminals(ref->transistor, l, net, base);
    }
    if (ResOptions & RES_OPT_EXTOUT) {
        ResPrintNodes(ResExtFile, ResDoneNodeList, net->name);
        ResPrintResistors(ResExtFile, ResResistorList, base);
    }
    return 1;
}

// Reports one inconsistency and counts it in resCheckFindings. A text longer than the buffer is
// cut.
static void resFinding(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void resFinding(const char *fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    TxError("%s", buf);
    resCheckFindings++;
}

// Floods the network from its origin nodes, marking nodes and resistors, then reports what carries
// no mark. An explicit stack takes the place of recursion, so a long chain is no problem. Old
// marks are cleared first and the new ones at the end.
void ResCheckNetwork(const char *name, ResResistor *resistors, ResNode *nodes,
                     ResTransistor *transistors)
{
    static std::vector<ResNode *> stack;
    stack.clear();
    bool origin = false;
    for (ResNode *n = nodes; n != nullptr; n = n->next) {
        n->status &= ~RES_CHECKED;
        if (n->kind & RES_NODE_ORIGIN) {
            stack.push_back(n);
            origin = true;
        }
    }
    for (ResResistor *r = resistors; r != nullptr; r = r->next)
        r->status &= ~RES_RCHECKED;
    while (!stack.empty()) {
        ResNode *n = stack.back();
        stack.pop_back();
        // A node can be pushed by several resistors before it is taken, so later copies on the
        // stack are dropped here.
        if (n->status & RES_CHECKED)
            continue;
        n->status |= RES_CHECKED;
        for (resElement *e = n->resistors; e != nullptr; e = e->next) {
            ResResistor *r = e->resistor;
            if (r->status & RES_RCHECKED)
                continue;
            r->status |= RES_RCHECKED;
            // The list entry names a resistor that has neither end on this node, so the flood must
            // not go on through it. The pointer is shifted and masked to print as a non-negative
            // int.
            if (r->node1 != n && r->node2 != n) {
                resFinding("Stray resElement pointer- node %s, pointer %d\n", name,
                           (int)(((uintptr_t)e >> 4) & 0x7fffffff));
                continue;
            }
            for (ResNode *end : {r->node1, r->node2})
                if (!(end->status & RES_CHECKED))
                    stack.push_back(end);
        }
    }
    for (ResResistor *r = resistors; r != nullptr; r = r->next) {
        if (!(r->status & RES_RCHECKED))
            resFinding("Unreached resistor in %s\n", name);
        r->status &= ~RES_RCHECKED;
    }
    // This pass reads the node marks, so it has to come before the loop below that clears them.
    for (ResTransistor *t = transistors; t != nullptr; t = t->next) {
        bool any = false;
        for (int k = 0; k < 4; k++) {
            ResNode *n = t->terminals[k];
            if (n == nullptr)
                continue;
            any = true;
            if (!(n->status & RES_CHECKED))
                resFinding("Transistor node %d unreached in %s\n", k, name);
        }
        if (!any)
            resFinding("Unreached transistor in %s at %d %d\n", name, t->rect.r_xbot,
                       t->rect.r_ybot);
    }
    for (ResNode *n = nodes; n != nullptr; n = n->next) {
        if (!(n->status & RES_CHECKED))
            resFinding("Unreached node in %s at %d, %d\n", name, n->x, n->y);
        n->status &= ~RES_CHECKED;
    }
    if (!origin)
        resFinding("Starting node not found in %s\n", name);
}

static int resStatNets = 0, resStatNodes = 0, resStatResistors = 0;

// Mode 0 prints the totals gathered so far and starts them again from 0. Other modes count the
// current global lists, so the call must come while these still hold the net.
void ResPrintStats(int mode, const char *name)
{
    if (mode == 0) {
        TxError("nets:%d nodes:%d resistors:%d\n", resStatNets, resStatNodes, resStatResistors);
        resStatNets = resStatNodes = resStatResistors = 0;
        return;
    }
    int nodes = 0, resistors = 0;
    for (ResNode *n = ResDoneNodeList; n != nullptr; n = n->next) nodes++;
    for (ResResistor *r = ResResistorList; r != nullptr; r = r->next) resistors++;
    resStatNets++;
    resStatNodes += nodes;
    resStatResistors += resistors;
    TxError("%s %d %d\n", name, nodes, resistors);
}

// The resistance is printed as stored, without the scaling ResPrintResistors applies.
void ResPrintResistorList(FILE *f, ResResistor *list)
{
    for (ResResistor *r = list; r != nullptr; r = r->next)
        TxFprintf(f, "r (%d,%d) (%d,%d) r=%d\n", r->node1->x, r->node1->y, r->node2->x,
                  r->node2->y, r->resistance);
}

void ResPrintTransistorList(FILE *f, ResTransistor *list)
{
    // The letter at index k labels terminals[k], so the order here must follow that array.
    static const char letters[4] = {'g', 's', 'd', 'c'};
    for (ResTransistor *t = list; t != nullptr; t = t->next) {
        TxFprintf(f, "t w %d l %d ", t->width, t->length);
        for (int k = 0; k < 4; k++)
            if (t->terminals[k] != nullptr)
                TxFprintf(f, "%c (%d,%d) ", letters[k], t->terminals[k]->x, t->terminals[k]->y);
        TxFprintf(f, "\n");
    }
}
