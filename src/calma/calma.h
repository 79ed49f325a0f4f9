// calma: GDS-II stream files ("Calma" files, ".strm").  The input side:
// reading a stream into cells through the current CIF input style.
#pragma once

#include <cstdio>

// Reads the whole library on the stream (the caller opens and closes it):
// every structure defines the cell of its name, its elements become paint,
// labels and uses.
void CalmaReadStream(FILE *file);

// Gives the layout commands the CIF and GDS-II readers; once at start-up.
void CalmaReadInit();
