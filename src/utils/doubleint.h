// utils: the two-word large integer.
#pragma once

#include <cstdint>

// A non-negative integer of up to 62 bits: high * 2^31 + low, with bit 31
// of low clear when normalised. Passed and returned by value.
struct DoubleInt {
    uint32_t dl_low;
    uint32_t dl_high;
};

DoubleInt DoubleAdd(DoubleInt a, DoubleInt b);
DoubleInt DoubleMultI(DoubleInt d, int m);    // m >= 0
DoubleInt DoubleMultII(int a, int b);         // a, b >= 0
double DoubleToReal(DoubleInt d);
void DoubleString(DoubleInt d, char *buf);    // decimal; room for 21 chars
void DoubleInit();                            // start-up self-test
