#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tui/terminal/input_events.h"

namespace vorn::tui {

using InputEvent = std::variant<Key, Mouse>;

// Turns the bytes a terminal sends into key presses, SGR (1006) mouse
// reports and bracketed pastes. A sequence cut off at the end of the bytes
// read so far waits for the next ones; a lone ESC is the escape key only
// once the caller's short time-out passed without more bytes (flush).
//
// A paste is handed on in pieces of at most pastePiece bytes and ends with
// its end mark, with ctrl+c (which is then handed on as the key) or, when
// its end never comes, with the caller's quiet time (flush), so that a
// broken paste cannot take the keys for ever.
class InputDecoder {
 public:
  static constexpr size_t pastePiece = 64 * 1024;

  std::vector<InputEvent> feed(std::string_view bytes);
  // Takes what still waits as typed: ESC alone becomes the escape key, an
  // unfinished paste ends with what came of it.
  std::vector<InputEvent> flush();
  // Whether bytes wait for more to be understood.
  bool waiting() const { return pasting_ || !buffer_.empty(); }
  // Whether a paste has begun and not ended.
  bool pasting() const { return pasting_; }

 private:
  std::vector<InputEvent> decode(bool final);
  // Takes pasted text from the bytes; gives how many it used.
  size_t takePaste(std::string_view bytes, std::vector<InputEvent>& events);
  void endPaste(std::vector<InputEvent>& events);

  std::string buffer_;
  bool pasting_ = false;
  std::string paste_;  // pasted text not handed on yet
};

}  // namespace vorn::tui
