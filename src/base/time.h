#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::timefmt {

using TimePoint = std::chrono::system_clock::time_point;

// Parses an RFC 3339 time ("2026-12-07T07:02:08Z", fractional seconds and
// numeric offsets accepted); nothing when the text is no such time.
std::optional<TimePoint> parseRFC3339(std::string_view text);

// RFC 3339 in the local time zone, with as many fractional digits as needed
// (none for whole seconds): "2026-12-07T08:02:08.5+01:00".
std::string formatRFC3339(TimePoint time);

// The time in the local time zone with a strftime layout.
std::string formatLocal(TimePoint time, const char* layout);

}  // namespace vorn::timefmt
