// The router's net list: nets and terminals from the current netlist, the
// places of each terminal's labels, the nets in order of size.

#include <cinttypes>
#include <cstring>

#include "netlist/netlist.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "netmenu/netmenu.h"
#include "signals/signals.h"
#include "textio/textio.h"

// Builds the nets in two passes and then serves them to the router. NLBuild first has the netlist
// enumeration call nlTermFunc for each terminal, then searches the layout by terminal name so that
// nlLabelFunc can hang a location on the terminal. New records go to the head of their lists, so
// they stand in reverse order of arrival. NLSort puts pointers to these same nets in the heap, so
// NLFree must wait until the heap is used up.
static int nlTermFunc(char *name, bool firstOfNet, ClientData cdata)
{
    NLNetList *list = (NLNetList *) cdata;
    NLNet *net = list->nnl_nets;
    // The net being filled is the head of the list; the null test gives a first terminal a net
    // even without firstOfNet.
    if (firstOfNet || net == nullptr) {
        net = (NLNet *) callocZamix(sizeof(NLNet));
        net->nnet_area = GeoNullRect;
        net->nnet_next = list->nnl_nets;
        list->nnl_nets = net;
    }
    HashEntry *he = HashFind(&list->nnl_names, name);
    // A repeated name is only warned about: both terminals stay in their nets, and the table then
    // points to the later one.
    if (he->h_value != nullptr) TxError("Warning: terminal %s appears in more than one net\n", name);
    NLTerm *term = (NLTerm *) callocZamix(sizeof(NLTerm));
    term->nterm_name = he->h_key.h_name;
    term->nterm_net = net;
    term->nterm_next = net->nnet_terms;
    net->nnet_terms = term;
    he->h_value = (ClientData) term;
    return 0;
}

// Returning 0 lets the search go on, so a name with two labels gets two locations.
static int nlLabelFunc(Rect *rect, const char *, Label *label, ClientData cdata)
{
    NLTerm *term = (NLTerm *) cdata;
    NLTermLoc *loc = (NLTermLoc *) callocZamix(sizeof(NLTermLoc));
    loc->nloc_term = term;
    loc->nloc_rect = *rect;
    loc->nloc_label = label;
    loc->nloc_stem = TiPlaneRect.r_ll;
    loc->nloc_dir = -1;
    loc->nloc_next = term->nterm_locs;
    term->nterm_locs = loc;
    GeoInclude(rect, &term->nterm_net->nnet_area);
    return 0;
}

// Overwrites the list without freeing it, so a list already filled must go through NLFree first.
int NLBuild(CellUse *rootUse, NLNetList *list)
{
    list->nnl_nets = nullptr;
    HashInit(&list->nnl_names, 128, HT_STRINGKEYS);
    NMEnumNets(nlTermFunc, (ClientData) list);
    int count = 0;
    for (NLNet *net = list->nnl_nets; net != nullptr; net = net->nnet_next) count++;
    list->nnl_numNets = count;
    // After an interrupt the terminals have no locations yet; leaving here also avoids reporting
    // each of them as not found.
    if (SigInterruptPending) return count;

    for (NLNet *net = list->nnl_nets; net != nullptr; net = net->nnet_next)
        for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next)
            DBSrLabelByName(rootUse, term->nterm_name, nlLabelFunc, (ClientData) term);

    for (NLNet *net = list->nnl_nets; net != nullptr; net = net->nnet_next) {
        for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next)
            if (term->nterm_locs == nullptr)
                TxError("Terminal %s couldn't be found\n", term->nterm_name);
        NLTerm *only = net->nnet_terms;
        if (only == nullptr || only->nterm_next != nullptr || only->nterm_locs == nullptr) continue;
        char text[1100];
        snprintf(text, sizeof text, "Net %.1000s has only one terminal", only->nterm_name);
        Rect r = only->nterm_locs->nloc_rect;
        // Growing by one gives even a point label a visible area: (1,5,1,5) becomes (0,4,2,6).
        r.r_xbot--, r.r_ybot--, r.r_xtop++, r.r_ytop++;
        DBWFeedbackAdd(&r, text, rootUse->cu_def, 1, GR_STYLE_PALE);
    }
    return count;
}

void NLFree(NLNetList *list)
{
    for (NLNet *net = list->nnl_nets; net != nullptr; net = net->nnet_next) {
        for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next) {
            for (NLTermLoc *loc = term->nterm_locs; loc != nullptr; loc = loc->nloc_next)
                freeZamix(loc);
            freeZamix(term);
        }
        freeZamix(net);
    }
    list->nnl_nets = nullptr;
    list->nnl_numNets = 0;
    // The terminals' names are key text of this table, so it goes last.
    HashKill(&list->nnl_names);
}

void NLSort(NLNetList *list, Heap *heap)
{
    HeapInit(heap, 128, 0, 0);
    for (NLNet *net = list->nnl_nets; net != nullptr; net = net->nnet_next) {
        if (net->nnet_terms == nullptr || net->nnet_terms->nterm_next == nullptr) continue;
        Rect box = GeoNullRect;
        int locs = 0;
        for (NLTerm *term = net->nnet_terms; term != nullptr; term = term->nterm_next) {
            for (NLTermLoc *loc = term->nterm_locs; loc != nullptr; loc = loc->nloc_next) {
                // The first label sets the box even if it is a point; later labels without area
                // count as locations but do not widen it.
                if (locs++ == 0)
                    box = loc->nloc_rect;
                else if (loc->nloc_rect.r_xbot < loc->nloc_rect.r_xtop
                         && loc->nloc_rect.r_ybot < loc->nloc_rect.r_ytop)
                    GeoInclude(&loc->nloc_rect, &box);
            }
        }
        if (locs <= 1) continue;
        // Labels (0,0,2,2) and (22,8,24,10) give the box (0,0,24,10) and the key 24 + 10 = 34.
        int key = (box.r_xtop - box.r_xbot) + (box.r_ytop - box.r_ybot);
        HeapAdd(heap, &key, (char *) net);
    }
}

// Net numbers of channel files stand in for records; no record lies in the
// lowest (or, as a negative number, highest) pages of memory.  A file may
// carry a negative number, which must not be taken for a record.
#define NL_MAXNUMBER 65536

const char *NLNetName(NLNet *net)
{
    static char buf[100];
    if (net == nullptr) return "(NULL)";
    intptr_t number = (intptr_t) net;
    // This test must come before any field is read, since a small number is no address: 7 gives
    // "#7".
    if (number > -NL_MAXNUMBER && number < NL_MAXNUMBER) {
        snprintf(buf, sizeof buf, "#%d", (int) number);
        return buf;
    }
    // The head terminal is the one added last; its name is not copied and dies with the name table
    // in NLFree.
    if (net->nnet_terms != nullptr && net->nnet_terms->nterm_name != nullptr)
        return net->nnet_terms->nterm_name;
    snprintf(buf, sizeof buf, "[0x%" PRIxPTR "]", (uintptr_t) net);
    return buf;
}
