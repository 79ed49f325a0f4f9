// database: what the cell database tells the modules above it.
//
// Each module registers its part (copied) when it initialises; until then,
// and with NULL, the database does without it as said.
#pragma once

#include "tiles/tiles.h"
#include "utils/utils.h"

struct CellDef;

// Redisplay of changed cells, registered by the layout windows (DBWinit):
// an area of a cell changed (types: the changed layers, NULL anything;
// DBWAreaChanged), a label changed (DBWLabelChanged), or every window is to
// be drawn again.  None: nothing is redrawn.
struct DBRedisplayProcs {
    void (*dbr_areaChanged)(CellDef *def, Rect *area, int windowMask, TileTypeBitMask *types,
                            ClientData cd);
    void (*dbr_labelChanged)(CellDef *def, char *text, Rect *rect, int position, int windowMask,
                             ClientData cd);
    void (*dbr_allChanged)(ClientData cd);
};
void DBSetRedisplayProcs(const DBRedisplayProcs *procs, ClientData cd);

// The design-rule checker's queue (DRCQueueCheck, registered by DRCInit):
// an area of a cell (none: the whole cell) is to be checked again.  None:
// nothing is queued.
typedef void (*DBCheckProc)(CellDef *def, int operation, Rect *area, ClientData cd);
void DBSetCheckProc(DBCheckProc proc, ClientData cd);
// Queues an area for checking through that registration, for the modules
// between the database and the checker (the layout commands).
void DBQueueCheck(CellDef *def, int operation, Rect *area);

// The hidden cell of the selection (SelectDef, registered by SelectInit),
// or NULL while there is none.  None: there is no selection.
typedef CellDef *(*DBSelectionProc)(ClientData cd);
void DBSetSelectionProc(DBSelectionProc proc, ClientData cd);

// The cell search path and the cell library search path, which start-up
// owns (MainCellPath, MainCellLibraryPath): the settings themselves, read at
// every search, so that a later change is seen.  None: the current
// directory alone.
void DBSetCellPaths(char *const *cellPath, char *const *libraryPath);

// Reads a cell that is not available yet: the work of DBCellLoad past its
// test of CELL_AVAILABLE.  Tests install a stand-in here; NULL: the cell
// files again.
typedef bool (*DBCellReadProc)(CellDef *def, const char *fileName, bool recordName,
                               ClientData cd);
void DBSetCellReader(DBCellReadProc proc, ClientData cd);

// For the tests: none of the registrations above, the cell files read
// again and paint recorded for undo again.  (The cells stay: tests name
// theirs after themselves.)
void DBResetClients();
