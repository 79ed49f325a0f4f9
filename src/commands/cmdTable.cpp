// commands: the command table of the "layout" window client.  Every row
// exists with its help text; rows whose engine lives above this module get
// their handler when the engine initialises, and rows of commands still to
// be written say so.

#include <cstring>
#include <string>

#include "commands/cmdInt.h"

#include "textio/textio.h"
#include "utils/utils.h"

namespace {

// Ties each command word to its help text and handler, and hands the whole table to the layout
// window client. CmdInit copies the row texts into a lookup table in the same order, so the row
// number that comes back to cmdDispatch picks the matching entry. Handlers can be put in later by
// name through CmdRegisterHandler, and a row still without one answers with a message. A separate
// hook, also set by registration, is run by the save code before a cell is written.
enum CmdKind {
    CMD_BUILT,      // handled here
    CMD_ALIAS,      // runs the row after it
    CMD_ENGINE,     // handled by an engine that installs its handler
    CMD_LATER,      // not written yet
};

struct CmdRow {
    // The command name must come first and end at a space, tab or newline, because cmdNameLength
    // cuts it there for registration and messages. In "get\tor" the name is the three letters
    // before the tab.
    const char *text;       // "name args\thelp", as help prints it
    // Decides only whether the row passes on to the next one and which message a row without
    // handler gives. Whether a command runs depends on proc alone, so an engine row needs no
    // change of kind once its handler is in.
    CmdKind kind;
    // May be nullptr; cmdDispatch tests it before each call. Some engine rows start with a handler
    // from this module, which a later registration replaces.
    CmdHandlerProc proc;
};

// In the order of the help listing.
CmdRow cmdRows[] = {
    {"*coord\t\t\tshow coordinates of various things", CMD_BUILT, CmdCoord},
    {"*extract [args]\tdebug the circuit extractor", CMD_ENGINE, CmdExtractTest},
    {"*garoute cmd [args]\tdebug the gate-array router", CMD_ENGINE, nullptr},
    {"*groute cmd [args]\tdebug the global router", CMD_ENGINE, nullptr},
    {"*iroute subcmd [args]\tdebug the interactive router", CMD_ENGINE, nullptr},
    {"*mzroute subcmd [args]\tdebug the maze router", CMD_ENGINE, nullptr},
    {"*plow cmd [args]\tdebug plowing", CMD_ENGINE, nullptr},
    {"*psearch plane count\tinvoke point search over box area", CMD_BUILT, CmdPsearch},
    {"*showtech [file]\tprint internal technology tables", CMD_BUILT, CmdShowtech},
    {"*tilestats [file]\tprint statistics on tile utilization", CMD_BUILT, CmdTilestats},
    {"*tsearch plane count\tinvoke area search over box area", CMD_BUILT, CmdTsearch},
    {"*watch [plane]\t\tenable verbose tile plane redisplay", CMD_BUILT, CmdWatch},
    {"addpath [path]\t\tappend to current search path", CMD_BUILT, CmdAddPath},
    {"array xsize ysize OR array xlo xhi ylo yhi\n"
     "\t\t\tarray everything in selection",
     CMD_BUILT, CmdArray},
    {"box [dir [amount]]\tmove box dist units in direction or (with\n"
     "\t\t\tno arguments) show box size",
     CMD_BUILT, CmdBox},
    {"calma option\t\tCalma GDS-II stream file processor; type\n"
     "\t\t\t\":calma help\" for information on options",
     CMD_ENGINE, CmdCalma},
    {"child [cellname]\t\tlist names of child cells", CMD_BUILT, CmdChild},
    {"cif option\t\tCIF processor; type \":cif help\"\n"
     "\t\t\tfor information on options",
     CMD_ENGINE, CmdCif},
    {"clockwise [deg]\t\trotate selection and box clockwise", CMD_BUILT, CmdClockwise},
    {"copy [dir [amount]]\tcopy selection:  what used to be at box\n"
     "     to x y\t\tlower-left will be copied at cursor location (or,\n"
     "\t\t\tcopy will appear amount units in dir from original);\n"
     "\t\t\tsecond form will copy to location x y",
     CMD_BUILT, CmdCopy},
    {"corner d1 d2 [layers]\tmake L-shaped wires inside box, filling\n"
     "\t\t\tfirst in direction d1, then in d2",
     CMD_BUILT, CmdCorner},
    {"delete\t\t\tdelete everything in selection", CMD_BUILT, CmdDelete},
    {"down\t\tload selected cell into a window", CMD_BUILT, CmdDown},
    {"drc option\t\tdesign rule checker; type \":drc help\"\n"
     "\t\t\tfor information on options",
     CMD_ENGINE, nullptr},
    {"dump cell [child refPointC] [parent refPointP]\n"
     "\t\t\tcopy contents of cell into edit cell, so that\n"
     "\t\t\trefPointC (or lower left) of cell is at refPointP\n"
     "\t\t\t(or box lower-left); refPoints are either labels\n"
     "\t\t\tor a pair of coordinates (e.g, 100 200)",
     CMD_BUILT, CmdDump},
    {"edit\t\t\tuse selected cell as new edit cell", CMD_BUILT, CmdEdit},
    {"erase [layers]\t\terase mask information", CMD_BUILT, CmdErase},
    {"expand [toggle]\t\texpand everything under box, or toggle\n"
     "\t\t\texpanded/unexpanded cells in selection",
     CMD_BUILT, CmdExpand},
    {"ext option\t\tor", CMD_ALIAS, nullptr},
    {"extract option\t\tcircuit extractor; type \":extract help\"\n"
     "\t\t\tfor information on options",
     CMD_ENGINE, CmdExtract},
    {"extresist [args]\tpatch .ext file with resistance info", CMD_ENGINE, CmdExtresist},
    {"feedback option\t\tfind out about problems; type \":feedback help\"\n"
     "\t\t\tfor information on options",
     CMD_BUILT, CmdFeedback},
    {"fill dir [layers]\tfill layers from one side of box to other", CMD_BUILT, CmdFill},
    {"findbox [zoom]\t\tcenter the window on the box and optionally zoom in", CMD_BUILT, CmdFindBox},
    {"findlabel lab\t\tset the box to the location of this label", CMD_BUILT, CmdFindLabel},
    {"flatten destname\tflatten edit cell into cell destname", CMD_BUILT, CmdFlatten},
    {"flush [cellname]\tflush changes to cellname (edit cell default)", CMD_BUILT, CmdFlush},
    {"get\tor", CMD_ALIAS, nullptr},
    {"getcell cell [child refPointC] [parent refPointP]\n"
     "\t\t\tget cell as a subcell of the edit cell, so that\n"
     "\t\t\trefPointC (or lower left) of cell is at refPointP\n"
     "\t\t\t(or box lower-left); refPoints are either labels\n"
     "\t\t\tor a pair of coordinates (e.g, 100 200)",
     CMD_BUILT, CmdGetCell},
    {"getnode option\tget node names of all selected paint", CMD_ENGINE, nullptr},
    {"goto nodename\tgoto the node named nodename", CMD_BUILT, CmdGoto},
    {"grid [xSpacing [ySpacing [xOrigin yOrigin]]]\n"
     "\t\t\ttoggle grid on/off (and set parameters)",
     CMD_BUILT, CmdGrid},
    {"identify use_id\t\tset the use identifier of the selected cell", CMD_BUILT, CmdIdentify},
    {"iroute [subcmd [args]]\troute from cursor to box; type \":iroute help\"\n"
     "\t\t\tfor information on subcommands",
     CMD_ENGINE, nullptr},
    {"label str [pos [layer]]\tplace a label", CMD_BUILT, CmdLabel},
    {"layers\t\t\tprint names of layers for this technology", CMD_BUILT, CmdLayers},
    // The command language's builtin list takes the typed word first: the
    // row is reached as "(zamix list)".
    {"list [cellname]\t\tlist names of selected cells\n"
     "\t\t\t(the language's list hides it: type (zamix list))",
     CMD_BUILT, CmdList},
    {"listall\t\t\tlist names of loaded cells", CMD_BUILT, CmdListAll},
    {"listtop\t\t\tlist names of top level cells", CMD_BUILT, CmdListTop},
    {"load [cellname]\t\tload a cell into a window", CMD_BUILT, CmdLoad},
    {"move [dir [amount]]\tmove box and selection, either by amount\n"
     "      to x y\t\tin dir, or pick up by box lower-left and put\n"
     "\t\t\tdown at cursor position; second form will\n"
     "\t\t\tput box at location x y",
     CMD_BUILT, CmdMove},
    {"paint layers\t\tpaint mask information", CMD_BUILT, CmdPaint},
    {"path [search|cell|sys] [[+]path]\n"
     "\t\t\tset or print search paths",
     CMD_BUILT, CmdPath},
    {"parent [cellname]\t\tlist names of parent cells", CMD_BUILT, CmdParent},
    {"plot type [args]\thardcopy plotting; type \"plot help\"\n"
     "\t\t\tfor information on types and args",
     CMD_ENGINE, CmdPlot},
    {"plow option [args]\tstretching and compaction; type \":plow help\"\n"
     "\t\t\tfor information on options",
     CMD_ENGINE, nullptr},
    {"rsim [options] filename\t\trun Rsim under Zamix", CMD_ENGINE, nullptr},
    {"save [filename]\t\tsave edit cell on disk", CMD_BUILT, CmdSave},
    {"scalegrid a b\t\tscale zamix units vs. lambda by a / b", CMD_ENGINE, CmdScaleGrid},
    {"see [no] layers|allSame\tchange what's displayed in the window", CMD_BUILT, CmdSee},
    {"select [option]\t\tchange selection; type \":select help\"\n"
     "\t\t\tfor information on options",
     CMD_BUILT, CmdSelect},
    {"shell [command]\t\texecute a command in a subshell", CMD_BUILT, CmdShell},
    {"sideways\t\tflip selection and box sideways", CMD_BUILT, CmdSideways},
    {"simcmd cmd\t        send a command to Rsim, applying it to selected paint", CMD_ENGINE, nullptr},
    {"snap [on|off]\tcause box to snap to window's grid when moved by cursor", CMD_BUILT, CmdSnap},
    {"straighten direction\tstraighten jogs by pulling in direction", CMD_ENGINE, nullptr},
    {"startrsim [options] file    start Rsim and return to Zamix", CMD_ENGINE, nullptr},
    {"stretch [dir [amount]]\tstretch box and selection", CMD_BUILT, CmdStretch},
    {"tool [name|info]\tchange layout tool or print info about what\n"
     "\t\t\tbuttons mean for current tool",
     CMD_BUILT, CmdTool},
    {"unexpand\t\tunexpand subcells under box", CMD_BUILT, CmdUnexpand},
    {"upsidedown\t\tflip selection and box upside down", CMD_BUILT, CmdUpsideDown},
    {"what\t\t\tprint out information about what's selected", CMD_BUILT, CmdWhat},
    {"wire option [args]\twiring-style user interface; type\n"
     "\t\t\t\":wire help\" for information on options",
     CMD_BUILT, CmdWire},
    {"writeall [force]\twrite out all modified cells to disk", CMD_BUILT, CmdWriteAll},
    {"xload [cellname]\tload a cell into a window unexpanded", CMD_BUILT, CmdXload},
};

// The table of texts has one entry more than this, for the ending nullptr.
const int cmdNumRows = (int) (sizeof cmdRows / sizeof cmdRows[0]);

// The row texts for lookup and help, NULL-ended.
const char *cmdTable[sizeof cmdRows / sizeof cmdRows[0] + 1];

// The name of a row: its text up to the first blank.
size_t cmdNameLength(const char *text)
{
    // If there is no blank at all, the whole text counts as the name.
    return strcspn(text, " \t\n");
}

// The row is an index into cmdTable, which works for cmdRows too because CmdInit fills both in the
// same order. The handler is looked up at the moment of the call, so one registered after CmdInit
// takes effect at once.
void cmdDispatch(int row, WindowRec *w, TxCommand *cmd, ClientData)
{
    if (row < 0 || row >= cmdNumRows) return;
    // An alias must stand directly before the row it runs: "ext" goes to "extract" and "get" to
    // "getcell". Only one step is taken, so an alias of an alias would not reach a handler. The
    // bound keeps an alias in the last row from reading past the table.
    if (cmdRows[row].kind == CMD_ALIAS && row + 1 < cmdNumRows) row++;
    const CmdRow &r = cmdRows[row];
    if (r.proc != nullptr) {
        (*r.proc)(w, cmd);
        return;
    }
    // The name isn't null-ended inside the row text, so its length is carried along; the precision
    // in "%.*s" has to be an int.
    int n = (int) cmdNameLength(r.text);
    if (r.kind == CMD_ENGINE)
        cmdEngineMissing(std::string(r.text, n).c_str());
    else
        TxError("The \"%.*s\" command is not available in this version.\n", n, r.text);
}

} // namespace

