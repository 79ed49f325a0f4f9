// What the modules above the database would do for the database benchmarks:
// nothing.  Every cell is made in memory or read from the working directory,
// so the search paths stay unset.

#include "database/database.h"
#include "main/main.h"
#include "select/select.h"
#include "windows/windows.h"

void DBWAreaChanged(CellDef *, Rect *, int, TileTypeBitMask *) {}
void DBWLabelChanged(CellDef *, char *, Rect *, int, int) {}
void DRCQueueCheck(CellDef *, int, Rect *) {}
void WindAreaChanged(WindowRec *, Rect *) {}
CellDef *SelectDef = nullptr;
char *MainSystemPath = nullptr;
char *MainCellPath = nullptr;
char *MainCellLibraryPath = nullptr;
