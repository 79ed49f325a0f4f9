// Singly linked lists of items; callers add nodes at the front.
#include "utils/utils.h"

// Unlinks the head through the caller's pointer. NULL comes back for an empty list and also for a
// stored NULL item, so test the list itself to tell them apart.
ClientData ListPop(List **list)
{
    List *node = *list;
    if (node == nullptr)
        return nullptr;
    ClientData item = node->list_first;
    *list = node->list_next;
    freeZamix(node);
    return item;
}

// The old list becomes the tail without being copied; the caller must keep the returned head.
List *ListPrepend(ClientData item, List *list)
{
    List *node = (List *) mallocZamix(sizeof(List));
    node->list_first = item;
    node->list_next = list;
    return node;
}

bool ListContainsP(ClientData item, List *list)
{
    for (; list != nullptr; list = list->list_next)
        if (list->list_first == item)
            return true;
    return false;
}

void ListDealloc(List *list)
{
    // The freed node stays readable until the next allocator call.
    for (; list != nullptr; list = list->list_next)
        freeZamix(list);
}

// Items must be separate mallocZamix blocks: one listed twice would be freed twice, and a NULL
// item makes freeZamix report an error.
void ListDeallocC(List *list)
{
    List *next;
    for (; list != nullptr; list = next) {
        freeZamix(list->list_first);
        next = list->list_next;
        freeZamix(list);
    }
}

int ListLength(List *list)
{
    int n = 0;
    for (; list != nullptr; list = list->list_next)
        n++;
    return n;
}

List *ListReverseCopy(List *list)
{
    List *copy = nullptr;
    // Prepending each item turns 1, 2, 3 into 3, 2, 1.
    for (; list != nullptr; list = list->list_next) {
        List *node = (List *) mallocZamix(sizeof(List));
        node->list_first = list->list_first;
        node->list_next = copy;
        copy = node;
    }
    return copy;
}
