/*
 * Checks RFC 3339 parsing against a known Unix time, and formatting in whatever zone the process
 * has set.
 */
#include "base/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vorn::timefmt {
namespace {

TEST(RFC3339, ParsesZonesAndFractions) {
  auto base = parseRFC3339("2026-12-07T07:02:08Z");
  ASSERT_TRUE(base);
  EXPECT_EQ(std::chrono::system_clock::to_time_t(*base), 1796626928);
  // 08:02:08 at +01:00 and 06:32:08 at -00:30 are both 07:02:08 UTC, so they must give the same
  // time point.
  EXPECT_EQ(parseRFC3339("2026-12-07T08:02:08+01:00"), base);
  EXPECT_EQ(parseRFC3339("2026-12-07T06:32:08.000-00:30"), base);
  auto fractional = parseRFC3339("2026-12-07T07:02:08.25Z");
  ASSERT_TRUE(fractional);
  EXPECT_EQ(*fractional - *base, std::chrono::milliseconds(250));
  for (const char* bad : {"", "yesterday", "2026-12-07", "2026-12-07 07:02:08Z", "2026-13-07T07:02:08Z",
                          "2026-02-31T07:02:08Z", "2026-12-07T07:02:08", "2026-12-07T07:02:08Zjunk",
                          "2026-12-07T07:02:08.Z"}) {
    EXPECT_FALSE(parseRFC3339(bad)) << bad;
  }
}

// POSIX TZ offsets count westward, so CET-1 lies one hour ahead of UTC. The zone belongs to the
// whole process and takes effect through tzset; the test leaves UTC0 behind.
TEST(RFC3339, FormatsInTheLocalZone) {
  ::setenv("TZ", "CET-1", 1);
  ::tzset();
  auto base = *parseRFC3339("2026-12-07T07:02:08Z");
  EXPECT_EQ(formatRFC3339(base), "2026-12-07T08:02:08+01:00");
  EXPECT_EQ(formatRFC3339(base + std::chrono::milliseconds(500)), "2026-12-07T08:02:08.5+01:00");
  EXPECT_EQ(formatLocal(base, "%Y-%m-%d %H:%M"), "2026-12-07 08:02");
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  EXPECT_EQ(formatRFC3339(base), "2026-12-07T07:02:08Z");
}

}  // namespace
}  // namespace vorn::timefmt
