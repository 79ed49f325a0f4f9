// The editor's start-up, in a fixed order: the early set-up, the command
// line, the technology, the display, the modules, the start-up command
// files; and its orderly exit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "database/database.h"
#include "graphics/graphics.h"
#include "lisp/lisp.h"
#include "main/main.h"
#include "main/mainInt.h"
#include "misc/misc.h"
#include "signals/signals.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

// Takes the program from its arguments to the command loop and out again, with MainRun calling the
// stages in order. Settings pass between the stages as global strings: mainInitBeforeArgs puts in
// defaults and guesses, mainDoArgs overwrites them from the options, and mainInitAfterArgs fills
// the gaps before it starts what depends on them. Modules built on top are reached only through
// the mainModules table, which must be set before MainRun. The orderly end is MainExit, whose two
// steps are guarded by flags so that each happens once.
char *MainCellPath = nullptr;
char *MainCellLibraryPath = nullptr;
char *MainSystemPath = nullptr;
char *MainTechnologyName = nullptr;
char *MainGraphicsPort = nullptr;
char *MainMousePort = nullptr;
char *MainDisplayType = nullptr;
char *MainMonitorType = nullptr;
int MainDebugMode = 0;

// Cells are pushed at the front, so the last one named comes first. Each node owns its name
// string, which is freed once the cell has been handed to the loader.
List *mainCellList = nullptr;
// Kept apart from the list because the list is in reverse order; this cell's file may supply the
// technology.
char *mainFirstCellName = nullptr;
bool mainSaveImage = false;

static char *mainObjectFile = nullptr;
static char *mainSaveFile = nullptr;

// The display was closed, and the locks and terminal given back: each is
// done once, whichever way the program ends.
static bool mainDisplayClosed = false;
static bool mainCleanedUp = false;

#define MAIN_CELL_EXT ".zmx"

static const char mainUsage[] =
    "Usage:  zamix [-g gPort] [-d devType] [-m monType] [-i tabletPort] [-D] "
    "[-F objFile saveFile] [-T technology] [file]\n";

// ---- the modules above main ----

static MainModuleProcs mainModules = {};
static ClientData mainModulesCd = nullptr;

void MainSetModules(const MainModuleProcs *procs, ClientData cd)
{
    RegisterProcs(&mainModules, &mainModulesCd, procs, cd);
}

// ---- the end ----

static void mainCloseDisplay()
{
    if (mainDisplayClosed) return;
    // Set before the call, so an exit started from inside the close procedure does not enter it a
    // second time; mainCleanUp does the same with its own flag.
    mainDisplayClosed = true;
    if (GrCloseProc != nullptr) (*GrCloseProc)();
}

static void mainCleanUp()
{
    if (mainCleanedUp) return;
    mainCleanedUp = true;
    flock_remove_all();
    TxResetTerminal();
}

// The display is closed before the terminal is given back. exit() then runs mainAtExit, which
// finds the clean-up already done and does nothing.
void MainExit(int status)
{
    mainCloseDisplay();
    mainCleanUp();
    fflush(stderr);
    fflush(stdout);
    exit(status);
}

static void mainExitProc(int status, ClientData)
{
    MainExit(status);
}

static void mainEmergencySave(ClientData)
{
    DBEmergencySave();
}

// Covers a plain exit() that did not come through MainExit: locks and terminal are still given
// back, but the display is left alone.
static void mainAtExit()
{
    mainCleanUp();
}

void mainSetExitHandler()
{
    // atexit would add the handler again on each call, so a repeated MainRun in one process
    // registers it just once.
    static bool registered = false;
    if (!registered) {
        registered = true;
        atexit(mainAtExit);
    }
}

void mainFinished()
{
    MainExit(0);
}

// ---- profiling ----

void MainSetProfiling(bool)
{
}

// Runs ahead of the real option parsing and looks at every word after the program name, even one
// that is another option's value. Only the first two characters count, so "-Pxyz" matches as well.
void mainScanProfileOption(int argc, char **argv)
{
    MainSetProfiling(false);
    for (int i = 1; i < argc; i++)
        if (strncmp(argv[i], "-P", 2) == 0) MainSetProfiling(true);
}

// ---- the early set-up ----

void mainFindCad()
{
    // The expanded path is not used: what matters is whether ~cad can be expanded at all, since
    // the library and system paths set later start from it.
    char buf[95];
    const char *src = "~cad";
    char *dst = buf;
    if (PathExpand(&src, &dst, sizeof buf) < 0) {
        TxError("Could not find ~cad - Zamix unable to find its system startup files.\n");
        MainExit(1);
    }
}

