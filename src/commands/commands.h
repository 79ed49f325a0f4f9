// commands: the layout command set. The command table of the "layout"
// window client with the handlers of its rows, and the routines every
// layout command shares: layer lists, saving a cell with its file-name
// dialogue, the window captions, the question before leaving with
// modified cells.
#pragma once

#include "database/database.h"
#include "textio/textio.h"
#include "windows/windows.h"

// Builds the command module's layer masks and gives the layout windows the
// command table; once at start-up, after the window module and before the
// layout windows.
void CmdInit();

// Engines install the handlers of their rows of the layout command table;
// FALSE when no row has that name.  A row without a handler answers that
// its engine is not available in this version.
typedef void (*CmdHandlerProc)(WindowRec *w, TxCommand *cmd);
bool CmdRegisterHandler(const char *name, CmdHandlerProc proc);

// Called before every cell save (the simulator link erases its value
// labels there so that they are never saved); none until one registers.
void CmdRegisterBeforeSave(void (*proc)(ClientData cdata), ClientData cdata);

// Called before every select command (the simulator link then finds its
// selected nodes again); none until one registers.
void CmdRegisterSelectChanged(void (*proc)(ClientData cdata), ClientData cdata);

// The layout use of the first selected cell, with its transform to its root
// (trans may be NULL); none when no cell is selected.
CellUse *CmdGetSelectedCell(Transform *trans);

// Every type but space and the subcell bit: the layers and the labels.
extern TileTypeBitMask CmdAllButSubcellBits;

// Parses a layer list ("m1,poly", "*,-m1", "$", "labels", ...); FALSE after
// a message.
bool CmdParseLayers(const char *text, TileTypeBitMask *mask);

// Writes a cell under its own file or the name (asking for one when it has
// none); a new name renames the cell after a successful write when
// tryRename.  Interactive dialogues read answers; end of input is "no".
// stamped: the caller brought the timestamps up to date (DBUpdateStamps).
void CmdSaveCell(CellDef *def, const char *name, bool noninteractive, bool tryRename,
                 bool stamped = false);

// Captions "<root> EDITING <edit cell>" or "<root> [NOT BEING EDITED]".
void CmdSetWindCaption(CellUse *editUse, CellDef *rootDef);

// The layout window under the cursor, with the point (and the area of its
// pixel) in its root or edit-cell coordinates; NULL after a message.
WindowRec *CmdGetRootPoint(Point *point, Rect *area);
WindowRec *CmdGetEditPoint(Point *point, Rect *area);

// TRUE when leaving the program may go on.
bool CmdWarnWrite();

// TRUE after a message when the text holds a control character, a
// character with the high bit set, or one of the illegal characters.
bool CmdIllegalChars(const char *text, const char *illegal, const char *what);

// Puts a label on the box in the edit cell: position -1 lets the database
// choose, type -1 attaches it to the paint under it.
void CmdLabelProc(const char *text, int position, TileType type);

// The box tool's paint button.
void CmdPaintEraseButton(WindowRec *w, TxCommand *cmd);

// ---- the CIF and GDS-II readers ----
//
// What "cif read", "cif istyle" and "calma read" call, and the input side
// of "scalegrid"; the interchange engines register them when they
// initialise.  Until then those forms say their engine is missing.
struct CIFReadStyle;
struct CmdCifInputProcs {
    void (*CIFReadFile)(FILE *file);
    CIFReadStyle *(*CIFSetReadStyle)(const char *name);
    void (*CIFReadTechScale)(int a, int b);
    void (*CalmaReadStream)(FILE *file);
};
void CmdRegisterCifInput(const CmdCifInputProcs *procs, ClientData cdata);

