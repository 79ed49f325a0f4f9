// Evaluation: symbols, lists, the application of builtins and procedures,
// and the path of editor commands back to the window command dispatcher.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

#include "lisp/lispInt.h"
#include "signals/signals.h"
#include "textio/textio.h"

// Nesting of list evaluations now active.
static int lispNesting = 0;

// Recursion runs on the processor stack: besides the nesting count, the
// stack used since the outermost list evaluation is kept within a budget
// (half the stack limit, at most 16 MB).
static uintptr_t lispStackBase = 0;
// Zero means not worked out yet; the first outermost evaluation fills it in and later ones reuse
// it.
static uintptr_t lispStackBudget = 0;

// An 8 MB soft limit gives 4 MB; a 64 MB limit gives 16 MB, since its half is above the cap. The
// cap also stands when the limit is unlimited or cannot be read.
static uintptr_t lispFindStackBudget()
{
    struct rlimit rl;
    uintptr_t budget = 16u << 20;
    if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY
        && rl.rlim_cur / 2 < budget)
        budget = (uintptr_t) (rl.rlim_cur / 2);
    return budget;
}

// With no evaluation active, this call sets the base that deeper calls measure from. It must
// therefore run before the caller's lispNestingScope raises the count, or the base would never be
// set.
static bool lispTooDeep()
{
    uintptr_t here = (uintptr_t) __builtin_frame_address(0);
    if (lispNesting == 0) {
        lispStackBase = here;
        if (lispStackBudget == 0)
            lispStackBudget = lispFindStackBudget();
        return false;
    }
    // The stack is taken to grow downward. The test that here lies below the base keeps the
    // unsigned subtraction from wrapping to a huge distance.
    return lispNesting >= LISP_MAX_EVAL_NESTING
           || (here < lispStackBase && lispStackBase - here > lispStackBudget);
}

// The destructor lowers the count on every return path, so a failed evaluation cannot leave the
// nesting raised.
struct lispNestingScope {
    lispNestingScope() { lispNesting++; }
    ~lispNestingScope() { lispNesting--; }
};

// A null result means failure or a pending interrupt, and callers hand it straight up. Objects
// other than symbols and lists evaluate to themselves, as the same object and not a copy.
LispObject *lispEvalObject(LispObject *object, LispPair *frame)
{
    if (SigInterruptPending)
        return nullptr;
    switch (object->lo_kind) {
    case LISP_SYMBOL: {
        const char *name = object->lo_u.lo_name;
        // Builtin names are tried before the frame, so a binding under a builtin's name does not
        // change what that symbol evaluates to.
        int row = lispBuiltinRow(name);
        if (row >= 0) {
            LispObject *builtin = lispNewObject();
            builtin->lo_kind = LISP_BUILTIN;
            builtin->lo_u.lo_row = row;
            return builtin;
        }
        LispObject *value = LispLookup(name, frame);
        if (value != nullptr)
            return value;
        // An unbound symbol is no error here: it becomes a command object with the same name. A
        // misspelt procedure name therefore goes on to the command dispatcher instead of failing
        // as unbound.
        LispObject *command = lispNewObject();
        command->lo_kind = LISP_ZAMIX;
        command->lo_u.lo_name = name;
        return command;
    }
    case LISP_LIST: {
        lispRootScope root(frame);
        return lispEval(object->lo_u.lo_pair, frame);
    }
    default:
        return object;
    }
}

// Replaces the list object that follows pair by a copy over a copy of its
// pair, and returns that copied pair; the expression itself stays as read.
static LispPair *lispCopyNext(LispPair *pair)
{
    // The pair must be followed by a list object with a pair in it, which callers establish
    // through lispNextPair first. Only one pair is copied; what follows it is still shared with
    // the expression until the next call.
    LispPair *copy = lispCopyPair(pair->lp_cdr->lo_u.lo_pair);
    pair->lp_cdr = lispNewList(copy);
    return copy;
}

