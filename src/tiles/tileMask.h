// tiles: sets of layer types, which the plane searches filter by.
#pragma once

#include <cstdint>

// A layer type of the technology; the body of a tile in a paint plane.
typedef int TileType;

#define TT_MAXTYPES 192     // per-type tables are this long
#define TT_MASKWORDS 6      // 32-bit words of a TileTypeBitMask
#define TT_SPACE 0

// A set of TileTypes: type t is bit (t mod 32) of word (t / 32).
struct TileTypeBitMask {
    uint32_t tt_words[TT_MASKWORDS];
};

inline bool TTMaskHasType(const TileTypeBitMask *m, TileType t)
{
    return (m->tt_words[t >> 5] >> (t & 31)) & 1;
}
inline void TTMaskSetType(TileTypeBitMask *m, TileType t)
{
    m->tt_words[t >> 5] |= (uint32_t)1 << (t & 31);
}
inline void TTMaskClearType(TileTypeBitMask *m, TileType t)
{
    m->tt_words[t >> 5] &= ~((uint32_t)1 << (t & 31));
}
inline void TTMaskZero(TileTypeBitMask *m)
{
    for (int i = 0; i < TT_MASKWORDS; i++) m->tt_words[i] = 0;
}
inline void TTMaskSetAll(TileTypeBitMask *m)
{
    for (int i = 0; i < TT_MASKWORDS; i++) m->tt_words[i] = ~(uint32_t)0;
}
inline void TTMaskSetOnlyType(TileTypeBitMask *m, TileType t)
{
    TTMaskZero(m);
    TTMaskSetType(m, t);
}
inline bool TTMaskIsZero(const TileTypeBitMask *m)
{
    uint32_t any = 0;
    for (int i = 0; i < TT_MASKWORDS; i++) any |= m->tt_words[i];
    return any == 0;
}
inline bool TTMaskEqual(const TileTypeBitMask *a, const TileTypeBitMask *b)
{
    for (int i = 0; i < TT_MASKWORDS; i++)
        if (a->tt_words[i] != b->tt_words[i]) return false;
    return true;
}
// True when the two masks share a type.
inline bool TTMaskIntersect(const TileTypeBitMask *a, const TileTypeBitMask *b)
{
    for (int i = 0; i < TT_MASKWORDS; i++)
        if (a->tt_words[i] & b->tt_words[i]) return true;
    return false;
}
// dst |= src, dst &= src, dst &= ~src, dst = ~dst.
inline void TTMaskSetMask(TileTypeBitMask *dst, const TileTypeBitMask *src)
{
    for (int i = 0; i < TT_MASKWORDS; i++) dst->tt_words[i] |= src->tt_words[i];
}
inline void TTMaskAndMask(TileTypeBitMask *dst, const TileTypeBitMask *src)
{
    for (int i = 0; i < TT_MASKWORDS; i++) dst->tt_words[i] &= src->tt_words[i];
}
inline void TTMaskClearMask(TileTypeBitMask *dst, const TileTypeBitMask *src)
{
    for (int i = 0; i < TT_MASKWORDS; i++) dst->tt_words[i] &= ~src->tt_words[i];
}
inline void TTMaskCom(TileTypeBitMask *m)
{
    for (int i = 0; i < TT_MASKWORDS; i++) m->tt_words[i] = ~m->tt_words[i];
}
// dst = a | b, dst = a & b, dst = a & ~b, dst = ~src.
inline void TTMaskSetMask3(TileTypeBitMask *dst, const TileTypeBitMask *a,
                           const TileTypeBitMask *b)
{
    for (int i = 0; i < TT_MASKWORDS; i++) dst->tt_words[i] = a->tt_words[i] | b->tt_words[i];
}
inline void TTMaskAndMask3(TileTypeBitMask *dst, const TileTypeBitMask *a,
                           const TileTypeBitMask *b)
{
    for (int i = 0; i < TT_MASKWORDS; i++) dst->tt_words[i] = a->tt_words[i] & b->tt_words[i];
}
inline void TTMaskClearMask3(TileTypeBitMask *dst, const TileTypeBitMask *a,
                             const TileTypeBitMask *b)
{
    for (int i = 0; i < TT_MASKWORDS; i++) dst->tt_words[i] = a->tt_words[i] & ~b->tt_words[i];
}
inline void TTMaskCom2(TileTypeBitMask *dst, const TileTypeBitMask *src)
{
    for (int i = 0; i < TT_MASKWORDS; i++) dst->tt_words[i] = ~src->tt_words[i];
}