void mainInitBeforeArgs(int argc, char **argv)
{
    // Only an unset path gets the default, so a value put there before MainRun is kept.
    if (MainCellPath == nullptr) StrDup(&MainCellPath, ".");
    // The settings that the modules below read where they are.
    DBSetCellPaths(&MainCellPath, &MainCellLibraryPath);
    // The address is handed over because MainSystemPath receives its value only later, in
    // mainInitAfterArgs.
    TechSetSystemPath(&MainSystemPath);
    mainScanProfileOption(argc, argv);
    TxInit();
    TxSetExitProc(mainExitProc, nullptr);
    TxSetTerminal();
    DoubleInit();
    LispInit();
    TxPrintf("\nZamix %s - Compiled on %s.", MainVersion, MainCompileDate);
    TxPrintf("\n");
    mainFindCad();

    char *graphics, *mouse, *display, *monitor;
    // The guess comes first and FindDisplay gets the addresses of the four results, so it can
    // replace them. What remains is copied into the settings, where the command line may still
    // override it.
    GrGuessDisplayType(&graphics, &mouse, &display, &monitor);
    FindDisplay(nullptr, "displays", ". ~cad/lib/", &graphics, &mouse, &display, &monitor);
    StrDup(&MainGraphicsPort, graphics);
    StrDup(&MainMousePort, mouse);
    StrDup(&MainDisplayType, display);
    StrDup(&MainMonitorType, monitor);
}

// ---- the command line ----

char *mainArgValue(int *pargc, char ***pargv, const char *what)
{
    // Read before ArgGetValue, which is given the position itself and may move it on to the next
    // word.
    char letter = (*pargv)[0][1];
    char *value = ArgGetValue(pargc, pargv, what);
    if (value == nullptr) return nullptr;
    // A value starting with '-' is taken for the next option after a forgotten value: "-T -D" is
    // refused, not read as a technology called "-D".
    if (value[0] == '-') {
        TxError("Bad name after '-%c' option: '%s'\n", letter, value);
        return nullptr;
    }
    return value;
}

// The value of an option, or the end of the program.
static char *mainNeedValue(int *pargc, char ***pargv, const char *what)
{
    // Callers can use the result unchecked, since a missing or bad value ends the program here.
    char *value = mainArgValue(pargc, pargv, what);
    if (value == nullptr) MainExit(1);
    return value;
}

static void mainAddCell(const char *word)
{
    char *name = StrDup(nullptr, word);
    size_t len = strlen(name);
    size_t extLen = strlen(MAIN_CELL_EXT);
    // Cuts the extension so that "inv" and "inv.zmx" name the same cell: length 7 minus 4 puts the
    // terminator at index 3. A word that is only ".zmx" is kept whole, as cutting it would leave
    // an empty name.
    if (len > extLen && strcmp(name + len - extLen, MAIN_CELL_EXT) == 0) name[len - extLen] = '\0';
    // A separate copy, because the list's own string is freed after the cell is loaded.
    if (mainFirstCellName == nullptr) StrDup(&mainFirstCellName, name);
    List *node = (List *) mallocZamix(sizeof(List));
    node->list_first = (ClientData) name;
    node->list_next = mainCellList;
    mainCellList = node;
}

