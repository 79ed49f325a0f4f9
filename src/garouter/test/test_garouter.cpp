#include <gtest/gtest.h>
#include "garouter/garouter.h"
TEST(GARouter, Placeholder) {}
