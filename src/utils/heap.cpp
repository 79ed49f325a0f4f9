// Heaps kept in an array (the children of entry i at 2i and 2i + 1), keyed
// by int, DoubleInt, float or double, biggest or smallest on top.
#include <cstring>

#include "utils/utils.h"

// Negative, zero or positive as key a is smaller than, equal to or bigger
// than key b in the heap's key order.
static inline int heapCompare(const Heap *heap, const HeapKey *a, const HeapKey *b)
{
    switch (heap->he_keyType) {
    case HE_INT:
        return (a->hk_int > b->hk_int) - (a->hk_int < b->hk_int);
    case HE_DLONG:
        if (a->hk_dlong.dl_high != b->hk_dlong.dl_high)
            return a->hk_dlong.dl_high > b->hk_dlong.dl_high ? 1 : -1;
        return (a->hk_dlong.dl_low > b->hk_dlong.dl_low) - (a->hk_dlong.dl_low < b->hk_dlong.dl_low);
    case HE_FLOAT:
        return (a->hk_float > b->hk_float) - (a->hk_float < b->hk_float);
    case HE_DOUBLE:
        return (a->hk_double > b->hk_double) - (a->hk_double < b->hk_double);
    default:
        // Keys of an unsupported type have no order.
        return 0;
    }
}

// TRUE when entry i belongs below entry j: a smaller key in a max-heap, a
// bigger one in a min-heap.
static inline bool heapBelow(const Heap *heap, int i, int j)
{
    int c = heapCompare(heap, &heap->he_list[i].he_key, &heap->he_list[j].he_key);
    return heap->he_big ? c < 0 : c > 0;
}

static inline void heapSwap(Heap *heap, int i, int j)
{
    HeapEntry *list = heap->he_list;
    list[0] = list[i];
    list[i] = list[j];
    list[j] = list[0];
}

// Sifts entry i down to its place.
static void heapify(Heap *heap, int i)
{
    for (;;) {
        int c = 2 * i;
        if (c > heap->he_used)
            return;
        // On equal keys the left child is taken.
        if (c + 1 <= heap->he_used && heapBelow(heap, c, c + 1))
            c++;
        if (!heapBelow(heap, i, c))
            return;
        heapSwap(heap, i, c);
        i = c;
    }
}

static void heapBuild(Heap *heap)
{
    for (int i = heap->he_used; i >= 1; i--)
        heapify(heap, i);
    heap->he_built = heap->he_used;
}

void HeapInitType(Heap *heap, int size, int biggestOnTop, int stringIds, int keyType)
{
    unsigned want = size < 0 ? 0u - (unsigned) size : (unsigned) size;
    heap->he_size = 2;
    while ((unsigned) heap->he_size < want && heap->he_size < (1 << 29))
        heap->he_size <<= 1;
    heap->he_used = 0;
    heap->he_built = 0;
    heap->he_stringId = stringIds;
    heap->he_big = biggestOnTop;
    heap->he_keyType = keyType;
    if (keyType < HE_INT || keyType > HE_DOUBLE)
        TxError("Unsupported key type: %d\n", keyType);
    heap->he_list = (HeapEntry *) mallocZamix((heap->he_size + 2) * sizeof(HeapEntry));
    if (heap->he_list == nullptr)
        ReportBotch("Malloc failed in HeapInit");
}

void HeapInit(Heap *heap, int size, int biggestOnTop, int stringIds)
{
    HeapInitType(heap, size, biggestOnTop, stringIds, HE_INT);
}

void HeapAdd(Heap *heap, const void *key, char *id)
{
    if (heap->he_used == heap->he_size) {
        HeapEntry *list = (HeapEntry *) mallocZamix((2 * heap->he_size + 2) * sizeof(HeapEntry));
        memcpy(list, heap->he_list, (heap->he_size + 2) * sizeof(HeapEntry));
        freeZamix(heap->he_list);
        heap->he_list = list;
        heap->he_size *= 2;
    }

    int b = ++heap->he_used;
    HeapEntry *e = &heap->he_list[b];
    // Copy only what the key type holds: callers pass a plain int or float.
    memset(&e->he_key, 0, sizeof e->he_key);
    switch (heap->he_keyType) {
    case HE_INT: e->he_key.hk_int = *(const int *) key; break;
    case HE_DLONG: e->he_key.hk_dlong = *(const DoubleInt *) key; break;
    case HE_FLOAT: e->he_key.hk_float = *(const float *) key; break;
    case HE_DOUBLE: e->he_key.hk_double = *(const double *) key; break;
    default: memcpy(&e->he_key, key, sizeof e->he_key); break;
    }
    e->he_id = heap->he_stringId ? StrDup(nullptr, id) : id;
    e->he_spare = nullptr;

    if (!heap->he_built)
        return;
    // Restore the order upward from the new entry.
    while (b >= 2) {
        int c = b;
        if (b & 1) {
            // A right child: compare with the sibling, which wins ties.
            if (!heapBelow(heap, b - 1, b))
                c = b - 1;
        }
        b /= 2;
        if (!heapBelow(heap, b, c))
            break;
        heapSwap(heap, b, c);
        heapify(heap, c);
    }
}

HeapEntry *HeapRemoveTop(Heap *heap, HeapEntry *entry)
{
    if (heap->he_used == 0)
        return nullptr;
    if (!heap->he_built)
        heapBuild(heap);
    *entry = heap->he_list[1];
    heap->he_list[1] = heap->he_list[heap->he_used];
    heap->he_used--;
    heapify(heap, 1);
    return entry;
}

HeapEntry *HeapLookAtTop(Heap *heap)
{
    if (heap->he_used == 0)
        return nullptr;
    if (!heap->he_built)
        heapBuild(heap);
    return &heap->he_list[1];
}

void HeapKill(Heap *heap, void (*func)(Heap *heap, int index))
{
    if (func != nullptr)
        for (int i = 1; i <= heap->he_used; i++)
            (*func)(heap, i);
    freeZamix(heap->he_list);
    heap->he_list = nullptr;
}

void HeapFreeIdFunc(Heap *heap, int index)
{
    if (heap->he_stringId)
        freeZamix(heap->he_list[index].he_id);
}

void HeapDump(Heap *heap)
{
    TxPrintf(heap->he_big ? "Heap with biggest on the top\n" : "Heap with smallest on the top\n");
    for (int i = 1; i <= heap->he_used; i++) {
        const HeapEntry *e = &heap->he_list[i];
        TxPrintf("[%d]: Key ", i);
        switch (heap->he_keyType) {
        case HE_INT:
            TxPrintf("%d", e->he_key.hk_int);
            break;
        case HE_DLONG: {
            char buf[32];
            DoubleString(e->he_key.hk_dlong, buf);
            TxPrintf("%s", buf);
            break;
        }
        case HE_FLOAT:
            TxPrintf("%f", (double) e->he_key.hk_float);
            break;
        case HE_DOUBLE:
            TxPrintf("%f", e->he_key.hk_double);
            break;
        default:
            break;
        }
        TxPrintf("//id %x; ", (unsigned) (uintptr_t) e->he_id);
    }
    TxPrintf("\n");
}
