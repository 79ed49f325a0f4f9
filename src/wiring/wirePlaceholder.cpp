// FIRST, MINIMAL FORM of the wiring tool: the tool is not registered yet.
#include "wiring/wiring.h"

void WireInit()
{
}
