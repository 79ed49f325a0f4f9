// commands: cif, calma, plot and scalegrid.  Their words are parsed here;
// the interchange engines register what the commands call when they start.
// A file is written under a temporary name beside the one asked for, which
// it replaces only once all of it is written: a write that fails leaves
// the old file, or none, in its place.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/cmdInt.h"

#include "main/main.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

// ---- the engines' registrations ----

static CmdCifInputProcs cmdCifInput;
// The table holds null pointers until an engine registers, so a command must test this flag before
// calling through it.
static bool cmdCifInputRegistered = false;

// The table is copied, so the caller's need not outlive the call. NULL withdraws the engine: the
// old pointers stay in place, but the flag keeps the commands from using them.
void CmdRegisterCifInput(const CmdCifInputProcs *procs, ClientData)
{
    cmdCifInputRegistered = procs != nullptr;
    if (procs != nullptr) cmdCifInput = *procs;
}

static CmdCifOutputProcs cmdCifOutput;
static bool cmdCifOutputRegistered = false;

// Works as for input, with a flag of its own, so reading and writing can be available
// independently.
void CmdRegisterCifOutput(const CmdCifOutputProcs *procs, ClientData)
{
    cmdCifOutputRegistered = procs != nullptr;
    if (procs != nullptr) cmdCifOutput = *procs;
}

// ---- writing a file ----

// The name written when a command names none: the root cell's name
// without its directories.
static const char *cmdDefaultOutputName(CellDef *root)
{
    // "lib/inv" gives "inv". The result points into the cell's own name, so it mustn't be freed or
    // kept beyond it.
    const char *slash = strrchr(root->cd_name, '/');
    return slash != nullptr ? slash + 1 : root->cd_name;
}

// Writes root with the writer to the name with the extension (unless it
// ends with it), in the current directory unless the name says otherwise.
// what names the output in the message of a file that cannot be written.
static void cmdWriteFile(CellDef *root, const char *name, const char *ext, const char *what,
                         bool (*writer)(CellDef *root, FILE *f))
{
    std::string path = name;
    // The length is tested first, since the subtraction would wrap for a name shorter than the
    // extension. "top" becomes "top.cif" and "top.cif" stays, but case counts: "top.CIF" becomes
    // "top.CIF.cif".
    if (path.size() < strlen(ext) || path.compare(path.size() - strlen(ext), std::string::npos, ext) != 0)
        path += ext;
    // Expanded before the first use, so that the tests, the temporary file and the final rename
    // all go by the same path.
    path = PathExpandName(path);
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    std::string temp;
    int fd = -1;
    // A rename needs permission on the directory, not on the file it replaces. Without this test a
    // write-protected file would be replaced all the same, and a device would give way to a plain
    // file.
    if (!exists || (S_ISREG(st.st_mode) && access(path.c_str(), W_OK) == 0))
        fd = PathCreateTemp(path.c_str(), &temp);
    FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (f == nullptr) {
        // When fdopen fails the descriptor is still ours, so it is closed and the empty temporary
        // file removed. If none was created there is nothing to undo.
        if (fd >= 0) {
            close(fd);
            unlink(temp.c_str());
        }
        TxError("Cannot open %s%s to write %s\n", name, ext, what);
        return;
    }
    bool ok = (*writer)(root, f);
    // The position has to be taken while the stream is open. It counts what is still buffered, so
    // it tells how much the writer produced.
    long written = ftell(f);
    // The data is pushed out of the stream's buffer and then to the disk before the rename, so a
    // full disk shows up while the old file still exists. EINVAL and ENOTSUP mean the target can't
    // be synced at all and don't count as failures.
    if (ok && (fflush(f) != 0 || (fsync(fileno(f)) != 0 && errno != EINVAL && errno != ENOTSUP)))
        ok = false;
    // The stream is closed whether or not the writing went well, and an error reported this late
    // spoils the result too.
    if (fclose(f) != 0) ok = false;
    // An interrupted writer leaves out the cells or masks not yet done: a
    // file that only looks whole.
    if (ok && SigInterruptPending) {
        unlink(temp.c_str());
        TxError("Interrupted: nothing was written; %s is as it was.\n", path.c_str());
        return;
    }
    if (!ok) {
        unlink(temp.c_str());
        TxError("I/O error in writing file %s.\n", name);
        TxError("Nothing was written: %s is as it was.\n", path.c_str());
        return;
    }
    // A writer that refused (the style) wrote nothing: no file for that.
    if (written == 0) {
        unlink(temp.c_str());
        return;
    }
    // The temporary file lies beside the target, so the rename stays within one directory and
    // swaps the file in a single step. A reader finds either the old contents or the new.
    if (rename(temp.c_str(), path.c_str()) != 0) {
        TxError("Cannot rename %s to %s: %s\n", temp.c_str(), path.c_str(), strerror(errno));
        // Removed after the message, because unlink may change errno, which the message reports.
        unlink(temp.c_str());
        TxError("Nothing was written: %s is as it was.\n", path.c_str());
    }
}

