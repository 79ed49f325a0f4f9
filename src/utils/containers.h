// utils: heaps, stacks, lists and double-ended queues.
#pragma once

#include "utils/clientData.h"
#include "utils/doubleint.h"

// Key types of a heap.
#define HE_INT 1
#define HE_DLONG 2          // DoubleInt
#define HE_FLOAT 3
#define HE_DOUBLE 4

union HeapKey {
    int hk_int;
    DoubleInt hk_dlong;
    float hk_float;
    double hk_double;
};

struct HeapEntry {
    char *he_id;
    ClientData he_spare;    // read by nothing
    HeapKey he_key;
};

// Entries he_list[1 .. he_used]; the children of i are 2i and 2i + 1.
struct Heap {
    HeapEntry *he_list;     // room for he_size + 2 entries; [0] is scratch
    int he_size;            // a power of two, at least 2
    int he_used;
    int he_built;           // 0 until the heap order is first established
    int he_stringId;        // ids are private string copies
    int he_big;             // 1: biggest key on top; 0: smallest
    int he_keyType;         // HE_...
};

void HeapInit(Heap *heap, int size, int biggestOnTop, int stringIds);
void HeapInitType(Heap *heap, int size, int biggestOnTop, int stringIds, int keyType);
// key points to an int, DoubleInt, float or double as the key type says.
void HeapAdd(Heap *heap, const void *key, char *id);
HeapEntry *HeapRemoveTop(Heap *heap, HeapEntry *entry);  // NULL when empty
HeapEntry *HeapLookAtTop(Heap *heap);                    // NULL when empty
void HeapKill(Heap *heap, void (*func)(Heap *heap, int index));
void HeapFreeIdFunc(Heap *heap, int index);
void HeapDump(Heap *heap);

// A stack of pointers, kept in chunks.
struct stackBody {
    stackBody *sb_next;     // the older chunk
    ClientData sb_data[1];  // st_incr slots
};

struct Stack {
    int st_incr;            // items per chunk
    ClientData *st_ptr;     // the next free slot
    stackBody *st_body;     // the current (newest) chunk
};

Stack *StackNew(int itemsPerChunk);
void StackFree(Stack *stack);
void StackPush(ClientData item, Stack *stack);
ClientData StackPop(Stack *stack);    // NULL when empty
ClientData StackLook(Stack *stack);   // NULL when empty
// Newest chunk first (its slots from the first up to the top), then each
// older chunk; index counts calls from 1; stops when func returns nonzero.
void StackEnum(Stack *stack, int (*func)(ClientData item, int index, ClientData cdata),
               ClientData cdata);
void StackCopy(Stack *source, Stack **dest, bool copyStrings);

// A singly linked list; callers make nodes with mallocZamix and add them
// at the front.
struct List {
    ClientData list_first;  // the item
    List *list_next;
};

ClientData ListPop(List **list);      // NULL for an empty list
// A new node holding item in front of list: the new head.
List *ListPrepend(ClientData item, List *list);
bool ListContainsP(ClientData item, List *list);
void ListDealloc(List *list);         // the nodes, not the items
void ListDeallocC(List *list);        // the items and the nodes
int ListLength(List *list);
List *ListReverseCopy(List *list);

// A growable double-ended queue, used circularly.
struct DQueue {
    int dq_size;            // items held
    int dq_maxSize;         // capacity
    int dq_front;           // the free slot before the first item
    int dq_rear;            // the free slot after the last item
    ClientData *dq_data;    // dq_maxSize + 1 slots
};

void DQueueInit(DQueue *q, int capacity);
void DQueueFree(DQueue *q);
void DQueuePushFront(DQueue *q, ClientData item);
void DQueuePushRear(DQueue *q, ClientData item);
ClientData DQueuePopFront(DQueue *q);  // NULL when empty
ClientData DQueuePopRear(DQueue *q);   // NULL when empty
void DQueueResize(DQueue *q, int capacity);
void DQueueCopy(DQueue *dest, DQueue *src);  // dest empty
