// Private to the allocator and the internal-error reporter.
#pragma once

// Calls of NiceAbort so far.
extern int niceAbortCount;

// Seconds NiceAbort sleeps from the eleventh report on (36000); tests
// shorten it.
extern unsigned niceAbortSleepSeconds;

// The out-of-memory report; it ends the program.
[[noreturn]] void mallocFatal();
