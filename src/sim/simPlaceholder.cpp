// FIRST, MINIMAL FORM of the simulator link: no tool is registered yet.
#include "sim/sim.h"

void SimRegisterTool()
{
}
