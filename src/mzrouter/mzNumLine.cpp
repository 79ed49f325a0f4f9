// Number lines: sorted sets of coordinates between two sentinels, which
// say which two stored values enclose a coordinate.  The router keeps the
// edges of its destinations on two of them, so that a run stops where it
// lines up with a destination.

#include "mzrouter/mzInternal.h"

void NumberLineInit(NumberLine *nl, int capacity)
{
    if (capacity < 2)
        capacity = 2;
    nl->nl_capacity = capacity;
    nl->nl_count = 2;
    nl->nl_entries = (int *)mallocZamix(sizeof(int) * (size_t)capacity);
    nl->nl_entries[0] = TI_MINFINITY;
    nl->nl_entries[1] = TI_INFINITY;
}

void NumberLineClear(NumberLine *nl)
{
    nl->nl_count = 2;
    nl->nl_entries[0] = TI_MINFINITY;
    nl->nl_entries[1] = TI_INFINITY;
}

void NumberLineFree(NumberLine *nl)
{
    freeZamix(nl->nl_entries);
    nl->nl_entries = nullptr;
    nl->nl_capacity = nl->nl_count = 0;
}

// The binary search both operations share: lo == hi when value is an
// entry before the last, else entries[lo] < value < entries[hi] with
// hi == lo + 1 (or value the last entry and lo == count - 2).
static void nlSearch(const NumberLine *nl, int value, int *pLo, int *pHi)
{
    int lo = 0, hi = nl->nl_count - 1;
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        int e = nl->nl_entries[mid];
        if (e <= value)
            lo = mid;
        if (e >= value)
            hi = mid;
    }
    *pLo = lo;
    *pHi = hi;
}

void NumberLineInsert(NumberLine *nl, int value)
{
    int lo, hi;
    nlSearch(nl, value, &lo, &hi);
    if (lo == hi)
        return;
    if (nl->nl_count == nl->nl_capacity) {
        int *bigger = (int *)mallocZamix(sizeof(int) * 2 * (size_t)nl->nl_capacity);
        for (int i = 0; i < nl->nl_count; i++)
            bigger[i] = nl->nl_entries[i];
        freeZamix(nl->nl_entries);
        nl->nl_entries = bigger;
        nl->nl_capacity *= 2;
    }
    for (int i = nl->nl_count - 1; i > lo; i--)
        nl->nl_entries[i + 1] = nl->nl_entries[i];
    nl->nl_entries[lo + 1] = value;
    nl->nl_count++;
}

int *NumberLineFind(NumberLine *nl, int value)
{
    int lo, hi;
    nlSearch(nl, value, &lo, &hi);
    return &nl->nl_entries[lo];
}
