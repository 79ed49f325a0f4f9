// The general-purpose builtins: type predicates, lists, arithmetic, strings
// and the interpreter's own services (eval, apply, error, printing).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lisp/lispInt.h"
#include "textio/textio.h"

// Implements the general builtins as procedures of one shape: the name the builtin was called by,
// the chain of its arguments, and the frame, which only eval, apply and the frame display use. A
// builtin checks the number and kinds of its arguments before it reads them, then returns an
// object, either new or one it was given. NULL means failure, with the message already printed.
// lispFail is the usual way out: it prints the message with the name, shows the active calls and
// returns NULL, so that a builtin can return its result directly.
LispObject *lispFail(const char *fmt, const char *name)
{
    TxPrintf(fmt, name);
    LispStackDisplay();
    return nullptr;
}

// Walks a chain and tells how it ends: 0 for a proper list, 1 for a last cdr that is not a list, 2
// for a circle. The empty chain gives 0 and length 0. The length counts the cells stepped through,
// so for a circle it is no true length: with two cells a and b in a circle, the third step finds
// both pointers on b and reports 3.
int lispChainEnd(LispPair *first, int *length)
{
    // A second pointer follows at half speed: meeting it means a circle.
    int n = 0;
    int end = 0;
    LispPair *slow = first;
    for (LispPair *p = first; p != nullptr;) {
        n++;
        LispObject *cdr = p->lp_cdr;
        if (cdr == nullptr)
            break;
        if (cdr->lo_kind != LISP_LIST) {
            end = 1;
            break;
        }
        p = cdr->lo_u.lo_pair;
        // The slow pointer moves on every second step only, so on a straight chain it stays behind
        // p and the two can't meet.
        if ((n & 1) == 0)
            slow = lispNextPair(slow);
        if (p != nullptr && p == slow) {
            end = 2;
            break;
        }
    }
    if (length != nullptr)
        *length = n;
    return end;
}

// Gives -1 for a dotted or circular chain, so a test such as "!= 1" rejects those together with a
// wrong count. A result of 1 or more also proves that first is not NULL, which the builtins rely
// on when they read args->lp_car.
int lispChainLength(LispPair *first)
{
    int n;
    return lispChainEnd(first, &n) == 0 ? n : -1;
}

// Counts from 0 and checks no bounds: the caller must already know from lispChainLength that the
// chain has more than i cells.
LispObject *lispNth(LispPair *first, int i)
{
    LispPair *p = first;
    while (i-- > 0)
        p = lispNextPair(p);
    return p->lp_car;
}

static inline bool lispIsKind(LispObject *obj, int kind)
{
    return obj->lo_kind == kind;
}

static inline bool lispIsNumber(LispObject *obj)
{
    return obj->lo_kind == LISP_INTEGER || obj->lo_kind == LISP_FLOAT;
}

// Reads the union by kind, so the object must have passed lispIsNumber. Widening to double is
// exact, as a double holds every 32-bit integer.
static inline double lispNumberValue(LispObject *obj)
{
    return obj->lo_kind == LISP_INTEGER ? (double) obj->lo_u.lo_int : obj->lo_u.lo_float;
}

// Looks at the first cell only, so dotted and circular lists pass too. That is enough for car, cdr
// and the set builtins, which touch no other cell.
static inline bool lispIsNonEmptyList(LispObject *obj)
{
    return obj->lo_kind == LISP_LIST && obj->lo_u.lo_pair != nullptr;
}

// A 32-bit integer from a whole-numbered double: the low 32 bits, as
// integer arithmetic wraps; NaN gives 0.
static int lispWrapToInt(double d)
{
    // Converting a NaN or a double outside the 64-bit range to int64_t is undefined in C++, so
    // those values are dealt with before the cast. The steps through unsigned types then keep the
    // low 32 bits: 2147483648.0 becomes -2147483648.
    if (std::isnan(d))
        return 0;
    if (d >= 9.2e18)
        return (int) (uint32_t) INT64_MAX;
    if (d <= -9.2e18)
        return (int) (uint32_t) (uint64_t) INT64_MIN;
    return (int) (uint32_t) (uint64_t) (int64_t) d;
}

// ---- type predicates ----

#define LISP_PREDICATE(fn, test)                                    \
    LispObject *fn(const char *name, LispPair *args, LispPair *)    \
    {                                                               \
        if (lispChainLength(args) != 1)                             \
            return lispFail("Usage: (%s obj)\n", name);             \
        LispObject *a = args->lp_car;                               \
        return lispNewBoolean(test);                                \
    }

