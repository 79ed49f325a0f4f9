// What tests of the modules that poll the interrupt flag share: an
// interrupt delivered as the user's would be, through the real handler.
#pragma once

#include "signals/signals.h"

// Raises the interrupt signal with the handlers installed: the flag is set,
// or held back while interrupts are disabled.
void TestInterrupt();
// Clears the flag and any interrupt held back (SigReset).
void TestResetInterrupts();
