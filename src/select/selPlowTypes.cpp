// Plowing's fixed-width layers live here, below plowing, so that the
// stretch can read them; plowing fills them when the technology is read.
#include "select/select.h"

TileTypeBitMask PlowFixedTypes;
