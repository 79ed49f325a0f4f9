// Private to utils: search-path internals that the module's tests reach.
#pragma once

// Forgets every "~" expansion made so far, so that the next one consults
// the environment and the password database again.
void pathTildeCacheForget();
