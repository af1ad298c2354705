/*
 * Checks that durations are written in hours, minutes and seconds and that such texts are read
 * back to the nanosecond, with malformed or overflowing ones refused.
 */
#include "base/duration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;

// Zero units are dropped only in front: 240 seconds keep their "0s". Hours do not roll over into
// days, so 86461 seconds give 24h1m1s.
TEST(FormatDuration, LeavesOutLeadingZeroUnits) {
  struct Case {
    long long seconds;
    const char* want;
  } cases[] = {{0, "0s"}, {45, "45s"}, {90, "1m30s"}, {240, "4m0s"}, {3600, "1h0m0s"}, {86461, "24h1m1s"}, {-90, "-1m30s"}};
  for (const auto& c : cases) EXPECT_EQ(formatDuration(std::chrono::seconds(c.seconds)), c.want) << c.seconds;
}

TEST(ParseDurationTest, ReadsDurationTexts) {
  struct Case {
    std::string text;
    std::optional<std::chrono::nanoseconds> want;
  };
  // Zero alone may go without a unit. Both ends of the 64-bit range are read exactly, while one
  // nanosecond more is refused, as are 3000000 hours, about 1.08e19 nanoseconds against a maximum
  // of about 9.22e18.
  const std::vector<Case> cases = {
      {"30m", 30min},
      {"1h30m", 90min},
      {"86400s", 24h},
      {"1.5h", 90min},
      {".5s", 500ms},
      {"1.s", 1s},
      {"+2m", 2min},
      {"-1h", -1h},
      {"0", 0ns},
      {"1ms2us3ns", 1ms + 2us + 3ns},
      {"4\u00b5s", 4us},
      {"9223372036854775807ns", std::chrono::nanoseconds::max()},
      {"-9223372036854775808ns", std::chrono::nanoseconds::min()},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1d", std::nullopt},
      {"10", std::nullopt},
      {"m", std::nullopt},
      {".m", std::nullopt},
      {"1h ", std::nullopt},
      {"1H", std::nullopt},
      {"9223372036854775808ns", std::nullopt},
      {"3000000h", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseDuration(c.text), c.want);
  }
}

}  // namespace
}  // namespace vorn