// Each test sees the single argument as "a". The list and pair predicates exclude each other: the
// first accepts the empty list and properly ended lists, the second only chains whose last cdr is
// not a list, so (1 2) is a list but not a pair here. A circular chain is neither.
LISP_PREDICATE(lispFnBooleanP, lispIsKind(a, LISP_BOOLEAN))
LISP_PREDICATE(lispFnSymbolP, lispIsKind(a, LISP_SYMBOL))
LISP_PREDICATE(lispFnListP,
               lispIsKind(a, LISP_LIST) && lispChainEnd(a->lo_u.lo_pair, nullptr) == 0)
LISP_PREDICATE(lispFnPairP,
               lispIsNonEmptyList(a) && lispChainEnd(a->lo_u.lo_pair, nullptr) == 1)
LISP_PREDICATE(lispFnNumberP, lispIsNumber(a))
LISP_PREDICATE(lispFnStringP, lispIsKind(a, LISP_STRING))
LISP_PREDICATE(lispFnProcedureP, a->lo_kind == LISP_ZAMIX || a->lo_kind == LISP_BUILTIN
                                     || a->lo_kind == LISP_LAMBDA)

// ---- lists ----

LispObject *lispFnCar(const char *name, LispPair *args, LispPair *)
{
    // The count is tested first because args may be NULL; the right-hand side reads args->lp_car.
    if (lispChainLength(args) != 1 || !lispIsNonEmptyList(args->lp_car))
        return lispFail("Usage: (%s pair)\n", name);
    return args->lp_car->lo_u.lo_pair->lp_car;
}

LispObject *lispFnCdr(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 1 || !lispIsNonEmptyList(args->lp_car))
        return lispFail("Usage: (%s pair)\n", name);
    // The rest of the list is returned itself, not a copy, so a later set-cdr on it also shows in
    // the original list.
    return args->lp_car->lo_u.lo_pair->lp_cdr;
}

// The second argument becomes the cdr as it is. A list there gives a longer list that shares its
// cells; another kind of value gives a dotted pair.
LispObject *lispFnCons(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 2)
        return lispFail("Usage: (%s obj1 obj2)\n", name);
    LispPair *pair = lispNewPair();
    pair->lp_car = lispNth(args, 0);
    pair->lp_cdr = lispNth(args, 1);
    return lispNewList(pair);
}

// Changes the first cell in place, so the change shows through every list that shares the cell.
// The flag is cleared before the arguments are checked, so a rejected call clears it as well.
static LispObject *lispSetPart(const char *name, LispPair *args, bool car)
{
    // The change can hang new records onto old ones.
    lispPureEval = false;
    if (lispChainLength(args) != 2 || !lispIsNonEmptyList(args->lp_car))
        return lispFail("Usage: (%s pair obj)\n", name);
    LispObject *list = args->lp_car;
    LispObject *value = lispNth(args, 1);
    if (car)
        list->lo_u.lo_pair->lp_car = value;
    else
        list->lo_u.lo_pair->lp_cdr = value;
    return list;
}

LispObject *lispFnSetCar(const char *name, LispPair *args, LispPair *)
{
    return lispSetPart(name, args, true);
}

LispObject *lispFnSetCdr(const char *name, LispPair *args, LispPair *)
{
    return lispSetPart(name, args, false);
}

LispObject *lispFnNullP(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 1)
        return lispFail("Usage: (%s list)\n", name);
    LispObject *a = args->lp_car;
    return lispNewBoolean(a->lo_kind == LISP_LIST && a->lo_u.lo_pair == nullptr);
}

LispObject *lispFnList(const char *, LispPair *args, LispPair *)
{
    // The argument chain itself becomes the list, without copying; with no arguments it is NULL,
    // which is the empty list.
    return lispNewList(args);
}

LispObject *lispFnLength(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 1 || args->lp_car->lo_kind != LISP_LIST)
        return lispFail("Usage: (%s list)\n", name);
    // The empty list has length 0. Dotted and circular lists come back as -1 and get the usage
    // message instead of a number.
    int n = lispChainLength(args->lp_car->lo_u.lo_pair);
    if (n < 0)
        return lispFail("Usage: (%s list)\n", name);
    return lispNewInteger(n);
}

// ---- the interpreter's services ----