void mainDoArgs(int argc, char **argv)
{
    bool mouseGiven = false;   // -i came: later -g options leave the mouse port
    int left = argc - 1;       // words after the current one
    char **word = argv;

    while (left > 0) {
        word++;
        left--;
        char *w = *word;
        if (w[0] != '-') {
            mainAddCell(w);
            continue;
        }
        // A lone "-" has the terminator here and ends up as an unknown option.
        switch (w[1]) {
            case 'D':
                MainDebugMode = 1;
                break;
            case 'P':
                // Chosen already by mainScanProfileOption.
                break;
            case 'F': {
                // Uses mainArgValue, not mainNeedValue, so that a missing name still reaches the
                // fuller message about -F below.
                char *object = mainArgValue(&left, &word, "executable");
                char *save = nullptr;
                // The second name is always the whole next word. The position is moved by hand so
                // that the main loop does not take that word for a cell.
                if (object != nullptr && left > 0) {
                    left--;
                    word++;
                    save = *word;
                }
                if (object == nullptr || save == nullptr || save[0] == '-') {
                    TxError("-F requires load and save file names, e.g.,");
                    TxError(" \"-F zamix zamixsave\"\n");
                    MainExit(1);
                }
                StrDup(&mainObjectFile, object);
                StrDup(&mainSaveFile, save);
                mainSaveImage = true;
                break;
            }
            case 'T':
                StrDup(&MainTechnologyName, mainNeedValue(&left, &word, "technology"));
                break;
            case 'd':
                StrDup(&MainDisplayType, mainNeedValue(&left, &word, "display type"));
                break;
            case 'g': {
                char *port = mainNeedValue(&left, &word, "tty name");
                StrDup(&MainGraphicsPort, port);
                // The mouse port follows -g only until -i is seen, so "-i a -g b" and "-g b -i a"
                // both end with mouse a and graphics b.
                if (!mouseGiven) StrDup(&MainMousePort, port);
                break;
            }
            case 'i':
                StrDup(&MainMousePort, mainNeedValue(&left, &word, "tty name"));
                mouseGiven = true;
                break;
            case 'm':
                StrDup(&MainMonitorType, mainNeedValue(&left, &word, "monitor type"));
                break;
            default:
                TxError("Unknown option: '%s'\n", w);
                TxError("%s", mainUsage);
                MainExit(1);
        }
    }
}

// ---- the main initialisation ----

// The styles section stands right after the types section.
static void mainAddStylesSection(void)
{
    // The hook given to DBTechAddClients takes no arguments, so the client data is fetched from
    // mainModulesCd here.
    if (mainModules.mm_stylesSection != nullptr) (*mainModules.mm_stylesSection)(mainModulesCd);
}

// Every section of the technology file with its clients, in this order:
// tech, version, planes, types, styles, contact, compose, connect, then
// those of the modules above (cifoutput to plot).
static void mainAddTechSections()
{
    DBTechAddClients(mainAddStylesSection);
    if (mainModules.mm_techSections != nullptr) (*mainModules.mm_techSections)(mainModulesCd);
}

// The display styles' name the technology chose.
static const char *mainStyleType()
{
    // "std" serves both when the table has no such entry and when the entry returns NULL.
    const char *type = nullptr;
    if (mainModules.mm_styleType != nullptr) type = (*mainModules.mm_styleType)(mainModulesCd);
    return type != nullptr ? type : "std";
}

// Reads a start-up command file when it exists.
static void mainSourceFile(const char *name)
{
    // A file that cannot be opened is passed over in silence, which makes every start-up file
    // optional.
    FILE *f = PathOpen(name, "r", nullptr, ".", nullptr, nullptr);
    if (f == nullptr) return;
    TxDispatch(f);
    fclose(f);
}