// ---- the CIF and GDS-II writers ----
//
// What "cif" alone and its write, flat, see, *hier, *array, ostyle and
// statistics forms, "calma" alone and "calma write", and the output side
// of "scalegrid" call; the interchange engines register them when they
// initialise.  The writers write to the open file they are given and leave
// it open; TRUE when no error occurred.
struct CIFStyle;
struct CmdCifOutputProcs {
    bool (*CIFWrite)(CellDef *root, FILE *f);
    bool (*CIFWriteInverted)(CellDef *root, FILE *f);
    bool (*CIFSeeLayer)(CellDef *root, const Rect *area, const char *layer);
    bool (*CIFSeeHierLayer)(CellDef *root, const Rect *area, const char *layer, bool arrays,
                            bool subcells);
    void (*CIFPrintStats)();
    CIFStyle *(*CIFSetOutputStyle)(const char *name);
    void (*CIFTechOutputScale)(int a, int b);
    void (*DRCTechRescale)(int a, int b);
    bool (*CalmaWriteStream)(CellDef *root, FILE *f);
};
void CmdRegisterCifOutput(const CmdCifOutputProcs *procs, ClientData cdata);

// ---- the plotter ----
//
// What "plot" calls, which the plot module registers when it initialises;
// until then the command says that its engine is missing.
struct CmdPlotProcs {
    void (*plotPS)(const char *file, HierContext *scx, TileTypeBitMask *layers, int xMask);
    void (*plotGremlin)(const char *file, HierContext *scx, TileTypeBitMask *layers, int xMask);
    void (*plotVersatec)(HierContext *scx, TileTypeBitMask *layers, int xMask, double inches);
    void (*plotPNM)(const char *file, HierContext *scx, TileTypeBitMask *layers, int xMask,
                    double scale);
    void (*printParams)();
    void (*setParam)(const char *name, const char *value);
};
void CmdRegisterPlot(const CmdPlotProcs *procs, ClientData cdata);

// ---- settings of engines not built yet ----
//
// The switches that the layout commands set for engines which do not
// exist in this version.  They keep their engines' names and starting
// values, one file per engine, so that each engine takes its file over.

// The circuit extractor (cmdSetExtract.cpp): option bits of "extract do"
// and "extract no", warning bits of "extract warn".
#define EXT_DOADJUST 1
#define EXT_DOCAPACITANCE 2
#define EXT_DOCOUPLING 4
#define EXT_DORESISTANCE 8
#define EXT_DOLENGTH 16
#define EXT_DOALL 31
#define EXT_WARNDUP 1
#define EXT_WARNLABELS 2
#define EXT_WARNFETS 4
extern int ExtOptions;
extern int ExtDoWarn;

// The extractor's operations that the extract command calls, which the
// extractor registers when it starts; until then the command says that its
// engine is missing.
struct CmdExtractProcs {
    void (*extractChanged)(CellUse *rootUse);
    void (*extractAll)(CellUse *rootUse);
    void (*extractCell)(CellDef *def, const char *outName, bool doLength);
    void (*extractParents)(CellUse *use);
    void (*listParents)(CellUse *use);
    void (*selectStyle)(const char *name);
    void (*uniqueAll)(CellUse *rootUse, bool all);
    void (*lengthDriver)(const char *name);
    void (*lengthReceiver)(const char *name);
    void (*lengthForget)();
};
void CmdRegisterExtract(const CmdExtractProcs *procs, ClientData cdata);

// The resistance extractor: the option word of "extresist", its two
// tolerances and the types its net copy follows from each type.
extern int ResOptions;
extern float ResTolerance;
extern float ResRCTolerance;
extern TileTypeBitMask ResCopyMask[TT_MAXTYPES];
// What "extresist" runs, which the resistance extractor registers when it
// starts: the full run over the box's cell (ResOptions already holds "all"
// or not), and the net at the box's lower-left corner on a layer.  Until
// then those forms say that their engine is missing.
struct CmdResisProcs {
    void (*runAll)();
    void (*boxNet)(TileType type);
};
void CmdRegisterResis(const CmdResisProcs *procs);

// The switches of the CIF and GDS-II writers (cmdSetCif.cpp).
extern int CIFDoAreaLabels;
extern int CIFDoCellIdLabels;
extern char *CIFPathPrefix;         // private copy, NULL for none
extern int CalmaOutputLabels;
extern int CalmaAllowLower;
extern int CalmaExpandArrays;