// ---- cif ----

static const char *const cmdCifOption[] = {
    "*array layer\t\tdisplay CIF layer under box (array only)",
    "*hier layer\t\tdisplay CIF layer under box (hier only)",
    "arealabels yes|no\tenable/disable us of area label extension",
    "help\t\tprint this help information",
    "idcell yes|no\tenable/disable use of cell ID extension",
    "istyle [style]\tchange style for reading CIF to style",
    "prefix [path]\tprepend path to cell names in CIF output",
    "ostyle [style]\tchange style for writing CIF to style",
    "read file\t\tread CIF from \"file\" into edit cell",
    "see layer\t\tdisplay CIF layer under box",
    "statistics\t\tprint out statistics for CIF generator",
    "write file\t\toutput CIF for the window's root cell to \"file\"",
    "flat file\t\toutput flattened CIF for the window's root cell to \"file\"",
    nullptr,
};
// The order is that of cmdCifOption: Lookup's result is used as one of these values and also to
// fetch the option's help text.
enum {
    CIF_ARRAY, CIF_HIER, CIF_AREALABELS, CIF_HELP, CIF_IDCELL, CIF_ISTYLE, CIF_PREFIX,
    CIF_OSTYLE, CIF_READ, CIF_SEE, CIF_STATS, CIF_WRITE, CIF_FLAT
};

// Entries that begin with a star are left out unless wizard is set. They stay in the table, so the
// positions match the enum in either case.
static void cmdCifHelp(bool wizard)
{
    TxPrintf("CIF commands have the form \":cif option\",");
    TxPrintf(" where option is one of:\n");
    for (int i = 0; cmdCifOption[i] != nullptr; i++)
        if (wizard || cmdCifOption[i][0] != '*') TxPrintf("    %s\n", cmdCifOption[i]);
    TxPrintf("If no option is given, CIF is output for the");
    TxPrintf(" root cell.\n");
}

// The file a read option names, opened along the cell search path with the
// extension (and, failing that, as given when alsoPlain); NULL when neither
// opens.
static FILE *cmdOpenForReading(const char *name, const char *ext, bool alsoPlain)
{
    // The name with the extension goes first, so "chip" finds "chip.strm" before a plain "chip"
    // anywhere on the path. The caller has to close the stream.
    FILE *f = PathOpen(name, "r", ext, MainCellPath, nullptr, nullptr);
    if (f == nullptr && alsoPlain) f = PathOpen(name, "r", nullptr, MainCellPath, nullptr, nullptr);
    return f;
}