LispObject *lispFnEval(const char *name, LispPair *args, LispPair *frame)
{
    if (lispChainLength(args) != 1)
        return lispFail("Usage: (%s obj)\n", name);
    // The object is evaluated in the frame of the call, so the bindings visible there apply.
    return lispEvalObject(args->lp_car, frame);
}

LispObject *lispFnApply(const char *name, LispPair *args, LispPair *frame)
{
    if (lispChainLength(args) != 2)
        return lispFail("Usage: (%s proc list)\n", name);
    LispObject *proc = lispNth(args, 0);
    LispObject *list = lispNth(args, 1);
    if (list->lo_kind != LISP_LIST)
        return lispFail("Usage: (%s proc list)\n", name);
    // Only procedure objects are accepted; a symbol that merely names one is refused. The list's
    // own cells are handed over as the argument chain, and its shape is not checked here: a
    // builtin called this way does so with its own lispChainLength test.
    switch (proc->lo_kind) {
    case LISP_BUILTIN:
    case LISP_ZAMIX:
    case LISP_LAMBDA:
        return lispCallProcedure(proc, list->lo_u.lo_pair, frame);
    default:
        return lispFail("Usage: (%s proc list)\n", name);
    }
}

LispObject *lispFnEqv(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 2)
        return lispFail("Usage: (%s obj1 obj2)\n", name);
    LispObject *a = lispNth(args, 0);
    LispObject *b = lispNth(args, 1);
    bool same = false;
    // Values of different kinds are never equal, so the integer 1 and the float 1.0 differ. Lists
    // compare by their first cell: two lists built separately differ even with equal elements,
    // while two empty lists are equal since both hold NULL.
    if (a->lo_kind == b->lo_kind) {
        switch (a->lo_kind) {
        case LISP_LIST:
        case LISP_LAMBDA:
            same = a->lo_u.lo_pair == b->lo_u.lo_pair;
            break;
        case LISP_SYMBOL:
        case LISP_ZAMIX:
            // Names are interned, so equal text means equal pointers and no string comparison is
            // needed.
            same = a->lo_u.lo_name == b->lo_u.lo_name;
            break;
        case LISP_BUILTIN:
            same = a->lo_u.lo_row == b->lo_u.lo_row;
            break;
        case LISP_INTEGER:
            same = a->lo_u.lo_int == b->lo_u.lo_int;
            break;
        case LISP_FLOAT:
            same = a->lo_u.lo_float == b->lo_u.lo_float;
            break;
        case LISP_BOOLEAN:
            // Any nonzero value is true, so both sides are reduced to truth values before they are
            // compared.
            same = (a->lo_u.lo_bool != 0) == (b->lo_u.lo_bool != 0);
            break;
        case LISP_STRING:
            same = strcmp(a->lo_u.lo_string, b->lo_u.lo_string) == 0;
            break;
        default:
            break;
        }
    }
    return lispNewBoolean(same);
}

LispObject *lispFnCollectGarbage(const char *name, LispPair *args, LispPair *)
{
    if (args != nullptr)
        return lispFail("Usage: (%s)\n", name);
    lispFullCollection();
    return lispNewBoolean(true);
}

// Text with every backslash removed and the character after it kept.
static std::string lispUnescape(const char *text)
{
    std::string out;
    for (const char *p = text; *p != 0; p++) {
        if (*p == '\\') {
            // A backslash at the very end is dropped. Leaving the loop here matters, as its
            // increment would otherwise step past the terminator. The character after a backslash
            // is kept literally: a backslash followed by n gives the letter n, not a new line.
            if (*++p == 0)
                break;
        }
        out += *p;
    }
    return out;
}

LispObject *lispFnError(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 1 || args->lp_car->lo_kind != LISP_STRING)
        return lispFail("Usage: (%s str)\n", name);
    // The text is passed as an argument and not as the format, so percent signs in it print as
    // they are. The NULL returned below marks the call as failed, just as lispFail does.
    TxPrintf("%s\n", lispUnescape(args->lp_car->lo_u.lo_string).c_str());
    LispStackDisplay();
    return nullptr;
}

LispObject *lispFnShowFrame(const char *name, LispPair *args, LispPair *frame)
{
    if (args != nullptr)
        return lispFail("Usage: (%s)\n", name);
    // One list whose elements are the binding lists, innermost frame first.
    LispObject *frames = lispNewList(nullptr);
    // The hook is the empty list at the tail. Each frame fills it with a new cell whose cdr is a
    // fresh empty list, which becomes the next hook, so the list is properly ended after every
    // step.
    LispObject *hook = frames;
    for (LispPair *f = frame; f != nullptr; f = lispFrameParent(f)) {
        LispPair *p = lispNewPair();
        p->lp_car = f->lp_car;
        p->lp_cdr = lispNewList(nullptr);
        hook->lo_u.lo_pair = p;
        hook = p->lp_cdr;
    }
    TxPrintf(" >> ");
    LispPrint(stdout, frames);
    TxPrintf("\n");
    return lispNewBoolean(true);
}

