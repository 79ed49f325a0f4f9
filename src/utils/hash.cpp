// Hash tables: string, one-word, multi-word and client-defined keys, chains
// per bucket, growth by four at three entries per bucket.
#include <cstring>

#include "utils/utils.h"
#include "utils/hashInt.h"

// Entries per bucket, on average, at which a table grows.
static int hashGrowThreshold = 3;

// The largest bucket count: it keeps the down-shift non-negative.
static const int hashMaxSize = 1 << 30;

// Sets the size to a power of two, at least 2, and resets the entry count. The old bucket array is
// neither read nor freed, so hashRebuild must save it first.
static void hashSetUp(HashTable *table, int nBuckets)
{
    // The requested count's magnitude, as unsigned so that INT_MIN is fine.
    unsigned want = nBuckets < 0 ? 0u - (unsigned) nBuckets : (unsigned) nBuckets;
    table->ht_nEntries = 0;
    table->ht_size = 2;
    table->ht_mask = 1;
    table->ht_downShift = 29;
    // Each doubling adds a mask bit and lowers the shift by one, so mask stays size - 1. A request
    // for 5 buckets gives size 8, mask 7 and shift 27.
    while ((unsigned) table->ht_size < want && table->ht_size < hashMaxSize) {
        table->ht_size <<= 1;
        table->ht_mask = (table->ht_mask << 1) | 1;
        table->ht_downShift--;
    }
    table->ht_table = (HashEntry **) mallocZamix(sizeof(HashEntry *) * table->ht_size);
    for (int i = 0; i < table->ht_size; i++)
        table->ht_table[i] = HASH_NIL;
}

// Any procedure may be null: keys are then compared and hashed as plain words, stored uncopied,
// and not released. Keys that compareFn calls equal must hash alike, because a search looks in one
// bucket only.
void HashInitClient(HashTable *table, int nBuckets, int keyType,
                    HashCompareProc compareFn, HashCopyProc copyFn,
                    HashHashProc hashFn, HashKillProc killFn)
{
    table->ht_keyType = keyType;
    table->ht_compareFn = compareFn;
    table->ht_copyFn = copyFn;
    table->ht_hashFn = hashFn;
    table->ht_killFn = killFn;
    hashSetUp(table, nBuckets);
}

void HashInit(HashTable *table, int nBuckets, int keyType)
{
    if (keyType == HT_CLIENTKEYS)
        ReportBotch("HashInit: should use HashInitClient");
    HashInitClient(table, nBuckets, keyType, nullptr, nullptr, nullptr, nullptr);
}

// The bucket of a key (or of a stored one-word or client key word). The
// arithmetic is done on unsigned 32-bit words; the arithmetic right shift of
// the scrambled value then reads it as a signed word.
static inline int hashBucket(const HashTable *table, const void *key)
{
    uint32_t k = 0;
    switch (table->ht_keyType) {
    case HT_STRINGKEYS:
        // A string of digits hashes to its own number: "12" gives 1, then 10 + 2 = 12. Reading
        // signed chars gives bytes above 127 the same value whether plain char is signed or not.
        for (const signed char *cp = (const signed char *) key; *cp != 0; cp++)
            k = 10u * k + (uint32_t) (int) *cp - 48u;
        break;
    case HT_WORDKEYS:
        // Only the low 32 bits take part; keys that differ higher up may share a bucket and are
        // told apart by hashMatches.
        k = (uint32_t) (uintptr_t) key;
        break;
    case HT_CLIENTKEYS:
        if (table->ht_hashFn != nullptr)
            k = (uint32_t) (*table->ht_hashFn)((ClientData) key);
        else
            k = (uint32_t) (uintptr_t) key;
        break;
    default: {
        // The key type itself is the number of words. Their sum ignores order, so {1,2} and {2,1}
        // share a bucket.
        const HashWord *wp = (const HashWord *) key;
        for (int n = table->ht_keyType; n > 0; n--)
            k += (uint32_t) *wp++;
        break;
    }
    }
    int32_t scrambled = (int32_t) (k * 1103515245u + 12345u);
    // The mask removes the sign bits that the shift brings in, so the index is within 0 to size -
    // 1. For "12" in 8 buckets the scrambled word is 357293397; shifted by 27 that is bucket 2.
    return (int) ((scrambled >> table->ht_downShift) & table->ht_mask);
}