// The work goes in stages: the word count is checked for the option, then the options that don't
// depend on the output engine, or test for an engine themselves, are handled, and the remaining
// ones share a single test for the output engine.
void CmdCif(WindowRec *w, TxCommand *cmd)
{
    w = cmdLayoutWindow(w);
    if (w == nullptr) {
        TxError("Point to a window first\n");
        return;
    }
    CellDef *root = ((CellUse *)w->w_surface)->cu_def;
    // A bare "cif" writes the window's root cell under its own name: root "lib/inv" goes to
    // "inv.cif" in the current directory.
    if (cmd->tx_argc == 1) {
        if (!cmdCifOutputRegistered)
            cmdEngineMissing("cif");
        else
            cmdWriteFile(root, cmdDefaultOutputName(root), ".cif", "CIF", cmdCifOutput.CIFWrite);
        return;
    }
    int option = Lookup(cmd->tx_argv[1], cmdCifOption);
    if (option < 0) {
        TxError("\"%s\" isn't a valid cif option.\n", cmd->tx_argv[1]);
        cmdCifHelp(false);
        return;
    }
    int argc = cmd->tx_argc;
    bool ok;
    // The counts include the command and the option, so "cif read file" is 3. The options with an
    // optional argument accept 2 as well.
    switch (option) {
    case CIF_ARRAY:
    case CIF_HIER:
    case CIF_SEE:
    case CIF_READ:
    case CIF_WRITE:
    case CIF_FLAT: ok = argc == 3; break;
    case CIF_AREALABELS:
    case CIF_IDCELL:
    case CIF_ISTYLE:
    case CIF_OSTYLE:
    case CIF_PREFIX: ok = argc <= 3; break;
    default: ok = true; break;
    }
    // -1 stands for no answer given. Otherwise the position in yesNo is the new setting, 0 for no
    // and 1 for yes, so the order of that list matters.
    int answer = -1;
    if (ok && (option == CIF_AREALABELS || option == CIF_IDCELL) && argc == 3) {
        static const char *const yesNo[] = {"no", "yes", nullptr};
        answer = Lookup(cmd->tx_argv[2], yesNo);
        ok = answer >= 0;
    }
    if (!ok) {
        TxError("Wrong arguments in \"cif %s\" command:\n", cmd->tx_argv[1]);
        TxError("    :cif %s\n", cmdCifOption[option]);
        TxError("Try \":cif help\" for more help.\n");
        return;
    }
    switch (option) {
    case CIF_ARRAY:
    case CIF_HIER:
    case CIF_SEE: {
        CellDef *boxRoot;
        Rect box;
        // The area and its root come from the box, which need not be in the window whose root cell
        // the write options use.
        if (!DBWGetBox(&boxRoot, &box)) {
            TxError("Use the box to select the area in");
            TxError(" which you want to see CIF.\n");
            return;
        }
        if (!cmdCifOutputRegistered)
            cmdEngineMissing("cif");
        else if (option == CIF_SEE)
            (*cmdCifOutput.CIFSeeLayer)(boxRoot, &box, cmd->tx_argv[2]);
        else
            (*cmdCifOutput.CIFSeeHierLayer)(boxRoot, &box, cmd->tx_argv[2], option == CIF_ARRAY,
                                            option == CIF_HIER);
        return;
    }
    case CIF_AREALABELS:
        // Without an answer the setting is left alone and just reported.
        if (answer >= 0) CIFDoAreaLabels = answer;
        TxPrintf("Output of CIF area labels is now %s\n", CIFDoAreaLabels ? "enabled" : "disabled");
        return;
    case CIF_IDCELL:
        if (answer >= 0) CIFDoCellIdLabels = answer;
        TxPrintf("Output of CIF cell ID labels is now %s\n",
                 CIFDoCellIdLabels ? "enabled" : "disabled");
        return;
    case CIF_HELP: cmdCifHelp(argc >= 3 && strcmp(cmd->tx_argv[2], "wizard") == 0); return;
    case CIF_PREFIX:
        // The old prefix is released before it is replaced. With no path given, it becomes NULL,
        // which clears it.
        if (CIFPathPrefix != nullptr) freeZamix(CIFPathPrefix);
        CIFPathPrefix = argc == 3 ? StrDup(nullptr, cmd->tx_argv[2]) : nullptr;
        return;
    case CIF_ISTYLE:
        if (!cmdCifInputRegistered) {
            cmdEngineMissing("cif");
            return;
        }
        (*cmdCifInput.CIFSetReadStyle)(argc == 3 ? cmd->tx_argv[2] : nullptr);
        return;
    case CIF_READ: {
        // No second try without the extension here, unlike calma, so the message names just the
        // one file.
        FILE *f = cmdOpenForReading(cmd->tx_argv[2], ".cif", false);
        if (f == nullptr) {
            TxError("Cannot open %s.cif to read CIF.\n", cmd->tx_argv[2]);
            return;
        }
        if (cmdCifInputRegistered)
            (*cmdCifInput.CIFReadFile)(f);
        else
            cmdEngineMissing("cif");
        // The stream is closed here whether or not an engine read from it, so the engine must
        // leave it open.
        fclose(f);
        return;
    }
    default: break;
    }
    // The options still to be handled all call into the output engine, so one test covers them.
    if (!cmdCifOutputRegistered) {
        cmdEngineMissing("cif");
        return;
    }
    switch (option) {
    // A missing style name is passed on as NULL, leaving it to the engine what to do without one.
    case CIF_OSTYLE: (*cmdCifOutput.CIFSetOutputStyle)(argc == 3 ? cmd->tx_argv[2] : nullptr); return;
    case CIF_STATS: (*cmdCifOutput.CIFPrintStats)(); return;
    case CIF_WRITE:
        cmdWriteFile(root, cmd->tx_argv[2], ".cif", "CIF", cmdCifOutput.CIFWrite);
        return;
    // Differs from write in the writer alone: naming, temporary file and error handling are the
    // same.
    case CIF_FLAT:
        cmdWriteFile(root, cmd->tx_argv[2], ".cif", "CIF", cmdCifOutput.CIFWriteInverted);
        return;
    default: return;
    }
}

