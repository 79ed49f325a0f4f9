// Private to utils: file-lock internals that the module's tests reach.
#pragma once

// Puts the lock layer back into its state at program start (locking on,
// nothing announced, no held records, not yet set up), forgetting the held
// records without removing their files.
void flockForget();