// Evaluates the head, then as many arguments as the head's kind calls for, writing values into
// copied pairs, and applies the result. Writing into the original pairs would replace the source
// by its values, and a lambda body run a second time would see the old results.
LispObject *lispEval(LispPair *first, LispPair *frame)
{
    if (first == nullptr)
        return lispNewList(nullptr);
    if (lispTooDeep()) {
        TxPrintf("eval: evaluation nested too deeply.\n");
        LispStackDisplay();
        return nullptr;
    }
    lispNestingScope nesting;

    // The copy is what gets evaluated values; it stays on the root stack
    // through the call, so that a collection inside the call keeps the
    // head and the arguments.
    LispPair *copy = lispCopyPair(first);
    lispRootScope root(copy);
    LispObject *head = lispEvalObject(copy->lp_car, frame);
    if (head == nullptr)
        return nullptr;
    copy->lp_car = head;

    int kind = head->lo_kind;
    if (kind != LISP_ZAMIX && kind != LISP_BUILTIN && kind != LISP_LAMBDA) {
        TxPrintf("eval: First argument of list is not a procedure.\n");
        TxPrintf("\t");
        LispPrint(stdout, head);
        TxPrintf("\n");
        LispStackDisplay();
        return nullptr;
    }

    // Stays -1 for commands and lambdas, which sends them to the last branch below, where all
    // arguments are evaluated.
    int row = -1;
    int biKind = -1;
    const char *callName;
    if (kind == LISP_BUILTIN) {
        row = head->lo_u.lo_row;
        biKind = LispBuiltin[row].lb_kind;
        callName = LispBuiltin[row].lb_name;
    } else if (kind == LISP_ZAMIX) {
        callName = head->lo_u.lo_name;
    } else {
        // A lambda carries no name of its own, so the stack trace uses the name it is bound to in
        // the frame, if there is one.
        callName = lispBindingName(head, frame);
        if (callName == nullptr)
            callName = "#proc-userdef";
    }
    lispTraceScope trace(callName);

    // The first argument stays unevaluated and only the second is replaced by its value: in
    // (define x y), x remains a symbol while y is looked up. Both pairs are copied, because the
    // second can only be detached from the expression through a copy of the first.
    if (biKind == LISP_BI_BIND) {
        LispPair *p1 = lispNextPair(copy);
        if (p1 == nullptr || lispNextPair(p1) == nullptr) {
            TxPrintf("define: argument error\n");
            LispStackDisplay();
            return nullptr;
        }
        LispPair *second = lispCopyNext(lispCopyNext(copy));
        LispObject *value = lispEvalObject(second->lp_car, frame);
        if (value == nullptr)
            return nullptr;
        second->lp_car = value;
    } else if (biKind == LISP_BI_IF) {
        // Only the condition is evaluated here. The branches reach the builtin unevaluated, so the
        // one not chosen has no effects.
        if (lispNextPair(copy) == nullptr) {
            TxPrintf("if: argument error\n");
            LispStackDisplay();
            return nullptr;
        }
        LispPair *condition = lispCopyNext(copy);
        LispObject *value = lispEvalObject(condition->lp_car, frame);
        if (value == nullptr)
            return nullptr;
        condition->lp_car = value;
    } else if (biKind != LISP_BI_FORM) {
        // The loop below copies a pair per step and would never end on a circular chain.
        if (lispChainIsCircular(copy)) {
            TxPrintf("%s: circular argument list.\n", callName);
            LispStackDisplay();
            return nullptr;
        }
        LispPair *prev = copy;
        // Arguments are evaluated from left to right, and the first failure abandons the call.
        // Afterwards prev is the last copied pair, so a dotted tail can be replaced without
        // touching the expression.
        while (lispNextPair(prev) != nullptr) {
            LispPair *arg = lispCopyNext(prev);
            LispObject *value = lispEvalObject(arg->lp_car, frame);
            if (value == nullptr)
                return nullptr;
            arg->lp_car = value;
            prev = arg;
        }
        if (prev->lp_cdr != nullptr && prev->lp_cdr->lo_kind != LISP_LIST) {
            LispObject *value = lispEvalObject(prev->lp_cdr, frame);
            if (value == nullptr)
                return nullptr;
            prev->lp_cdr = value;
        }
    }

    // A head with a dotted tail (only cons builds one) is not a call.
    if (copy->lp_cdr != nullptr && copy->lp_cdr->lo_kind != LISP_LIST) {
        // The argument loop has already evaluated the tail for other heads; forms skipped that
        // loop, so theirs is evaluated here. Either way the result is a pair of evaluated head and
        // tail, and nothing is applied.
        if (biKind == LISP_BI_FORM) {
            LispObject *value = lispEvalObject(copy->lp_cdr, frame);
            if (value == nullptr)
                return nullptr;
            copy->lp_cdr = value;
        }
        return lispNewList(copy);
    }

    if (lispStressCollect)
        lispFullCollection();

    return lispApplyProcedure(head, lispNextPair(copy), frame);
}

