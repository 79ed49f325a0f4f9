// textio: terminal input and output, input events, commands and the main
// command loop.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "utils/utils.h"

// Formatted output to the terminal, keeping the prompt intact: TxPrintf on
// standard output, TxError on standard error (flushed).
void TxPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void TxError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