// ---- calma ----

static const char *const cmdCalmaOption[] = {
    "help\t\tprint this help information",
    "flatten\t\toutput arrays as individual subuses (like in CIF)",
    "labels\t\tcause labels to be output when writing GDS-II",
    "lower\t\tallow both upper and lower case in labels",
    "noflatten\t\toutput arrays intact; don't flatten",
    "nolabels\t\tlabels won't be output with GDS-II",
    "nolower\tconvert all labels to upper case",
    "read file\t\tread Calma GDS-II format from \"file\"\n\t\t\tinto edit cell",
    "write file\t\toutput Calma GDS-II format to \"file\"\n\t\t\tfor the window's root cell",
    nullptr,
};
// The values are positions in cmdCalmaOption, so the two must be kept in the same order.
enum {
    CALMA_HELP, CALMA_FLATTEN, CALMA_LABELS, CALMA_LOWER, CALMA_NOFLATTEN, CALMA_NOLABELS,
    CALMA_NOLOWER, CALMA_READ, CALMA_WRITE
};

static void cmdCalmaHelp()
{
    TxPrintf("Calma commands have the form \":calma option\",");
    TxPrintf(" where option is one of:\n");
    for (int i = 0; cmdCalmaOption[i] != nullptr; i++)
        if (cmdCalmaOption[i][0] != '*') TxPrintf("    %s\n", cmdCalmaOption[i]);
    TxPrintf("If no option is given, a CALMA GDS-II stream file is\n");
    TxPrintf("    produced for the root cell.\n");
    TxPrintf("The current CIF output style (\"cif ostyle\") is used\n");
    TxPrintf("    to select the mask layers output by :calma write.\n");
    TxPrintf("The current CIF input style (\"cif istyle\") is used\n");
    TxPrintf("    to select the mask layers read by :calma read.\n");
}

