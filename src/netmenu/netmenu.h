// netmenu: netlists and the netlist window.  A netlist says which subcell
// terminals (hierarchical label names "use/label") must be wired together:
// nets of terminal names, read from and written to ".net" files, one of the
// loaded netlists current and one of its nets selected, every change
// undoable.  Built on it: net highlighting, rip-up, extraction of a net
// from paint, wiring checks, cull, measure and trace; the "netlist" window
// client (a menu of buttons, label entry) with its typed commands, and the
// "netlist" tool of the layout windows.  The routers read the current
// netlist through the procedures below.
#pragma once

#include <cstdio>

#include "database/database.h"
#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windows.h"

// ---- netlists ----

// One terminal that is in a net.  A net is a circular doubly linked ring of
// its terminals (a terminal alone is a ring of one); it has no record of its
// own and is named by any of its terminals.
struct NMTerm {
    char *nterm_name;       // the key text of its table entry (lives with the table)
    int nterm_flags;        // NMTERM_VISITED while NMEnumNets runs
    NMTerm *nterm_next;
    NMTerm *nterm_prev;
};
#define NMTERM_VISITED 1

// One loaded netlist (kept in a list, newest first; never shared).
struct NMNetlist {
    char *nnl_name;         // the name it was selected by (private copy)
    char *nnl_fileName;     // the file read, or the name plus ".net" (private copy)
    HashTable nnl_table;    // terminal name -> NMTerm (NULL: in no net)
    int nnl_flags;          // NMNL_MODIFIED
    NMNetlist *nnl_next;
};
#define NMNL_MODIFIED 1

// Every operation below works on the current netlist and does nothing
// (returning NULL or 0) when there is none or a name argument is NULL.

// Makes the netlist of that name current, reading "name.net" along the
// cell search paths on first use; NULL or "" leaves none current.
void NMNewNetlist(const char *name);
const char *NMNetlistName();
bool NMHasList();

// The stored name of the terminal when it is in a net, else NULL.
char *NMTermInList(const char *name);
// Puts term into the net of other (term leaves its old net first; other
// becomes a net of its own when it is in none); returns other's stored
// name, the handle of the net.
char *NMAddTerm(const char *term, const char *other);
void NMDeleteTerm(const char *term);
// Merges the net of term2 into the net of term1 (both must be in nets).
void NMJoinNets(const char *term1, const char *term2);
void NMDeleteNet(const char *term);

// proc(name, firstOfNet, cdata) for every terminal of every net; TRUE when
// proc stopped it by returning nonzero.
typedef int (*NMEnumNetProc)(char *name, bool firstOfNet, ClientData cdata);
bool NMEnumNets(NMEnumNetProc proc, ClientData cdata);
// proc(name, cdata) for every terminal of the net of term, term first and
// then round its ring; TRUE when stopped.
typedef int (*NMEnumTermProc)(char *name, ClientData cdata);
bool NMEnumTerms(const char *term, NMEnumTermProc proc, ClientData cdata);

// Writes the current netlist to "name.net" (asking before it overwrites an
// existing file), or to its own file when name is NULL.
void NMWriteNetlist(const char *name);
// TRUE when the caller may go on: no netlist is modified, or the user
// agrees to lose the changes.
bool NMCheckWritten();
// Offers to write every modified netlist.
void NMWriteAll();
// Throws a loaded netlist away (after a question when it is modified); the
// current one is read again from its file.
void NMFlushNetlist(const char *name);

// ---- the selected net and its highlighted points ----

// The net of term becomes the current net and its terminals' labels are
// marked by highlighted points; NULL clears the selection.
void NMSelectNet(const char *term);
// The current net: the stored name of one of its terminals, or NULL.
char *NMCurrentNet();
// Highlighted points, in the coordinates of the edit cell's root.
void NMShowPoint(const Point *p);
void NMUnshowPoint(const Point *p);
void NMClearPoints();
// The highlight redisplay procedure of the points.
void NMRedrawPoints(WindowRec *w, Plane *redrawAreas);

