/*
 * Parses RFC 3339 texts and checks the local wall-clock text that formatLocal makes of them. The
 * zone is fixed for the test, so the machine's own zone has no say.
 */
#include "base/local_time.h"

#include <gtest/gtest.h>

#include "support/scoped_zone.h"

namespace vorn {
namespace {

TEST(FormatLocal, ConvertsEveryYearWithTheOffsetOfItsDay) {
  // Central European time, summer time from the last Sunday of March to the
  // last Sunday of October.
  testing::ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // The offset in the input only fixes the moment and is not shown: 07:02:08+05:30 is 01:32:08
  // UTC, which the one hour of winter turns into 02:32:08.
  struct Case {
    const char* text;
    TimeOfDay shown;
    const char* local;
  } cases[] = {
      {"0001-01-01T00:00:00Z", TimeOfDay::minutes, "0001-01-01 01:00"},
      {"1600-01-15T12:00:00Z", TimeOfDay::minutes, "1600-01-15 13:00"},
      {"1969-12-31T23:59:59.9Z", TimeOfDay::seconds, "1970-01-01 00:59:59"},
      {"2024-02-29T23:30:00Z", TimeOfDay::minutes, "2024-03-01 00:30"},
      {"2026-07-01T12:00:00Z", TimeOfDay::seconds, "2026-07-01 14:00:00"},
      {"2026-12-07T07:02:08+05:30", TimeOfDay::seconds, "2026-12-07 02:32:08"},
      {"2300-01-01T00:00:00Z", TimeOfDay::minutes, "2300-01-01 01:00"},
      {"2300-07-01T12:00:00Z", TimeOfDay::minutes, "2300-07-01 14:00"},
      {"9999-12-31T22:59:59Z", TimeOfDay::seconds, "9999-12-31 23:59:59"},
  };
  for (const auto& c : cases) {
    auto instant = rfc3339::parse(c.text);
    // Ends the test before an empty optional would be dereferenced below.
    ASSERT_TRUE(instant.has_value()) << c.text;
    EXPECT_EQ(formatLocal(*instant, c.shown), c.local) << c.text;
  }
}

}  // namespace
}  // namespace vorn
