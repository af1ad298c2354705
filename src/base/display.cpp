#include "base/display.h"

#include <fmt/format.h>
#include <utf8proc.h>

namespace vorn::text {

namespace {

constexpr utf8proc_int32_t kZeroWidthJoiner = 0x200D;

// Controls, and what can hide, reorder or break text without showing itself:
// format characters (direction marks and overrides, zero-width spaces, the
// soft hyphen, tags) and the line and paragraph separators. The joiner is
// kept, since emoji sequences need it to look right; variation selectors are
// marks, not format characters, and stay too.
bool needsEscape(utf8proc_int32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c < 0xA0 || c == kZeroWidthJoiner) return false;
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

bool plainASCII(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

}  // namespace

std::string visible(std::string_view text) {
  if (plainASCII(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto remaining = static_cast<utf8proc_ssize_t>(text.size());
  while (remaining > 0) {
    utf8proc_int32_t c = -1;
    utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &c);
    if (length <= 0) {
      out += fmt::format("\\x{:02x}", *bytes);
      ++bytes;
      --remaining;
      continue;
    }
    if (!needsEscape(c)) {
      out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c <= 0x7F) {
      out += fmt::format("\\x{:02x}", c);
    } else if (c <= 0xFFFF) {
      out += fmt::format("\\u{:04x}", c);
    } else {
      out += fmt::format("\\U{:08x}", c);
    }
    bytes += length;
    remaining -= length;
  }
  return out;
}

std::string visibleOrDash(std::string_view text) { return text.empty() ? "-" : visible(text); }

}  // namespace vorn::text
