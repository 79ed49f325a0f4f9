// main: the editor's start-up, its global settings and its orderly exit.
#pragma once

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
