#pragma once

#include <chrono>
#include <string>
#include <string_view>

// Values of the platform as the bodies draw them, made safe to show.
namespace vorn::tui {

// A deployment state coloured by its meaning; "unknown" when empty.
std::string statusText(std::string_view status);
// An event outcome: green when it went well, red when it did not, else plain.
std::string outcomeText(std::string_view outcome);
// An RFC 3339 time in local time as "2026-12-07 08:02:08"; other text as it came.
std::string shortTime(std::string_view timestamp);
// Local time of day as "08:02:08".
std::string clockTime(std::chrono::system_clock::time_point time);

}  // namespace vorn::tui
