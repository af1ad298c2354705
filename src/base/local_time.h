#pragma once

#include <chrono>
#include <string>

namespace vorn {

// The time in the local time zone with a strftime layout.
std::string formatLocal(std::chrono::system_clock::time_point time, const char* layout);

}  // namespace vorn
