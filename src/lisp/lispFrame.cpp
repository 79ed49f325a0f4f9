// Symbols, frames and bindings, and the stack of call names shown in stack
// traces.
#include "lisp/lispInt.h"
#include "textio/textio.h"

// ---- symbols ----

static HashTable lispSymbolTable;
static bool lispSymbolTableMade = false;
static int lispNextSymbolNumber = 0;

// Equal texts yield the same pointer, the table's own key, so interned names can be compared with
// ==. The table is made on first use, so no setup call has to come before.
const char *LispIntern(const char *name)
{
    if (!lispSymbolTableMade) {
        HashInit(&lispSymbolTable, 1000, HT_STRINGKEYS);
        lispSymbolTableMade = true;
    }
    // HashFind adds a missing name, and a grown entry count shows that it did. Only then is a
    // number given, so a name keeps its first one.
    int before = lispSymbolTable.ht_nEntries;
    HashEntry *he = HashFind(&lispSymbolTable, name);
    if (lispSymbolTable.ht_nEntries != before)
        he->h_value = INT2CD(lispNextSymbolNumber++);
    return he->h_key.h_name;
}

// The symbol number of a name, or -1 when it was never interned.
static int lispSymbolNumber(const char *name)
{
    if (!lispSymbolTableMade)
        return -1;
    HashEntry *he = HashLookOnly(&lispSymbolTable, name);
    return he == nullptr ? -1 : CD2INT(he->h_value);
}

// Builtin names by interned pointer: evaluating a symbol asks this first.
#define LISP_BUILTIN_SLOTS 256
// An open-addressed table in two parallel arrays. With 63 builtins in 256 slots an empty slot
// always remains, and that is what ends the probing loops.
static const char *lispBuiltinNames[LISP_BUILTIN_SLOTS];
static int lispBuiltinRows[LISP_BUILTIN_SLOTS];

static inline unsigned lispPointerSlot(const char *name)
{
    uintptr_t k = (uintptr_t) name;
    // The low three bits drop out and higher ones are mixed in: 0x1238 gives 0x247 ^ 0x2 = 0x245,
    // masked to slot 0x45.
    return (unsigned) ((k >> 3) ^ (k >> 11)) & (LISP_BUILTIN_SLOTS - 1);
}

void lispInitBuiltins()
{
    for (int row = 0; row < LISP_NBUILTINS; row++) {
        const char *name = LispIntern(LispBuiltin[row].lb_name);
        LispBuiltin[row].lb_interned = name;
        LispBuiltin[row].lb_symbol = lispSymbolNumber(name);
        unsigned slot = lispPointerSlot(name);
        // Probing stops at an empty slot or at the name itself, so a name listed twice would keep
        // its first row.
        while (lispBuiltinNames[slot] != nullptr && lispBuiltinNames[slot] != name)
            slot = (slot + 1) & (LISP_BUILTIN_SLOTS - 1);
        if (lispBuiltinNames[slot] == nullptr) {
            lispBuiltinNames[slot] = name;
            lispBuiltinRows[slot] = row;
        }
    }
}

int lispBuiltinRow(const char *name)
{
    unsigned slot = lispPointerSlot(name);
    while (lispBuiltinNames[slot] != nullptr) {
        if (lispBuiltinNames[slot] == name)
            return lispBuiltinRows[slot];
        slot = (slot + 1) & (LISP_BUILTIN_SLOTS - 1);
    }
    return -1;
}

// ---- frames and bindings ----

// A frame is a pair: car a list object holding the bindings, most recent
// first; cdr a list object holding the enclosing frame.  A binding is a list
// object over the pair (symbol . value).

LispPair *lispGlobalFrame = nullptr;

LispPair *lispNewFrame(LispPair *parent)
{
    LispPair *frame = lispNewPair();
    frame->lp_car = lispNewList(nullptr);
    frame->lp_cdr = lispNewList(parent);
    return frame;
}

void lispNewGlobalFrame()
{
    lispGlobalFrame = lispNewFrame(nullptr);
    // lispRootStack must exist by now, since lispPushRoot writes through it. The frame is not
    // popped here, so global bindings survive collections.
    lispPushRoot(lispGlobalFrame);
}

LispPair *lispFrameParent(LispPair *frame)
{
    return frame->lp_cdr->lo_u.lo_pair;
}

// The binding pair (symbol . value) of name in one frame, or NULL.
static inline LispPair *lispFindInFrame(const char *name, LispPair *frame)
{
    for (LispPair *p = frame->lp_car->lo_u.lo_pair; p != nullptr; p = lispNextPair(p)) {
        LispPair *binding = p->lp_car->lo_u.lo_pair;
        // Pointers are compared, not texts, so a name that did not come from LispIntern finds
        // nothing.
        if (binding->lp_car->lo_u.lo_name == name)
            return binding;
    }
    return nullptr;
}