// The simulator commands use this message too, once their own words have been checked.
void cmdEngineMissing(const char *command)
{
    TxError("The engine of the \"%s\" command is not available in this version.\n", command);
}

// Puts proc into the row of that name, in place of any handler already there, and gives false if
// no row has the name. Passing nullptr brings back the message of a missing handler. Use the full
// name and not an alias: cmdDispatch leaves an alias row before it looks at proc, so a handler
// stored there would not run.
bool CmdRegisterHandler(const char *name, CmdHandlerProc proc)
{
    size_t length = strlen(name);
    for (CmdRow &r : cmdRows) {
        // Equal lengths are required as well as equal letters; otherwise "ext" would also match
        // "extract" and "extresist". The star is part of the name, so "plow" and "*plow" are
        // separate rows.
        if (cmdNameLength(r.text) == length && strncmp(r.text, name, length) == 0) {
            r.proc = proc;
            return true;
        }
    }
    return false;
}

// There is one slot, not a list: a second registration replaces the first, and nullptr turns the
// hook off.
static void (*cmdBeforeSaveProc)(ClientData) = nullptr;
static ClientData cmdBeforeSaveData = nullptr;

void CmdRegisterBeforeSave(void (*proc)(ClientData cdata), ClientData cdata)
{
    cmdBeforeSaveProc = proc;
    cmdBeforeSaveData = cdata;
}

