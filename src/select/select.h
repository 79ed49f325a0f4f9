// select: the selection.
//
// FIRST, MINIMAL FORM: only the start-up call and the selection cell that
// the cell database tests exist today.
#pragma once

struct CellDef;

// The hidden cell that holds the selection; none until it is made.
extern CellDef *SelectDef;

// Empties the selection; nothing is ever selected in this first form.
void SelectClear();

// Makes the selection's cells and registers its undo client; later calls do
// nothing.  Tells the cell database where the selection is.
void SelectInit();
