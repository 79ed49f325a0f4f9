// The simulator link's choice between the names of one node.

#include <gtest/gtest.h>

#include "../simInt.h"

namespace {

TEST(SimPreferName, TheRulesInTheirOrder)
{
    struct Case {
        const char *a, *b;
        int aWins;
    };
    for (Case c : {
             // Coordinate names first, then global names (fewer '/', then
             // shorter, then later in byte order), then anything but a
             // generated name, then fewer '/', shorter, later.
             Case{"@=g1,2", "vdd!", 1}, Case{"vdd!", "@=s1,2", 0},
             Case{"u1/vdd!", "gnd!", 0}, Case{"gnd!", "u1/vdd!", 1},
             Case{"vdd!", "gnd!", 1}, Case{"gnd!", "vdd!", 0}, Case{"vcc!", "gnd!", 1},
             Case{"u1/u2/deep!", "top", 1}, Case{"top", "x!", 0},
             Case{"u1/u2/long_name", "a_1_2#", 1}, Case{"n_3_4#", "u1/out", 0},
             Case{"u1/out", "in", 0}, Case{"in", "u1/out", 1},
             Case{"in", "outs", 1}, Case{"outs", "in", 0},
             Case{"ab", "aa", 1}, Case{"aa", "ab", 0},
             Case{"u1/a#", "b#", 0}, Case{"b#", "c#", 0}, Case{"c#", "b#", 1},
         }) {
        EXPECT_EQ(SimPreferName(c.a, c.b), c.aWins) << c.a << " over " << c.b;
    }
}

} // namespace