LispObject *lispFnDisplayObject(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 1)
        return lispFail("Usage: (%s obj)\n", name);
    TxPrintf(" => type: ");
    lispPrintKindName(stdout, args->lp_car);
    TxPrintf("\n   value: ");
    LispPrint(stdout, args->lp_car);
    TxPrintf("\n");
    return lispNewBoolean(true);
}

LispObject *lispFnPrintObject(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 1)
        return lispFail("Usage: (%s obj)\n", name);
    LispPrint(stdout, args->lp_car);
    return lispNewBoolean(true);
}

// ---- arithmetic ----

// The two numbers of an arithmetic builtin; FALSE after the usage message.
static bool lispTwoNumbers(const char *name, LispPair *args, LispObject **a, LispObject **b)
{
    // The count comes first, since lispNth would run off a chain that is too short. The two
    // results are set only on success.
    if (lispChainLength(args) != 2 || !lispIsNumber(lispNth(args, 0))
        || !lispIsNumber(lispNth(args, 1))) {
        lispFail("Usage: (%s num1 num2)\n", name);
        return false;
    }
    *a = lispNth(args, 0);
    *b = lispNth(args, 1);
    return true;
}

static inline bool lispBothIntegers(LispObject *a, LispObject *b)
{
    return a->lo_kind == LISP_INTEGER && b->lo_kind == LISP_INTEGER;
}

// Integer results wrap at 32 bits.
LispObject *lispFnAdd(const char *name, LispPair *args, LispPair *)
{
    LispObject *a, *b;
    if (!lispTwoNumbers(name, args, &a, &b))
        return nullptr;
    // The sum is formed in unsigned arithmetic because signed overflow is undefined in C++:
    // 2147483647 + 1 gives -2147483648. One float among the two makes the result a float.
    if (lispBothIntegers(a, b))
        return lispNewInteger((int) ((uint32_t) a->lo_u.lo_int + (uint32_t) b->lo_u.lo_int));
    return lispNewFloat(lispNumberValue(a) + lispNumberValue(b));
}

LispObject *lispFnMul(const char *name, LispPair *args, LispPair *)
{
    LispObject *a, *b;
    if (!lispTwoNumbers(name, args, &a, &b))
        return nullptr;
    // The low 32 bits of a product are the same for signed and unsigned factors, so negative
    // numbers come out right; 65536 * 65536 wraps to 0.
    if (lispBothIntegers(a, b))
        return lispNewInteger((int) ((uint32_t) a->lo_u.lo_int * (uint32_t) b->lo_u.lo_int));
    return lispNewFloat(lispNumberValue(a) * lispNumberValue(b));
}

LispObject *lispFnSub(const char *name, LispPair *args, LispPair *)
{
    LispObject *a, *b;
    if (!lispTwoNumbers(name, args, &a, &b))
        return nullptr;
    if (lispBothIntegers(a, b))
        return lispNewInteger((int) ((uint32_t) a->lo_u.lo_int - (uint32_t) b->lo_u.lo_int));
    return lispNewFloat(lispNumberValue(a) - lispNumberValue(b));
}

LispObject *lispFnDiv(const char *name, LispPair *args, LispPair *)
{
    LispObject *a, *b;
    if (!lispTwoNumbers(name, args, &a, &b))
        return nullptr;
    double divisor = lispNumberValue(b);
    // This catches integer zero and both float zeros, so a division never yields an infinity
    // merely because the divisor is zero.
    if (divisor == 0.0)
        return lispFail("Division by zero\n", name);
    double q = lispNumberValue(a) / divisor;
    // Two integers give an integer only when the division is exact: 6 / 3 is 2, but 7 / 2 is the
    // float 3.5. The one quotient beyond the range, -2147483648 / -1, wraps back to -2147483648.
    if (lispBothIntegers(a, b) && q == std::trunc(q))
        return lispNewInteger(lispWrapToInt(q));
    return lispNewFloat(q);
}