// CmdSaveCell calls this before it asks for a name, so the hook runs even when the user then gives
// up the save. With nothing registered it does nothing.
void cmdBeforeSave()
{
    if (cmdBeforeSaveProc != nullptr) (*cmdBeforeSaveProc)(cmdBeforeSaveData);
}

// Empty until CmdInit has run. It is a copy, so later changes to DBAllButSpaceBits don't reach it
// unless CmdInit runs again.
TileTypeBitMask CmdAllButSubcellBits;

// Anything that uses CmdAllButSubcellBits or expects layout commands to be found has to come after
// this call. Handlers may be registered before or after it, since it leaves the procs in cmdRows
// alone.
void CmdInit()
{
    CmdAllButSubcellBits = DBAllButSpaceBits;
    // Subcells are taken out and labels put in, so the mask covers paint and labels but no cells.
    TTMaskClearType(&CmdAllButSubcellBits, L_CELL);
    TTMaskSetType(&CmdAllButSubcellBits, L_LABEL);

    // Only the text pointers are copied. Registering a handler changes no text, so this table
    // doesn't have to be filled again afterwards.
    for (int i = 0; i < cmdNumRows; i++) cmdTable[i] = cmdRows[i].text;
    cmdTable[cmdNumRows] = nullptr;
    // Static, so that the structure still exists after CmdInit returns, as its address is handed
    // over. The lambdas capture nothing, which lets them turn into plain function pointers; they
    // drop the client data that the functions behind them don't take.
    static const DBWCommandProcs procs = {
        cmdTable,
        cmdDispatch,
        [](CellUse *editUse, CellDef *rootDef, ClientData) { CmdSetWindCaption(editUse, rootDef); },
        [](ClientData) { return CmdWarnWrite(); },
        [](WindowRec *w, TxCommand *cmd, ClientData) { CmdPaintEraseButton(w, cmd); },
    };
    DBWSetCommandProcs(&procs, nullptr);
    cmdLispInit();
}
