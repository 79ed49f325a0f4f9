// commands: what the files of the layout command module share.
#pragma once

#include "commands/commands.h"
#include "dbwind/dbwind.h"

// The handlers of the rows built here.
void CmdAddPath(WindowRec *w, TxCommand *cmd);
void CmdArray(WindowRec *w, TxCommand *cmd);
void CmdChild(WindowRec *w, TxCommand *cmd);
void CmdCoord(WindowRec *w, TxCommand *cmd);
void CmdDown(WindowRec *w, TxCommand *cmd);
void CmdDump(WindowRec *w, TxCommand *cmd);
void CmdEdit(WindowRec *w, TxCommand *cmd);
void CmdFeedback(WindowRec *w, TxCommand *cmd);
void CmdFlatten(WindowRec *w, TxCommand *cmd);
void CmdGetCell(WindowRec *w, TxCommand *cmd);
void CmdIdentify(WindowRec *w, TxCommand *cmd);
void CmdList(WindowRec *w, TxCommand *cmd);
void CmdListAll(WindowRec *w, TxCommand *cmd);
void CmdListTop(WindowRec *w, TxCommand *cmd);
void CmdParent(WindowRec *w, TxCommand *cmd);
void CmdPsearch(WindowRec *w, TxCommand *cmd);
void CmdShowtech(WindowRec *w, TxCommand *cmd);
void CmdTilestats(WindowRec *w, TxCommand *cmd);
void CmdTsearch(WindowRec *w, TxCommand *cmd);
void CmdWatch(WindowRec *w, TxCommand *cmd);
void CmdClockwise(WindowRec *w, TxCommand *cmd);
void CmdCopy(WindowRec *w, TxCommand *cmd);
void CmdDelete(WindowRec *w, TxCommand *cmd);
void CmdMove(WindowRec *w, TxCommand *cmd);
void CmdSelect(WindowRec *w, TxCommand *cmd);
void CmdSideways(WindowRec *w, TxCommand *cmd);
void CmdStretch(WindowRec *w, TxCommand *cmd);
void CmdUpsideDown(WindowRec *w, TxCommand *cmd);
void CmdWhat(WindowRec *w, TxCommand *cmd);
void CmdBox(WindowRec *w, TxCommand *cmd);
void CmdCorner(WindowRec *w, TxCommand *cmd);
void CmdErase(WindowRec *w, TxCommand *cmd);
void CmdExpand(WindowRec *w, TxCommand *cmd);
void CmdFill(WindowRec *w, TxCommand *cmd);
void CmdFindBox(WindowRec *w, TxCommand *cmd);
void CmdFindLabel(WindowRec *w, TxCommand *cmd);
void CmdFlush(WindowRec *w, TxCommand *cmd);
void CmdGoto(WindowRec *w, TxCommand *cmd);
void CmdGrid(WindowRec *w, TxCommand *cmd);
void CmdLabel(WindowRec *w, TxCommand *cmd);
void CmdLayers(WindowRec *w, TxCommand *cmd);
void CmdLoad(WindowRec *w, TxCommand *cmd);
void CmdXload(WindowRec *w, TxCommand *cmd);
void CmdPaint(WindowRec *w, TxCommand *cmd);
void CmdPath(WindowRec *w, TxCommand *cmd);
void CmdSave(WindowRec *w, TxCommand *cmd);
void CmdSee(WindowRec *w, TxCommand *cmd);
void CmdShell(WindowRec *w, TxCommand *cmd);
void CmdSnap(WindowRec *w, TxCommand *cmd);
void CmdTool(WindowRec *w, TxCommand *cmd);
void CmdUnexpand(WindowRec *w, TxCommand *cmd);
void CmdWire(WindowRec *w, TxCommand *cmd);
void CmdWriteAll(WindowRec *w, TxCommand *cmd);

// The selection under the box in the window showing it, of the layers
// (with less taken away); visible: only the layers the window shows.
void cmdSelectArea(const char *layers, bool less);
void cmdSelectVisible(const char *layers, bool less);

// The reference points of getcell and dump: fills use (the named cell,
// identity, expanded everywhere) and a context that places the cell in
// root coordinates; FALSE after a message.
bool cmdDumpParseArgs(const char *name, WindowRec *w, TxCommand *cmd, CellUse *use,
                      HierContext *scx);

// The window rule: a command given no window takes the only open window.
// A window of another client counts as none, so that its data is never
// taken for a layout window's.
WindowRec *cmdLayoutWindow(WindowRec *w);
// The box held within the coordinate limit; TRUE, after saying so, when
// some side had to be held.
bool cmdHoldRect(const GeoWideRect &r, Rect *held);

// Reads a line of at most len - 1 characters after a prompt: 1, or 0 at end
// of input, -1 (after a message) for a longer line.
int cmdReadAnswer(const char *prompt, char *buf, int len);
// Asks until the answer is one of the table's words (unique prefix); the
// index, or -1 at end of input, -2 for an empty line.
int cmdAsk(const char *prompt, const char *const *answers, char *buf, int len);

// Throws away a cell's changes by reading it again; FALSE when refused.
bool cmdFlushCell(CellDef *def);

// Runs what registered to run before every cell save.
void cmdBeforeSave();

// Whether a cell counts as changed for saving and leaving.
bool cmdCellChanged(CellDef *def);

// The one type numbered 6 or more that a mask holds: 0 for none, -1 for
// more than one.
int cmdMaskOneType(const TileTypeBitMask *mask);

// Sets or clears the window bits of a use's expansion; expanding closes
// its children there, so that exactly one more level shows.
void cmdExpandOneLevel(CellUse *use, int windowMask, bool expand);

// Says that the engine a command calls at this point is not in this
// version; the handlers of engine rows parse their words first.
void cmdEngineMissing(const char *command);

// The handlers of the engine rows until their engines install their own.
void CmdCalma(WindowRec *w, TxCommand *cmd);
void CmdCif(WindowRec *w, TxCommand *cmd);
void CmdExtract(WindowRec *w, TxCommand *cmd);
void CmdExtractTest(WindowRec *w, TxCommand *cmd);
void CmdExtresist(WindowRec *w, TxCommand *cmd);
void CmdPlot(WindowRec *w, TxCommand *cmd);
void CmdScaleGrid(WindowRec *w, TxCommand *cmd);

// Gives the command language's layout queries what they read of the editor.
void cmdLispInit();
