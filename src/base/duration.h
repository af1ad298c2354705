#pragma once

#include <chrono>
#include <string>

namespace vorn {

// A duration as hours, minutes and seconds with leading zero units left out:
// 45s, 1m30s, 4m0s, 1h0m0s; 0s for zero.
std::string formatDuration(std::chrono::seconds duration);

}  // namespace vorn
