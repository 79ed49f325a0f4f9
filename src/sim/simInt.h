// What only the simulator link's own files share: the child process and its
// pipes, the names of layout nodes, the selected nodes and the commands.
#pragma once

#include <string>

#include "database/database.h"
#include "utils/utils.h"

struct WindowRec;
struct TxCommand;

// ---- the simulator process and its pipes ----

// Nonzero while a child simulator runs.
extern int SimRsimRunning;
// Nonzero when the simulator answered "YES" to "has_coords": it knows
// transistor terminals by coordinate names.
extern int SimHasCoords;

// The size of the reply buffer; one byte of it stays free for a terminator.
#define SIM_BUFSIZE 4352
// The longest prompt kept (its field holds a terminator too).
#define SIM_PROMPTSIZE 32
// The command and node-name buffers.
#define SIM_CMDSIZE 256
// A reply line must end within this many bytes.
#define SIM_LINESIZE 256

// argv: "rsim", the options and the netlist, NULL-ended.  Always 0.
int SimStartSimulator(char *argv[]);
// noInteract: only the first contact (startrsim); else the dialogue (rsim).
int SimTalkToSimulator(int noInteract);
// 0 normally, -1 when the wait for the child failed.
int SimStopSimulator();
// One line "command node\n" (a node name's trailing '#' dropped); FALSE
// when nothing was sent (no simulator, a line too long, a failed write).
bool SimWriteNodeCommand(const char *command, const char *node);
// 1 with *line the next reply line; 1 with *line NULL at the prompt; 0
// with *line NULL on failure.
int SimGetReplyLine(char **line);
// Prints the reply's lines up to the prompt; FALSE on a failure.
bool SimPrintReply();
void SimPrintStartHelp();

// Waits for output and appends it to buf after *used bytes (at most
// SIM_BUFSIZE - 1 in all): the count read, 0 at end of file, negative on
// an error or when the wait was given up (SIM_GAVE_UP).
int SimFillBuffer(char *buf, int *used);
#define SIM_GAVE_UP (-2)

// ---- names of layout nodes ----

// Transistor terminals get coordinate names "@=" ... while set.
extern int SimCoordMode;
// Set by SimTileNodeName when the hierarchical search must stop.
extern int SimSearchAborted;
// Node names at which the search stops; not in use while SimAbortNamesEmpty.
extern HashTable SimAbortNames;
extern int SimAbortNamesEmpty;
// The abort names already reported in the current walk.
extern HashTable SimAbortReported;
// Node aliases collected while getnode's aliases are on.
extern HashTable SimAliasNames;
extern int SimUseAliases;

// The name of the node of the type at the context's point (a 1 x 1 area of
// the root use), as extraction names it from the root; in buf (SIM_CMDSIZE).
char *SimNodeNameOfType(HierContext *scx, TileType type, int xMask, char *buf);
// 1 when name a is preferred over name b.
int SimPreferName(const char *a, const char *b);
// Ends a walk: the node regions go and the tile marks are reset.
void SimClearMarks();

// The hierarchical tile search that keeps the path of uses it went down.
int SimTreeSrTiles(HierContext *scx, const TileTypeBitMask *mask, int xMask,
                   DBTreeTileFunc fn, ClientData cdata);
void SimInitScxStack();
void SimPushScx(const HierContext *scx);
void SimPopScx();
// The use identifiers of the stack, oldest first, each followed by "/".
std::string SimStackPath();

// ---- the selected nodes ----

struct SimSelNode {
    char *name;                 // private copy
    Rect area;                  // of the selection tile it was found from (a copy:
                                // the tile may be gone by the time it is labelled)
    const char *value;          // "RSIM=0", "RSIM=1", "RSIM=X" or "?"
    SimSelNode *next;
};

// The list must be rebuilt from the selection.
extern int SimRecomputeSel;

// The selected nodes, newest first (NULL for none); names are entered in
// the caller's node-name table.
SimSelNode *SimGetSelectedNodes(HashTable *names);
// 1 when every node was handled.
int SimRunOnSelection(const char *command);
void SimLabelNodeValues(WindowRec *w);
void SimPutValueLabels(SimSelNode *list, CellDef *root);
int SimPutLabel(CellDef *def, const Rect *rect, int position, const char *text, TileType type);
void SimClearValueLabels();
SimSelNode *SimPrintSelNodeNames();
SimSelNode *SimPrintSelShortNames();
// The node command the word names (unique prefix), NULL for none.
const char *SimLookupNodeCmd(const char *word);
void SimToolButton(WindowRec *w, TxCommand *cmd);

// ---- the commands ----

void CmdRsim(WindowRec *w, TxCommand *cmd);
void CmdStartRsim(WindowRec *w, TxCommand *cmd);
void CmdSimCmd(WindowRec *w, TxCommand *cmd);
void CmdGetNode(WindowRec *w, TxCommand *cmd);