// The one number of a numeric builtin, or NULL after the usage message.
static LispObject *lispOneNumber(const char *name, LispPair *args)
{
    if (lispChainLength(args) != 1 || !lispIsNumber(args->lp_car))
        return lispFail("Usage: (%s num)\n", name);
    return args->lp_car;
}

// Rounds toward zero, so -2.7 gives -2. Floats out of range are held at the nearest integer limit,
// unlike the wrapping of the other arithmetic, and this also keeps the final cast defined.
LispObject *lispFnTruncate(const char *name, LispPair *args, LispPair *)
{
    LispObject *a = lispOneNumber(name, args);
    if (a == nullptr)
        return nullptr;
    if (a->lo_kind == LISP_INTEGER)
        return lispNewInteger(a->lo_u.lo_int);
    double d = std::trunc(a->lo_u.lo_float);
    // Beyond the integers the nearest one is the best answer.
    if (std::isnan(d))
        return lispNewInteger(0);
    if (d >= 2147483647.0)
        return lispNewInteger(INT32_MAX);
    if (d <= -2147483648.0)
        return lispNewInteger(INT32_MIN);
    return lispNewInteger((int) d);
}

LispObject *lispFnZeroP(const char *name, LispPair *args, LispPair *)
{
    LispObject *a = lispOneNumber(name, args);
    // A NULL from lispOneNumber is passed on, as the message is already out. Negative zero counts
    // as zero, and a NaN is false here and in the two sign tests below.
    return a == nullptr ? nullptr : lispNewBoolean(lispNumberValue(a) == 0.0);
}

LispObject *lispFnPositiveP(const char *name, LispPair *args, LispPair *)
{
    LispObject *a = lispOneNumber(name, args);
    return a == nullptr ? nullptr : lispNewBoolean(lispNumberValue(a) > 0.0);
}

LispObject *lispFnNegativeP(const char *name, LispPair *args, LispPair *)
{
    LispObject *a = lispOneNumber(name, args);
    return a == nullptr ? nullptr : lispNewBoolean(lispNumberValue(a) < 0.0);
}

// ---- strings ----

LispObject *lispFnStringAppend(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 2 || lispNth(args, 0)->lo_kind != LISP_STRING
        || lispNth(args, 1)->lo_kind != LISP_STRING)
        return lispFail("Usage: (%s str1 str2)\n", name);
    const char *s1 = lispNth(args, 0)->lo_u.lo_string;
    const char *s2 = lispNth(args, 1)->lo_u.lo_string;
    size_t l1 = strlen(s1), l2 = strlen(s2);
    // One extra byte holds the terminator, which the second memcpy brings along with s2. The new
    // object takes over the buffer, so it must not be freed here.
    char *text = (char *) mallocZamix(l1 + l2 + 1);
    memcpy(text, s1, l1);
    memcpy(text + l1, s2, l2 + 1);
    return lispNewStringOwned(text);
}

LispObject *lispFnSymbolToString(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 1 || args->lp_car->lo_kind != LISP_SYMBOL)
        return lispFail("Usage: (%s symbol)\n", name);
    return lispNewString(args->lp_car->lo_u.lo_name);
}

LispObject *lispFnStringToSymbol(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 1 || args->lp_car->lo_kind != LISP_STRING)
        return lispFail("Usage: (%s string)\n", name);
    // Interning gives the symbol the same name pointer as any other symbol of that text, which
    // comparison by pointer depends on.
    return lispNewSymbol(LispIntern(args->lp_car->lo_u.lo_string));
}

LispObject *lispFnNumberToString(const char *name, LispPair *args, LispPair *)
{
    LispObject *a = lispOneNumber(name, args);
    if (a == nullptr)
        return nullptr;
    // The "%lf" form of a large float has hundreds of digits: size it.
    char small[64];
    // snprintf returns the length the full text needs without the terminator, even when it had to
    // cut it, so up to 63 characters fit. Floats get six decimals: 1.5 becomes 1.500000.
    int len = a->lo_kind == LISP_INTEGER
                  ? snprintf(small, sizeof small, "%d", a->lo_u.lo_int)
                  : snprintf(small, sizeof small, "%lf", a->lo_u.lo_float);
    if (len < (int) sizeof small)
        return lispNewString(small);
    // Only a float gets this far, as a 32-bit integer needs at most 11 characters. 1e100, for
    // example, needs 108.
    char *text = (char *) mallocZamix((size_t) len + 1);
    snprintf(text, (size_t) len + 1, "%lf", a->lo_u.lo_float);
    return lispNewStringOwned(text);
}

