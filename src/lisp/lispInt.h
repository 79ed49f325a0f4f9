// lisp: what only the command interpreter's own files share.
#pragma once

#include "lisp/lisp.h"

// ---- the builtin table ----

// How a builtin receives its arguments.
#define LISP_BI_PROC 0      // all evaluated before the call
#define LISP_BI_FORM 1      // none evaluated (special form)
#define LISP_BI_BIND 2      // define, set!: only the second evaluated
#define LISP_BI_IF 3        // if: only the first evaluated

// A builtin's procedure: its row name, the first pair of its argument list
// (NULL for none) and the calling frame; the result, or NULL on failure.
typedef LispObject *(*LispBuiltinProc)(const char *name, LispPair *args, LispPair *frame);

struct LispBuiltinRow {
    const char *lb_name;
    int lb_symbol;          // symbol number, -1 until LispInit
    int lb_kind;            // LISP_BI_...
    LispBuiltinProc lb_proc;
    const char *lb_interned;    // the interned name, set by LispInit
};

#define LISP_NBUILTINS 63
extern LispBuiltinRow LispBuiltin[LISP_NBUILTINS];

void lispInitBuiltins();
// The row of a builtin name (an interned pointer), or -1.
int lispBuiltinRow(const char *name);

// ---- global state ----

extern LispPair *lispGlobalFrame;
extern LispObject *lispRootStack;
extern LispPair *lispRootBase;      // the root stack's front between typed commands
extern int lispEvalDepth;           // nesting of LispEvaluate
extern bool lispCommandFile;        // fromCommandFile of the innermost LispEvaluate
extern bool lispPureEval;           // nothing made since the last collection point is stored
extern int lispGCCountdown;         // collection points until the next full collection
// Tests: a full collection before every call of a builtin, procedure or
// editor command (that is, wherever collect-garbage could run).
extern bool lispStressCollect;
// Where editor commands go: TxLispDispatch (the tests put a recorder here).
extern int (*lispDispatchProc)(int argc, char **argv, bool trace, bool fileMode);

// Interned names of the variables the system itself reads.
extern const char *lispSymEchoInput;     // scm-echo-parser-input
extern const char *lispSymEchoOutput;    // scm-echo-parser-output
extern const char *lispSymEchoResult;    // scm-echo-result
extern const char *lispSymTraceZamix;    // scm-trace-zamix
extern const char *lispSymGCFrequency;   // scm-gc-frequency
extern const char *lispSymStackDepth;    // scm-stack-display-depth
extern const char *lispSymLibraryPath;   // scm-library-path
extern const char *lispSymTechnology;    // technology

// TRUE when the variable is bound to a true boolean (looked up from frame
// outward); anything else counts as false.
bool lispVarIsTrue(const char *name, LispPair *frame);

// ---- evaluation ----

LispObject *lispEvalObject(LispObject *object, LispPair *frame);
LispObject *lispEval(LispPair *first, LispPair *frame);
LispObject *lispApply(LispPair *definition, LispPair *args, LispPair *frame);
// Applies a builtin, a procedure or an editor command to evaluated
// arguments.  lispEval counts its own nesting around it; every other caller
// goes through lispCallProcedure, which counts a level of nesting and heeds
// the interrupt.
LispObject *lispApplyProcedure(LispObject *proc, LispPair *args, LispPair *frame);
LispObject *lispCallProcedure(LispObject *proc, LispPair *args, LispPair *frame);
LispObject *lispDispatchCommand(const char *name, LispPair *args, LispPair *frame);

// The deepest nesting of list evaluations; deeper recursion fails.
#define LISP_MAX_EVAL_NESTING 4000

// ---- frames, bindings and the call-name stack ----

bool lispSetBinding(LispObject *symbol, LispObject *value, LispPair *frame);
LispPair *lispNewFrame(LispPair *parent);
void lispNewGlobalFrame();
const char *lispBindingName(LispObject *object, LispPair *frame);
// The enclosing frame of a frame (NULL for the global frame).
LispPair *lispFrameParent(LispPair *frame);

void lispTracePush(const char *name);
void lispTracePop();

// Keeps a call name on the call-name stack for the life of a scope.
struct lispTraceScope {
    explicit lispTraceScope(const char *name) { lispTracePush(name); }
    ~lispTraceScope() { lispTracePop(); }
    lispTraceScope(const lispTraceScope &) = delete;
    lispTraceScope &operator=(const lispTraceScope &) = delete;
};

// ---- memory ----

