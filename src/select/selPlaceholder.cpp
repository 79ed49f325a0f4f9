// FIRST, MINIMAL FORM of the selection: its cells are not made yet.
#include "select/select.h"

CellDef *SelectDef = nullptr;

void SelectInit()
{
}

void SelectClear()
{
}
