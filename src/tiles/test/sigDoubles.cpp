/*
 * Keeps an interrupt flag that tests can raise by hand: while interrupts are disabled, a raised
 * one waits in deferred, and the outermost enable puts it back into the flag.
 */
#include "tiles/test/sigDoubles.h"

volatile sig_atomic_t SigInterruptPending = 0;
static int depth = 0;
static int deferred = 0;

void SigDisableInterrupts()
{
    if (depth == 0) {
        deferred = SigInterruptPending;
        SigInterruptPending = 0;
    }
    depth++;
}

void SigEnableInterrupts()
{
    if (depth == 1) {
        SigInterruptPending = deferred;
        deferred = 0;
    }
    if (depth > 0)
        depth--;
}

void TestInterrupt()
{
    if (depth != 0)
        deferred = 1;
    else
        SigInterruptPending = 1;
}

void TestResetInterrupts()
{
    SigInterruptPending = 0;
    deferred = 0;
    depth = 0;
}
