// lisp: the small Scheme-like command language through which every typed
// command passes.  Its words are wrapped in parentheses and evaluated; a
// symbol that is neither a builtin nor bound names an editor command, whose
// evaluated arguments go back to the window command dispatcher as words.
#pragma once

#include <cstdint>
#include <cstdio>

#include "utils/utils.h"

// Kinds of values.
#define LISP_LIST 0         // lo_pair: the first pair, or NULL for the empty list
#define LISP_SYMBOL 1       // lo_name: the interned name
#define LISP_ZAMIX 2        // lo_name: the interned name of an editor command
#define LISP_BUILTIN 3      // lo_row: the row of the builtin table
#define LISP_LAMBDA 4       // lo_pair: the first pair of the definition list
#define LISP_INTEGER 5      // lo_int
#define LISP_FLOAT 6        // lo_float
#define LISP_STRING 7       // lo_string: text owned by the object
#define LISP_BOOLEAN 8      // lo_bool: 0 false, nonzero true
#define LISP_NKINDS 9

struct LispPair;

// One value.  The link word chains the record into the allocation list it
// is on; its two low bits are the collector's mark.
struct LispObject {
    uintptr_t lo_link;
    uint8_t lo_kind;
    union {
        LispPair *lo_pair;
        const char *lo_name;
        int lo_row;
        int lo_int;
        double lo_float;
        char *lo_string;
        int lo_bool;
    } lo_u;
};

// One cell of a list.  The two low bits of the link word count the visits
// of the marking phase.
struct LispPair {
    uintptr_t lp_link;
    LispObject *lp_car;
    LispObject *lp_cdr;
};

// Start-up: LispInit once before the options are read; LispSetTech once
// with the chosen technology name, before the technology file is read.
void LispInit();
void LispSetTech(const char *name);

// Evaluates one typed command.  fromCommandFile says whether the command was
// read from a command file; editor commands reached from it are dispatched
// with that flag.
void LispEvaluate(int argc, char *argv[], bool fromCommandFile);

// The interned name of a symbol; names of equal text are the same pointer.
const char *LispIntern(const char *name);

// Bindings.  LispLookup returns the bound object itself, or NULL.
void LispAddBinding(LispObject *symbol, LispObject *value, LispPair *frame);
LispObject *LispLookup(const char *name, LispPair *frame);

// Reading and printing.  LispParseString modifies its text.
LispObject *LispParseString(char *text);
void LispPrint(FILE *stream, LispObject *object);

// A new object of the same kind and value (strings get their own text).
LispObject *LispCopyObject(LispObject *object);

// Prints the names of the innermost active calls.
void LispStackDisplay();

// The collection point (root: the root-stack object).
void LispCollectGarbage(LispObject *root);

// For the tests, after LispInit: a global frame without bindings (not even
// technology), editor commands to TxLispDispatch again.
void LispReset();
