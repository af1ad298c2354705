#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::rfc3339 {

// A moment as an RFC 3339 text gives it: seconds since the Unix epoch (any
// year from 0 to 9999), the fraction in nanoseconds and the offset from UTC
// that the text carried.
struct Instant {
  int64_t unixSeconds = 0;
  int32_t nanos = 0;
  int32_t offsetSeconds = 0;

  bool operator==(const Instant&) const = default;
};

// Seconds since the epoch of 0001-01-01T00:00:00Z, the zero time of the
// platform's API.
inline constexpr int64_t kZeroTimeUnixSeconds = -62135596800;

// Parses "2006-01-02T15:04:05[.fraction](Z|±hh:mm)"; nothing when the text
// is not such a time or names a day or hour that does not exist. Digits of
// the fraction beyond nanoseconds are dropped.
std::optional<Instant> parse(std::string_view text);

// The instant in its own offset, with as many fraction digits as needed (none
// for whole seconds) and "Z" for a zero offset. Years outside 0 to 9999 give
// nothing, since RFC 3339 cannot write them.
std::optional<std::string> format(const Instant& instant);

// Conversions to the system clock, whose range is about the years 1678 to
// 2262: instants outside it are clamped to its ends, and the zero time of the
// API (0001-01-01T00:00:00Z) is the zero time_point, both ways.
std::chrono::system_clock::time_point toTimePoint(const Instant& instant);
// The instant in UTC.
Instant fromTimePoint(std::chrono::system_clock::time_point point);

// The offset from UTC of the local time zone at the given moment.
int32_t localOffsetSeconds(int64_t unixSeconds);

}  // namespace vorn::rfc3339
