// gcr: what the channel router's own files share.
#pragma once

#include <vector>

#include "gcr/gcr.h"

// The largest width or length of a channel read from a file: the density
// counts are shorts.
#define GCR_MAXSIZE 32000

// What the router above registered (see GCRSetRouterProcs).
int gcrGridSpacing();
int gcrChannelAt(const Point *p, GCRChannel **ch);

// The small index of an outside net in order of first appearance (1, 2,
// ...; 0 for none), growing the table.
int gcrNetIndex(std::vector<GCRNet *> &table, GCRNet *value);
