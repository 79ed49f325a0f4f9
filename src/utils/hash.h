// utils: hash tables with string, word, multi-word and client keys.
#pragma once

#include <cstdint>

#include "utils/clientData.h"

// Key types of a table.
#define HT_STRINGKEYS 0     // a string, copied into the entry
#define HT_WORDKEYS 1       // one word (a pointer or an integer), not copied
#define HT_TWOWORDKEYS 2    // two words, copied; n >= 3: n words
#define HT_CLIENTKEYS (-1)  // client procedures (HashInitClient)

// Keys of two or n words are arrays of pointer-sized words.
typedef uintptr_t HashWord;

struct HashEntry {
    ClientData h_value;     // the client's word, NULL when the entry is made
    HashEntry *h_next;      // next entry of the same bucket
    union {
        ClientData h_ptr;       // one-word and client keys
        HashWord h_words[1];    // two or n words, stored inline
        char h_name[sizeof(ClientData)];  // a string with its zero, inline
    } h_key;
};

// Procedures of a table with client-defined keys.
typedef int (*HashCompareProc)(ClientData storedKey, ClientData key);  // 0: equal
typedef ClientData (*HashCopyProc)(ClientData key);  // the word stored for a new key
typedef int (*HashHashProc)(ClientData key);
typedef void (*HashKillProc)(ClientData storedKey);

struct HashTable {
    HashEntry **ht_table;   // ht_size chain heads
    int ht_size;            // a power of two, at least 2
    int ht_nEntries;
    int ht_downShift;       // 29 for 2 buckets, one less for each doubling
    int ht_mask;            // ht_size - 1
    int ht_keyType;         // HT_... or n >= 3
    HashCopyProc ht_copyFn;
    HashCompareProc ht_compareFn;
    HashHashProc ht_hashFn;
    HashKillProc ht_killFn;
};

// A cursor over a table, in caller storage.
struct HashSearch {
    int hs_nextIndex;
    HashEntry *hs_h;
};

// A key is the string for string keys, the word itself (cast) for one-word
// and client keys, a pointer to the words for two or n words.
void HashInit(HashTable *table, int nBuckets, int keyType);
void HashInitClient(HashTable *table, int nBuckets, int keyType,
                    HashCompareProc compareFn, HashCopyProc copyFn,
                    HashHashProc hashFn, HashKillProc killFn);
HashEntry *HashLookOnly(HashTable *table, const void *key);  // NULL if absent
HashEntry *HashFind(HashTable *table, const void *key);      // made if absent
void HashStartSearch(HashSearch *hs);
HashEntry *HashNext(HashTable *table, HashSearch *hs);       // NULL at the end
void HashKill(HashTable *table);      // entries and buckets, not the values
void HashFreeKill(HashTable *table);  // the values (from mallocZamix) too
void HashStats(HashTable *table);
