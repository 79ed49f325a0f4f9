// Output names of the transistor terminals on a written net: the net is
// replaced in the output by the nodes of its network, so each netlist
// transistor touching it is connected to the node its layout terminal
// lies on, named after the net with ".t" and a number unless the node has
// a name already.

#include <cstring>

#include "resis/resInt.h"
#include "commands/commands.h"
#include "textio/textio.h"

int resTerminalNameCount = 0;

namespace {
// The current candidate name and whether it is taken (its number used).
struct ResCandidate {
    const char *base;
    char name[RES_WORDSIZE + 32];
    int before;             // the counter before the candidate was taken
    bool fresh;

    void take()
    {
        before = resTerminalNameCount;
        // A name the netlist already has would join two nets: skip it.
        do {
            snprintf(name, sizeof name, "%s%s%d", base, ".t", resTerminalNameCount++);
        } while (HashLookOnly(&ResSimNodeTable, name) != nullptr);
        fresh = true;
    }
    void giveBack()
    {
        if (!fresh)
            return;
        resTerminalNameCount = before;
        fresh = false;
    }
};
}

static ResSimNode **resTerminalSlot(ResSimTransistor *s, int kind)
{
    return kind == RES_TERM_GATE ? &s->gate : kind == RES_TERM_SOURCE ? &s->source : &s->drain;
}

static void resAttachNamedTerminal(const char *candidate, int kind, ResSimTransistor *s,
                                   ResNode *node)
{
    const char *name = node->name != nullptr ? node->name : candidate;
    ResSimNode *net = resSimNodeNamed(name);
    resAddTermRef(net, s, kind);
    ResSimNode **slot = resTerminalSlot(s, kind);
    net->oldName = (*slot)->name;
    *slot = net;
    node->name = net->name;
}

// Joins a layout transistor's second terminal node on the net into its
// first (the origin surviving when it is one of them); the node the
// terminal is on afterwards.
static ResNode *resJoinTerminals(ResTransistor *l, int keepSlot)
{
    ResNode *keep = l->terminals[keepSlot], *other = l->terminals[3 - keepSlot];
    ResNode *survivor = (other->kind & RES_NODE_ORIGIN) ? other : keep;
    ResNode *gone = survivor == keep ? other : keep;
    resMergeNodePair(survivor, gone, &ResPendingNodeList, &ResDoneNodeList);
    resTryReductions(survivor);
    return resLiveNode(survivor);
}

// A terminal the netlist puts on the net that the layout does not have
// there: the net's output would name a net it kills, so it counts against
// the net like a finding of the network check.
static void resNameFinding(const char *text)
{
    TxError("%s", text);
    resCheckFindings++;
}

void resNameTransistorTerminals(ResSimTransistor *s, ResTransistor *l, ResSimNode *net,
                                const char *base)
{
    if (!(ResOptions & (RES_OPT_EXTOUT | RES_OPT_NAMES)))
        return;
    if (s->layoutTransistor == nullptr) {
        if (l->status & RES_TRANS_OWNED) {
            // Another netlist transistor at the same place has it: each
            // keeps a record of its own.
            ResTransistor *copy = (ResTransistor *)mallocZamix(sizeof(ResTransistor));
            *copy = *l;
            s->layoutTransistor = copy;
        } else {
            l->status |= RES_TRANS_OWNED;
            s->layoutTransistor = l;
        }
    }
    s->status |= RES_SIMTRANS_RENAMED;
    ResCandidate cand;
    cand.base = base;
    cand.take();

    if (s->gate == net) {
        ResNode *g = l->terminals[0];
        if (g != nullptr) {
            if (g->name != nullptr)
                cand.giveBack();
            resAttachNamedTerminal(cand.name, RES_TERM_GATE, s, g);
            cand.take();
        } else {
            resNameFinding("Missing gate connection\n");
        }
    }

    bool onSource = s->source == net, onDrain = s->drain == net;
    if (onSource && onDrain) {
        // A transistor with one terminal region on the net (a capacitor)
        // has that one node for both.
        ResNode *src = l->terminals[1], *drn = l->terminals[2];
        if (src == nullptr) src = drn;
        if (drn == nullptr) drn = src;
        if (src == nullptr) {
            resNameFinding("Missing SD connection\n");
            cand.giveBack();
            return;
        }
        if (src->name != nullptr)
            cand.giveBack();
        resAttachNamedTerminal(cand.name, RES_TERM_SOURCE, s, src);
        cand.take();
        if (drn->name != nullptr)
            cand.giveBack();
        resAttachNamedTerminal(cand.name, RES_TERM_DRAIN, s, drn);
    } else if (onSource || onDrain) {
        // The layout's terminal on the net is its source node (the side
        // the net's diffusion lies on), or its drain node when the
        // transistor's first tile touches no diffusion and so found no
        // source side; a second one on the net is joined into it.
        int keep = l->terminals[1] != nullptr ? 1 : 2;
        ResNode *node = l->terminals[keep];
        if (node == nullptr) {
            resNameFinding("missing SD connection\n");
            cand.giveBack();
            return;
        }
        ResNode *second = l->terminals[3 - keep];
        if (second != nullptr && second != node) {
            node = resJoinTerminals(l, keep);
            l->terminals[onSource ? 2 : 1] = nullptr;
            l->terminals[onSource ? 1 : 2] = node;
        }
        if (node->name != nullptr)
            cand.giveBack();
        resAttachNamedTerminal(cand.name, onSource ? RES_TERM_SOURCE : RES_TERM_DRAIN, s, node);
    } else {
        cand.giveBack();
    }
}
