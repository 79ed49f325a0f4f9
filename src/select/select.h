// select: the selection.
//
// FIRST, MINIMAL FORM: only the start-up call and the selection cell that
// the cell database tests exist today.
#pragma once

#include "database/database.h"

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

// Adds the paint of the layers under scx's area, flattened through the
// cells expanded in every bit of xMask; nothing in this first form.
void SelectArea(HierContext *scx, TileTypeBitMask *types, int xMask);

// Selects the largest rectangle of one layer that contains scx's area and
// returns it in pArea; this first form selects nothing and returns the
// empty rectangle.
void SelectChunk(HierContext *scx, TileType type, int xMask, Rect *pArea, bool less);
