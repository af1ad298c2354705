/*
 * Turns durations into text and back. Parsing strips an optional sign, then takes terms off the
 * front of the text one at a time, converts each to nanoseconds and adds them up. Magnitudes stay
 * unsigned and may reach 2^63, one more than the largest positive result; the sign is applied
 * last, so the most negative value can be parsed too.
 */
#include "base/duration.h"

#include <array>
#include <cstdint>
#include <utility>
#include <fmt/format.h>

#include "base/text.h"

namespace vorn {

std::string formatDuration(std::chrono::seconds duration) {
  long long total = duration.count();
  std::string sign;
  unsigned long long magnitude = static_cast<unsigned long long>(total);
  if (total < 0) {
    sign = "-";
    // Negating in unsigned arithmetic is defined even for the most negative count, where -total
    // would overflow. For -90 the magnitude is 90, printed as -1m30s.
    magnitude = 0ULL - magnitude;
  }
  unsigned long long hours = magnitude / 3600, minutes = magnitude / 60 % 60, seconds = magnitude % 60;
  if (hours > 0) return fmt::format("{}{}h{}m{}s", sign, hours, minutes, seconds);
  if (minutes > 0) return fmt::format("{}{}m{}s", sign, minutes, seconds);
  return fmt::format("{}{}s", sign, seconds);
}

namespace {

constexpr std::uint64_t limit = std::uint64_t{1} << 63;  // one past the largest positive count

constexpr std::array<std::pair<std::string_view, std::uint64_t>, 8> units{{
    {"ns", 1},
    {"us", 1'000},
    {"\u00b5s", 1'000},  // micro sign
    {"\u03bcs", 1'000},  // Greek mu
    {"ms", 1'000'000},
    {"s", 1'000'000'000},
    {"m", 60'000'000'000},
    {"h", 3'600'000'000'000},
}};


std::optional<std::uint64_t> unitSize(std::string_view unit) {
  for (const auto& [name, size] : units) {
    if (name == unit) return size;
  }
  return std::nullopt;
}

// One number with its unit from the front of text, in nanoseconds.
std::optional<std::uint64_t> takeTerm(std::string_view& text) {
  std::uint64_t whole = 0;
  size_t i = 0;
  for (; i < text.size() && text::isAsciiDigit(text[i]); ++i) {
    // Keeps the next step from wrapping 64 bits; the exact range is tested once the unit is known.
    if (whole > (limit - 1) / 10) return std::nullopt;
    whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  bool hasWhole = i > 0;

  // Digits of a fraction beyond what fits are dropped; they cannot matter
  // at nanosecond resolution.
  std::uint64_t fraction = 0;
  double scale = 1;
  bool hasFraction = false;
  if (i < text.size() && text[i] == '.') {
    size_t start = ++i;
    for (; i < text.size() && text::isAsciiDigit(text[i]); ++i) {
      // A dropped digit leaves scale alone too, so fraction / scale keeps its value.
      if (fraction > (limit - 1) / 10) continue;
      fraction = fraction * 10 + static_cast<std::uint64_t>(text[i] - '0');
      scale *= 10;
    }
    hasFraction = i > start;
  }
  if (!hasWhole && !hasFraction) return std::nullopt;

  // The unit runs to the next digit or dot: 1h30m yields h and leaves 30m for the next call.
  size_t unitStart = i;
  while (i < text.size() && text[i] != '.' && !text::isAsciiDigit(text[i])) ++i;
  auto size = unitSize(text.substr(unitStart, i - unitStart));
  if (!size) return std::nullopt;
  text.remove_prefix(i);

  // Dividing first avoids a product that wraps: 2562047h passes, 2562048h is refused.
  if (whole > limit / *size) return std::nullopt;
  whole *= *size;
  if (fraction > 0) {
    // For 1.5h this adds 5 * (3.6e12 / 10) = 1.8e12 to 3.6e12.
    whole += static_cast<std::uint64_t>(static_cast<double>(fraction) * (static_cast<double>(*size) / scale));
    if (whole > limit) return std::nullopt;
  }
  return whole;
}

}  // namespace

std::optional<std::chrono::nanoseconds> parseDuration(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text == "0") return std::chrono::nanoseconds{0};
  if (text.empty()) return std::nullopt;

  std::uint64_t total = 0;
  while (!text.empty()) {
    auto term = takeTerm(text);
    // total never exceeds limit, so the subtraction cannot wrap.
    if (!term || *term > limit - total) return std::nullopt;
    total += *term;
  }
  if (negative) return std::chrono::nanoseconds{static_cast<std::int64_t>(0 - total)};
  if (total == limit) return std::nullopt;
  return std::chrono::nanoseconds{static_cast<std::int64_t>(total)};
}

}  // namespace vorn
