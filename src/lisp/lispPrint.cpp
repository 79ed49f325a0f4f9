// The printer: values into text.  A record met more than once in one value
// is labelled "#n:" where it first appears and printed as "#n" afterwards,
// so shared and circular structure prints finitely.  Both walks keep their
// own stacks: nesting depth never reaches the processor stack.
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "lisp/lispInt.h"
#include "signals/signals.h"
#include "textio/textio.h"

// The tables of one print: visit counts and labels, by record address.
static HashTable lispVisitTable;
// An entry means that the record is shared; its value is null until the label has been printed,
// then the label's number.
static HashTable lispLabelTable;
static int lispLabelCount;

// Formats to any stream, but sends stdout through TxPrintf. The length is known only after
// formatting, so text of 256 characters or more is formatted a second time into a buffer of the
// right size.
void lispOutput(FILE *stream, const char *fmt, ...)
{
    va_list ap;
    if (stream != stdout) {
        va_start(ap, fmt);
        vfprintf(stream, fmt, ap);
        va_end(ap);
        return;
    }
    char small[256];
    va_start(ap, fmt);
    int len = vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (len < 0)
        return;
    if ((size_t) len < sizeof small) {
        // The finished text goes through "%s" because it may itself contain percent signs.
        TxPrintf("%s", small);
        return;
    }
    std::string big((size_t) len + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again.
    va_start(ap, fmt);
    vsnprintf(&big[0], big.size(), fmt, ap);
    va_end(ap);
    TxPrintf("%s", big.c_str());
}

// Indexed by lo_kind, so the order must follow the kind constants.
static const char *const lispKindNames[LISP_NKINDS] = {
    "#list", "#symbol", "#proc-zamix", "#proc-builtin", "#proc-userdef",
    "#integer", "#float", "#string", "#boolean",
};

void lispPrintKindName(FILE *stream, LispObject *object)
{
    if (object->lo_kind < LISP_NKINDS)
        lispOutput(stream, "%s", lispKindNames[object->lo_kind]);
}

// The destination must hold 2 * length + 3 bytes: each byte may become two, and two quotes and the
// NUL may be added.
void lispEscapeText(char *destination, const char *text, bool quoteNamesWithBlanks)
{
    bool quote = quoteNamesWithBlanks && strchr(text, ' ') != nullptr;
    char *d = destination;
    if (quote)
        *d++ = '"';
    for (const char *p = text; *p != 0; p++) {
        // As signed values, bytes of 128 and above are negative and take the same branch as
        // control characters. A tab, 9, becomes ^ and 9 + 64 = 73, the letter I.
        signed char c = (signed char) *p;
        if (c < 32) {
            *d++ = '^';
            *d++ = (char) (c + 64);
        } else {
            *d++ = *p;
        }
    }
    if (quote)
        *d++ = '"';
    *d = 0;
}

// The parameter list and the body of a procedure's definition list.
static void lispProcedureParts(LispObject *proc, LispObject **params, LispObject **body)
{
    *params = *body = nullptr;
    // Takes the second element as the parameters and the fourth as the body, passing over the
    // first and third. A part the list is too short for stays nullptr, which both walks skip.
    LispPair *p = proc->lo_u.lo_pair;
    p = p != nullptr ? lispNextPair(p) : nullptr;
    if (p == nullptr)
        return;
    *params = p->lp_car;
    p = lispNextPair(p);
    p = p != nullptr ? lispNextPair(p) : nullptr;
    if (p != nullptr)
        *body = p->lp_car;
}

static inline bool lispIsNonEmptyList(const LispObject *obj)
{
    return obj != nullptr && obj->lo_kind == LISP_LIST && obj->lo_u.lo_pair != nullptr;
}

// Counts a meeting with obj; TRUE when it is new and must be walked.
static bool lispVisit(LispObject *obj)
{
    // The stored count is of meetings after the first, so LispPrint treats a value above 0 as
    // shared.
    HashEntry *he = HashLookOnly(&lispVisitTable, obj);
    if (he != nullptr) {
        he->h_value = INT2CD(CD2INT(he->h_value) + 1);
        return false;
    }
    HashFind(&lispVisitTable, obj);
    return true;
}

// Fills lispVisitTable for LispPrint. It must reach the records that lispPrintObject asks labels
// for; a cycle missed here would be printed without end.
void lispCountShared(LispObject *object)
{
    std::vector<LispObject *> todo;
    todo.push_back(object);
    while (!todo.empty()) {
        // The counts are then incomplete, but lispPrintObject makes the same test before it prints
        // anything.
        if (SigInterruptPending)
            return;
        LispObject *obj = todo.back();
        todo.pop_back();
        if (obj == nullptr || !lispVisit(obj))
            continue;
        if (obj->lo_kind == LISP_LIST) {
            LispPair *p = obj->lo_u.lo_pair;
            while (p != nullptr) {
                todo.push_back(p->lp_car);
                LispObject *cdr = p->lp_cdr;
                if (lispIsNonEmptyList(cdr)) {
                    // A tail met before has been walked already, and stopping here is also what
                    // ends a circular list.
                    if (!lispVisit(cdr))
                        break;
                    p = cdr->lo_u.lo_pair;
                } else {
                    // An empty list at the end is not counted, because the printer closes it with
                    // ")" and no label.
                    if (cdr != nullptr && cdr->lo_kind != LISP_LIST)
                        todo.push_back(cdr);
                    break;
                }
            }
        } else if (obj->lo_kind == LISP_LAMBDA) {
            LispObject *params, *body;
            lispProcedureParts(obj, &params, &body);
            todo.push_back(body);
            todo.push_back(params);
        }
    }
}

// Prints the label of a shared record: "#n" (TRUE: nothing more to print)
// or, at its first appearance, "#n:".
static bool lispPrintLabel(FILE *stream, LispObject *obj)
{
    HashEntry *he = HashLookOnly(&lispLabelTable, obj);
    if (he == nullptr)
        return false;
    // Null marks a label not yet given, which is why numbering starts at 1. Numbers are handed out
    // while printing, so they rise in the order the reader of the output sees them.
    if (he->h_value != nullptr) {
        lispOutput(stream, "#%d", CD2INT(he->h_value));
        return true;
    }
    he->h_value = INT2CD(++lispLabelCount);
    lispOutput(stream, "#%d:", lispLabelCount);
    return false;
}

static void lispPrintAtom(FILE *stream, LispObject *obj)
{
    switch (obj->lo_kind) {
    case LISP_SYMBOL:
    case LISP_STRING: {
        const char *text = obj->lo_kind == LISP_SYMBOL ? obj->lo_u.lo_name : obj->lo_u.lo_string;
        size_t len = strlen(text);
        char small[512];
        std::string big;
        char *buf = small;
        // The small buffer serves up to 254 characters, 2 * 254 + 3 = 511; a text of 255 needs 513
        // bytes and goes to the heap.
        if (2 * len + 3 > sizeof small) {
            big.resize(2 * len + 3);
            buf = &big[0];
        }
        // Strings get their quotes from the format below, so quoting is asked for symbols alone.
        lispEscapeText(buf, text, obj->lo_kind == LISP_SYMBOL);
        if (obj->lo_kind == LISP_SYMBOL)
            lispOutput(stream, "%s", buf);
        else
            lispOutput(stream, "\"%s\"", buf);
        break;
    }
    case LISP_ZAMIX:
    case LISP_BUILTIN:
        lispOutput(stream, "#proc");
        break;
    case LISP_INTEGER:
        lispOutput(stream, "%d", obj->lo_u.lo_int);
        break;
    case LISP_FLOAT:
        // Six decimals are printed, so 2147483648.0 keeps a point and reads back as a float.
        lispOutput(stream, "%lf", obj->lo_u.lo_float);
        break;
    case LISP_BOOLEAN:
        lispOutput(stream, "#%c", obj->lo_u.lo_bool ? 't' : 'f');
        break;
    default:
        break;
    }
}

// Work of the printer still to do, innermost last.
struct lispPrintTask {
    int pt_what;
    // pt_what decides the type behind this pointer: a LispObject, a text or a LispPair.
    void *pt_ptr;
};
#define LISP_PT_OBJECT 0    // print the object pt_ptr
#define LISP_PT_TEXT 1      // print the text pt_ptr
#define LISP_PT_REST 2      // the rest of a list after the car of pair pt_ptr

// Tasks are pushed in reverse, since the last one is done first. For (a b): "(" is printed, the
// rest and a are pushed, a is printed, the rest prints a blank and pushes its own rest and b, and
// the final rest prints ")".
void lispPrintObject(FILE *stream, LispObject *object)
{
    std::vector<lispPrintTask> todo;
    todo.push_back({LISP_PT_OBJECT, object});
    while (!todo.empty()) {
        if (SigInterruptPending)
            return;
        lispPrintTask task = todo.back();
        todo.pop_back();
        if (task.pt_what == LISP_PT_TEXT) {
            lispOutput(stream, "%s", (const char *) task.pt_ptr);
            continue;
        }
        if (task.pt_what == LISP_PT_REST) {
            LispPair *p = (LispPair *) task.pt_ptr;
            LispObject *cdr = p->lp_cdr;
            if (cdr == nullptr || (cdr->lo_kind == LISP_LIST && cdr->lo_u.lo_pair == nullptr)) {
                lispOutput(stream, ")");
            } else if (cdr->lo_kind != LISP_LIST) {
                // A tail that is not a list is printed in dotted form, as in (a . 5).
                lispOutput(stream, " . ");
                todo.push_back({LISP_PT_TEXT, (void *) ")"});
                todo.push_back({LISP_PT_OBJECT, cdr});
            } else {
                lispOutput(stream, " ");
                // A tail can be shared as well. At its first appearance the label is printed and
                // its elements follow in the same parentheses; later "#n" stands for the whole
                // tail and the list is closed. A list whose cdr is itself prints as #1:(a #1).
                if (lispPrintLabel(stream, cdr)) {
                    lispOutput(stream, ")");
                } else {
                    todo.push_back({LISP_PT_REST, cdr->lo_u.lo_pair});
                    todo.push_back({LISP_PT_OBJECT, cdr->lo_u.lo_pair->lp_car});
                }
            }
            continue;
        }
        LispObject *obj = (LispObject *) task.pt_ptr;
        if (obj == nullptr || lispPrintLabel(stream, obj))
            continue;
        if (obj->lo_kind == LISP_LIST) {
            LispPair *p = obj->lo_u.lo_pair;
            lispOutput(stream, "(");
            if (p == nullptr) {
                lispOutput(stream, ")");
            } else {
                todo.push_back({LISP_PT_REST, p});
                todo.push_back({LISP_PT_OBJECT, p->lp_car});
            }
        } else if (obj->lo_kind == LISP_LAMBDA) {
            // The output has the form (lambda params body), again pushed from the end to the
            // front.
            LispObject *params, *body;
            lispProcedureParts(obj, &params, &body);
            lispOutput(stream, "(lambda ");
            todo.push_back({LISP_PT_TEXT, (void *) ")"});
            todo.push_back({LISP_PT_OBJECT, body});
            todo.push_back({LISP_PT_TEXT, (void *) " "});
            todo.push_back({LISP_PT_OBJECT, params});
        } else {
            lispPrintAtom(stream, obj);
        }
    }
}

// Two passes are needed: a label belongs at a record's first appearance, before the printer could
// know that it will meet the record again. The tables are shared static state, so one print must
// finish before another starts.
void LispPrint(FILE *stream, LispObject *object)
{
    lispLabelCount = 0;
    HashInit(&lispVisitTable, 128, HT_WORDKEYS);
    HashInit(&lispLabelTable, 128, HT_WORDKEYS);
    lispCountShared(object);
    HashSearch hs;
    HashStartSearch(&hs);
    // Records met once are left out, and lispPrintLabel prints nothing for them.
    for (HashEntry *he; (he = HashNext(&lispVisitTable, &hs)) != nullptr;)
        if (CD2INT(he->h_value) > 0)
            HashFind(&lispLabelTable, he->h_key.h_ptr);
    lispPrintObject(stream, object);
    // Reached after an interrupt too, as both walks simply return, so the tables are freed in
    // either case.
    HashKill(&lispVisitTable);
    HashKill(&lispLabelTable);
}
