// utils: the foundation every module stands on: allocation and internal
// errors, the text output, geometry, hash tables, heaps, stacks, lists and
// queues, large integers, name lookup and small parsers, search paths, file
// locks and child processes. Other modules include this header; each
// concern has its own below.
#pragma once

#include "utils/clientData.h"
#include "utils/malloc.h"
#include "utils/output.h"
#include "utils/geometry.h"
#include "utils/hash.h"
#include "utils/doubleint.h"
#include "utils/containers.h"
#include "utils/lookup.h"
#include "utils/path.h"
#include "utils/flock.h"
#include "utils/child.h"
