/*
 * Takes UTF-8 text apart one code point at a time. decode reports a length of at least 1 even for
 * a malformed byte, so the loops that step by it always end and bad bytes pass through as they
 * are.
 */
#include "tui/state/chars.h"

#include <utf8proc.h>

namespace vorn::tui {

namespace {

// The first code point of the text and its length in bytes; -1 and 1 for
// a byte that is no valid UTF-8.
std::pair<utf8proc_int32_t, size_t> decode(std::string_view s) {
  utf8proc_int32_t cp = -1;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t n = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(s.size()), &cp);
  if (n <= 0) return {-1, 1};
  return {cp, static_cast<size_t>(n)};
}

}  // namespace

std::vector<std::string> characters(std::string_view s) {
  std::vector<std::string> result;
  while (!s.empty()) {
    size_t n = decode(s).second;
    result.emplace_back(s.substr(0, n));
    s.remove_prefix(n);
  }
  return result;
}

std::string joinCharacters(const std::vector<std::string>& chars, size_t from, size_t to) {
  std::string result;
  for (size_t i = from; i < to && i < chars.size(); ++i) result += chars[i];
  return result;
}

void dropLastCharacter(std::string& s) {
  std::vector<std::string> chars = characters(s);
  // Cuts by the bytes of the last piece: 2 for "é", 1 for a stray byte.
  if (!chars.empty()) s.resize(s.size() - chars.back().size());
}

bool isSpace(std::string_view character) {
  auto [cp, n] = decode(character);
  // Only one whole code point can be a space; empty text, a bad byte or two characters together
  // cannot.
  if (cp < 0 || n != character.size()) return false;
  // Tab to carriage return and U+0085 are control characters by category, so the switch below
  // would miss them.
  if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

std::vector<std::string> splitWords(std::string_view s) {
  std::vector<std::string> words;
  std::string word;
  for (const std::string& c : characters(s)) {
    if (!isSpace(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string lowerCase(std::string_view s) {
  std::string result;
  while (!s.empty()) {
    auto [cp, n] = decode(s);
    if (cp < 0) {
      result += s.substr(0, n);
    } else {
      // Four bytes hold the longest UTF-8 form. Lower case can differ in length, as the 3-byte
      // Kelvin sign becomes a 1-byte "k", so the text is built anew.
      utf8proc_uint8_t buffer[4];
      utf8proc_ssize_t written = utf8proc_encode_char(utf8proc_tolower(cp), buffer);
      result.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(written));
    }
    s.remove_prefix(n);
  }
  return result;
}

}  // namespace vorn::tui
