// FIRST, MINIMAL FORM of the extractor: nothing to set up yet.
#include "extract/extract.h"

void ExtModuleInit()
{
}