void LispAddBinding(LispObject *symbol, LispObject *value, LispPair *frame)
{
    if (symbol == nullptr || symbol->lo_kind != LISP_SYMBOL) {
        TxPrintf("LispAddBinding: invalid argument!\n");
        return;
    }
    // Only this frame is searched: a name bound further out is shadowed, not changed.
    LispPair *binding = lispFindInFrame(symbol->lo_u.lo_name, frame);
    if (binding != nullptr) {
        binding->lp_cdr = value;
        return;
    }
    binding = lispNewPair();
    binding->lp_car = symbol;
    binding->lp_cdr = value;
    LispPair *cell = lispNewPair();
    cell->lp_car = lispNewList(binding);
    LispObject *bindings = frame->lp_car;
    // A fresh list object carries the old chain. Reusing the frame's own, which is then pointed at
    // the new cell, would close the chain into a circle.
    cell->lp_cdr = lispNewList(bindings->lo_u.lo_pair);
    bindings->lo_u.lo_pair = cell;
}

LispObject *LispLookup(const char *name, LispPair *frame)
{
    for (LispPair *f = frame; f != nullptr; f = lispFrameParent(f)) {
        LispPair *binding = lispFindInFrame(name, f);
        if (binding != nullptr)
            return binding->lp_cdr;
    }
    return nullptr;
}

bool lispSetBinding(LispObject *symbol, LispObject *value, LispPair *frame)
{
    if (symbol == nullptr || symbol->lo_kind != LISP_SYMBOL)
        return false;
    // The nearest binding outward is changed; a name bound nowhere is left unbound.
    for (LispPair *f = frame; f != nullptr; f = lispFrameParent(f)) {
        LispPair *binding = lispFindInFrame(symbol->lo_u.lo_name, f);
        if (binding != nullptr) {
            binding->lp_cdr = value;
            return true;
        }
    }
    return false;
}

const char *lispBindingName(LispObject *object, LispPair *frame)
{
    for (LispPair *f = frame; f != nullptr; f = lispFrameParent(f)) {
        for (LispPair *p = f->lp_car->lo_u.lo_pair; p != nullptr; p = lispNextPair(p)) {
            LispPair *binding = p->lp_car->lo_u.lo_pair;
            // The match is by identity, innermost frame first; an equal but separate object is not
            // found.
            if (binding->lp_cdr == object)
                return binding->lp_car->lo_u.lo_name;
        }
    }
    return nullptr;
}

bool lispVarIsTrue(const char *name, LispPair *frame)
{
    LispObject *value = LispLookup(name, frame);
    return value != nullptr && value->lo_kind == LISP_BOOLEAN && value->lo_u.lo_bool != 0;
}

// ---- the call-name stack ----

struct lispTraceRec {
    // The pointer is kept, not copied, so the text must last as long as the record is on the
    // stack.
    const char *tr_name;
    lispTraceRec *tr_next;
};

static lispTraceRec *lispTraceTop = nullptr;
// Popped records wait here for the next push, so memory is allocated only when calls nest deeper
// than before.
static lispTraceRec *lispTraceFree = nullptr;

void lispTracePush(const char *name)
{
    lispTraceRec *rec = lispTraceFree;
    if (rec != nullptr)
        lispTraceFree = rec->tr_next;
    else
        rec = (lispTraceRec *) mallocZamix(sizeof(lispTraceRec));
    rec->tr_name = name;
    rec->tr_next = lispTraceTop;
    lispTraceTop = rec;
}

void lispTracePop()
{
    lispTraceRec *rec = lispTraceTop;
    if (rec == nullptr) {
        TxError("Internal error!\n");
        return;
    }
    // The link down the stack must be read before the free list's link overwrites it.
    lispTraceTop = rec->tr_next;
    rec->tr_next = lispTraceFree;
    lispTraceFree = rec;
}

void LispStackDisplay()
{
    int depth = 5;
    if (lispGlobalFrame != nullptr) {
        // The lookup starts at the global frame, so a local binding of the variable has no effect.
        // An unbound or non-integer value leaves the depth at 5.
        LispObject *value = LispLookup(lispSymStackDepth, lispGlobalFrame);
        if (value != nullptr && value->lo_kind == LISP_INTEGER)
            depth = value->lo_u.lo_int;
    }
    if (depth <= 0)
        return;
    TxPrintf("Stack trace:\n");
    int shown = 0;
    for (lispTraceRec *rec = lispTraceTop; rec != nullptr && shown < depth; rec = rec->tr_next) {
        TxPrintf("\tcalled from: %s\n", rec->tr_name);
        shown++;
    }
    // This line appears only when the depth was not used up: at depth 5, two calls are followed by
    // it, five are not.
    if (shown < depth)
        TxPrintf("\tcalled from: -top-level-\n");
}
