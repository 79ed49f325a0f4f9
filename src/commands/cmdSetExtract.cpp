// commands: the settings of the circuit extractor and of the resistance
// extractor that their commands set; the extractors take them over.

#include "commands/commands.h"

int ExtOptions = EXT_DOALL;
int ExtDoWarn = EXT_WARNDUP | EXT_WARNFETS;

int ResOptions = 0x20c;
float ResTolerance = 1.0;
float ResRCTolerance = 1.0;
TileTypeBitMask ResCopyMask[TT_MAXTYPES];
