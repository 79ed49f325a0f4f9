// utils: the opaque word that callbacks get back.
#pragma once

#include <cstdint>

// One opaque word handed back to callbacks; pointer-sized so that it can
// carry either a pointer or an integer.
typedef void *ClientData;
#define INT2CD(i) ((ClientData)(intptr_t)(i))
#define CD2INT(cd) ((int)(intptr_t)(cd))

// Stores a registration (the system's pattern: a table of procedures with
// one client word): a copy of the table and its word, or an empty table
// and no word when procs is NULL.
template <typename Procs>
inline void RegisterProcs(Procs *table, ClientData *tableCd, const Procs *procs, ClientData cd)
{
    *table = procs != nullptr ? *procs : Procs{};
    *tableCd = procs != nullptr ? cd : nullptr;
}
