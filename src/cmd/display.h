#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::cmd {

// The last 8 characters of an id of 9 or more, else the id.
std::string shortID(std::string_view id);

// The part of an image reference after its last "/".
std::string shortImage(std::string_view image);

// An API timestamp in local time as "2026-12-07 08:02"; other text unchanged.
std::string when(std::string_view timestamp);

// Micro-euros as euros with two decimals, rounded half away from zero.
std::string formatEuro(int64_t microEuros);
// Micro-euros as euros with six decimals.
std::string formatEuroMicro(int64_t microEuros);
// Like formatEuroMicro with "+" before amounts that are not negative.
std::string signedEuroMicro(int64_t microEuros);

}  // namespace vorn::cmd
