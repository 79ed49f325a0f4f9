/*
 * Interrupts go through the real handler, which has already run when raise returns, so a test can
 * check the flag at once.
 */
#include "signals/test/sigTestSupport.h"

#include <csignal>

void TestInterrupt()
{
    SigInit();
    raise(SIGINT);
}

void TestResetInterrupts()
{
    SigReset();
}