// The procedure must be a builtin, a lambda or a command: the default case reads the name field
// without checking the kind.
LispObject *lispApplyProcedure(LispObject *proc, LispPair *args, LispPair *frame)
{
    switch (proc->lo_kind) {
    case LISP_BUILTIN: {
        const LispBuiltinRow *row = &LispBuiltin[proc->lo_u.lo_row];
        return (*row->lb_proc)(row->lb_name, args, frame);
    }
    case LISP_LAMBDA:
        return lispApply(proc->lo_u.lo_pair, args, frame);
    default:
        return lispDispatchCommand(proc->lo_u.lo_name, args, frame);
    }
}

LispObject *lispCallProcedure(LispObject *proc, LispPair *args, LispPair *frame)
{
    // A call that lispEval does not make (apply) would otherwise recurse,
    // or in a tail call spin, past the nesting limit and the interrupt.
    if (SigInterruptPending)
        return nullptr;
    if (lispTooDeep()) {
        TxPrintf("eval: evaluation nested too deeply.\n");
        LispStackDisplay();
        return nullptr;
    }
    lispNestingScope nesting;
    return lispApplyProcedure(proc, args, frame);
}

// The definition is a chain of argument count, parameters, closure and body. A negative count
// marks a rest parameter: -2 requires two arguments and collects the others. With a positive
// count, surplus arguments are neither reported nor bound.
LispObject *lispApply(LispPair *definition, LispPair *args, LispPair *frame)
{
    (void) frame;
    LispPair *pParams = lispNextPair(definition);
    LispPair *pClosure = pParams != nullptr ? lispNextPair(pParams) : nullptr;
    LispPair *pBody = pClosure != nullptr ? lispNextPair(pClosure) : nullptr;
    if (pBody == nullptr || definition->lp_car->lo_kind != LISP_INTEGER) {
        TxError("Internal error!\n");
        return nullptr;
    }
    int count = definition->lp_car->lo_u.lo_int;
    int required = count < 0 ? -count : count;

    // Only whether there are enough matters, so counting stops there.
    int given = 0;
    for (LispPair *p = args; p != nullptr && given < required; p = lispNextPair(p))
        given++;
    if (given < required) {
        TxPrintf("apply: mismatch in # of arguments. Expected %d, got %d\n", required, given);
        LispStackDisplay();
        return nullptr;
    }

    // The new frame is built on the closure stored in the definition; the caller's frame plays no
    // part in the call.
    LispPair *newFrame = lispNewFrame(pClosure->lp_car->lo_u.lo_pair);
    lispRootScope root(newFrame);
    LispObject *params = pParams->lp_car;
    LispPair *param = params->lo_kind == LISP_LIST ? params->lo_u.lo_pair : nullptr;
    LispPair *arg = args;
    // The parameter list is shared with the lambda expression and may have
    // been changed since; bind no further than it reaches.
    for (int i = 0; i < required && param != nullptr; i++) {
        LispAddBinding(param->lp_car, LispCopyObject(arg->lp_car), newFrame);
        // Stopping before the advance leaves param and arg on the last required pair, whose tails
        // the rest binding below needs.
        if (i == required - 1)
            break;
        param = lispNextPair(param);
        arg = lispNextPair(arg);
    }
    // For parameters (a b . r) with count -2 and arguments 1 2 3 4, the loop binds a and b, and r
    // gets a copy of (3 4). With just two arguments r is an empty list.
    if (count < 0 && param != nullptr && arg != nullptr) {
        LispObject *rest = arg->lp_cdr != nullptr ? LispCopyObject(arg->lp_cdr) : lispNewList(nullptr);
        LispAddBinding(param->lp_cdr, rest, newFrame);
    }
    return lispEvalObject(pBody->lp_car, newFrame);
}