// Follows the pattern of CmdCif with the same registered engines. Most options here just set a
// flag and report it, so they work even when no engine has registered.
void CmdCalma(WindowRec *w, TxCommand *cmd)
{
    w = cmdLayoutWindow(w);
    if (w == nullptr) {
        TxError("Point to a window first\n");
        return;
    }
    CellDef *root = ((CellUse *)w->w_surface)->cu_def;
    // A bare "calma" takes its file name from the root cell, as a bare "cif" does, but with the
    // extension ".strm".
    if (cmd->tx_argc == 1) {
        if (!cmdCifOutputRegistered)
            cmdEngineMissing("calma");
        else
            cmdWriteFile(root, cmdDefaultOutputName(root), ".strm", "Calma stream output",
                         cmdCifOutput.CalmaWriteStream);
        return;
    }
    int option = Lookup(cmd->tx_argv[1], cmdCalmaOption);
    if (option < 0) {
        TxError("\"%s\" isn't a valid calma option.\n", cmd->tx_argv[1]);
        cmdCalmaHelp();
        return;
    }
    int argc = cmd->tx_argc;
    bool ok;
    // As in CmdCif, the command and the option are counted. Options not named here take further
    // words and ignore them.
    switch (option) {
    case CALMA_FLATTEN:
    case CALMA_NOFLATTEN:
    case CALMA_LABELS:
    case CALMA_NOLABELS: ok = argc == 2; break;
    case CALMA_READ:
    case CALMA_WRITE: ok = argc == 3; break;
    default: ok = true; break;
    }
    if (!ok) {
        TxError("Wrong number of arguments in \"calma\" command.");
        TxError("  Try \":calma help\" for help.\n");
        return;
    }
    switch (option) {
    case CALMA_HELP: cmdCalmaHelp(); return;
    case CALMA_FLATTEN:
        // Nothing is written at this point. The setting is a global that stays until noflatten
        // resets it.
        CalmaExpandArrays = true;
        TxPrintf("Each element of an array will be output individually\n");
        TxPrintf("in .strm files\n");
        return;
    case CALMA_NOFLATTEN:
        CalmaExpandArrays = false;
        TxPrintf("Arrays will be output intact in .strm files\n");
        return;
    case CALMA_LABELS:
        CalmaOutputLabels = true;
        TxPrintf("Labels will be output in .strm files\n");
        return;
    case CALMA_NOLABELS:
        CalmaOutputLabels = false;
        TxPrintf("Labels won't be output in .strm files\n");
        return;
    case CALMA_LOWER:
        CalmaAllowLower = true;
        TxPrintf("Labels in .strm file will be output as upper and lower case\n");
        return;
    case CALMA_NOLOWER:
        CalmaAllowLower = false;
        TxPrintf("Labels in .strm file will be converted to upper case\n");
        return;
    case CALMA_READ: {
        // The name is also tried as given, so a stream file with another extension can be read by
        // its full name, which is why the message mentions both.
        FILE *f = cmdOpenForReading(cmd->tx_argv[2], ".strm", true);
        if (f == nullptr) {
            TxError("Cannot open %s.strm or %s to read Calma GDS-II.\n", cmd->tx_argv[2],
                    cmd->tx_argv[2]);
            return;
        }
        if (cmdCifInputRegistered)
            (*cmdCifInput.CalmaReadStream)(f);
        else
            cmdEngineMissing("calma");
        // Closed on both paths, so this stream too remains the caller's while the engine reads it.
        fclose(f);
        return;
    }
    // Write is the one option left. It goes through cmdWriteFile, so an existing stream file
    // survives a failed or interrupted run.
    default:
        if (!cmdCifOutputRegistered)
            cmdEngineMissing("calma");
        else
            cmdWriteFile(root, cmd->tx_argv[2], ".strm", "Calma stream output",
                         cmdCifOutput.CalmaWriteStream);
        return;
    }
}

// ---- plot ----

static const char *const cmdPlotOption[] = {
    "postscript file [layers]    generate PostScript file for what's\n"
    "                                     underneath the box",
    "gremlin file [layers]\t     generate gremlin file for what's\n"
    "\t\t                     underneath the box",
    "versatec [size [layers]]    generate plot on Versatec printer, size\n"
    "\t\t                     inches wide for layers underneath box",
    "pnm file [scale [layers]]   generate PNM file for what's\n"
    "\t\t                     underneath the box",
    "parameters [name value]     set or print out plotting parameters",
    "help                        print this help information",
    nullptr,
};
// Kept in the order of cmdPlotOption, whose entries also serve as the usage text when the
// arguments are wrong.
enum { PLOT_POSTSCRIPT, PLOT_GREMLIN, PLOT_VERSATEC, PLOT_PNM, PLOT_PARAMETERS, PLOT_HELP };

