// utils: the text output every module reports through.
//
// TxPrintf and TxError belong to the terminal layer (textio), but code at
// every level prints, the allocator and the internal-error reporter first of
// all, so their entry points live here at the bottom. The terminal layer
// registers its own way of printing when it initialises (TxInit): the
// prompt kept intact, paging, TxPrintOff. Until then, and in programs that
// have no terminal layer, TxPrintf writes to standard output and TxError to
// standard error, standard output flushed first and standard error after.
#pragma once

#include <cstdarg>

#include "utils/clientData.h"

void TxPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void TxError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Printable form of a character: ^X below 32, <del> for 127; buf holds 6.
char *TxCharName(char *buf, char ch);

// How TxPrintf (print) and TxError (error) put their text out.
struct TxOutputProcs {
    void (*txo_print)(const char *fmt, va_list args, ClientData cd);
    void (*txo_error)(const char *fmt, va_list args, ClientData cd);
};

// Installs the procedures (copied) with their client word; NULL: the plain
// output again.
void TxSetOutputProcs(const TxOutputProcs *procs, ClientData cd);