// Appends one word to an editor command; FALSE when it does not fit.
static bool lispAddWord(const char *word, char *text, int *used, char **words, int *count)
{
    // Words lie back to back, each with its terminating zero: "box" at offset 0 takes four bytes
    // and the next word starts at 4. A word that does not fit leaves buffer and counts unchanged.
    size_t len = strlen(word);
    if (*count >= TX_MAXARGS || (size_t) *used + len + 1 > TX_MAX_CMDLEN)
        return false;
    words[(*count)++] = text + *used;
    memcpy(text + *used, word, len + 1);
    *used += (int) len + 1;
    return true;
}

// Turns the name and the evaluated arguments into a word array for the dispatcher. The words point
// into a local buffer, so they are valid only until this function returns.
LispObject *lispDispatchCommand(const char *name, LispPair *args, LispPair *frame)
{
    char text[TX_MAX_CMDLEN];
    char *words[TX_MAXARGS];
    int count = 0;
    int used = 0;
    bool fits = lispAddWord(name, text, &used, words, &count);

    for (LispPair *p = args; p != nullptr && fits; p = lispNextPair(p)) {
        if (p->lp_cdr != nullptr && p->lp_cdr->lo_kind != LISP_LIST) {
            TxPrintf("%s: invalid argument!\n", name);
            LispStackDisplay();
            return nullptr;
        }
        LispObject *arg = p->lp_car;
        char number[TX_MAX_CMDLEN];
        const char *word = number;
        switch (arg->lo_kind) {
        case LISP_LIST:
            TxPrintf("%s: Type #list in zamix command argument.\n", name);
            LispStackDisplay();
            return nullptr;
        case LISP_LAMBDA:
            TxPrintf("%s: Type #proc in zamix command argument.\n", name);
            LispStackDisplay();
            return nullptr;
        case LISP_SYMBOL:
        case LISP_ZAMIX:
            // An unbound symbol has become a command object by now, so its name passes as a plain
            // word and needs no quotes.
            word = arg->lo_u.lo_name;
            break;
        case LISP_BUILTIN:
            word = LispBuiltin[arg->lo_u.lo_row].lb_name;
            break;
        case LISP_INTEGER:
            snprintf(number, sizeof number, "%d", arg->lo_u.lo_int);
            break;
        case LISP_FLOAT:
            snprintf(number, sizeof number, "%lf", arg->lo_u.lo_float);
            break;
        case LISP_BOOLEAN:
            word = arg->lo_u.lo_bool ? "#t" : "#f";
            break;
        case LISP_STRING: {
            // Backslashes go; the string itself stays as it is.  A word
            // longer than the buffer cannot fit the command anyway.
            const char *s = arg->lo_u.lo_string;
            size_t n = 0;
            for (; *s != 0 && n < sizeof number - 1; s++) {
                // The character after a backslash is taken literally, so a stored a\"b is sent as
                // a"b, undoing the escapes lispQuoted adds. A lone backslash at the end is
                // dropped.
                if (*s == '\\') {
                    if (*++s == 0)
                        break;
                }
                number[n++] = *s;
            }
            number[n] = 0;
            // Text left over means the buffer filled up first; the command is refused rather than
            // sent with a shortened word.
            if (*s != 0)
                fits = false;
            break;
        }
        default:
            // Kinds without a case above become an empty word, which still counts as an argument
            // and keeps later ones in position.
            number[0] = 0;
            break;
        }
        if (fits)
            fits = lispAddWord(word, text, &used, words, &count);
    }
    if (!fits) {
        TxPrintf("%s: too many or too long arguments for a zamix command.\n", name);
        LispStackDisplay();
        return nullptr;
    }

    bool trace = false;
    // Looked up in the caller's frame for each command; unbound means no tracing, while a value
    // that is not a boolean stops the command before it is dispatched.
    LispObject *traceVar = LispLookup(lispSymTraceZamix, frame);
    if (traceVar != nullptr) {
        if (traceVar->lo_kind != LISP_BOOLEAN) {
            TxPrintf("zamix-dispatch: scm-trace-zamix is not a boolean\n");
            LispStackDisplay();
            return nullptr;
        }
        trace = traceVar->lo_u.lo_bool != 0;
    }

    // Zero from the dispatcher counts as failure. On success the caller learns no more than that,
    // as the result is simply true.
    if ((*lispDispatchProc)(count, words, trace, lispCommandFile) == 0) {
        LispStackDisplay();
        return nullptr;
    }
    return lispNewBoolean(true);
}
