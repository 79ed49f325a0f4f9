// What the tests of the extractor and of the engines built on it share.
#pragma once

#include "database/database.h"

// Reads the default technology of the source tree with the sections the
// extractor uses (once per process) and starts the checker and the
// extractor.
void ExtTestLoadTechnology();

// A new available cell named after the running test and the suffix.
CellDef *ExtTestCell(const char *suffix = "");
// Paints a layer (by name) over an area of the cell.
void ExtTestPaint(CellDef *def, const char *type, const Rect &r);
