/*
 * Text helpers for quoting, number parsing, ASCII and Unicode case, splitting and UTF-8 walking.
 * Code that needs code points steps through the bytes with utf8proc, and a byte that does not
 * decode is handled alone, so malformed text still gets processed to its end. The ASCII helpers
 * ignore the locale and leave other bytes untouched. The functions keep no state between calls.
 */
#include "base/text.h"

#include <algorithm>
#include <cstdlib>

#include <utf8proc.h>

#include <fmt/format.h>

namespace vorn::text {

namespace {

// Go's notion of a printable code point: letters, marks, numbers,
// punctuation, symbols and the ASCII space.
bool printable(utf8proc_int32_t cp) {
  if (cp == ' ') return true;
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN: case UTF8PROC_CATEGORY_MC: case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC: case UTF8PROC_CATEGORY_PD: case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE: case UTF8PROC_CATEGORY_PI: case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM: case UTF8PROC_CATEGORY_SC: case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string quoted(std::string_view s) {
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t remaining = static_cast<utf8proc_ssize_t>(s.size());
  while (remaining > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(bytes, remaining, &cp);
    // Only one byte is skipped, so decoding resumes at the next one and valid text after a bad
    // byte is kept.
    if (n <= 0) {
      out += fmt::format("\\x{:02x}", *bytes);
      ++bytes;
      --remaining;
      continue;
    }
    switch (cp) {
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (printable(cp)) {
          out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
        } else if (cp < 0x80) {
          out += fmt::format("\\x{:02x}", cp);
        } else if (cp < 0x10000) {
          out += fmt::format("\\u{:04x}", cp);
        } else {
          out += fmt::format("\\U{:08x}", cp);
        }
    }
    bytes += n;
    remaining -= n;
  }
  out += '"';
  return out;
}

namespace {


// Digits with an optional point and exponent, without a sign.
bool isDecimal(std::string_view s) {
  size_t i = 0;
  size_t digits = 0;
  for (; i < s.size() && isAsciiDigit(s[i]); ++i) ++digits;
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && isAsciiDigit(s[i]); ++i) ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass while "." does not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponentDigits = 0;
    for (; i < s.size() && isAsciiDigit(s[i]); ++i) ++exponentDigits;
    // An exponent mark needs digits after it: "2e" and "2e+" are refused.
    if (exponentDigits == 0) return false;
  }
  // Anything left over, such as a blank or a second point, makes the text no number.
  return i == s.size();
}

}  // namespace

std::optional<double> parseNumber(std::string_view text) {
  std::string_view magnitude = text;
  if (!magnitude.empty() && (magnitude[0] == '+' || magnitude[0] == '-')) magnitude.remove_prefix(1);
  std::string word = toLowerAscii(magnitude);
  // This check comes before strtod because strtod alone would also take hexadecimal, leading
  // blanks and a number followed by other text.
  if (!isDecimal(magnitude) && word != "inf" && word != "infinity" && word != "nan") return std::nullopt;
  // strtod rounds what it cannot hold to 0 or infinity, as promised; the
  // program keeps the C locale, so the point is ".".
  std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

// Strips blanks at both ends and keeps those inside; text of blanks alone gives an empty string.
std::string trimSpace(std::string_view s) {
  const char* spaces = " \t\n\r\v\f";
  auto begin = s.find_first_not_of(spaces);
  if (begin == std::string_view::npos) return "";
  auto end = s.find_last_not_of(spaces);
  return std::string(s.substr(begin, end - begin + 1));
}

// Changes only A to Z, so the bytes of multi-byte UTF-8 characters survive.
std::string toLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string toUpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Keeps empty parts: "a,,b" at "," gives "a", "" and "b", and an empty text gives one empty part.
// The separator must not be empty, as its size is what moves start past a match.
std::vector<std::string> split(std::string_view s, std::string_view separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(separator, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, at - start));
    start = at + separator.size();
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::string caseFold(std::string_view s) {
  utf8proc_uint8_t* folded = nullptr;
  // utf8proc allocates the result, which is copied and then released with free.
  auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()), static_cast<utf8proc_ssize_t>(s.size()),
                        &folded, static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_STABLE));
  if (n < 0) return toLowerAscii(s);  // not UTF-8: fold what can be folded
  std::string out(reinterpret_cast<char*>(folded), static_cast<size_t>(n));
  std::free(folded);
  return out;
}

// Full folding can change the length, so "Straße" equals "STRASSE"; comparing sizes first would be
// wrong.
bool equalFold(std::string_view a, std::string_view b) { return caseFold(a) == caseFold(b); }

size_t codePointCount(std::string_view s) {
  // Table cells are mostly ASCII, one code point a byte.
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return s.size();
  size_t count = 0;
  forEachCodePoint(s, [&count](int32_t) { ++count; });
  return count;
}

// Relies on forEachCodePoint passing -1 for a bad byte; decoded code points, U+0000 included, are
// not negative. Empty text is valid.
bool isValidUTF8(std::string_view s) {
  bool valid = true;
  forEachCodePoint(s, [&valid](int32_t c) { valid = valid && c >= 0; });
  return valid;
}

void forEachCodePoint(std::string_view s, const std::function<void(int32_t)>& visit) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  auto remaining = static_cast<utf8proc_ssize_t>(s.size());
  while (remaining > 0) {
    utf8proc_int32_t c = -1;
    utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &c);
    // Stepping one byte guarantees progress. A three-byte character cut off after two bytes is
    // thus visited as two times -1.
    if (length <= 0) {
      length = 1;
      c = -1;
    }
    visit(c);
    bytes += length;
    remaining -= length;
  }
}

std::string fillPlaceholders(std::string_view text, const Placeholders& values) {
  std::string filled;
  filled.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    bool replaced = false;
    for (const auto& [placeholder, value] : values) {
      // The first match in list order wins: with "$a" listed before "$ab", the text "$ab" becomes
      // the value of "$a" followed by "b". An empty placeholder is skipped, since it would match
      // everywhere without moving pos.
      if (!placeholder.empty() && text.substr(pos, placeholder.size()) == placeholder) {
        filled += value;
        pos += placeholder.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) filled += text[pos++];
  }
  return filled;
}

}  // namespace vorn::text