static const CmdPlotProcs *cmdPlotProcs = nullptr;

// Unlike the CIF tables, this one isn't copied: the pointer is kept, so the engine's table must
// stay valid as long as it is registered. NULL withdraws it.
void CmdRegisterPlot(const CmdPlotProcs *procs, ClientData)
{
    cmdPlotProcs = procs;
}

void CmdPlot(WindowRec *, TxCommand *cmd)
{
    // -3 marks a missing option, apart from a word that isn't found, so a bare "plot" prints the
    // help without a complaint.
    int option = cmd->tx_argc < 2 ? -3 : Lookup(cmd->tx_argv[1], cmdPlotOption);
    if (option < 0 || option == PLOT_HELP) {
        if (option != -3 && option != PLOT_HELP)
            TxError("\"%s\" isn't a valid plot option.\n", cmd->tx_argv[1]);
        TxPrintf("The \"plot\" commands are:\n");
        for (int i = 0; cmdPlotOption[i] != nullptr; i++) TxPrintf("    plot %s\n", cmdPlotOption[i]);
        return;
    }
    int argc = cmd->tx_argc;
    const char *help = cmdPlotOption[option];
    // Handled before the cursor and box are looked at, since parameters need neither. A name
    // without a value, 3 words, is refused: 2 print the settings and 4 change one.
    if (option == PLOT_PARAMETERS) {
        if (argc != 2 && argc != 4) {
            TxError("Wrong arguments:\n    plot %s\n", help);
            return;
        }
        if (cmdPlotProcs == nullptr)
            cmdEngineMissing("plot");
        else if (argc == 2)
            (*cmdPlotProcs->printParams)();
        else
            (*cmdPlotProcs->setParam)(cmd->tx_argv[2], cmd->tx_argv[3]);
        return;
    }

    // The other types plot what lies under the box in the cursor's window.
    Point point;
    // The window is the one under the cursor, not the one the command came from; its layers and
    // expanded cells decide what is plotted.
    WindowRec *w = DBWGetPoint(&point, nullptr);
    if (w == nullptr) {
        TxError("The cursor must be over a layout window to plot.\n");
        return;
    }
    CellDef *boxRoot;
    Rect box;
    // The box is used below as an area in the window's root cell, which makes sense only if both
    // have the same root.
    if (!DBWGetBox(&boxRoot, &box) || boxRoot != ((CellUse *) w->w_surface)->cu_def) {
        TxError("The box and cursor must appear in the same window\n");
        TxError("    for plotting.  The box indicates the area to\n");
        TxError("    plot, and the cursor's window tells which\n");
        TxError("    cells are expanded and unexpanded).\n");
        return;
    }
    // Where the optional layer list stands among the words: 3 in "plot postscript out metal1", but
    // 4 for pnm, whose scale comes before it.
    int layersWord;
    switch (option) {
    case PLOT_POSTSCRIPT:
    case PLOT_GREMLIN:
        if (argc < 3 || argc > 4) {
            TxError("Wrong number of arguments:\n    plot %s\n", help);
            return;
        }
        layersWord = 3;
        break;
    // Both words are optional here and no file is named, so "plot versatec" alone is enough. A
    // layer list can be given only after a size.
    case PLOT_VERSATEC:
        if (argc > 4) {
            TxError("Too many arguments:\n    plot %s\n", help);
            return;
        }
        layersWord = 3;
        break;
    default: // pnm
        if (argc > 5) {
            TxError("Too many arguments:\n    plot %s\n", help);
            return;
        }
        if (argc < 3) {
            TxError("Too few arguments:\n    plot %s\n", help);
            return;
        }
        layersWord = 4;
        break;
    }
    // What the window shows: its layers and subcells, and its labels when
    // it draws them at all.
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    // A copy, so the changes below affect the plot and not what the window shows.
    TileTypeBitMask layers = data->visibleTypes;
    // The label bit is taken out first and returns only if labels are switched on and their size
    // isn't negative.
    TTMaskClearType(&layers, L_LABEL);
    TTMaskSetType(&layers, L_CELL);
    if ((data->flags & DBW_SEELABELS) && data->labelSize >= 0) TTMaskSetType(&layers, L_LABEL);
    // A list that can't be parsed ends the command here, before the missing engine is reported and
    // before anything is plotted.
    if (argc > layersWord && !CmdParseLayers(cmd->tx_argv[layersWord], &layers)) return;
    if (cmdPlotProcs == nullptr) {
        cmdEngineMissing("plot");
        return;
    }
    HierContext scx;
    // The search starts at the window's root with the identity transform, so the box can be used
    // as it is and the results come out in root coordinates.
    scx.scx_use = (CellUse *) w->w_surface;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = box;
    scx.scx_trans = GeoIdentityTransform;
    switch (option) {
    case PLOT_POSTSCRIPT:
        (*cmdPlotProcs->plotPS)(cmd->tx_argv[2], &scx, &layers, data->windowMask);
        break;
    case PLOT_GREMLIN:
        (*cmdPlotProcs->plotGremlin)(cmd->tx_argv[2], &scx, &layers, data->windowMask);
        break;
    // A size left out is passed as 0.0, which leaves the choice to the engine. The scale of pnm
    // below is treated likewise, one word further on.
    case PLOT_VERSATEC:
        (*cmdPlotProcs->plotVersatec)(&scx, &layers, data->windowMask,
                                      argc > 2 ? PortAtof(cmd->tx_argv[2]) : 0.0);
        break;
    default:
        (*cmdPlotProcs->plotPNM)(cmd->tx_argv[2], &scx, &layers, data->windowMask,
                                 argc > 3 ? PortAtof(cmd->tx_argv[3]) : 0.0);
        break;
    }
}