static inline bool hashMatches(const HashTable *table, const HashEntry *h, const void *key)
{
    switch (table->ht_keyType) {
    case HT_STRINGKEYS:
        return strcmp(h->h_key.h_name, (const char *) key) == 0;
    case HT_WORDKEYS:
        return h->h_key.h_ptr == key;
    case HT_CLIENTKEYS:
        if (table->ht_compareFn != nullptr)
            return (*table->ht_compareFn)(h->h_key.h_ptr, (ClientData) key) == 0;
        return h->h_key.h_ptr == key;
    case HT_TWOWORDKEYS: {
        const HashWord *wp = (const HashWord *) key;
        return h->h_key.h_words[0] == wp[0] && h->h_key.h_words[1] == wp[1];
    }
    default:
        return memcmp(h->h_key.h_words, key, sizeof(HashWord) * table->ht_keyType) == 0;
    }
}

// Never adds an entry and never grows the table; HashFind creates what it does not find.
HashEntry *HashLookOnly(HashTable *table, const void *key)
{
    for (HashEntry *h = table->ht_table[hashBucket(table, key)]; h != HASH_NIL; h = h->h_next)
        if (hashMatches(table, h, key))
            return h;
    return nullptr;
}

// Moves every entry into a table four times as big; entries keep their
// addresses.
static void hashRebuild(HashTable *table)
{
    HashEntry **oldTable = table->ht_table;
    int oldSize = table->ht_size;
    // This zeroes the entry count, which the loop below builds up again.
    hashSetUp(table, oldSize * 4);
    for (int i = 0; i < oldSize; i++) {
        HashEntry *next;
        for (HashEntry *h = oldTable[i]; h != HASH_NIL; h = next) {
            // Read before h is relinked, since h_next is about to point into the new chain.
            next = h->h_next;
            // String and multi-word keys are stored inside the entry, so their address is the key.
            // One-word and client keys are the stored word itself and must be hashed by value, as
            // when they were added.
            const void *key = h->h_key.h_name;
            if (table->ht_keyType == HT_WORDKEYS || table->ht_keyType == HT_CLIENTKEYS)
                key = h->h_key.h_ptr;
            int bucket = hashBucket(table, key);
            h->h_next = table->ht_table[bucket];
            table->ht_table[bucket] = h;
            table->ht_nEntries++;
        }
    }
    freeZamix(oldTable);
}

