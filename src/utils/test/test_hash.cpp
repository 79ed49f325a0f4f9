// Hash tables: sizes, bucket placement, growth, key kinds and cursors.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "utils/utils.h"
#include "utils/hashInt.h"
#include "utils/mallocInt.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Checks the hash table from its first size to its release: how a requested size is rounded, where
// keys land, when the table grows, and how string, word, multi-word and client-defined keys are
// stored and compared. A table is initialized before use and killed at the end; in between
// HashFind creates missing entries while HashLookOnly just searches. The tests also read the
// table's fields directly, and this helper walks the bucket chains to find the index of an entry,
// or -1 if it is in none.
int bucketOf(HashTable *t, HashEntry *want)
{
    for (int i = 0; i < t->ht_size; i++)
        for (HashEntry *h = t->ht_table[i]; h != HASH_NIL; h = h->h_next)
            if (h == want)
                return i;
    return -1;
}

TEST(Hash, InitialSizes)
{
    // Sizes are rounded up to a power of two, at least 2, and a negative request counts by its
    // magnitude. The shift is 30 less the base-two logarithm of the size: 8 buckets give 30 - 3 =
    // 27, and 64 give 24. The mask is correct only because the size is a power of two.
    struct { int ask, size, shift; } cases[] = {
        {0, 2, 29}, {1, 2, 29}, {2, 2, 29}, {5, 8, 27}, {-5, 8, 27}, {8, 8, 27}, {33, 64, 24},
    };
    for (const auto &c : cases) {
        HashTable t;
        HashInit(&t, c.ask, HT_STRINGKEYS);
        EXPECT_EQ(t.ht_size, c.size) << c.ask;
        EXPECT_EQ(t.ht_mask, c.size - 1) << c.ask;
        EXPECT_EQ(t.ht_downShift, c.shift) << c.ask;
        EXPECT_EQ(t.ht_nEntries, 0);
        for (int i = 0; i < t.ht_size; i++)
            EXPECT_EQ(t.ht_table[i], HASH_NIL);
        HashKill(&t);
        EXPECT_EQ(t.ht_table, (HashEntry **) HASH_NIL);
    }
}

TEST(Hash, BucketIndices)
{
    // A smaller table uses the leading bits of the index in a larger one. Bucket 11 of 32 is 01011
    // in binary; its first three bits give 2 of 8 and its first bit 0 of 2. A change to the hash
    // function alters these numbers, and with them the order in which a cursor visits entries.
    struct { const char *key; int size, bucket; } cases[] = {
        {"a", 2, 0}, {"a", 8, 2}, {"a", 32, 11},
        {"ab", 2, 1}, {"ab", 8, 7}, {"ab", 32, 31},
    };
    for (const auto &c : cases) {
        HashTable t;
        HashInit(&t, c.size, HT_STRINGKEYS);
        HashEntry *h = HashFind(&t, c.key);
        EXPECT_EQ(bucketOf(&t, h), c.bucket) << c.key << " of " << c.size;
        HashKill(&t);
    }
    for (int size : {2, 8, 32, 1024}) {
        HashTable t;
        HashInit(&t, size, HT_WORDKEYS);
        EXPECT_EQ(bucketOf(&t, HashFind(&t, INT2CD(0))), 0) << size;
        HashKill(&t);
    }
}

TEST(Hash, FindAndLookOnly)
{
    HashTable t;
    HashInit(&t, 4, HT_STRINGKEYS);
    // A failed look must not leave an entry behind, which the count confirms.
    EXPECT_EQ(HashLookOnly(&t, "poly"), nullptr);
    EXPECT_EQ(t.ht_nEntries, 0);

    HashEntry *poly = HashFind(&t, "poly");
    // A new entry starts with a null value, which is how a caller can tell it from one already
    // filled in.
    EXPECT_EQ(poly->h_value, nullptr);
    EXPECT_STREQ(poly->h_key.h_name, "poly");
    poly->h_value = INT2CD(7);
    EXPECT_EQ(HashFind(&t, "poly"), poly);
    EXPECT_EQ(HashLookOnly(&t, "poly"), poly);
    EXPECT_EQ(CD2INT(poly->h_value), 7);
    EXPECT_EQ(t.ht_nEntries, 1);

    // The key is a private copy, and case counts.
    char name[] = "Poly";
    HashEntry *upper = HashFind(&t, name);
    EXPECT_NE(upper, poly);
    name[0] = 'X';
    EXPECT_STREQ(upper->h_key.h_name, "Poly");
    EXPECT_EQ(HashLookOnly(&t, "Poly"), upper);
    EXPECT_EQ(HashLookOnly(&t, "Xoly"), nullptr);
    EXPECT_NE(HashFind(&t, ""), nullptr);
    EXPECT_EQ(t.ht_nEntries, 3);
    HashKill(&t);
}

