// FIRST, MINIMAL FORM of the selection: its cells are not made yet.
#include "select/select.h"

#include "database/database.h"

CellDef *SelectDef = nullptr;

// The cell database lists the cells of the selection.
static CellDef *selSelectionProc(ClientData)
{
    return SelectDef;
}

void SelectInit()
{
    DBSetSelectionProc(selSelectionProc, nullptr);
}

void SelectClear()
{
}
