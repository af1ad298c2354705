#include "base/duration.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(FormatDuration, LeavesOutLeadingZeroUnits) {
  struct Case {
    long long seconds;
    const char* want;
  } cases[] = {{0, "0s"}, {45, "45s"}, {90, "1m30s"}, {240, "4m0s"}, {3600, "1h0m0s"}, {86461, "24h1m1s"}, {-90, "-1m30s"}};
  for (const auto& c : cases) EXPECT_EQ(formatDuration(std::chrono::seconds(c.seconds)), c.want) << c.seconds;
}

}  // namespace
}  // namespace vorn
