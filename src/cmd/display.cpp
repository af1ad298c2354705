/*
 * Turns ids, image references, timestamps and micro-euro amounts into short text for output. The
 * amount functions split off the sign and calculate on an unsigned magnitude, so the most negative
 * value works too.
 */
#include "cmd/display.h"

#include <fmt/format.h>

#include "base/local_time.h"
#include "base/rfc3339.h"

namespace vorn::cmd {

namespace {

// |m| without overflow for the most negative value.
uint64_t magnitude(int64_t m) { return m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m); }

}  // namespace

std::string shortID(std::string_view id) { return std::string(id.size() < 9 ? id : id.substr(id.size() - 8)); }

std::string shortImage(std::string_view image) {
  auto slash = image.rfind('/');
  return std::string(slash == std::string_view::npos ? image : image.substr(slash + 1));
}

std::string when(std::string_view timestamp) {
  auto instant = rfc3339::parse(timestamp);
  return instant ? formatLocal(rfc3339::toTimePoint(*instant), "%Y-%m-%d %H:%M") : std::string(timestamp);
}

std::string formatEuro(int64_t microEuros) {
  // Adding half a cent before the division rounds: 1234999 gives 123 cents, 1235000 gives 124.
  uint64_t cents = (magnitude(microEuros) + 5000) / 10000;
  // An amount that rounds to nothing loses its sign: -4999 prints 0.00, -5000 prints -0.01.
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

}  // namespace vorn::cmd
