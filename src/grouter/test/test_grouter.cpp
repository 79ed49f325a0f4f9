#include <gtest/gtest.h>

#include "grouter/grouterInt.h"

TEST(GlDens, Placeholder)
{
    GlDensMap m;
    glDMAlloc(&m, 3, 2);
    EXPECT_EQ(m.dm_entries, 4);
    glDMFree(&m);
}
