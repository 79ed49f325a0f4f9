// The special forms and the binding forms: quote, lambda, let, let*,
// letrec, cond, begin, define, set! and if.  Every frame and argument list
// held across a nested evaluation stays on the root stack meanwhile.
#include <vector>

#include "lisp/lispInt.h"
#include "textio/textio.h"

// Each form checks the shape of its argument chain, hands the parts it needs to lispEvalObject and
// passes a null result up as failure. let, let* and letrec share one routine and differ in the
// frame their initial values see. define and set! write to frames that can outlive the evaluation,
// so they clear lispPureEval first. Roots are popped by destructors in reverse order, so an early
// return leaves the root stack as it was.
LispObject *lispFnQuote(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 1)
        return lispFail("Usage: (%s obj)\n", name);
    return args->lp_car;
}

// Appends obj to a list under construction whose last empty list is *hook.
static void lispAppend(LispObject **hook, LispObject *obj)
{
    LispPair *p = lispNewPair();
    p->lp_car = obj;
    p->lp_cdr = lispNewList(nullptr);
    (*hook)->lo_u.lo_pair = p;
    *hook = p->lp_cdr;
}

LispObject *lispFnLambda(const char *name, LispPair *args, LispPair *frame)
{
    if (lispChainLength(args) != 2 || args->lp_car->lo_kind != LISP_LIST)
        return lispFail("Usage: (%s list obj)\n", name);
    LispObject *params = args->lp_car;
    LispObject *body = lispNth(args, 1);
    // A dotted list ends in a rest parameter; one that is not a symbol is
    // refused when the procedure binds it.  In a circular list the pairs
    // walked before the circle showed are checked first.
    int n;
    int end = lispChainEnd(params->lo_u.lo_pair, &n);
    LispPair *p = params->lo_u.lo_pair;
    for (int i = 0; i < n; i++, p = lispNextPair(p))
        if (p->lp_car->lo_kind != LISP_SYMBOL)
            return lispFail("%s: all arguments must be symbols\n", name);
    if (end == 2)
        return lispFail("Usage: (%s list obj)\n", name);

    // A procedure is the list (count params frame body) under another kind. Neither lispNewObject
    // nor lispNewPair collects, so the unfinished list needs no root.
    LispObject *definition = lispNewList(nullptr);
    LispObject *hook = definition;
    // The sign marks a dotted parameter list: (a b) gives 2, (a b . rest) gives -2. A dotted chain
    // has at least one pair, so 0 can only mean no parameters.
    lispAppend(&hook, lispNewInteger(end ? -n : n));
    lispAppend(&hook, params);
    // Wrapped in a list object the frame is reached by marking, so it lives as long as the
    // procedure.
    lispAppend(&hook, lispNewList(frame));
    lispAppend(&hook, body);
    definition->lo_kind = LISP_LAMBDA;
    return definition;
}

// Frames pushed on the root stack by a let form, popped when it ends.
struct lispFrameRoots {
    std::vector<LispPair *> fr_frames;
    void push(LispPair *frame)
    {
        lispPushRoot(frame);
        fr_frames.push_back(frame);
    }
    ~lispFrameRoots()
    {
        // lispPopRoot refuses a pair that is not at the front, so the frames come off last pushed
        // first.
        for (size_t i = fr_frames.size(); i-- > 0;)
            lispPopRoot(fr_frames[i]);
    }
};

#define LISP_LET 0
#define LISP_LETSTAR 1
#define LISP_LETREC 2

static LispObject *lispLetForm(const char *name, LispPair *args, LispPair *frame, int which)
{
    if (lispChainLength(args) != 2 || args->lp_car->lo_kind != LISP_LIST)
        return lispFail("Usage: (%s list obj)\n", name);
    LispPair *bindings = args->lp_car->lo_u.lo_pair;
    LispObject *body = lispNth(args, 1);
    if (lispChainIsCircular(bindings))
        return lispFail("%s: binding must be a list\n", name);

    lispRootScope bindingRoot(bindings);
    lispRootScope callerRoot(frame);
    // Declared after the two root scopes, so its frames are popped before theirs, as the stack
    // order needs. The body's value is computed before any of them go.
    lispFrameRoots frames;
    LispPair *current = frame;
    if (which != LISP_LETSTAR) {
        current = lispNewFrame(frame);
        frames.push(current);
    }
    for (LispPair *p = bindings; p != nullptr;) {
        LispObject *binding = p->lp_car;
        if (binding->lo_kind != LISP_LIST)
            return lispFail("%s: binding must be a list\n", name);
        LispPair *bp = binding->lo_u.lo_pair;
        if (bp == nullptr || bp->lp_car->lo_kind != LISP_SYMBOL)
            return lispFail("%s: can only bind to a symbol\n", name);
        LispPair *init = lispNextPair(bp);
        if (init == nullptr)
            return lispFail("%s: binding has no initial value\n", name);
        if (which == LISP_LETSTAR) {
            // Each let* value is evaluated in a new frame inside the previous one: (let* ((x 1) (x
            // (+ x 1))) x) finds the outer x as 1 and yields 2.
            current = lispNewFrame(current);
            frames.push(current);
        }
        // let evaluates in the caller's frame, so its bindings cannot see each other. letrec uses
        // the frame being filled, so a lambda among the values captures it and can find names
        // bound there later.
        LispObject *value = lispEvalObject(init->lp_car, which == LISP_LET ? frame : current);
        if (value == nullptr)
            return nullptr;
        // The frame is as new as this evaluation, so lispPureEval may stay set. In let and letrec
        // a repeated name overwrites the earlier value.
        LispAddBinding(bp->lp_car, value, current);
        // lispNextPair would take a dotted end for a plain one, so it is refused here, after the
        // binding before it was evaluated.
        if (p->lp_cdr != nullptr && p->lp_cdr->lo_kind != LISP_LIST)
            return lispFail("%s: binding must be a list\n", name);
        p = lispNextPair(p);
    }
    return lispEvalObject(body, current);
}