TEST(Hash, GrowsByFourAtThreePerBucket)
{
    HashTable t;
    HashInit(&t, 2, HT_WORDKEYS);
    std::vector<HashEntry *> made;
    // Six keys in two buckets are exactly three per bucket, which is still allowed.
    for (int i = 1; i <= 6; i++)
        made.push_back(HashFind(&t, INT2CD(i)));
    EXPECT_EQ(t.ht_size, 2);
    HashFind(&t, INT2CD(3));    // an old key does not count
    EXPECT_EQ(t.ht_size, 2);
    // The seventh new key passes the limit and multiplies the size by four.
    made.push_back(HashFind(&t, INT2CD(7)));
    EXPECT_EQ(t.ht_size, 8);
    EXPECT_EQ(t.ht_downShift, 27);
    EXPECT_EQ(t.ht_nEntries, 7);

    // The same rule takes the table from 8 to 32 at key 25, to 128 at key 97 and to 512 at key
    // 385. The next step would come only after 1536 entries.
    for (int i = 8; i <= 500; i++)
        made.push_back(HashFind(&t, INT2CD(i)));
    EXPECT_EQ(t.ht_size, 512);
    // Entries keep their addresses through growth.
    for (int i = 1; i <= 500; i++)
        EXPECT_EQ(HashLookOnly(&t, INT2CD(i)), made[i - 1]);
    HashKill(&t);
}

TEST(Hash, CursorVisitsEveryEntryOnce)
{
    HashTable t;
    HashInit(&t, 8, HT_STRINGKEYS);
    HashSearch hs;
    HashStartSearch(&hs);
    // An empty table ends the search at once, and asking again after the end keeps giving null.
    EXPECT_EQ(HashNext(&t, &hs), nullptr);
    EXPECT_EQ(HashNext(&t, &hs), nullptr);

    std::set<std::string> names;
    for (int i = 0; i < 300; i++) {
        std::string n = "cell" + std::to_string(i);
        HashFind(&t, n.c_str());
        names.insert(n);
    }
    std::set<std::string> seen;
    // The search is restarted because the table has grown since the cursor was last set.
    HashStartSearch(&hs);
    // A repeated entry fails the insertion into seen, and a skipped one shows up when the two sets
    // are compared.
    while (HashEntry *h = HashNext(&t, &hs))
        EXPECT_TRUE(seen.insert(h->h_key.h_name).second) << h->h_key.h_name;
    EXPECT_EQ(seen, names);
    HashKill(&t);
}

TEST(Hash, MultiWordKeysAreCopiedAndComparedWordByWord)
{
    for (int words : {2, 3, 4}) {
        HashTable t;
        // The number of words serves as the key type, and just that many words of the array are
        // read.
        HashInit(&t, 4, words);
        HashWord key[4] = {10, 20, 30, 40};
        HashEntry *h = HashFind(&t, key);
        h->h_value = INT2CD(1);
        key[0] = 99;   // the table holds its own copy
        EXPECT_EQ(HashLookOnly(&t, key), nullptr);
        key[0] = 10;
        EXPECT_EQ(HashLookOnly(&t, key), h);
        // Same sum, different words: a different key in the same bucket.
        HashWord swapped[4] = {20, 10, 30, 40};
        HashEntry *s = HashFind(&t, swapped);
        EXPECT_NE(s, h);
        EXPECT_EQ(bucketOf(&t, s), bucketOf(&t, h));
        // Differs in the fourth word alone, so tables with two or three words per key find the old
        // entry and the table with four does not.
        HashWord last[4] = {10, 20, 30, 41};
        EXPECT_EQ(HashLookOnly(&t, last) == nullptr, words == 4) << words;
        // None of these equals the first key, since i = 10 makes the second word 70. They make the
        // table grow, after which the old entry must still be found with its words intact.
        for (HashWord i = 0; i < 200; i++) {
            HashWord k[4] = {i, i * 7, 3, 4};
            HashFind(&t, k);
        }
        EXPECT_EQ(HashLookOnly(&t, key), h);
        EXPECT_EQ(h->h_key.h_words[1], 20u);
        HashKill(&t);
    }
}

