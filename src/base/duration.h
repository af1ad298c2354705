#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// A duration as hours, minutes and seconds with leading zero units left out:
// 45s, 1m30s, 4m0s, 1h0m0s; 0s for zero.
std::string formatDuration(std::chrono::seconds duration);

// A duration text: an optional sign, then one or more decimal numbers, each
// with an optional fraction and a unit among ns, us (or µs), ms, s, m and h,
// as in 30m, 1h30m or 1.5h. "0" alone is zero. Nothing for any other text or
// one beyond the range of the result.
std::optional<std::chrono::nanoseconds> parseDuration(std::string_view text);

}  // namespace vorn
