// cif: the paint tables of CIF planes.
#include "cif/cifPlanes.h"

// A static object's constructor fills these tables at program start, so painting needs no setup
// call.
PaintResultType CIFPaintTable[TT_MAXTYPES];
PaintResultType CIFEraseTable[TT_MAXTYPES];
TileTypeBitMask CIFSolidBits;

namespace {
struct CIFTables {
    CIFTables()
    {
        for (int t = 0; t < TT_MAXTYPES; t++) {
            CIFPaintTable[t] = 1;
            CIFEraseTable[t] = TT_SPACE;
        }
        TTMaskSetOnlyType(&CIFSolidBits, 1);
    }
};
// Static constructors in other files may run earlier and find the tables still zero.
CIFTables cifTables;
}  // namespace
