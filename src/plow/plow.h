// plow: plowing, which stretches and compacts layout while keeping the
// design rules.
#pragma once

#include <cstdio>

#include "tiles/tiles.h"

struct WindowRec;
struct TxCommand;

struct CellDef;

// The rule-procedure tables, the "plow" debugging client and the plow,
// straighten and *plow commands; once at start-up, after the technology.
void PlowInit();

// Plows area (def's coordinates) of def in a Manhattan direction for the
// layers, keeping the design rules; the result goes into def with undo.
// FALSE when the plowing boundary forced a smaller plow: area is then the
// area that was plowed.
bool Plow(CellDef *def, Rect *area, TileTypeBitMask layers, int direction);
// Plows the selection's paint and cells of def by *distance; FALSE when
// the boundary shortened it, *distance then the distance used.
bool PlowSelection(CellDef *def, int *distance, int direction);
// Straightens jogs in area of def, pulling material in direction.
void PlowStraighten(CellDef *def, Rect *area, int direction);

// The plowing boundary: nothing outside area of def may move; the highlight
// is drawn over rootArea in the windows on rootDef.
void PlowSetBound(CellDef *def, Rect *area, CellDef *rootDef, Rect *rootArea);
void PlowClearBound();

// Plowing's own reading of the technology's drc section (the width,
// spacing, edge and edge4way lines); its line procedure accepts every line.
void PlowDRCInit();
bool PlowDRCLine(const char *sectionName, int argc, char *argv[]);
void PlowDRCFinal();

// The plowing section: "fixed", "covered" and "drag" with a type list.
void plowTechInit();
bool PlowTechLine(const char *sectionName, int argc, char *argv[]);
void PlowTechFinal();

// Writes plowing's width and spacing rules.
void PlowTechShow(FILE *f);

// The wizard command "*plow": single plowing steps and listings on the edit
// cell under the box.
void PlowTest(WindowRec *w, TxCommand *cmd);