void mainInitAfterArgs()
{
    flock_init();

    // The technology: -T, else the one the first named cell's file records.
    if (MainTechnologyName == nullptr && mainFirstCellName != nullptr) {
        const char *recorded = DBFileTechName(mainFirstCellName);
        if (recorded != nullptr) StrDup(&MainTechnologyName, recorded);
    }
    // The last resort, when -T was not given and no technology came from the first cell's file.
    // From here on the name is never NULL, which the steps below rely on.
    if (MainTechnologyName == nullptr) StrDup(&MainTechnologyName, "scmos");
    LispSetTech(MainTechnologyName);

    // The fixed text takes 39 characters and the terminator one more, so 64 spare bytes are
    // enough: "scmos" needs 45 of the 69 allocated.
    size_t len = strlen(MainTechnologyName) + 64;
    char *libPath = (char *) mallocZamix(len);
    snprintf(libPath, len, "~cad/lib/zamix/%s ~cad/lib/zamix/tutorial", MainTechnologyName);
    StrDup(&MainCellLibraryPath, libPath);
    freeZamix(libPath);
    StrDup(&MainSystemPath, ". ~cad/lib/zamix/sys ~cad/lib/zamix/sys/current");

    if (MainGraphicsPort == nullptr) StrDup(&MainGraphicsPort, "/dev/null");
    // Must follow the line above: with neither port given, the mouse port copies the "/dev/null"
    // just stored.
    if (MainMousePort == nullptr) StrDup(&MainMousePort, MainGraphicsPort);

    SigSetDebugMode(MainDebugMode != 0);
    SigSetEmergencySave(mainEmergencySave, nullptr);
    SigInit();
    if (!GrSetDisplay(MainDisplayType, MainGraphicsPort, MainMousePort)) MainExit(1);

    TechInit();
    // The sections need their clients before TechLoad reads the technology file.
    mainAddTechSections();
    if (!TechLoad(MainTechnologyName)) {
        TxError("Cannot load technology \"%s\"\n", MainTechnologyName);
        // A failure, not a normal end.
        MainExit(1);
    }
    if (DBTechName != nullptr) {
        TxPrintf("Using technology \"%s\"", DBTechName);
        if (DBTechVersion != nullptr) TxPrintf(", version %s.", DBTechVersion);
        TxPrintf("\n");
        if (DBTechDescription != nullptr) TxPrintf("%s\n", DBTechDescription);
    }

    // Asked for only after TechLoad, because the technology chooses the style name. The success
    // values differ: GrLoadStyles returns 0, while GrReadCMap and GrLoadCursors return true.
    if (GrLoadStyles(mainStyleType(), ".", MainSystemPath) != 0) MainExit(1);
    if (!GrReadCMap(mainStyleType(), nullptr, MainMonitorType, ".", MainSystemPath)) MainExit(1);
    if (!GrLoadCursors(".", MainSystemPath)) MainExit(1);
    if (GrSetCursorProc != nullptr) (*GrSetCursorProc)(0);

    UndoInit();
    if (mainModules.mm_initModules != nullptr) (*mainModules.mm_initModules)(mainModulesCd);

    // Start-up commands go to the window under this point, or to the
    // layout client when there is none.
    TxSetPoint(100, 100, WIND_UNKNOWN_WINDOW);
    // Read before the check for -F, so a saved image already includes the effects of the system
    // file but not those of the user's own files.
    mainSourceFile("~cad/lib/zamix/sys/.zamix");

    // With -F the run ends inside this block, so the personal start-up files, the named cells and
    // the command loop are not reached.
    if (mainSaveImage) {
        if (GrFlushProc != nullptr) (*GrFlushProc)();
        // Closed before the image is written; the flag keeps MainExit from closing the display
        // again.
        mainCloseDisplay();
        TxPrintf("Saving load image in file '%s' ...", mainSaveFile);
        // The message has no newline yet, so it is flushed to be seen while the saving goes on.
        fflush(stdout);
        if (!SaveImage(mainObjectFile, mainSaveFile)) TxError("\nCannot save load image.\n");
        MainExit(1);
    }

    if (GrFlushProc != nullptr) (*GrFlushProc)();

    const char *home = getenv("HOME");
    if (home != nullptr) {
        // sizeof counts the terminator, so the size is exact: a HOME of "/u/a" gives 4 + 8 = 12
        // bytes.
        size_t n = strlen(home) + sizeof "/.zamix";
        char *name = (char *) mallocZamix(n);
        snprintf(name, n, "%s/.zamix", home);
        mainSourceFile(name);
        freeZamix(name);
    }
    // Read after the system and home files, so that its commands have the last word.
    mainSourceFile(".zamix");

    // The last named first, so that the first named ends up shown.
    while (mainCellList != nullptr) {
        // The popped string now belongs to this loop and is freed even when no loader is
        // installed.
        char *name = (char *) ListPop(&mainCellList);
        if (mainModules.mm_loadCell != nullptr) (*mainModules.mm_loadCell)(name, mainModulesCd);
        freeZamix(name);
    }

    if (mainModules.mm_boxToEditCell != nullptr) (*mainModules.mm_boxToEditCell)(mainModulesCd);
    UndoFlush();
    TxClearPoint();
}

// ---- the run ----

int MainRun(int argc, char **argv)
{
    // Registered before any other stage, so that an exit() during start-up also gives back the
    // locks and the terminal.
    mainSetExitHandler();
    mainInitBeforeArgs(argc, argv);
    mainDoArgs(argc, argv);
    mainInitAfterArgs();
    TxDispatch(nullptr);
    // Ends the process through MainExit, so the return below is not reached.
    mainFinished();
    return 0;
}

// ---- for the tests ----

void MainReset()
{
    // A NULL source leaves each pointer unset, so the next start-up applies its defaults again,
    // such as "." for MainCellPath.
    for (char **s : {&MainCellPath, &MainCellLibraryPath, &MainSystemPath, &MainTechnologyName,
                     &MainGraphicsPort, &MainMousePort, &MainDisplayType, &MainMonitorType,
                     &mainFirstCellName, &mainObjectFile, &mainSaveFile})
        StrDup(s, nullptr);
    MainDebugMode = 0;
    while (mainCellList != nullptr) freeZamix(ListPop(&mainCellList));
    mainSaveImage = false;
    MainSetModules(nullptr, nullptr);
}
