// Text from the platform or another program, made visible for a person. The
// result must hold no control character and only valid UTF-8, and must be
// left as it is when made visible again.

#include <utf8proc.h>

#include <string>
#include <string_view>

#include "base/display.h"
#include "fuzz/fuzz_target.h"

namespace {

bool isControl(utf8proc_int32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// Whether the text is valid UTF-8 without C0, DEL or C1 characters.
bool safeToShow(std::string_view text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto remaining = static_cast<utf8proc_ssize_t>(text.size());
  while (remaining > 0) {
    utf8proc_int32_t c = -1;
    utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &c);
    if (length <= 0 || isControl(c)) return false;
    bytes += length;
    remaining -= length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string shown = vorn::text::visible(vorn::fuzz::text(data, size));
  if (!safeToShow(shown)) vorn::fuzz::broken("visible text holds no control character and only valid UTF-8");
  if (vorn::text::visible(shown) != shown) vorn::fuzz::broken("visible text is left as it is");
  return 0;
}
