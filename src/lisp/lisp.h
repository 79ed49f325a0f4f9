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

// ---- what the editor builtins read of the layout editor ----
//
// The layout editor lives above this module: the layout commands register
// these procedures (copied) when they initialise.  Until then, and with
// NULL, there is no box, edit cell, layout window or selection, and no
// layer list parses.

struct CellDef;
struct CellUse;
struct TileTypeBitMask;

// The editor's state that the queries start from.
struct LispEditorState {
    CellUse *ls_editUse;        // the edit cell's use, NULL when none
    CellDef *ls_editRoot;       // the root cell it was chosen in
    Transform ls_rootToEdit;    // root to edit-cell coordinates
    CellDef *ls_boxRoot;        // the box's root cell, NULL when there is no box
    Rect ls_box;                // the box in ls_boxRoot coordinates
    CellUse *ls_selectUse;      // the selection cell's use, NULL when none
};

// A layout window as the queries see it.
struct LispLayoutWindow {
    CellUse *lw_rootUse;        // the cell it shows
    int lw_windowMask;          // its own expansion bit
};

struct LispEditorProcs {
    void (*le_state)(LispEditorState *state, ClientData cd);
    // A layout window showing the box's root cell (the last one found),
    // with the mask of all the windows that show it; FALSE when none.
    bool (*le_boxWindow)(LispLayoutWindow *win, int *mask, ClientData cd);
    // The layout window under the cursor of the command being evaluated,
    // with the lower-left corner of the cursor's unit square in the
    // window's root coordinates and the cursor's screen point; FALSE when
    // there is none (after the editor's own message when complain).
    bool (*le_pointWindow)(LispLayoutWindow *win, Point *point, Point *screen, bool complain,
                           ClientData cd);
    // A layer list as the layout commands read it; FALSE after a message.
    bool (*le_parseLayers)(const char *text, TileTypeBitMask *mask, ClientData cd);
};
void LispSetEditorProcs(const LispEditorProcs *procs, ClientData cd);

// For the tests, after LispInit: a global frame without bindings (not even
// technology), editor commands to TxLispDispatch again, no editor procedures.
void LispReset();
