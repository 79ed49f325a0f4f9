// The records of the command language: allocation, copying, the root stack
// and the generational mark-and-sweep collector.  Records are never given
// back to the system allocator; they circulate between six lists (new, old
// and free, for objects and for pairs), linked through their first word.
#include <cstring>

#include "lisp/lispInt.h"
#include "textio/textio.h"

#if defined(__SANITIZE_ADDRESS__)
#define LISP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LISP_ASAN 1
#endif
#endif

#ifdef LISP_ASAN
#include <sanitizer/asan_interface.h>
// A record on a free list is poisoned but for its link word, so that any use
// of a reclaimed record is reported at once.
#define lispPoison(rec, size) \
    ASAN_POISON_MEMORY_REGION((char *) (rec) + sizeof(uintptr_t), (size) - sizeof(uintptr_t))
#define lispUnpoison(rec, size) \
    ASAN_UNPOISON_MEMORY_REGION((char *) (rec) + sizeof(uintptr_t), (size) - sizeof(uintptr_t))
#else
#define lispPoison(rec, size) ((void) 0)
#define lispUnpoison(rec, size) ((void) 0)
#endif

LispObject *lispRootStack = nullptr;
bool lispPureEval = false;
int lispGCCountdown = 50;
bool lispStressCollect = false;

// The root stack's front pair once the global frame is on it for good; the
// stack is back at this pair between typed commands.
LispPair *lispRootBase = nullptr;

#define LISP_MARK_BITS ((uintptr_t) 3)

// A list of records of one type; every record type starts with its link.
struct lispRecList {
    void *rl_head;
    void *rl_tail;
};

static lispRecList lispNewObjects, lispOldObjects, lispFreeObjects;
static lispRecList lispNewPairs, lispOldPairs, lispFreePairs;

static inline uintptr_t &lispLink(void *rec)
{
    return *(uintptr_t *) rec;
}

static inline void *lispNextRec(void *rec)
{
    return (void *) (lispLink(rec) & ~LISP_MARK_BITS);
}

static inline void lispListPushFront(lispRecList *list, void *rec)
{
    lispLink(rec) = (uintptr_t) list->rl_head;
    list->rl_head = rec;
    if (list->rl_tail == nullptr)
        list->rl_tail = rec;
}

static inline void *lispListPopFront(lispRecList *list)
{
    void *rec = list->rl_head;
    list->rl_head = lispNextRec(rec);
    if (list->rl_head == nullptr)
        list->rl_tail = nullptr;
    return rec;
}

// Appending overwrites the predecessor's link word, clearing its mark.
static inline void lispListAppend(lispRecList *list, void *rec)
{
    lispLink(rec) = 0;
    if (list->rl_tail != nullptr)
        lispLink(list->rl_tail) = (uintptr_t) rec;
    else
        list->rl_head = rec;
    list->rl_tail = rec;
}

// Moves the whole of src behind dst; src becomes empty.
static inline void lispListJoin(lispRecList *dst, lispRecList *src)
{
    if (src->rl_head == nullptr)
        return;
    if (dst->rl_head == nullptr)
        dst->rl_head = src->rl_head;
    else
        lispLink(dst->rl_tail) = (uintptr_t) src->rl_head;
    dst->rl_tail = src->rl_tail;
    src->rl_head = src->rl_tail = nullptr;
}

static int lispListLength(const lispRecList *list)
{
    int n = 0;
    for (void *rec = list->rl_head; rec != nullptr; rec = lispNextRec(rec))
        n++;
    return n;
}

LispObject *lispNewObject()
{
    LispObject *obj;
    if (lispFreeObjects.rl_head != nullptr) {
        obj = (LispObject *) lispListPopFront(&lispFreeObjects);
        lispUnpoison(obj, sizeof(LispObject));
        // Texts of strings discarded without a full collection go now.
        if (obj->lo_kind == LISP_STRING && obj->lo_u.lo_string != nullptr)
            freeZamix(obj->lo_u.lo_string);
    } else {
        obj = (LispObject *) mallocZamix(sizeof(LispObject));
    }
    obj->lo_kind = LISP_INTEGER;
    obj->lo_u.lo_float = 0.0;
    obj->lo_u.lo_pair = nullptr;
    obj->lo_u.lo_int = 0;
    lispListPushFront(&lispNewObjects, obj);
    return obj;
}

