#include <gtest/gtest.h>
#include "gcr/gcr.h"
