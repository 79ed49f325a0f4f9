// Plowing's start-up.

#include "plow/plowInt.h"

void PlowInit()
{
    plowDebugInit();
}