LispObject *lispNewObject();
LispPair *lispNewPair();
LispPair *lispCopyPair(LispPair *pair);
void lispPushRoot(LispPair *pair);
void lispPopRoot(LispPair *pair);
void lispJoinGenerations();
void lispMark(LispObject *root);
void lispSweep();
// A full collection now, wherever the evaluation is (collect-garbage).
void lispFullCollection();
// Records on each list: objects and pairs of the new and old generations
// and of the free lists (tests and statistics).
void lispCountRecords(int *newObjects, int *oldObjects, int *freeObjects,
                      int *newPairs, int *oldPairs, int *freePairs);

// Keeps a pair on the root stack for the life of a scope (none: nothing).
struct lispRootScope {
    explicit lispRootScope(LispPair *pair) : rs_pair(pair) { if (pair) lispPushRoot(pair); }
    ~lispRootScope() { if (rs_pair) lispPopRoot(rs_pair); }
    lispRootScope(const lispRootScope &) = delete;
    lispRootScope &operator=(const lispRootScope &) = delete;
    LispPair *rs_pair;
};

// Constructors of new objects.
LispObject *lispNewList(LispPair *first);
LispObject *lispNewSymbol(const char *internedName);
LispObject *lispNewInteger(int value);
LispObject *lispNewFloat(double value);
LispObject *lispNewBoolean(bool value);
LispObject *lispNewString(const char *text);    // a private copy of text
LispObject *lispNewStringOwned(char *text);     // takes text (from mallocZamix)

// ---- reading and printing ----

LispObject *lispReadAtom(char **cursor, bool afterQuote);
// The value of the number text [s, end): a float with a point, else an
// integer; a value beyond the range of an int is read as a float, never
// wrapped.  Text without digits is 0.
LispObject *lispMakeNumber(const char *s, const char *end);
LispPair *lispReadList(char **cursor);

// What one token of the text at s is, as the reader would take it.
#define LISP_TOK_SYMBOL1 0  // a one-character symbol
#define LISP_TOK_NUMBER 1
#define LISP_TOK_STRING 2
#define LISP_TOK_BOOLEAN 3
#define LISP_TOK_SYMBOL 4
#define LISP_TOK_ERROR 5    // the reader refuses it
// Returns the token's class and sets *end just past it.  A number token
// without a digit counts as an error here (the reader gives it the value 0).
int lispScanToken(const char *s, bool afterQuote, const char **end);
bool lispIsSymbolStart(char c);
bool lispIsSymbolChar(char c);