LispObject *lispFnStringToNumber(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 1 || args->lp_car->lo_kind != LISP_STRING)
        return lispFail("Usage: (%s string)\n", name);
    const char *text = args->lp_car->lo_u.lo_string;
    char c = text[0];
    // Text that can't begin a number gives the integer 0 and no message, so "abc" is 0; a lone
    // sign, below, is an error instead.
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'))
        return lispNewInteger(0);
    const char *p = text;
    if (*p == '-' || *p == '+')
        p++;
    if (*p == 0)
        return lispFail("String is not a number.\n", name);
    while (*p >= '0' && *p <= '9')
        p++;
    if (*p == '.') {
        p++;
        while (*p >= '0' && *p <= '9')
            p++;
    }
    // Only the part up to p is handed on, and whatever follows is ignored: "12abc" is read as
    // "12". Exponents are not recognised, so "1e5" is read as "1".
    return lispMakeNumber(text, p);
}

LispObject *lispFnStringLength(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 1 || args->lp_car->lo_kind != LISP_STRING)
        return lispFail("Usage: (%s string)\n", name);
    return lispNewInteger((int) strlen(args->lp_car->lo_u.lo_string));
}

LispObject *lispFnStringCompare(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 2 || lispNth(args, 0)->lo_kind != LISP_STRING
        || lispNth(args, 1)->lo_kind != LISP_STRING)
        return lispFail("Usage: (%s str1 str2)\n", name);
    // Strings are ordered by their bytes. Only the sign of the result has a meaning; its size
    // depends on the C library.
    return lispNewInteger(strcmp(lispNth(args, 0)->lo_u.lo_string, lispNth(args, 1)->lo_u.lo_string));
}

LispObject *lispFnStringRef(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 2 || lispNth(args, 0)->lo_kind != LISP_STRING
        || lispNth(args, 1)->lo_kind != LISP_INTEGER)
        return lispFail("Usage: (%s str int)\n", name);
    const char *text = lispNth(args, 0)->lo_u.lo_string;
    int index = lispNth(args, 1)->lo_u.lo_int;
    // The negative test must come first, because the cast would turn a negative index into a huge
    // one. The terminator's own position is out of range.
    if (index < 0 || (size_t) index >= strlen(text))
        return lispFail("%s: integer argument out of range.\n", name);
    // Bytes from 128 up come back negative whatever the sign of plain char: byte 233 gives -23.
    return lispNewInteger((signed char) text[index]);
}

LispObject *lispFnStringSet(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 3 || lispNth(args, 0)->lo_kind != LISP_STRING
        || lispNth(args, 1)->lo_kind != LISP_INTEGER || lispNth(args, 2)->lo_kind != LISP_INTEGER)
        return lispFail("Usage: (%s str int int)\n", name);
    char *text = lispNth(args, 0)->lo_u.lo_string;
    int index = lispNth(args, 1)->lo_u.lo_int;
    if (index < 0 || (size_t) index >= strlen(text))
        return lispFail("%s: integer argument out of range.\n", name);
    // The string changes in place, so every holder of the object sees it. Only the low 8 bits are
    // stored: 321 stores 65, and -23 from the builtin above stores byte 233 again. Storing 0 ends
    // the string at that place for later length and range tests.
    text[index] = (char) (lispNth(args, 2)->lo_u.lo_int & 0xff);
    return lispNewBoolean(true);
}

LispObject *lispFnSubstring(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 3 || lispNth(args, 0)->lo_kind != LISP_STRING
        || lispNth(args, 1)->lo_kind != LISP_INTEGER || lispNth(args, 2)->lo_kind != LISP_INTEGER)
        return lispFail("Usage: (%s str int int)\n", name);
    const char *text = lispNth(args, 0)->lo_u.lo_string;
    int start = lispNth(args, 1)->lo_u.lo_int;
    int end = lispNth(args, 2)->lo_u.lo_int;
    // The end is exclusive and may equal the length: 1 and 3 on "hello" give "el", and equal
    // bounds give an empty string. The first two tests together prove that end is not negative
    // before it is cast.
    if (start < 0 || start > end || (size_t) end > strlen(text))
        return lispFail("%s: integer argument out of range.\n", name);
    char *sub = (char *) mallocZamix((size_t) (end - start) + 1);
    memcpy(sub, text + start, (size_t) (end - start));
    sub[end - start] = 0;
    return lispNewStringOwned(sub);
}
