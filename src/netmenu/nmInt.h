// netmenu: what only the netlist module's own files share.
#pragma once

#include <vector>

#include "netmenu/netmenu.h"

// ---- netlists ----

extern NMNetlist *nmListHead;       // loaded netlists, newest first
extern NMNetlist *nmCurrentNetlist;
extern char *nmMenuNetlistName;     // the last name asked for (private copy), or NULL
extern char *nmCurrentNet;          // stored name of a terminal of the selected net

// Every net of the current netlist, each its terminals' stored names in
// ring order: for the operations that change the netlist while they go
// through it.
std::vector<std::vector<char *>> nmCollectNets();

// ---- undo ----

// Set while undo plays netlist events back.
extern bool nmUndoCalled;
void nmUndoReset();

// ---- the menu window ----

extern WindowRec *NMWindow;         // the menu window, or NULL
extern WindClientRec *NMClientID;
// Asks the menu window (if any) to redraw the button of that text row.
void nmRedrawNameButton();

// ---- labels of terminals ----

// The highlighted point of every label of the terminal (the centre of the
// label in root coordinates); add or remove them.  Returns the number of
// labels found.
int nmMarkTermLabels(const char *term, bool show);
// The number of labels of the terminal below the edit cell's use.
int nmCountLabels(const char *term);

// The terminals of the net of term, in ring order from term.
std::vector<char *> nmNetTerms(const char *term);
// TRUE when term is in the net of net.
bool nmTermInNet(const char *term, const char *net);
// Frees a netlist taken out of the list, with its terminals.
void nmFreeNetlist(NMNetlist *nl);

// Every label of a terminal below the edit cell's use.
struct nmLabelRect {
    Rect rect;          // in edit-cell coordinates
    TileType type;
};
std::vector<nmLabelRect> nmTermLabels(const char *term);

// The layer types searched for connectivity: every type above the
// checker's own.
extern TileTypeBitMask nmLayerTypes;
void nmSetLayerTypes();
// The types the material connected to a label of that type starts from
// (every layer type for a label attached to nothing).
const TileTypeBitMask *nmLabelConnects(TileType type);

inline Rect nmGrow(const Rect &r, int d)
{
    return Rect{{r.r_xbot - d, r.r_ybot - d}, {r.r_xtop + d, r.r_ytop + d}};
}
// A search of the edit cell's use over area (edit-cell coordinates).
HierContext nmEditContext(const Rect &area);
// The same from a window's root use.
HierContext nmRootContext(CellUse *root, const Rect &area);

void nmShowReset();
void nmPointsReset();

// The command table of the client, NULL-ended, and its procedures.
extern const char *const nmCommandTable[];
typedef void (*nmCmdProc)(WindowRec *w, TxCommand *cmd);
extern const nmCmdProc nmCommandProcs[];

// The label before the current one; and the stand-by action of a button
// without one.  Bound to no button.
void nmPrevLabel();
void nmButtonNotDone();

// For the tests: the module back to its state at program start (no
// netlists, no selection, no points, no menu), its registrations kept.
void NMReset();
