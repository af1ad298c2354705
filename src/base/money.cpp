/*
 * Formats micro-euro integers by dividing the unsigned magnitude and adding the sign apart, and
 * checks typed amounts purely as text.
 */
#include "base/money.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::money {

namespace {

// |m| without overflow for the most negative value.
uint64_t magnitude(int64_t m) { return m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m); }

// True for an empty text too, so callers check for emptiness themselves.
bool asciiDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), text::isAsciiDigit);
}

}  // namespace

std::string formatEuro(int64_t microEuros) {
  // Half a cent is 5000, so 1235000 becomes 1240000 / 10000 = 124 cents, "1.24".
  uint64_t cents = (magnitude(microEuros) + 5000) / 10000;
  // An amount that rounds to zero loses its sign: -4999 gives "0.00", but -5000 gives "-0.01".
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

std::string normalizeEuroAmount(std::string_view typed) {
  std::string amount = text::trimSpace(typed);
  auto point = amount.find('.');
  std::string_view whole = std::string_view(amount).substr(0, point);
  std::string_view fraction = point == std::string::npos ? "" : std::string_view(amount).substr(point + 1);
  // Tells "25." from "25": both leave the fraction empty, but only the second is taken.
  bool pointWithoutCents = point != std::string::npos && fraction.empty();
  if (whole.empty() || fraction.size() > 2 || pointWithoutCents || !asciiDigits(whole) || !asciiDigits(fraction)) {
    throw Error(fmt::format("amount {} must be a positive euro amount with at most two decimals, e.g. 25.00",
                            text::quoted(amount)));
  }
  // Pads on the right: the fraction "5" becomes "50", an empty one "00".
  return fmt::format("{}.{:0<2}", whole, fraction);
}

}  // namespace vorn::money
