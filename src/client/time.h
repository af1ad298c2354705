#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/rfc3339.h"

namespace vorn::client {

// A point in time that the API sends as RFC 3339 text. It keeps the offset
// it came with, so a record read from a reply is written back as it came.
// Default-made it is the API's zero time, 0001-01-01T00:00:00Z.
class Time {
 public:
  Time() = default;
  explicit Time(rfc3339::Instant instant) : instant_(instant) {}
  // In UTC.
  static Time fromTimePoint(std::chrono::system_clock::time_point point);
  // Nothing when the text is no RFC 3339 time.
  static std::optional<Time> parse(std::string_view text);

  bool isZero() const { return instant_.unixSeconds == rfc3339::kZeroTimeUnixSeconds && instant_.nanos == 0; }
  std::chrono::system_clock::time_point toTimePoint() const { return rfc3339::toTimePoint(instant_); }
  const rfc3339::Instant& instant() const { return instant_; }
  // The RFC 3339 text, in the offset the time came with.
  std::string text() const;

  bool operator==(const Time&) const = default;

 private:
  rfc3339::Instant instant_{rfc3339::kZeroTimeUnixSeconds, 0, 0};
};

}  // namespace vorn::client
