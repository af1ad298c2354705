/*
 * Scans output one code point at a time and describes the first one that is a forbidden control,
 * or the first byte that does not decode. The decoder is strict, so a control cannot pass in an
 * overlong encoding.
 */
#include "support/raw_controls.h"

#include <fmt/format.h>

namespace vorn::testing {

namespace {

bool isDirectionControl(char32_t c) {
  return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// The length of the UTF-8 sequence at the start of s and its code point;
// 0 when it is no valid, shortest sequence.
size_t decodeOne(std::string_view s, char32_t& c) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(0);
  // 0xc0 and 0xc1 could only start overlong forms, and leads above 0xf4 only values past U+10FFFF.
  size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                  : lead >= 0xf0 && lead <= 0xf4                  ? 4
                                                                  : 0;
  if (length == 0 || length > s.size()) return 0;
  // The shift leaves the lead's payload bits: for 0xc3 0xa9 the mask is 0x1f, giving 3, and the
  // next byte makes it 0xe9.
  c = length == 1 ? lead : lead & (0x7f >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    c = (c << 6) | (byte(i) & 0x3f);
  }
  static constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Indexed by length: 0xe0 0x80 0x80 decodes to 0, below 0x800, and is refused.
  if (c < shortest[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
  return length;
}

}  // namespace

std::string firstRawControl(std::string_view output) {
  for (size_t at = 0; at < output.size();) {
    char32_t c = 0;
    size_t length = decodeOne(output.substr(at), c);
    if (length == 0) return fmt::format("byte 0x{:02x}, no UTF-8, at byte {}", static_cast<unsigned char>(output[at]), at);
    bool control = (c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7f && c <= 0x9f);
    if (control || isDirectionControl(c)) return fmt::format("U+{:04X} at byte {}", static_cast<uint32_t>(c), at);
    at += length;
  }
  return "";
}

}  // namespace vorn::testing
