// select: the selection.
//
// FIRST, MINIMAL FORM: only the start-up call and the selection cell that
// the cell database tests exist today.
#pragma once

#include "database/database.h"

struct CellDef;

// The fixed-width layers: plowing fills it from the technology's plowing
// section (every contact among them); the stretch reads it.
extern TileTypeBitMask PlowFixedTypes;

// The hidden cell that holds the selection; none until it is made.
extern CellDef *SelectDef;

// Empties the selection; nothing is ever selected in this first form.
void SelectClear();

// Makes the selection's cells and registers its undo client; later calls do
// nothing.  Tells the cell database where the selection is.
void SelectInit();