void lispPrintKindName(FILE *stream, LispObject *object);
void lispCountShared(LispObject *object);
void lispPrintObject(FILE *stream, LispObject *object);
// Writes text with control and high bytes shown as ^X; with
// quoteNamesWithBlanks a text holding a blank is put in double quotes.
// destination must hold 2 * strlen(text) + 3 bytes.
void lispEscapeText(char *destination, const char *text, bool quoteNamesWithBlanks);
// Output of the printer: TxPrintf for standard output, else the stream.
void lispOutput(FILE *stream, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// ---- helpers of the builtins ----

// Prints a usage or range message (with name for its %s), runs
// LispStackDisplay and returns NULL, the failure result.
LispObject *lispFail(const char *fmt, const char *name);
// How a chain ends: 0 in the empty list, 1 in another object, 2 never (it
// runs round in a circle); *length (when given) the pairs walked.
int lispChainEnd(LispPair *first, int *length);
// The number of elements of a proper list chain, or -1 for a dotted or
// circular one.
int lispChainLength(LispPair *first);
// TRUE when the chain from first runs round in a circle.
static inline bool lispChainIsCircular(LispPair *first)
{
    return lispChainEnd(first, nullptr) == 2;
}
// The element i (from 0) of a chain known to be long enough.
LispObject *lispNth(LispPair *first, int i);
// The next pair of a chain, or NULL where it ends (empty or non-list cdr).
static inline LispPair *lispNextPair(LispPair *p)
{
    LispObject *cdr = p->lp_cdr;
    return (cdr != nullptr && cdr->lo_kind == LISP_LIST) ? cdr->lo_u.lo_pair : nullptr;
}

// ---- builtin procedures ----

LispObject *lispFnBooleanP(const char *, LispPair *, LispPair *);
LispObject *lispFnSymbolP(const char *, LispPair *, LispPair *);
LispObject *lispFnListP(const char *, LispPair *, LispPair *);
LispObject *lispFnPairP(const char *, LispPair *, LispPair *);
LispObject *lispFnNumberP(const char *, LispPair *, LispPair *);
LispObject *lispFnStringP(const char *, LispPair *, LispPair *);
LispObject *lispFnProcedureP(const char *, LispPair *, LispPair *);
LispObject *lispFnCar(const char *, LispPair *, LispPair *);
LispObject *lispFnCdr(const char *, LispPair *, LispPair *);
LispObject *lispFnCons(const char *, LispPair *, LispPair *);
LispObject *lispFnSetCar(const char *, LispPair *, LispPair *);
LispObject *lispFnSetCdr(const char *, LispPair *, LispPair *);
LispObject *lispFnNullP(const char *, LispPair *, LispPair *);
LispObject *lispFnList(const char *, LispPair *, LispPair *);
LispObject *lispFnLength(const char *, LispPair *, LispPair *);
LispObject *lispFnEval(const char *, LispPair *, LispPair *);
LispObject *lispFnApply(const char *, LispPair *, LispPair *);
LispObject *lispFnEqv(const char *, LispPair *, LispPair *);
LispObject *lispFnAdd(const char *, LispPair *, LispPair *);
LispObject *lispFnMul(const char *, LispPair *, LispPair *);
LispObject *lispFnSub(const char *, LispPair *, LispPair *);
LispObject *lispFnDiv(const char *, LispPair *, LispPair *);
LispObject *lispFnTruncate(const char *, LispPair *, LispPair *);
LispObject *lispFnZeroP(const char *, LispPair *, LispPair *);
LispObject *lispFnPositiveP(const char *, LispPair *, LispPair *);
LispObject *lispFnNegativeP(const char *, LispPair *, LispPair *);
LispObject *lispFnStringAppend(const char *, LispPair *, LispPair *);
LispObject *lispFnSymbolToString(const char *, LispPair *, LispPair *);
LispObject *lispFnStringToSymbol(const char *, LispPair *, LispPair *);
LispObject *lispFnNumberToString(const char *, LispPair *, LispPair *);
LispObject *lispFnStringToNumber(const char *, LispPair *, LispPair *);
LispObject *lispFnStringLength(const char *, LispPair *, LispPair *);
LispObject *lispFnStringCompare(const char *, LispPair *, LispPair *);
LispObject *lispFnStringRef(const char *, LispPair *, LispPair *);
LispObject *lispFnStringSet(const char *, LispPair *, LispPair *);
LispObject *lispFnSubstring(const char *, LispPair *, LispPair *);
LispObject *lispFnCollectGarbage(const char *, LispPair *, LispPair *);
LispObject *lispFnError(const char *, LispPair *, LispPair *);
LispObject *lispFnShowFrame(const char *, LispPair *, LispPair *);
LispObject *lispFnDisplayObject(const char *, LispPair *, LispPair *);
LispObject *lispFnPrintObject(const char *, LispPair *, LispPair *);
LispObject *lispFnQuote(const char *, LispPair *, LispPair *);
LispObject *lispFnLambda(const char *, LispPair *, LispPair *);
LispObject *lispFnLet(const char *, LispPair *, LispPair *);
LispObject *lispFnLetStar(const char *, LispPair *, LispPair *);
LispObject *lispFnLetRec(const char *, LispPair *, LispPair *);
LispObject *lispFnCond(const char *, LispPair *, LispPair *);
LispObject *lispFnBegin(const char *, LispPair *, LispPair *);
LispObject *lispFnDefine(const char *, LispPair *, LispPair *);
LispObject *lispFnSetBang(const char *, LispPair *, LispPair *);
LispObject *lispFnIf(const char *, LispPair *, LispPair *);

// The editor, file and process builtins (lispEditor.cpp).
LispObject *lispFnLoadScm(const char *, LispPair *, LispPair *);
LispObject *lispFnSaveScm(const char *, LispPair *, LispPair *);
LispObject *lispFnSpawn(const char *, LispPair *, LispPair *);
LispObject *lispFnWait(const char *, LispPair *, LispPair *);
LispObject *lispFnGetPoint(const char *, LispPair *, LispPair *);
LispObject *lispFnGetBox(const char *, LispPair *, LispPair *);
LispObject *lispFnGetPaint(const char *, LispPair *, LispPair *);
LispObject *lispFnGetSelPaint(const char *, LispPair *, LispPair *);
LispObject *lispFnGetLabel(const char *, LispPair *, LispPair *);
LispObject *lispFnGetSelLabel(const char *, LispPair *, LispPair *);
LispObject *lispFnGetCellNames(const char *, LispPair *, LispPair *);
LispObject *lispFnZamix(const char *, LispPair *, LispPair *);
