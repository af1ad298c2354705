#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::text {

// The string in double quotes with Go-style escapes: \a \b \f \n \r \t \v,
// \\ and \", \xNN for other control bytes and bytes that are no valid UTF-8,
// \uNNNN or \UNNNNNNNN for code points that do not print; printable Unicode
// is kept as it is.
std::string quoted(std::string_view s);

// One of the digits 0 to 9, whatever the locale.
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::string trimSpace(std::string_view s);
std::string toLowerAscii(std::string_view s);
std::string toUpperAscii(std::string_view s);
std::vector<std::string> split(std::string_view s, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// A decimal integer of type T that is the whole text, with an optional "+"
// or "-" before it; nothing for other text (one sign only: "+-5" is none)
// and for values T cannot hold.
template <class T>
std::optional<T> parseInteger(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A number as a person types it, the whole text: an optional sign, then
// decimal digits with an optional point and exponent ("5", "-0.5", ".5",
// "2.5e3"), or the words inf, infinity and nan in any case, which callers
// judge. A number too small or too large to hold is what it rounds to, 0 or
// infinity. Nothing for other text: hexadecimal, blanks, commas.
std::optional<double> parseNumber(std::string_view text);

// Unicode case folding (full folding, as for case-insensitive comparison).
std::string caseFold(std::string_view s);
bool equalFold(std::string_view a, std::string_view b);

// Number of code points; invalid bytes count one each.
size_t codePointCount(std::string_view s);

// Calls visit with each code point of a UTF-8 text in order, and with -1
// for each byte that is no valid UTF-8.
void forEachCodePoint(std::string_view s, const std::function<void(int32_t)>& visit);

// Whether every byte belongs to a valid UTF-8 character.
bool isValidUTF8(std::string_view s);

// Placeholder → value, tried in this order at each position of a text.
using Placeholders = std::vector<std::pair<std::string, std::string>>;

// The text with every placeholder replaced in one left-to-right pass:
// inserted values are not searched again.
std::string fillPlaceholders(std::string_view text, const Placeholders& values);

}  // namespace vorn::text
