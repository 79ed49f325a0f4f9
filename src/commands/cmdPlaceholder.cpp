// FIRST, MINIMAL FORM of the layout command set: no command and no mask
// exists yet, so there is nothing to build.
#include "commands/commands.h"

void CmdInit()
{
}
