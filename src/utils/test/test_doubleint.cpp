// Two-word large integers.
#include <gtest/gtest.h>

#include <random>

#include "utils/utils.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The low word carries 31 bits, so the high word counts units of 2^31: low 1 and high 1 give
// 2147483649.
uint64_t value(DoubleInt d) { return ((uint64_t) d.dl_high << 31) + d.dl_low; }

TEST(DoubleInt, KnownProducts)
{
    // Expected words are listed low first. 65536 * 65536 is 2^32, or 2 * 2^31, hence low 0 and
    // high 2. 46341 squared is 2147488281, just past 2^31, which leaves low 4633 and high 1.
    struct { int a, b; uint32_t low, high; } cases[] = {
        {65536, 65536, 0, 2},
        {2147483647, 2147483647, 1, 2147483646},
        {0, 2147483647, 0, 0},
        {1, 1, 1, 0},
        {46341, 46341, 46341u * 46341u - 0x80000000u, 1},
    };
    for (const auto &c : cases) {
        DoubleInt d = DoubleMultII(c.a, c.b);
        EXPECT_EQ(d.dl_low, c.low) << c.a << " * " << c.b;
        EXPECT_EQ(d.dl_high, c.high) << c.a << " * " << c.b;
    }
    DoubleInt r = DoubleMultI(DoubleInt{5, 0}, 3);
    EXPECT_EQ(r.dl_low, 15u);
    EXPECT_EQ(r.dl_high, 0u);
    r = DoubleMultI(DoubleInt{0, 1}, 2);
    EXPECT_EQ(r.dl_low, 0u);
    EXPECT_EQ(r.dl_high, 2u);
}

TEST(DoubleInt, ProductsAreExactAndNormalised)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; i++) {
        int a = (int) (rng() & 0x7fffffff), b = (int) (rng() & 0x7fffffff);
        DoubleInt d = DoubleMultII(a, b);
        // A normalised result keeps the top bit of the low word clear; anything above 31 bits must
        // have been carried into the high word.
        ASSERT_EQ(d.dl_low & 0x80000000u, 0u);
        ASSERT_EQ(value(d), (uint64_t) a * (uint64_t) b) << a << " * " << b;

        // DoubleMultI with a product that fits in 62 bits.
        DoubleInt x = {(uint32_t) (rng() & 0x7fffffff), (uint32_t) (rng() & 0xffff)};
        // x is below 2^47 and m below 2^15, which keeps the product under 2^62.
        int m = (int) (rng() & 0x7fff);
        DoubleInt p = DoubleMultI(x, m);
        ASSERT_EQ(p.dl_low & 0x80000000u, 0u);
        ASSERT_EQ(value(p), value(x) * (uint64_t) m) << value(x) << " * " << m;

        // With the high words limited to 16 and 30 bits, their sum plus a carry can't overflow.
        DoubleInt y = {(uint32_t) (rng() & 0x7fffffff), (uint32_t) (rng() & 0x3fffffff)};
        DoubleInt s = DoubleAdd(x, y);
        ASSERT_EQ(s.dl_low & 0x80000000u, 0u);
        ASSERT_EQ(value(s), value(x) + value(y));
    }
}

TEST(DoubleInt, RealAndString)
{
    EXPECT_EQ(DoubleToReal(DoubleInt{1, 1}), 2147483649.0);
    // Both words read as unsigned.
    EXPECT_EQ(DoubleToReal(DoubleInt{0, 0x80000000u}), 4611686018427387904.0);
    char buf[32];
    // The text comes from a double: beyond 2^53 it is rounded.
    DoubleString(DoubleInt{0x7fffffff, 0x7fffffff}, buf);
    // The exact value is 2^62 - 1, and the nearest double is 2^62.
    EXPECT_STREQ(buf, "4611686018427387904");
    DoubleString(DoubleInt{0, 0}, buf);
    EXPECT_STREQ(buf, "0");
    DoubleString(DoubleMultII(123456, 654321), buf);
    EXPECT_STREQ(buf, "80779853376");
}

TEST(DoubleInt, SelfTestIsQuietOnThisMachine)
{
    CaptureStderr();
    DoubleInit();
    EXPECT_EQ(GetCapturedStderr(), "");
}

}  // namespace