// ---- scalegrid ----

void CmdScaleGrid(WindowRec *, TxCommand *cmd)
{
    std::string a, b;
    bool ok = false;
    // The ratio may come as one word or two: "1:2", "1/2" and "1 2" mean the same. A colon is
    // looked for first, and the slash only if there is none.
    if (cmd->tx_argc == 2) {
        const char *word = cmd->tx_argv[1];
        const char *sep = strchr(word, ':');
        if (sep == nullptr) sep = strchr(word, '/');
        if (sep != nullptr) {
            // For "1:2" the separator is at position 1, so a is "1" and b is "2". Here ok says
            // merely that there are two parts; whether they are numbers is tested below.
            a.assign(word, sep - word);
            b = sep + 1;
            ok = true;
        }
    } else if (cmd->tx_argc == 3) {
        a = cmd->tx_argv[1];
        b = cmd->tx_argv[2];
        ok = true;
    }
    // The engines divide by both numbers: only positive ones reach them.
    ok = ok && StrIsInt(a.c_str()) && StrIsInt(b.c_str()) && StrToIntClamped(a.c_str()) > 0 &&
         StrToIntClamped(b.c_str()) > 0;
    if (!ok) {
        TxError("Usage:  scalegrid a b, where a and b are integers\n");
        return;
    }
    // All engines are checked before the first call, so the reading side can't be rescaled while
    // the writing side keeps its old grid.
    if (!cmdCifInputRegistered || !cmdCifOutputRegistered) {
        cmdEngineMissing("scalegrid");
        return;
    }
    // The three calls below get the same pair, so that reading, writing and the design rules stay
    // on one scale.
    int na = StrToIntClamped(a.c_str()), nb = StrToIntClamped(b.c_str());
    (*cmdCifInput.CIFReadTechScale)(na, nb);
    (*cmdCifOutput.CIFTechOutputScale)(na, nb);
    (*cmdCifOutput.DRCTechRescale)(na, nb);
    // The cast comes before the division: 1 and 2 print 0.500, where whole numbers would give 0.
    TxPrintf("Zamix internal unit scaled by %.3f\n", (double)na / nb);
}
