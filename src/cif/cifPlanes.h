// cif: what the output and input sides share: the paint tables of CIF
// planes, whose tiles are space (0) or material (1), and the operation
// record that computes one layer from others.
#pragma once

#include "cif/cif.h"
#include "database/database.h"

// Painting with CIFPaintTable turns every tile into material, erasing with
// CIFEraseTable into space.
extern PaintResultType CIFPaintTable[TT_MAXTYPES];
extern PaintResultType CIFEraseTable[TT_MAXTYPES];

// Operation codes.
#define CIFOP_AND 1
#define CIFOP_OR 2
#define CIFOP_GROW 3
#define CIFOP_SHRINK 4
#define CIFOP_BLOAT 5           // bloat-or
#define CIFOP_SQUARES 6
#define CIFOP_BLOATMAX 7
#define CIFOP_BLOATMIN 8
#define CIFOP_ANDNOT 9
#define CIFOP_SQUARES_G 10      // squares-grid

// One operation of a layer.
struct CIFOp {
    TileTypeBitMask paintMask;      // paint types read
    TileTypeBitMask cifMask;        // earlier layers read
    int opcode;
    int distance;                   // grow and shrink, CIF units
    int params[TT_MAXTYPES];        // bloat distance per type, or the squares parameters
    CIFOp *next;
};
