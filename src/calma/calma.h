// calma: GDS-II stream files ("Calma" files, ".strm").  The input side:
// reading a stream into cells through the current CIF input style; the
// output side: writing a cell hierarchy as a stream of the mask layers of
// the current CIF output style.
#pragma once

#include <cstdio>

// Reads the whole library on the stream (the caller opens and closes it):
// every structure defines the cell of its name, its elements become paint,
// labels and uses.
void CalmaReadStream(FILE *file);

// Gives the layout commands the CIF and GDS-II readers; once at start-up.
void CalmaReadInit();

struct CellDef;
// Writes the hierarchy under root as one library on the open stream (the
// caller closes it); TRUE when the stream reported no error.
bool CalmaWriteStream(CellDef *root, FILE *file);

// Gives the layout commands the CIF and GDS-II writers, CIF see and the
// rescaling of the output styles and rules; once at start-up.
void CalmaWriteInit();