// ---- undo ----

#define NMUE_ADD 1          // terminal added to a net: term, a member of the net
#define NMUE_REMOVE 2       // terminal taken out: term, a member of the net it left
#define NMUE_SELECT 3       // net selected: new term, old current net
#define NMUE_NETLIST 4      // netlist changed: new name, old menu name
void NMUndo(const char *first, const char *second, int kind);
// Registers the undo client "net-list".
void NMUndoInit();

// ---- highlighting and wiring checks ----

// The router's two routing layers and its contact type, whose tiles the
// measurements count; the router's technology section hands them down when
// it ends.  Until then all three are space, so nothing is counted.
struct NMRouterTypes {
    TileType layer1;
    TileType layer2;
    TileType contact;
};
void NMSetRouterTypes(const NMRouterTypes *types);

// Highlights everything connected to the paint under the box.
void NMShowUnderBox();
// Highlights the material connected to the labels of the net of term (the
// current net when term is NULL).
void NMShowRoutedNet(const char *term);
// The show cell as a highlight in the windows of rootDef; NMUnsetCell stops it.
void NMSetShowCell(CellUse *use, CellDef *rootDef);
void NMUnsetCell();
// The highlight redisplay procedure of the show cell.
void nmShowRedisplay(WindowRec *w, Plane *redrawAreas);

// Erases the edit-cell paint connected to the paint under the box, or to
// every terminal of the current netlist.
void NMRipup();
void NMRipupList();
// Makes a net of the subcell terminals connected to the paint under the box.
void NMExtract();
// Checks every net: missing connections and shorts become feedback.
void NMVerify();
// Deletes every net that is wired completely and without a short.
void NMCull();
// Wire used by the selection, or by every net (a line per net to log).
void NMMeasureSelection();
void NMMeasureAll(FILE *log);

// ---- the netlist window, its commands and tool ----

// Registers the "netlist" window client with its commands, the highlights,
// the "netlist" tool and the undo client; at start-up, after the technology.
void NMinit();

bool NMcreate(WindowRec *w, int argc, char *argv[]);
bool NMdelete(WindowRec *w);
void NMreposition(WindowRec *w, Rect *newFrame, bool final);
void NMredisplay(WindowRec *w, Rect *surfaceArea, Rect *clipArea);
void NMcommand(WindowRec *w, TxCommand *cmd);

// The commands of the client's table, in its order, and measure.
void NMCmdAdd(WindowRec *w, TxCommand *cmd);
void NMCmdCleanup(WindowRec *w, TxCommand *cmd);
void NMCmdCull(WindowRec *w, TxCommand *cmd);
void NMCmdDnet(WindowRec *w, TxCommand *cmd);
void NMCmdDterm(WindowRec *w, TxCommand *cmd);
void NMCmdExtract(WindowRec *w, TxCommand *cmd);
void NMCmdFind(WindowRec *w, TxCommand *cmd);
void NMCmdFlush(WindowRec *w, TxCommand *cmd);
void NMCmdJoin(WindowRec *w, TxCommand *cmd);
void NMCmdNetlist(WindowRec *w, TxCommand *cmd);
void NMCmdPrint(WindowRec *w, TxCommand *cmd);
void NMCmdRipup(WindowRec *w, TxCommand *cmd);
void NMCmdSavenetlist(WindowRec *w, TxCommand *cmd);
void NMCmdShownet(WindowRec *w, TxCommand *cmd);
void NMCmdShowterms(WindowRec *w, TxCommand *cmd);
void NMCmdTrace(WindowRec *w, TxCommand *cmd);
void NMCmdVerify(WindowRec *w, TxCommand *cmd);
void NMCmdWriteall(WindowRec *w, TxCommand *cmd);
void NMCmdMeasure(WindowRec *w, TxCommand *cmd);

// Labels under the box matching the pattern, on the layers of the mask,
// left as feedback.
void NMFindLabels(const char *pattern, const TileTypeBitMask *layers);