HashEntry *HashFind(HashTable *table, const void *key)
{
    int bucket = hashBucket(table, key);
    for (HashEntry *h = table->ht_table[bucket]; h != HASH_NIL; h = h->h_next)
        if (hashMatches(table, h, key))
            return h;

    // Growth happens only when a key is really added: 2 buckets become 8 on the seventh entry. The
    // size test comes first because it also keeps the product within an int. Growing moves entries
    // between buckets, so adding during a HashNext walk can make it skip or repeat some.
    if (table->ht_size <= hashMaxSize / 4
        && table->ht_nEntries >= hashGrowThreshold * table->ht_size) {
        hashRebuild(table);
        // Mask and shift have changed, so the earlier bucket number no longer applies.
        bucket = hashBucket(table, key);
    }
    table->ht_nEntries++;

    HashEntry *h;
    switch (table->ht_keyType) {
    case HT_STRINGKEYS: {
        size_t len = strlen((const char *) key) + 1;
        // The entry is allocated just long enough for its key and may be smaller or larger than
        // HashEntry, so it must not be copied as a struct.
        h = (HashEntry *) mallocZamix(offsetof(HashEntry, h_key) + len);
        memcpy(h->h_key.h_name, key, len);
        break;
    }
    case HT_WORDKEYS:
        h = (HashEntry *) mallocZamix(sizeof(HashEntry));
        h->h_key.h_ptr = (ClientData) key;
        break;
    case HT_CLIENTKEYS:
        h = (HashEntry *) mallocZamix(sizeof(HashEntry));
        if (table->ht_copyFn != nullptr)
            h->h_key.h_ptr = (*table->ht_copyFn)((ClientData) key);
        else
            h->h_key.h_ptr = (ClientData) key;
        break;
    default: {
        size_t n = sizeof(HashWord) * table->ht_keyType;
        h = (HashEntry *) mallocZamix(offsetof(HashEntry, h_key) + n);
        memcpy(h->h_key.h_words, key, n);
        break;
    }
    }
    // A null value lets the caller recognise a new entry, provided it never stores null itself.
    h->h_value = nullptr;
    h->h_next = table->ht_table[bucket];
    table->ht_table[bucket] = h;
    return h;
}

void HashStartSearch(HashSearch *hs)
{
    hs->hs_nextIndex = 0;
    hs->hs_h = HASH_NIL;
}

HashEntry *HashNext(HashTable *table, HashSearch *hs)
{
    // Passes over empty buckets. Once the last one is done, further calls keep returning null.
    while (hs->hs_h == HASH_NIL) {
        if (hs->hs_nextIndex >= table->ht_size)
            return nullptr;
        hs->hs_h = table->ht_table[hs->hs_nextIndex++];
    }
    HashEntry *h = hs->hs_h;
    // The search already holds the following entry, so the caller is free to change the value of
    // the one returned.
    hs->hs_h = h->h_next;
    return h;
}

// Frees entries and buckets but not the values, which stay with the caller. The table must be
// initialised again before it is used.
void HashKill(HashTable *table)
{
    bool killKeys = table->ht_keyType == HT_CLIENTKEYS && table->ht_killFn != nullptr;
    for (int i = 0; i < table->ht_size; i++) {
        // A kill procedure should not call the allocator; the link and the
        // key word are read before the entry is freed all the same, so that
        // one that does cannot break the walk.
        HashEntry *next;
        for (HashEntry *h = table->ht_table[i]; h != HASH_NIL; h = next) {
            next = h->h_next;
            ClientData keyWord = killKeys ? h->h_key.h_ptr : nullptr;
            freeZamix(h);
            if (killKeys)
                (*table->ht_killFn)(keyWord);
        }
    }
    freeZamix(table->ht_table);
    table->ht_table = (HashEntry **) HASH_NIL;
}

// Each non-null value must be its own mallocZamix block, since one shared by two entries would be
// freed twice. Values go first because HashKill frees the entries that point to them.
void HashFreeKill(HashTable *table)
{
    HashSearch hs;
    HashStartSearch(&hs);
    while (HashEntry *h = HashNext(table, &hs))
        if (h->h_value != nullptr)
            freeZamix(h->h_value);
    HashKill(table);
}

void HashStats(HashTable *table)
{
    const int maxCount = 15;
    int counts[maxCount] = {0};
    int overflow = 0;
    for (int i = 0; i < table->ht_size; i++) {
        int n = 0;
        for (HashEntry *h = table->ht_table[i]; h != HASH_NIL; h = h->h_next)
            n++;
        // Chains of 0 to 14 entries are counted by exact length; longer ones share the overflow
        // count.
        if (n < maxCount)
            counts[n]++;
        else
            overflow++;
    }
    for (int i = 0; i < maxCount; i++)
        TxPrintf("# of buckets with %d entries: %d.\n", i, counts[i]);
    TxPrintf("# of buckets with >%d entries: %d.\n", maxCount - 1, overflow);
}