LispObject *lispFnLet(const char *name, LispPair *args, LispPair *frame)
{
    return lispLetForm(name, args, frame, LISP_LET);
}

LispObject *lispFnLetStar(const char *name, LispPair *args, LispPair *frame)
{
    return lispLetForm(name, args, frame, LISP_LETSTAR);
}

LispObject *lispFnLetRec(const char *name, LispPair *args, LispPair *frame)
{
    return lispLetForm(name, args, frame, LISP_LETREC);
}

LispObject *lispFnCond(const char *name, LispPair *args, LispPair *frame)
{
    if (args == nullptr || lispChainIsCircular(args))
        return lispFail("Usage: (%s (bool val) ...)\n", name);
    lispRootScope argRoot(args);
    lispRootScope callerRoot(frame);
    for (LispPair *p = args; p != nullptr;) {
        LispObject *clause = p->lp_car;
        // Clauses that are no list, dotted or circular all become -1 and fall under the n < 2
        // test.
        int n = clause->lo_kind == LISP_LIST ? lispChainLength(clause->lo_u.lo_pair) : -1;
        if (n < 2)
            return lispFail("%s: argument is not a list\n", name);
        if (n > 2)
            return lispFail("%s: argument is not a list with two elements\n", name);
        LispPair *test = clause->lo_u.lo_pair;
        LispObject *value = lispEvalObject(test->lp_car, frame);
        if (value == nullptr)
            return nullptr;
        if (value->lo_kind != LISP_BOOLEAN)
            return lispFail("%s: first arg in list must be of type boolean\n", name);
        // The first true test decides; clauses after it are neither evaluated nor checked.
        if (value->lo_u.lo_bool)
            return lispEvalObject(lispNextPair(test)->lp_car, frame);
        if (p->lp_cdr != nullptr && p->lp_cdr->lo_kind != LISP_LIST)
            return lispFail("%s: argument is not a list!\n", name);
        p = lispNextPair(p);
    }
    return lispNewBoolean(false);
}

LispObject *lispFnBegin(const char *name, LispPair *args, LispPair *frame)
{
    if (args == nullptr || lispChainIsCircular(args))
        return lispFail("Usage: (%s obj1 ...)\n", name);
    lispRootScope argRoot(args);
    lispRootScope callerRoot(frame);
    LispObject *value = nullptr;
    for (LispPair *p = args; p != nullptr; p = lispNextPair(p)) {
        // The value of an earlier element is dropped here, so it needs no root while the next one
        // is evaluated.
        value = lispEvalObject(p->lp_car, frame);
        if (value == nullptr)
            return nullptr;
        LispObject *tail = p->lp_cdr;
        // A dotted tail is evaluated as one object and paired with the last value: (begin 1 . 2)
        // gives (1 . 2).
        if (tail != nullptr && tail->lo_kind != LISP_LIST) {
            // The result pair keeps the last value while the tail is evaluated.
            LispPair *result = lispNewPair();
            result->lp_car = value;
            result->lp_cdr = lispNewList(nullptr);
            lispRootScope resultRoot(result);
            LispObject *tailValue = lispEvalObject(tail, frame);
            if (tailValue == nullptr)
                return nullptr;
            result->lp_cdr = tailValue;
            return lispNewList(result);
        }
    }
    return value;
}

LispObject *lispFnDefine(const char *name, LispPair *args, LispPair *frame)
{
    // With the flag still set, LispCollectGarbage could move everything new to the free lists, the
    // freshly bound value included.
    lispPureEval = false;
    if (lispChainLength(args) != 2 || args->lp_car->lo_kind != LISP_SYMBOL)
        return lispFail("Usage: (%s symbol obj)\n", name);
    // The copy gives the name an object of its own, which lispBindingName can tell apart by
    // pointer; the pairs of a list stay shared. Only the calling frame is written, even when an
    // outer one binds the name.
    LispAddBinding(args->lp_car, LispCopyObject(lispNth(args, 1)), frame);
    return lispNewBoolean(true);
}

LispObject *lispFnSetBang(const char *name, LispPair *args, LispPair *frame)
{
    lispPureEval = false;
    if (lispChainLength(args) != 2 || args->lp_car->lo_kind != LISP_SYMBOL)
        return lispFail("Usage: (%s symbol obj)\n", name);
    LispObject *value = lispNth(args, 1);
    // Unlike define, this stores the object itself and searches outward; an unbound name is a
    // failure and gets no binding.
    if (!lispSetBinding(args->lp_car, value, frame)) {
        TxPrintf("%s: unknown symbol [%s]\n", name, args->lp_car->lo_u.lo_name);
        LispStackDisplay();
        return nullptr;
    }
    return value;
}

LispObject *lispFnIf(const char *name, LispPair *args, LispPair *frame)
{
    if (lispChainLength(args) != 3 || args->lp_car->lo_kind != LISP_BOOLEAN)
        return lispFail("Usage: (%s bool obj1 obj2)\n", name);
    // The test arrives already evaluated. Elements 1 and 2 are the branches, and only the chosen
    // one is evaluated.
    return lispEvalObject(lispNth(args, args->lp_car->lo_u.lo_bool ? 1 : 2), frame);
}
