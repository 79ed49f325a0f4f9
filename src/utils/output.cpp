// The entry points of the text output and its plain form (see output.h).
#include <cstdio>
#include <cstring>

#include "utils/output.h"

static void txPlainPrint(const char *fmt, va_list args, ClientData)
{
    vfprintf(stdout, fmt, args);
}

static void txPlainError(const char *fmt, va_list args, ClientData)
{
    // Pushes out buffered normal output first, so that the error text follows what was printed
    // before it.
    fflush(stdout);
    vfprintf(stderr, fmt, args);
    fflush(stderr);
}

static const TxOutputProcs txPlainOutput = {txPlainPrint, txPlainError};
static TxOutputProcs txOutput = txPlainOutput;
static ClientData txOutputCd = nullptr;

// NULL procs select the plain pair again, which ignores cd.
void TxSetOutputProcs(const TxOutputProcs *procs, ClientData cd)
{
    RegisterProcs(&txOutput, &txOutputCd, procs != nullptr ? procs : &txPlainOutput, cd);
}

void TxPrintf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    (*txOutput.txo_print)(fmt, args, txOutputCd);
    va_end(args);
}

void TxError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    (*txOutput.txo_error)(fmt, args, txOutputCd);
    va_end(args);
}

// buf needs room for six bytes, the length of "<del>" with its zero.
char *TxCharName(char *buf, char ch)
{
    // Unsigned, so that bytes from 128 up aren't negative and taken for control characters; they
    // are copied unchanged.
    unsigned char c = (unsigned char) ch;
    if (c < 32) {
        buf[0] = '^';
        // Tab, 9, gives 73, so it reads "^I".
        buf[1] = (char) (c + 64);
        buf[2] = '\0';
    } else if (c == 127) {
        strcpy(buf, "<del>");
    } else {
        buf[0] = ch;
        buf[1] = '\0';
    }
    return buf;
}
