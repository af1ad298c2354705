#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tui/events.h"

namespace vorn::tui {

using InputEvent = std::variant<Key, Mouse>;

// Turns the bytes a terminal sends into key presses, SGR (1006) mouse
// reports and bracketed pastes. A sequence cut off at the end of the bytes
// read so far waits for the next ones; a lone ESC is the escape key only
// once the caller's short time-out passed without more bytes (flush).
class InputDecoder {
 public:
  std::vector<InputEvent> feed(std::string_view bytes);
  // Takes what still waits as typed: ESC alone becomes the escape key.
  std::vector<InputEvent> flush();
  // Whether bytes wait for more to be understood.
  bool waiting() const { return !buffer_.empty(); }

 private:
  std::vector<InputEvent> decode(bool final);

  std::string buffer_;
};

}  // namespace vorn::tui
