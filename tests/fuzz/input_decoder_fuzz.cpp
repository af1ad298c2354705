// Bytes from the terminal as the view decodes them. The first byte sets how
// many bytes each read brings (1 to 16); however the bytes are split into
// reads, they must decode to the same events as when they come at once.

#include <algorithm>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "tui/terminal/input_decoder.h"

namespace {

using vorn::tui::InputDecoder;
using vorn::tui::InputEvent;
using vorn::tui::Key;
using vorn::tui::Mouse;

bool sameEvent(const InputEvent& a, const InputEvent& b) {
  if (a.index() != b.index()) return false;
  if (const Key* key = std::get_if<Key>(&a)) {
    const Key& other = std::get<Key>(b);
    return std::tie(key->text, key->stroke, key->paste) == std::tie(other.text, other.stroke, other.paste);
  }
  const Mouse& m = std::get<Mouse>(a);
  const Mouse& other = std::get<Mouse>(b);
  return std::tie(m.x, m.y, m.button, m.action, m.shift, m.alt, m.ctrl) ==
         std::tie(other.x, other.y, other.button, other.action, other.shift, other.alt, other.ctrl);
}

// The events of the reads, then of the flush after a pause in typing.
std::vector<InputEvent> decodeInReads(std::string_view bytes, size_t readSize) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  auto take = [&](std::vector<InputEvent> more) { events.insert(events.end(), more.begin(), more.end()); };
  for (size_t at = 0; at < bytes.size(); at += readSize) take(decoder.feed(bytes.substr(at, readSize)));
  take(decoder.flush());
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t readSize = 1 + data[0] % 16;
  std::string_view bytes = vorn::fuzz::text(data + 1, size - 1);
  std::vector<InputEvent> whole = decodeInReads(bytes, bytes.size() + 1);
  std::vector<InputEvent> split = decodeInReads(bytes, readSize);
  if (!std::equal(whole.begin(), whole.end(), split.begin(), split.end(), sameEvent)) {
    vorn::fuzz::broken("bytes decode to the same events however the reads split them");
  }
  return 0;
}
