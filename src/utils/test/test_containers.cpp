// Heaps, stacks, lists and double-ended queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "utils/utils.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The containers hold pointer-sized items, so the tests store small integers cast to pointers and
// compare them by value. Such an item must not be dereferenced or freed.
char *ID(intptr_t n) { return (char *) n; }

// Removes entries until HeapRemoveTop returns null. It reads hk_int, so it suits HE_INT heaps
// alone, and the caller still has to kill the emptied heap.
std::vector<int> drainInt(Heap *h)
{
    std::vector<int> out;
    HeapEntry e;
    while (HeapRemoveTop(h, &e) != nullptr)
        out.push_back(e.he_key.hk_int);
    return out;
}

TEST(Heap, SizeAndGrowth)
{
    Heap h;
    HeapInitType(&h, 5, 1, 0, HE_INT);
    EXPECT_EQ(h.he_size, 8);
    EXPECT_EQ(h.he_used, 0);
    EXPECT_EQ(h.he_built, 0);
    // Eight entries fill the capacity exactly, so the size must still be 8 afterwards; the ninth
    // add is the one that doubles it to 16.
    for (int i = 0; i < 8; i++)
        HeapAdd(&h, &i, ID(i));
    EXPECT_EQ(h.he_size, 8);
    int eight = 8;
    HeapAdd(&h, &eight, ID(8));
    EXPECT_EQ(h.he_size, 16);
    EXPECT_EQ(drainInt(&h), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
    HeapKill(&h, nullptr);
    EXPECT_EQ(h.he_list, nullptr);

    // Requests of 0 and 1 end at the minimum of 2, while -5 gives 8, just as 5 does above.
    for (int ask : {0, 1, -5}) {
        HeapInit(&h, ask, 0, 0);
        EXPECT_EQ(h.he_size, ask == -5 ? 8 : 2);
        EXPECT_EQ(h.he_keyType, HE_INT);
        HeapKill(&h, nullptr);
    }
}

TEST(Heap, MaxAndMinOrder)
{
    // The third argument of HeapInit picks the direction: 1 brings the largest key to the top, 0
    // the smallest.
    for (int big : {1, 0}) {
        Heap h;
        HeapInit(&h, 4, big, 0);
        EXPECT_EQ(HeapLookAtTop(&h), nullptr);
        HeapEntry e;
        EXPECT_EQ(HeapRemoveTop(&h, &e), nullptr);
        for (int k : {3, 1, 2})
            HeapAdd(&h, &k, ID(k));
        EXPECT_EQ(HeapLookAtTop(&h)->he_key.hk_int, big ? 3 : 1);
        EXPECT_EQ(drainInt(&h), big ? (std::vector<int>{3, 2, 1}) : (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(HeapLookAtTop(&h), nullptr);
        HeapKill(&h, nullptr);
    }
}

TEST(Heap, EqualKeysComeOutInAFixedOrder)
{
    // Sifting takes the left child on ties and never swaps equal keys.
    Heap h;
    HeapInit(&h, 4, 0, 0);
    int five = 5;
    for (intptr_t id : {1, 2, 3})
        HeapAdd(&h, &five, ID(id));
    std::vector<intptr_t> ids;
    HeapEntry e;
    while (HeapRemoveTop(&h, &e))
        ids.push_back((intptr_t) e.he_id);
    // Removing id 1 moves the last entry, id 3, to the top. Its key equals that of id 2, so the
    // two are not swapped and 3 leaves before 2.
    EXPECT_EQ(ids, (std::vector<intptr_t>{1, 3, 2}));
    HeapKill(&h, nullptr);
}

// Adds and removes at random, against a sorted model, for every key type
// and both directions; adds after the first removal restore the order
// upward.
template <typename K> K keyOf(const HeapEntry &e);
// The primary template has no body, so using a key type without a specialisation here fails at
// link time instead of reading the wrong member.
template <> int keyOf<int>(const HeapEntry &e) { return e.he_key.hk_int; }
template <> float keyOf<float>(const HeapEntry &e) { return e.he_key.hk_float; }
template <> double keyOf<double>(const HeapEntry &e) { return e.he_key.hk_double; }
template <> DoubleInt keyOf<DoubleInt>(const HeapEntry &e) { return e.he_key.hk_dlong; }

bool lessKey(int a, int b) { return a < b; }
bool lessKey(float a, float b) { return a < b; }
bool lessKey(double a, double b) { return a < b; }
bool lessKey(DoubleInt a, DoubleInt b)
{
    // The low words count only when the high words are equal: low 0 with high 1 is greater than
    // low 5 with high 0.
    return a.dl_high != b.dl_high ? a.dl_high < b.dl_high : a.dl_low < b.dl_low;
}
// For DoubleInt this overload is preferred to the template below, whose == would need an operator
// for the struct.
bool sameKey(DoubleInt a, DoubleInt b) { return a.dl_high == b.dl_high && a.dl_low == b.dl_low; }
template <typename K> bool sameKey(K a, K b) { return a == b; }

// The model is a plain vector searched from end to end for its extreme, so it shares no logic with
// the heap's sifting. The keyType must match K, because the heap reads the key through a bare
// pointer and keyOf<K> reads the matching member back.
template <typename K>
void heapAgainstModel(int keyType, K (*make)(std::mt19937 &))
{
    for (int big : {1, 0}) {
        // A fixed seed for each direction makes a failing step repeatable.
        std::mt19937 rng(1234 + big);
        Heap h;
        HeapInitType(&h, 2, big, 0, keyType);
        std::vector<K> model;
        for (int step = 0; step < 3000; step++) {
            // Adds outnumber removals about two to one, so from a capacity of 2 the heap grows to
            // roughly a thousand entries and passes through many resizes. An empty model forces an
            // add.
            if (model.empty() || rng() % 3 != 0) {
                K k = make(rng);
                HeapAdd(&h, &k, nullptr);
                model.push_back(k);
            } else {
                auto best = big ? std::max_element(model.begin(), model.end(),
                                                   [](K a, K b) { return lessKey(a, b); })
                                : std::min_element(model.begin(), model.end(),
                                                   [](K a, K b) { return lessKey(a, b); });
                HeapEntry e;
                ASSERT_NE(HeapRemoveTop(&h, &e), nullptr);
                // Equal keys may leave in an order the model can't predict, so keys are compared
                // and ids are left null.
                ASSERT_TRUE(sameKey(keyOf<K>(e), *best)) << "step " << step;
                model.erase(best);
            }
            ASSERT_EQ(h.he_used, (int) model.size());
        }
        HeapKill(&h, nullptr);
    }
}

TEST(Heap, EveryKeyTypeAgainstAModel)
{
    heapAgainstModel<int>(HE_INT, [](std::mt19937 &r) { return (int) (r() % 2001) - 1000; });
    heapAgainstModel<float>(HE_FLOAT, [](std::mt19937 &r) { return (float) (r() % 1000) / 7.0f; });
    heapAgainstModel<double>(HE_DOUBLE, [](std::mt19937 &r) { return (double) (r() % 100000) / 3.0; });
    // High words decide first; low words compare as unsigned.
    heapAgainstModel<DoubleInt>(HE_DLONG, [](std::mt19937 &r) {
        // The first member is dl_low. Its multiples of 0x20000000 reach 0x80000000, which would
        // sort as negative in a signed comparison. With only 20 different keys, ties are frequent
        // as well.
        return DoubleInt{(uint32_t) (r() % 5) * 0x20000000u, (uint32_t) (r() % 4)};
    });
}

// Given to HeapKill to release the ids still in the heap. It fits only heaps that own copies of
// their id strings.
void freeId(Heap *heap, int index) { HeapFreeIdFunc(heap, index); }

TEST(Heap, StringIdsAreCopiesAndUnsupportedTypesAreReported)
{
    Heap h;
    // The last argument makes the heap copy each id string, so changing the caller's buffer below
    // must not show in the entries.
    HeapInit(&h, 2, 1, 1);
    char name[] = "node";
    int k = 1;
    HeapAdd(&h, &k, name);
    k = 2;
    HeapAdd(&h, &k, name);
    name[0] = 'X';
    EXPECT_STREQ(HeapLookAtTop(&h)->he_id, "node");
    EXPECT_NE(HeapLookAtTop(&h)->he_id, name);
    HeapKill(&h, freeId);   // the leak checker sees anything missed

    CaptureStderr();
    HeapInitType(&h, 2, 1, 0, 7);
    EXPECT_EQ(GetCapturedStderr(), "Unsupported key type: 7\n");
    // The unknown type is reported but still stored, and the heap is set up far enough to be
    // killed. No key is added, as there is no rule for comparing it.
    EXPECT_EQ(h.he_keyType, 7);
    HeapKill(&h, nullptr);
}

TEST(Stack, ChunksPushPopLook)
{
    // With two items per chunk, a and b fill the first chunk and c needs a second one, which is
    // linked in front of it.
    Stack *s = StackNew(2);
    EXPECT_EQ(StackPop(s), nullptr);
    EXPECT_EQ(StackLook(s), nullptr);
    StackPush(ID('a'), s);
    StackPush(ID('b'), s);
    stackBody *first = s->st_body;
    StackPush(ID('c'), s);
    EXPECT_NE(s->st_body, first);
    EXPECT_EQ(s->st_body->sb_next, first);
    EXPECT_EQ(StackLook(s), ID('c'));
    EXPECT_EQ(StackPop(s), ID('c'));
    // The emptied newest chunk is still in place; looking reaches through it.
    EXPECT_EQ(StackLook(s), ID('b'));
    EXPECT_EQ(StackPop(s), ID('b'));
    EXPECT_EQ(s->st_body, first);
    EXPECT_EQ(StackPop(s), ID('a'));
    EXPECT_EQ(StackPop(s), nullptr);
    EXPECT_EQ(StackPop(s), nullptr);

    // Many items through many chunks come back in reverse order.
    for (intptr_t i = 1; i <= 101; i++)
        StackPush(ID(i), s);
    // Items start at 1 because item 0 would be the null pointer that StackPop returns for an empty
    // stack. The odd count leaves the newest chunk half full.
    for (intptr_t i = 101; i >= 1; i--)
        ASSERT_EQ(StackPop(s), ID(i));
    EXPECT_EQ(StackPop(s), nullptr);
    StackFree(s);

    Stack *one = StackNew(0);   // treated as one item per chunk
    StackPush(ID(1), one);
    StackPush(ID(2), one);
    EXPECT_EQ(StackPop(one), ID(2));
    // Item 2 is gone but item 1 is still stored. StackFree must leave items alone, since this one
    // is not a real pointer.
    StackFree(one);
}

// Callback for StackEnum. It records the item before a nonzero result ends the walk, so item 2 is
// in the list and item 3 is not.
int record(ClientData item, int index, ClientData cdata)
{
    auto *seen = (std::vector<std::pair<intptr_t, int>> *) cdata;
    seen->push_back({(intptr_t) item, index});
    return (intptr_t) item == 2;   // stop after item 2
}

TEST(Stack, EnumAndCopy)
{
    Stack *s = StackNew(3);
    for (intptr_t i = 1; i <= 7; i++)
        StackPush(ID(i), s);
    // Chunks: [1 2 3] [4 5 6] [7]; newest chunk first, each from its first slot.
    std::vector<std::pair<intptr_t, int>> seen;
    StackEnum(s, record, &seen);
    std::vector<std::pair<intptr_t, int>> expect = {{7, 1}, {4, 2}, {5, 3}, {6, 4}, {1, 5}, {2, 6}};
    EXPECT_EQ(seen, expect);

    // Must start as null, because StackCopy frees whatever stack the destination already holds.
    Stack *copy = nullptr;
    StackCopy(s, &copy, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->st_incr, 3);
    std::vector<intptr_t> popped;
    while (ClientData p = StackPop(copy))
        popped.push_back((intptr_t) p);
    // The copy is filled in enumeration order, 7 4 5 6 1 2 3, so popping yields exactly the
    // reverse. Over several chunks a copy therefore does not pop in the original's order.
    EXPECT_EQ(popped, (std::vector<intptr_t>{3, 2, 1, 6, 5, 4, 7}));
    StackCopy(nullptr, &copy, false);   // frees the old copy
    EXPECT_EQ(copy, nullptr);
    StackFree(s);

    Stack *names = StackNew(4);
    char word[] = "metal";
    StackPush(word, names);
    StackCopy(names, &copy, true);
    char *dup = (char *) StackLook(copy);
    EXPECT_STREQ(dup, "metal");
    EXPECT_NE(dup, word);
    // With the last argument true the copy holds its own strings. A popped string belongs to the
    // caller and has to be freed here, while word is a local array and must not be.
    freeZamix(StackPop(copy));
    StackFree(copy);
    StackFree(names);
}

TEST(List, Operations)
{
    List *l = nullptr;
    EXPECT_EQ(ListLength(l), 0);
    EXPECT_EQ(ListPop(&l), nullptr);
    for (intptr_t i = 1; i <= 4; i++)
        l = ListPrepend(ID(i), l);
    EXPECT_EQ(ListLength(l), 4);
    EXPECT_TRUE(ListContainsP(ID(3), l));
    EXPECT_FALSE(ListContainsP(ID(9), l));

    // Prepending 1 to 4 left the list as 4 3 2 1, so the reversed copy reads 1 2 3 4. It has its
    // own cells, and the original stays usable once the copy is freed.
    List *rev = ListReverseCopy(l);
    std::vector<intptr_t> items;
    for (List *p = rev; p; p = p->list_next)
        items.push_back((intptr_t) p->list_first);
    EXPECT_EQ(items, (std::vector<intptr_t>{1, 2, 3, 4}));
    ListDealloc(rev);

    EXPECT_EQ(ListPop(&l), ID(4));
    EXPECT_EQ(ListLength(l), 3);
    ListDealloc(l);

    // ListDeallocC releases the items too (the leak checker notices if not).
    List *owned = nullptr;
    for (int i = 0; i < 3; i++)
        owned = ListPrepend(mallocZamix(16), owned);
    ListDeallocC(owned);
}

TEST(DQueue, GrowsAndKeepsOrder)
{
    DQueue q;
    // Capacity starts at 1: x fits, y doubles it to 2 and w doubles it to 4. The pops then check
    // that growing kept the order.
    DQueueInit(&q, 1);
    DQueuePushRear(&q, ID('x'));
    DQueuePushRear(&q, ID('y'));
    EXPECT_EQ(q.dq_maxSize, 2);
    DQueuePushFront(&q, ID('w'));
    EXPECT_EQ(q.dq_maxSize, 4);
    EXPECT_EQ(DQueuePopFront(&q), ID('w'));
    EXPECT_EQ(DQueuePopFront(&q), ID('x'));
    EXPECT_EQ(DQueuePopFront(&q), ID('y'));
    EXPECT_EQ(DQueuePopFront(&q), nullptr);
    EXPECT_EQ(DQueuePopRear(&q), nullptr);
    DQueueFree(&q);

    DQueueInit(&q, 0);
    EXPECT_EQ(q.dq_maxSize, 1);
    EXPECT_EQ(q.dq_front, 0);
    EXPECT_EQ(q.dq_rear, 1);
    DQueueFree(&q);
}

TEST(DQueue, AgainstAModel)
{
    std::mt19937 rng(99);
    DQueue q;
    DQueueInit(&q, 3);
    std::deque<intptr_t> model;
    // Items count up from 1, so a null result can only mean an empty queue.
    intptr_t next = 1;
    for (int step = 0; step < 5000; step++) {
        // Pushes and pops are equally likely, so the length wanders, and the queue is emptied and
        // refilled instead of just growing.
        switch (rng() % 5) {
        case 0: DQueuePushFront(&q, ID(next)); model.push_front(next++); break;
        case 1: DQueuePushRear(&q, ID(next)); model.push_back(next++); break;
        case 2:
        case 3: {
            bool front = rng() % 2;
            ClientData got = front ? DQueuePopFront(&q) : DQueuePopRear(&q);
            if (model.empty()) {
                ASSERT_EQ(got, nullptr);
            } else {
                ASSERT_EQ(got, ID(front ? model.front() : model.back())) << step;
                front ? model.pop_front() : model.pop_back();
            }
            break;
        }
        case 4:
            // Never below the count.
            DQueueResize(&q, (int) (rng() % 8));
            // The requested size is 0 to 7 and may be less than the number held. Later pops show
            // whether the items survived the move.
            ASSERT_GE(q.dq_maxSize, (int) model.size());
            break;
        }
        ASSERT_EQ(q.dq_size, (int) model.size());
    }

    DQueue copy;
    DQueueInit(&copy, 1);
    // The destination has room for one item, so the copy has to enlarge it. Popping the copy in
    // the model's order also checks that the contents were taken over, not just the count.
    DQueueCopy(&copy, &q);
    EXPECT_EQ(copy.dq_size, q.dq_size);
    for (intptr_t v : model)
        ASSERT_EQ(DQueuePopFront(&copy), ID(v));
    DQueueFree(&copy);
    DQueueFree(&q);
}

}  // namespace
