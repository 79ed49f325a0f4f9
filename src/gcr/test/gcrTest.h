// What the channel router's tests share: channels written as channel
// files, the errors a route reports, and the internal errors counted.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gcr/gcr.h"

struct GcrReported {
    int col, row;
    std::string msg;
    intptr_t net;
};
extern std::vector<GcrReported> gcrReported;
extern std::vector<std::string> gcrBotches;

// Reports and internal errors recorded, the tunables at their start values.
class GcrTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// A channel read from channel-file text (the test fails when it is refused).
GCRChannel *gcrChannel(const std::string &text);
// Pin net values as the route leaves them: small net numbers.
inline intptr_t gcrNetOf(const GCRPin &pin)
{
    return (intptr_t) pin.gcr_net;
}
