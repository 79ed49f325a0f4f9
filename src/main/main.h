// main: the editor's start-up, its global settings and its orderly exit.
#pragma once

#include "utils/utils.h"

// Settings read all over the system (private string copies).
extern char *MainCellPath;          // searched first for cell files
extern char *MainCellLibraryPath;   // searched for cells after MainCellPath
extern char *MainSystemPath;        // technology, styles, colour maps, glyphs
extern char *MainTechnologyName;
extern char *MainGraphicsPort;
extern char *MainMousePort;
extern char *MainDisplayType;
extern char *MainMonitorType;
extern int MainDebugMode;           // -D

// The version and build date shown by the banner and the version command.
extern const char MainVersion[];
extern const char MainCompileDate[];

// The whole run: start-up, then the main command loop on the terminal.
int MainRun(int argc, char **argv);

// Run-time profiling is not part of this system: the switch does nothing.
void MainSetProfiling(bool on);

// The single way the program ends (but for the terminate signal's
// emergency exit): closes the display, removes the file locks, restores the
// terminal and flushes the output.
[[noreturn]] void MainExit(int status);

// ---- the modules above main ----
//
// Start-up reaches the modules built on it (the window manager first of
// them) only through this table, which the program's main file fills before
// MainRun (the table is copied); any entry may be NULL.
struct MainModuleProcs {
    // Registers the styles section; called right after the types section.
    void (*mm_stylesSection)(ClientData cd);
    // Registers the sections after connect (cifoutput to plot), in order.
    void (*mm_techSections)(ClientData cd);
    // The display styles' name the technology chose (NULL: "std").
    const char *(*mm_styleType)(ClientData cd);
    // Initialises the modules after the undo engine, in their order: the
    // window manager, the layout commands, the layout windows, ...
    void (*mm_initModules)(ClientData cd);
    // Loads a cell named on the command line into every layout window.
    void (*mm_loadCell)(const char *name, ClientData cd);
    // Sets the box to the edit cell's bounding box, when there is one.
    void (*mm_boxToEditCell)(ClientData cd);
};
void MainSetModules(const MainModuleProcs *procs, ClientData cd);

// For the tests: every setting unset, no cells named, no modules table.
void MainReset();
