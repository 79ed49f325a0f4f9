// The extraction file's number formatting against printf's own, which the
// files were written with: %d, %lld and %.6g byte for byte.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "extract/extOut.h"

namespace {

std::string Printf(const char *format, double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, format, v);
    return buf;
}

TEST(ExtLine, NumbersAsPrintfWritesThem)
{
    for (long long v : {0LL, 1LL, -1LL, 9LL, 10LL, -10LL, 123456789LL, (long long)INT_MAX,
                        (long long)INT_MIN, LLONG_MAX, LLONG_MIN}) {
        ExtLine line;
        line.num(v);
        EXPECT_EQ(line.c_str(), std::to_string(v));
    }
    for (double v : {0.0, -0.0, 1.0, -1.0, 999999.0, 1e6, -1e6, 123456.0, 0.5, -123.25, 1e-5,
                     1234567.0, 3.14159265, 1e300, -1e-300, DBL_MIN, 1.0 / 3.0, 100000.5,
                     HUGE_VAL, -HUGE_VAL, (double)NAN}) {
        ExtLine line;
        line.g6(v);
        EXPECT_EQ(line.c_str(), Printf("%.6g", v)) << v;
    }
    // Integers of every length, and lines longer than the buffer's start.
    std::mt19937_64 digits(380);
    ExtLine longLine;
    std::string longWant;
    for (int i = 0; i < 100000; i++) {
        long long v = (long long)(digits() >> (digits() % 64));
        if (i % 3 == 0)
            v = -v;
        ExtLine line;
        line.num(v);
        ASSERT_EQ(line.c_str(), std::to_string(v));
        longLine.num(v).ch(' ');
        longWant += std::to_string(v) + " ";
    }
    EXPECT_EQ(longLine.c_str(), longWant);
    // Values of every magnitude, and those halfway between two of six
    // digits, where a formatter of its own would round wrongly.
    std::mt19937_64 rng(38);
    for (int i = 0; i < 200000; i++) {
        double v;
        if (i % 2 == 0) {
            uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);
        } else {
            v = (double)(long long)(rng() % 20000000) / 10.0 * std::pow(10.0, (int)(rng() % 40) - 20);
        }
        ExtLine line;
        line.g6(v);
        ASSERT_EQ(line.c_str(), Printf("%.6g", v)) << v;
    }
    ExtLine line;
    line.str("node \"").str(nullptr).ch('"').num(-5).ch(' ').g6(2.5);
    char want[64];
    snprintf(want, sizeof want, "node \"%s\"%d %.6g", "(null)", -5, 2.5);
    EXPECT_EQ(line.c_str(), std::string(want));
}

}  // namespace
