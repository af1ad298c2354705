#pragma once

#include <cstdint>
#include <string>

// Amounts the platform keeps in micro-euros, as people read them.
namespace vorn::money {

// Micro-euros as euros with two decimals, rounded half away from zero.
std::string formatEuro(int64_t microEuros);

// Micro-euros as euros with six decimals.
std::string formatEuroMicro(int64_t microEuros);

// Like formatEuroMicro with "+" before amounts that are not negative.
std::string signedEuroMicro(int64_t microEuros);

}  // namespace vorn::money
