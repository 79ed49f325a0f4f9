// Non-negative integers of up to 62 bits in two 32-bit words, multiplied
// through 16-bit halves so that no intermediate result exceeds 32 bits.
#include <cstdio>
#include <cstring>

#include "utils/utils.h"

// The two 16-bit halves of a word, taken by position: element 0 must be the
// low half. DoubleInit checks that this holds on the machine.
#define SHORT_LO 0
#define SHORT_HI 1

struct doubleHalves {
    uint32_t lo, hi;
};

static inline doubleHalves doubleSplit(uint32_t w)
{
    uint16_t s[2];
    memcpy(s, &w, sizeof s);
    return {s[SHORT_LO], s[SHORT_HI]};
}

// Moves bit 31 of the low word into the high word.
static inline void doubleNormalise(DoubleInt *d)
{
    if (d->dl_low & 0x80000000u) {
        d->dl_high += 1;
        d->dl_low &= 0x7fffffffu;
    }
}

// Sets the low word of r (whose high word holds the product of the high
// halves) to the product of the low halves and adds the cross products.
static inline void doubleMultLow(DoubleInt *r, doubleHalves x, doubleHalves y)
{
    r->dl_low = x.lo * y.lo;
    doubleNormalise(r);
    uint32_t mid = x.hi * y.lo + x.lo * y.hi;
    r->dl_high += (mid >> 15) & 0x1ffffu;
    r->dl_low += (mid & 0x7fffu) << 16;
    doubleNormalise(r);
}

DoubleInt DoubleAdd(DoubleInt a, DoubleInt b)
{
    uint32_t low = a.dl_low + b.dl_low;
    DoubleInt r;
    r.dl_low = low & 0x7fffffffu;
    r.dl_high = a.dl_high + b.dl_high + (low >> 31);
    return r;
}

DoubleInt DoubleMultII(int a, int b)
{
    doubleHalves x = doubleSplit((uint32_t) a);
    doubleHalves y = doubleSplit((uint32_t) b);
    DoubleInt r;
    r.dl_high = 2u * x.hi * y.hi;
    doubleMultLow(&r, x, y);
    return r;
}

DoubleInt DoubleMultI(DoubleInt d, int m)
{
    doubleHalves x = doubleSplit(d.dl_low);
    doubleHalves y = doubleSplit((uint32_t) m);
    DoubleInt r;
    r.dl_high = (uint32_t) m * d.dl_high;
    doubleMultLow(&r, x, y);
    r.dl_high += 2u * x.hi * y.hi;
    return r;
}

double DoubleToReal(DoubleInt d)
{
    return (double) d.dl_high * 2147483648.0 + (double) d.dl_low;
}

void DoubleString(DoubleInt d, char *buf)
{
    sprintf(buf, "%.0f", DoubleToReal(d));
    if (char *dot = strchr(buf, '.'))
        *dot = '\0';
}

void DoubleInit()
{
    uint32_t word = 0x20001;
    uint16_t s[2];
    memcpy(s, &word, sizeof s);
    if (s[SHORT_LO] != 1 || s[SHORT_HI] != 2) {
        TxError("The SHORT_X definitions in utils/doubleint are wrong!\n");
        TxError("   sArray = { %d, %d} != { 1, 2}\n", s[SHORT_LO], s[SHORT_HI]);
        TxError("Report this to whomever compiled Zamix for your machine.\n");
        ReportBotch("DoubleInit");
    }
}
