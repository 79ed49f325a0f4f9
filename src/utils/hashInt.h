// Private to the hash tables.
#pragma once

#include "utils/utils.h"

// Every chain ends with this marker, not with a null pointer; empty buckets
// hold it too.
#define HASH_NIL ((HashEntry *) (uintptr_t) 0x20000000)
