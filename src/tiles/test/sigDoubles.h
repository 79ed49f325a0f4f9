// Stand-ins for the interrupt flag and its disabling, so that the plane and
// paint tests need no signal handlers; TestInterrupt does what the interrupt
// signal's handler does.
#pragma once

#include "signals/signals.h"

void TestInterrupt();
// Clears the flag and any interrupt held back.
void TestResetInterrupts();
