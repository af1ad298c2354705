/*
 * Runs the time parser over two tables: texts that must give an exact instant, and texts that must
 * give no value at all. The first covers range ends, offsets, leap days and fractions; the second
 * covers wrong shapes and impossible dates.
 */
#include "base/rfc3339.h"

#include <gtest/gtest.h>

namespace vorn::rfc3339 {
namespace {

TEST(Rfc3339Parse, ReadsEveryValidTime) {
  // An instant holds Unix seconds, nanoseconds and the written offset in seconds. Nanoseconds
  // count forward from the whole second below, so half a second before 1970 is -1 and 500000000.
  struct Case {
    const char* text;
    // The offset is subtracted to get the seconds and then kept: 02:02:08-05:00 is 07:02:08 UTC
    // with -18000. The year limits hold for the date as written, so with an offset of -23:59 the
    // last second of 9999 lies 86340 seconds beyond the UTC end.
    Instant instant;
  } cases[] = {
      {"2026-12-07T07:02:08Z", {1796626928, 0, 0}},
      {"1970-01-01T00:00:00Z", {0, 0, 0}},
      {"1969-12-31T23:59:59.5Z", {-1, 500000000, 0}},
      // The ends of the range, and the zero time platforms send for "unset".
      {"0000-01-01T00:00:00Z", {-62167219200, 0, 0}},
      {"0001-01-01T00:00:00Z", {kZeroTimeUnixSeconds, 0, 0}},
      {"9999-12-31T23:59:59.999999999Z", {253402300799, 999999999, 0}},
      {"0001-01-01T00:00:00+23:59", {-62135683140, 0, 86340}},
      {"9999-12-31T23:59:59-23:59", {253402387139, 0, -86340}},
      // Offsets: the same moment written in other zones.
      {"2026-12-07T02:02:08-05:00", {1796626928, 0, -18000}},
      {"2026-12-07T12:32:08+05:30", {1796626928, 0, 19800}},
      {"2026-12-07T07:02:08+00:00", {1796626928, 0, 0}},
      {"2026-12-07T07:02:08-00:00", {1796626928, 0, 0}},
      // Leap days, the century rule included.
      {"2024-02-29T12:00:00+01:00", {1709204400, 0, 3600}},
      {"2000-02-29T00:00:00Z", {951782400, 0, 0}},
      // Fractions: any length, digits beyond nanoseconds dropped.
      {"2026-12-07T07:02:08.1Z", {1796626928, 100000000, 0}},
      {"2026-12-07T07:02:08.000000001Z", {1796626928, 1, 0}},
      {"2026-12-07T07:02:08.123456789987Z", {1796626928, 123456789, 0}},
  };
  for (const auto& c : cases) {
    auto parsed = parse(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.instant) << c.text;
  }
}

TEST(Rfc3339Parse, RefusesTextThatIsNoTimeOrNamesNoRealMoment) {
  // Fields have fixed widths and nothing may stand before or after the time, not even a blank. A
  // second of 60 is refused, so leap seconds are not read. 1900 was no leap year, as centuries
  // need to divide by 400. The last row starts with a full-width digit, and only ASCII digits
  // count.
  const char* cases[] = {
      "",
      "not a time",
      "2026-12-07",
      "2026-12-07T07:02:08",  // no offset
      "2026-12-07 07:02:08Z",
      "2026-12-07T07:02Z",
      "26-12-07T07:02:08Z",
      "+2026-12-07T07:02:08Z",
      "2026-1-07T07:02:08Z",
      "2026-12-07T07:02:08ZZ",
      " 2026-12-07T07:02:08Z",
      "2026-12-07T07:02:08Z ",
      "2026-12-07T07:02:08.Z",
      "2026-12-07T07:02:08,5Z",
      "2026-12-07T07:02:08+05",
      "2026-12-07T07:02:08+0530",
      "2026-12-07T07:02:08+24:00",
      "2026-12-07T07:02:08+05:60",
      "2026-13-01T00:00:00Z",
      "2026-00-10T00:00:00Z",
      "2026-12-00T00:00:00Z",
      "2026-04-31T00:00:00Z",
      "2023-02-29T00:00:00Z",
      "1900-02-29T00:00:00Z",
      "2026-12-07T24:00:00Z",
      "2026-12-07T07:60:00Z",
      "2026-12-07T07:02:60Z",
      "２026-12-07T07:02:08Z",
  };
  for (const char* text : cases) EXPECT_FALSE(parse(text).has_value()) << text;
}

}  // namespace
}  // namespace vorn::rfc3339
