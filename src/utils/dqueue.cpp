// Growable double-ended queues of pointers, used circularly: capacity + 1
// slots, front and rear the free slots on either side of the items.
#include "utils/utils.h"

void DQueueInit(DQueue *q, int capacity)
{
    // A capacity of 0 would stay 0 when a full queue doubles it, so at least 1 is kept.
    if (capacity < 1)
        capacity = 1;
    q->dq_size = 0;
    q->dq_maxSize = capacity;
    q->dq_front = 0;
    q->dq_rear = 1;
    // The extra slot leaves one free even when full: with capacity 3, three rear pushes fill slots
    // 1 to 3 and rear wraps to 0, equal to front.
    q->dq_data = (ClientData *) mallocZamix(sizeof(ClientData) * (capacity + 1));
}

void DQueueFree(DQueue *q)
{
    freeZamix(q->dq_data);
}

void DQueuePushFront(DQueue *q, ClientData item)
{
    if (q->dq_size == q->dq_maxSize)
        DQueueResize(q, 2 * q->dq_maxSize);
    q->dq_data[q->dq_front] = item;
    q->dq_front = q->dq_front == 0 ? q->dq_maxSize : q->dq_front - 1;
    q->dq_size++;
}

void DQueuePushRear(DQueue *q, ClientData item)
{
    if (q->dq_size == q->dq_maxSize)
        DQueueResize(q, 2 * q->dq_maxSize);
    q->dq_data[q->dq_rear] = item;
    q->dq_rear = q->dq_rear == q->dq_maxSize ? 0 : q->dq_rear + 1;
    q->dq_size++;
}

ClientData DQueuePopFront(DQueue *q)
{
    if (q->dq_size == 0)
        return nullptr;
    // Steps from the free slot onto the first item, whose slot then becomes the free one.
    q->dq_front = q->dq_front == q->dq_maxSize ? 0 : q->dq_front + 1;
    q->dq_size--;
    return q->dq_data[q->dq_front];
}

ClientData DQueuePopRear(DQueue *q)
{
    if (q->dq_size == 0)
        return nullptr;
    q->dq_rear = q->dq_rear == 0 ? q->dq_maxSize : q->dq_rear - 1;
    q->dq_size--;
    return q->dq_data[q->dq_rear];
}

void DQueueResize(DQueue *q, int capacity)
{
    // Room for every held item keeps DQueuePushRear from resizing again during the copy.
    if (capacity < q->dq_size)
        capacity = q->dq_size;
    DQueue fresh;
    DQueueInit(&fresh, capacity);
    DQueueCopy(&fresh, q);
    freeZamix(q->dq_data);
    *q = fresh;
}

void DQueueCopy(DQueue *dest, DQueue *src)
{
    // The index starts on a free slot, hence the step before each read.
    int i = src->dq_front;
    for (int n = src->dq_size; n > 0; n--) {
        i = i == src->dq_maxSize ? 0 : i + 1;
        DQueuePushRear(dest, src->dq_data[i]);
    }
}
