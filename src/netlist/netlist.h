// netlist: the routers' own form of the current netlist.  Before a route
// the netlist menu's current netlist becomes a list of nets, each with its
// terminals, each terminal with every place in the layout where a label of
// its name lies; the stem code adds to each place where its stem meets a
// channel.  A net list lives for one route.
#pragma once

#include "database/database.h"
#include "gcr/gcr.h"
#include "utils/utils.h"

struct NLNet;
struct NLTerm;

// One label found for a terminal.
struct NLTermLoc {
    NLTermLoc *nloc_next;       // the next place of the same terminal
    NLTerm *nloc_term;
    Rect nloc_rect;             // the label, in the routed cell's coordinates
    Label *nloc_label;          // the label record (its cell's)
    Point nloc_stem;            // where the stem meets a channel; TiPlaneRect's
                                // lower-left corner while not set
    int nloc_dir;               // 1 up, 3 right, 5 down, 7 left; -1 none
    GCRChannel *nloc_chan;      // the channel the stem enters, or NULL
    GCRPin *nloc_pin;           // the pin at the stem point, or NULL
    ClientData nloc_spare[3];   // 0 when made
};

struct NLTerm {
    NLTerm *nterm_next;         // the next terminal of the same net
    char *nterm_name;           // the name table's key text (lives with it)
    NLTermLoc *nterm_locs;
    NLNet *nterm_net;
    int nterm_flags;
};

struct NLNet {
    NLNet *nnet_next;
    NLTerm *nnet_terms;
    Rect nnet_area;             // every location's label; (0,0,0,0) at first
    ClientData nnet_client;     // the running router's
};

// Owned by the caller, usually for one route.
struct NLNetList {
    NLNet *nnl_nets;            // newest first
    int nnl_numNets;
    HashTable nnl_names;        // terminal name -> NLTerm
};

// Fills the list from the current netlist and the labels below rootUse;
// the number of nets.  Nets with missing or single terminals are kept.
int NLBuild(CellUse *rootUse, NLNetList *list);
// Frees every location, terminal and net and the name table.
void NLFree(NLNetList *list);
// Initialises heap and fills it with the nets that need routing (two or
// more terminals, more than one location), smallest half-perimeter first.
void NLSort(NLNetList *list, Heap *heap);
// A printable name: a terminal's name, "#n" for a small net number,
// "(NULL)", or the record's address; static storage the next call reuses.
const char *NLNetName(NLNet *net);
