#pragma once

#include <chrono>
#include <string>

#include "base/rfc3339.h"

namespace vorn {

// How far a local time shows the time of day.
enum class TimeOfDay { minutes, seconds };

// The instant in the local time zone (TZ), with the offset the zone had at
// that moment: "2026-12-07 08:02", or "2026-12-07 08:02:09" to the second.
// The date is counted in days, so every year RFC 3339 can write converts,
// not only those of the system clock (about 1678 to 2262).
std::string formatLocal(const rfc3339::Instant& instant, TimeOfDay shown);

// The time in the local time zone with a strftime layout, for times the
// program takes from its own clock.
std::string formatLocal(std::chrono::system_clock::time_point time, const char* layout);

}  // namespace vorn