// Client keys: strings compared without case, copied and killed.
int killed = 0;
int ciCompare(ClientData stored, ClientData key)
{
    return strcasecmp((const char *) stored, (const char *) key);
}
ClientData ciCopy(ClientData key)
{
    return StrDup(nullptr, (const char *) key);
}
// Folds case just as ciCompare does, because keys that compare equal must have equal hashes or
// they would be searched for in different buckets. The sum is unsigned so that it may wrap, and
// the cast keeps tolower from getting a negative character.
int ciHash(ClientData key)
{
    unsigned k = 0;
    for (const char *cp = (const char *) key; *cp; cp++)
        k = k * 31 + (unsigned) tolower((unsigned char) *cp);
    return (int) k;
}
// Releases what ciCopy allocated, and counts the calls for the test.
void ciKill(ClientData stored)
{
    killed++;
    freeZamix(stored);
}

TEST(Hash, ClientKeys)
{
    HashTable t;
    HashInitClient(&t, 2, HT_CLIENTKEYS, ciCompare, ciCopy, ciHash, ciKill);
    HashEntry *m1 = HashFind(&t, "Metal1");
    EXPECT_EQ(HashFind(&t, "METAL1"), m1);
    EXPECT_STREQ((const char *) m1->h_key.h_ptr, "Metal1");
    // Each string is a temporary that is gone after its statement, so the table depends on ciCopy
    // for a key that lasts.
    for (int i = 0; i < 40; i++)
        HashFind(&t, ("layer" + std::to_string(i)).c_str());
    EXPECT_EQ(HashLookOnly(&t, "metal1"), m1);
    EXPECT_EQ(t.ht_nEntries, 41);
    // Reset just before the kill, so the count covers HashKill alone: Metal1 and the 40 layers,
    // with METAL1 having added nothing.
    killed = 0;
    HashKill(&t);
    EXPECT_EQ(killed, 41);
}

TEST(Hash, ClientKeyTypeWithoutProceduresIsReported)
{
    // The report raises the global error count, which is restored so that this expected error does
    // not add to the count seen by later tests.
    int savedCount = niceAbortCount;
    CaptureStdout();
    CaptureStderr();
    HashTable t;
    HashInit(&t, 2, HT_CLIENTKEYS);
    std::string err = GetCapturedStderr();
    GetCapturedStdout();
    niceAbortCount = savedCount;
    EXPECT_EQ(err.rfind("HashInit: should use HashInitClient botched: ", 0), 0u) << err;
    // The table still works, on the key words themselves.
    int a, b;
    HashEntry *ha = HashFind(&t, &a);
    EXPECT_EQ(HashFind(&t, &a), ha);
    EXPECT_NE(HashFind(&t, &b), ha);
    EXPECT_EQ(ha->h_key.h_ptr, (ClientData) &a);
    HashKill(&t);
}

TEST(Hash, FreeKillReleasesTheValues)
{
    // Leaked values would be reported by the leak checker.
    HashTable t;
    HashInit(&t, 2, HT_STRINGKEYS);
    // The values come from mallocZamix, the counterpart of the release that HashFreeKill performs
    // on them.
    for (int i = 0; i < 20; i++)
        HashFind(&t, (std::string("v") += std::to_string(i)).c_str())->h_value = mallocZamix(40);
    // Passing a null to freeZamix would print a message, so the empty stderr below shows that null
    // values are skipped.
    HashFind(&t, "empty");   // no value: nothing to release, nothing said
    CaptureStderr();
    HashFreeKill(&t);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(t.ht_table, (HashEntry **) HASH_NIL);
}

TEST(Hash, Stats)
{
    HashTable t;
    HashInit(&t, 4, HT_WORDKEYS);
    for (int i = 0; i < 3; i++)
        HashFind(&t, INT2CD(i));
    CaptureStdout();
    HashStats(&t);
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out.rfind("# of buckets with 0 entries: ", 0), 0u);
    EXPECT_NE(out.find("# of buckets with 14 entries: 0.\n# of buckets with >14 entries: 0.\n"),
              std::string::npos);
    // One line for each count from 0 to 14 and one for longer chains make 16.
    int lines = 0;
    for (char c : out) lines += c == '\n';
    EXPECT_EQ(lines, 16);
    HashKill(&t);
}

}  // namespace
