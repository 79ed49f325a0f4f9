// Plowing's start-up.

#include "commands/commands.h"
#include "plow/plowInt.h"

void PlowInit()
{
    plowDebugInit();
    CmdRegisterHandler("*plow", PlowTest);
}
