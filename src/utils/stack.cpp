// Pointer stacks kept in chunks; a new chunk goes in front of a full one.
#include <cstddef>

#include "utils/utils.h"

// Keeps a last-in, first-out stack of pointers in a chain of equal chunks, newest first. st_ptr
// points just past the top item in the first chunk, and every chunk behind that one is full, so no
// item counts are stored. StackPush and StackPop move st_ptr and add or drop a chunk when it
// reaches an end.
static stackBody *stackNewBody(int items)
{
    return (stackBody *) mallocZamix(offsetof(stackBody, sb_data) + sizeof(ClientData) * items);
}

Stack *StackNew(int itemsPerChunk)
{
    // A chunk without room would never take an item.
    if (itemsPerChunk < 1)
        itemsPerChunk = 1;
    Stack *stack = (Stack *) mallocZamix(sizeof(Stack));
    stack->st_incr = itemsPerChunk;
    stack->st_body = stackNewBody(itemsPerChunk);
    stack->st_body->sb_next = nullptr;
    stack->st_ptr = stack->st_body->sb_data;
    return stack;
}

void StackFree(Stack *stack)
{
    stackBody *next;
    for (stackBody *body = stack->st_body; body != nullptr; body = next) {
        next = body->sb_next;
        freeZamix(body);
    }
    freeZamix(stack);
}

void StackPush(ClientData item, Stack *stack)
{
    if (stack->st_ptr >= stack->st_body->sb_data + stack->st_incr) {
        stackBody *body = stackNewBody(stack->st_incr);
        body->sb_next = stack->st_body;
        stack->st_body = body;
        stack->st_ptr = body->sb_data;
    }
    *stack->st_ptr++ = item;
}

ClientData StackPop(Stack *stack)
{
    if (stack->st_ptr == stack->st_body->sb_data) {
        stackBody *older = stack->st_body->sb_next;
        // Null means an empty stack here, but a null item that was pushed looks the same.
        if (older == nullptr)
            return nullptr;
        // An emptied chunk goes only at the next pop, so a push in between reuses it.
        freeZamix(stack->st_body);
        stack->st_body = older;
        stack->st_ptr = older->sb_data + stack->st_incr;
    }
    return *--stack->st_ptr;
}

ClientData StackLook(Stack *stack)
{
    // The top chunk may be empty after a pop; the top item is then the last one of the full chunk
    // behind it.
    if (stack->st_ptr == stack->st_body->sb_data) {
        stackBody *older = stack->st_body->sb_next;
        return older == nullptr ? nullptr : older->sb_data[stack->st_incr - 1];
    }
    return stack->st_ptr[-1];
}

// Chunks run newest first, but each from its oldest item up: with chunks of 2, pushing 1, 2, 3
// visits 3, 1, 2.
void StackEnum(Stack *stack, int (*func)(ClientData item, int index, ClientData cdata),
               ClientData cdata)
{
    int index = 1;
    for (ClientData *p = stack->st_body->sb_data; p < stack->st_ptr; p++)
        if ((*func)(*p, index++, cdata))
            return;
    for (stackBody *body = stack->st_body->sb_next; body != nullptr; body = body->sb_next)
        for (int i = 0; i < stack->st_incr; i++)
            if ((*func)(body->sb_data[i], index++, cdata))
                return;
}

struct stackCopyArg {
    Stack *sc_dest;
    bool sc_strings;
};

static int stackCopyFunc(ClientData item, int, ClientData cdata)
{
    stackCopyArg *arg = (stackCopyArg *) cdata;
    if (arg->sc_strings)
        item = (ClientData) StrDup(nullptr, (const char *) item);
    StackPush(item, arg->sc_dest);
    return 0;
}

void StackCopy(Stack *source, Stack **dest, bool copyStrings)
{
    // *dest must be null or a live stack on entry.
    if (*dest != nullptr)
        StackFree(*dest);
    if (source == nullptr) {
        *dest = nullptr;
        return;
    }
    *dest = StackNew(source->st_incr);
    stackCopyArg arg = {*dest, copyStrings};
    StackEnum(source, stackCopyFunc, (ClientData) &arg);
}
