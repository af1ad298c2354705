#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Amounts the platform keeps in micro-euros, as people read them.
namespace vorn::money {

// Micro-euros as euros with two decimals, rounded half away from zero.
std::string formatEuro(int64_t microEuros);

// Micro-euros as euros with six decimals.
std::string formatEuroMicro(int64_t microEuros);

// Like formatEuroMicro with "+" before amounts that are not negative.
std::string signedEuroMicro(int64_t microEuros);

// A euro amount as typed ("25", " 7.5 ") as text with exactly two decimals
// ("25.00", "7.50"). Only ASCII digits with at most two after one point are
// taken; the text is never rounded or turned into a number, so leading zeros
// stay. Throws Error for anything else.
std::string normalizeEuroAmount(std::string_view typed);

}  // namespace vorn::money
