// irouter: the interactive router.  "iroute" connects a point (the cursor,
// a label, given coordinates) to a node (the box, a label, a rectangle,
// the selection) with one maze route in the edit cell, on the router's
// own copy of the technology's "irouter" routing style; its subcommands
// show and set those parameters and write them as a command file.
#pragma once

struct MazeParameters;
struct WindowRec;
struct TxCommand;

// Once after the technology file and MZInit: the debugging flags, the
// parameters and the "iroute" and "*iroute" commands.  The parameters, or
// NULL when the technology has no "irouter" style.
MazeParameters *IRInit();

// The commands "iroute" and "*iroute".
void IRCommand(WindowRec *w, TxCommand *cmd);
void IRTest(WindowRec *w, TxCommand *cmd);