LispPair *lispNewPair()
{
    LispPair *pair;
    if (lispFreePairs.rl_head != nullptr) {
        pair = (LispPair *) lispListPopFront(&lispFreePairs);
        lispUnpoison(pair, sizeof(LispPair));
    } else {
        pair = (LispPair *) mallocZamix(sizeof(LispPair));
    }
    pair->lp_car = nullptr;
    pair->lp_cdr = nullptr;
    lispListPushFront(&lispNewPairs, pair);
    return pair;
}

LispPair *lispCopyPair(LispPair *pair)
{
    LispPair *copy = lispNewPair();
    copy->lp_car = pair->lp_car;
    copy->lp_cdr = pair->lp_cdr;
    return copy;
}

LispObject *LispCopyObject(LispObject *object)
{
    LispObject *copy = lispNewObject();
    if (object->lo_kind >= LISP_NKINDS) {
        TxError("Fatal error in copy-object!\n");
        return copy;
    }
    copy->lo_kind = object->lo_kind;
    if (object->lo_kind == LISP_STRING) {
        size_t len = strlen(object->lo_u.lo_string);
        char *text = (char *) mallocZamix(len + 1);
        memcpy(text, object->lo_u.lo_string, len + 1);
        copy->lo_u.lo_string = text;
    } else {
        copy->lo_u = object->lo_u;
    }
    return copy;
}

LispObject *lispNewList(LispPair *first)
{
    LispObject *obj = lispNewObject();
    obj->lo_kind = LISP_LIST;
    obj->lo_u.lo_pair = first;
    return obj;
}

LispObject *lispNewSymbol(const char *internedName)
{
    LispObject *obj = lispNewObject();
    obj->lo_kind = LISP_SYMBOL;
    obj->lo_u.lo_name = internedName;
    return obj;
}

LispObject *lispNewInteger(int value)
{
    LispObject *obj = lispNewObject();
    obj->lo_u.lo_int = value;
    return obj;
}

LispObject *lispNewFloat(double value)
{
    LispObject *obj = lispNewObject();
    obj->lo_kind = LISP_FLOAT;
    obj->lo_u.lo_float = value;
    return obj;
}

LispObject *lispNewBoolean(bool value)
{
    LispObject *obj = lispNewObject();
    obj->lo_kind = LISP_BOOLEAN;
    obj->lo_u.lo_bool = value ? 1 : 0;
    return obj;
}

LispObject *lispNewString(const char *text)
{
    size_t len = strlen(text);
    char *copy = (char *) mallocZamix(len + 1);
    memcpy(copy, text, len + 1);
    return lispNewStringOwned(copy);
}

LispObject *lispNewStringOwned(char *text)
{
    LispObject *obj = lispNewObject();
    obj->lo_kind = LISP_STRING;
    obj->lo_u.lo_string = text;
    return obj;
}

// ---- the root stack ----

void lispPushRoot(LispPair *pair)
{
    LispPair *front = lispNewPair();
    front->lp_car = lispNewList(pair);
    front->lp_cdr = lispNewList(lispRootStack->lo_u.lo_pair);
    lispRootStack->lo_u.lo_pair = front;
}

void lispPopRoot(LispPair *pair)
{
    LispPair *front = lispRootStack->lo_u.lo_pair;
    if (front == nullptr || front->lp_car->lo_u.lo_pair != pair) {
        TxError("Fatal internal error. Proceed at your own risk!\n");
        return;
    }
    lispRootStack->lo_u.lo_pair = front->lp_cdr->lo_u.lo_pair;
}

// ---- collection ----

void lispJoinGenerations()
{
    lispListJoin(&lispNewObjects, &lispOldObjects);
    lispListJoin(&lispNewPairs, &lispOldPairs);
}

static inline bool lispHasPair(const LispObject *obj)
{
    return (obj->lo_kind == LISP_LIST || obj->lo_kind == LISP_LAMBDA) && obj->lo_u.lo_pair != nullptr;
}

// Marks by rotating the car, the cdr and the back pointer of each pair one
// place per visit; after the third visit a pair is as it was, and the
// rotation has brought the way back into reach.  No stack is needed.
void lispMark(LispObject *root)
{
    root->lo_link |= 1;
    if (!lispHasPair(root))
        return;
    LispObject *cur = root;
    LispObject *back = nullptr;
    while (cur != nullptr) {
        cur->lo_link |= 1;
        LispPair *p = cur->lo_u.lo_pair;
        uintptr_t count = ((p->lp_link & LISP_MARK_BITS) + 1) & LISP_MARK_BITS;
        p->lp_link = (p->lp_link & ~LISP_MARK_BITS) | count;
        LispObject *car = p->lp_car;
        if (count == 3 || (car != nullptr && lispHasPair(car)
                           && (car->lo_u.lo_pair->lp_link & LISP_MARK_BITS) == 0)) {
            p->lp_car = p->lp_cdr;
            p->lp_cdr = back;
            back = cur;
            cur = car;
        } else {
            if (car != nullptr)
                car->lo_link |= 1;
            p->lp_car = p->lp_cdr;
            p->lp_cdr = back;
            back = car;
        }
    }
}

