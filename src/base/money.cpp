#include "base/money.h"

#include <fmt/format.h>

namespace vorn::money {

namespace {

// |m| without overflow for the most negative value.
uint64_t magnitude(int64_t m) { return m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m); }

}  // namespace

std::string formatEuro(int64_t microEuros) {
  uint64_t cents = (magnitude(microEuros) + 5000) / 10000;
  std::string sign = microEuros < 0 && cents != 0 ? "-" : "";
  return fmt::format("{}{}.{:02d}", sign, cents / 100, cents % 100);
}

std::string formatEuroMicro(int64_t microEuros) {
  uint64_t m = magnitude(microEuros);
  return fmt::format("{}{}.{:06d}", microEuros < 0 ? "-" : "", m / 1000000, m % 1000000);
}

std::string signedEuroMicro(int64_t microEuros) {
  return microEuros < 0 ? formatEuroMicro(microEuros) : "+" + formatEuroMicro(microEuros);
}

}  // namespace vorn::money
