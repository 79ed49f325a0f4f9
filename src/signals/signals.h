// signals: the interrupt flag and the other flags that signal handlers set.
// Handlers never do real work: they set these flags, and the main loop and
// long operations read them at points where stopping is safe.
#pragma once

#include <csignal>

#include "utils/utils.h"

// An interrupt asks the running operation to stop early; it keeps the work
// done so far.  Long operations poll it.
extern volatile sig_atomic_t SigInterruptPending;
// Input came (the input-ready signal).
extern volatile sig_atomic_t SigInputArrived;
// The window size changed; cleared by window redisplay.
extern volatile sig_atomic_t SigWindowResized;
// While set, arriving input counts as an interrupt (set by the main loop
// only around the background design-rule check).
extern volatile sig_atomic_t SigInterruptOnInput;
// The terminate signal arrived: the modified cells are to be written to
// their emergency copies and the program is to end (SigCheckTerminate).
extern volatile sig_atomic_t SigTerminatePending;

// Installs the handlers; once, after the technology is chosen and before
// the display is opened.
void SigInit();

// Stretches that must not stop half-way; pairs nest and must balance.  An
// interrupt that arrives, or is pending, inside the outermost stretch is
// held back and becomes SigInterruptPending again at its end.
void SigDisableInterrupts();
void SigEnableInterrupts();

// Asynchronous-input notification on a descriptor (off with -D).
void SigWatchFile(int fd, const char *name);
void SigUnWatchFile(int fd);

// Called where the program's data is consistent (the main loop, the input
// waits, the pause of the internal-error reporter): when the terminate
// signal has arrived, writes the modified cells to their emergency copies
// and exits with status 1.  Does nothing otherwise.
void SigCheckTerminate();

// ---- what the handlers ask of the modules above ----
//
// Each is registered (copied) by its module when it initialises; NULL takes
// it away again.  The suspend handler calls these from the signal handler:
// they must be safe there.

// Around a terminal stop: before the process stops, the terminal's stop
// procedure, then the display's; after it continues, the display's resume
// procedure, then the terminal's.  The terminal registers in TxInit (its
// settings back, then single-character mode again and the prompt and line
// reprinted), the display driver in GrSetDisplay (its stop and resume hooks).
struct SigSuspendProcs {
    void (*sig_stop)(ClientData cd);
    void (*sig_resume)(ClientData cd);
};
void SigSetTerminalProcs(const SigSuspendProcs *procs, ClientData cd);
void SigSetDisplayProcs(const SigSuspendProcs *procs, ClientData cd);

// The emergency save SigCheckTerminate runs before it exits (the cell
// database's DBEmergencySave, registered by start-up).  None: nothing saved.
void SigSetEmergencySave(void (*proc)(ClientData cd), ClientData cd);

// The -D switch of start-up (MainDebugMode): no input-ready signal, alarm
// and broken pipe not ignored, SigWatchFile turns notification off.  Set it
// before SigInit.
void SigSetDebugMode(bool on);

// Back to the state before SigInit for the tests: the flags cleared,
// interrupts enabled, nothing held back, the registrations gone and the
// signals' default actions in place.
void SigReset();