void lispSweep()
{
    void *rec = lispNewPairs.rl_head;
    lispNewPairs.rl_head = lispNewPairs.rl_tail = nullptr;
    while (rec != nullptr) {
        void *next = lispNextRec(rec);
        if ((lispLink(rec) & LISP_MARK_BITS) != 0) {
            lispListAppend(&lispOldPairs, rec);
        } else {
            lispListAppend(&lispFreePairs, rec);
            lispPoison(rec, sizeof(LispPair));
        }
        rec = next;
    }

    lispOldObjects.rl_head = lispOldObjects.rl_tail = nullptr;
    rec = lispNewObjects.rl_head;
    lispNewObjects.rl_head = lispNewObjects.rl_tail = nullptr;
    while (rec != nullptr) {
        void *next = lispNextRec(rec);
        if ((lispLink(rec) & LISP_MARK_BITS) != 0) {
            lispListAppend(&lispOldObjects, rec);
        } else {
            LispObject *obj = (LispObject *) rec;
            if (obj->lo_kind == LISP_STRING && obj->lo_u.lo_string != nullptr)
                freeZamix(obj->lo_u.lo_string);
            obj->lo_kind = LISP_INTEGER;
            obj->lo_u.lo_pair = nullptr;
            lispListAppend(&lispFreeObjects, rec);
            lispPoison(rec, sizeof(LispObject));
        }
        rec = next;
    }
}

// The countdown set after each full collection.
static int lispGCFrequency()
{
    LispObject *value = LispLookup(lispSymGCFrequency, lispGlobalFrame);
    if (value != nullptr && value->lo_kind == LISP_INTEGER && value->lo_u.lo_int >= 0)
        return value->lo_u.lo_int;
    return 50;
}

void LispCollectGarbage(LispObject *root)
{
    // A pure evaluation stored nothing it made into an older record, so all
    // of it is garbage -- unless the root stack still holds something it
    // pushed, which then must survive.
    if (lispPureEval && lispRootStack->lo_u.lo_pair == lispRootBase) {
#ifdef LISP_ASAN
        // The records are walked anyway, so their texts go at once (the
        // leak checker cannot see them inside poisoned records).
        for (void *rec = lispNewObjects.rl_head; rec != nullptr; rec = lispNextRec(rec)) {
            LispObject *obj = (LispObject *) rec;
            if (obj->lo_kind == LISP_STRING && obj->lo_u.lo_string != nullptr)
                freeZamix(obj->lo_u.lo_string);
            obj->lo_kind = LISP_INTEGER;
            obj->lo_u.lo_pair = nullptr;
            lispPoison(rec, sizeof(LispObject));
        }
        for (void *rec = lispNewPairs.rl_head; rec != nullptr; rec = lispNextRec(rec))
            lispPoison(rec, sizeof(LispPair));
#endif
        lispListJoin(&lispFreeObjects, &lispNewObjects);
        lispListJoin(&lispFreePairs, &lispNewPairs);
        return;
    }
    int taken = lispGCCountdown--;
    if (taken <= 0) {
        lispGCCountdown = lispGCFrequency();
        lispJoinGenerations();
        lispMark(root);
        lispSweep();
    } else {
        lispJoinGenerations();
        lispOldObjects = lispNewObjects;
        lispOldPairs = lispNewPairs;
        lispNewObjects.rl_head = lispNewObjects.rl_tail = nullptr;
        lispNewPairs.rl_head = lispNewPairs.rl_tail = nullptr;
    }
}

void lispFullCollection()
{
    lispGCCountdown = 0;
    lispPureEval = false;
    LispCollectGarbage(lispRootStack);
}

void lispCountRecords(int *newObjects, int *oldObjects, int *freeObjects,
                      int *newPairs, int *oldPairs, int *freePairs)
{
    *newObjects = lispListLength(&lispNewObjects);
    *oldObjects = lispListLength(&lispOldObjects);
    *freeObjects = lispListLength(&lispFreeObjects);
    *newPairs = lispListLength(&lispNewPairs);
    *oldPairs = lispListLength(&lispOldPairs);
    *freePairs = lispListLength(&lispFreePairs);
}
