#include "base/line_splitter.h"

namespace vorn {

namespace {

constexpr size_t kLongestCharacter = 4;

bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void LineSplitter::feed(std::string_view data) {
  while (!data.empty()) {
    if (cutting_) {
      size_t end = data.find('\n');
      size_t length = end == std::string_view::npos ? data.size() : end + 1;
      cutting_ = end == std::string_view::npos;
      sink_(Piece::cutRest, data.substr(0, length));
      data.remove_prefix(length);
      continue;
    }
    size_t room = cutSize - pending_.size();
    // The line feed may follow a line of exactly cutSize bytes.
    size_t end = data.substr(0, room + 1).find('\n');
    if (end != std::string_view::npos) {
      std::string_view ending = data.substr(0, end + 1);
      data.remove_prefix(end + 1);
      if (pending_.empty()) {
        sink_(Piece::line, ending);
        continue;
      }
      pending_.append(ending);
      sink_(Piece::line, pending_);
      pending_.clear();
    } else if (data.size() > room) {
      pending_.append(data.substr(0, room));
      data.remove_prefix(room);
      cut(data.front());
    } else {
      pending_.append(data);
      data = {};
    }
  }
}

void LineSplitter::finish() {
  if (!pending_.empty()) sink_(Piece::line, pending_);
  pending_.clear();
  cutting_ = false;
}

// pending_ holds cutSize bytes and next is the first byte past them.
void LineSplitter::cut(char next) {
  std::string_view held = pending_;
  auto byteAt = [&](size_t i) { return i < held.size() ? held[i] : next; };
  // Backs off over the continuation bytes of one character at most.
  size_t end = held.size();
  while (held.size() - end < kLongestCharacter - 1 && continuesCharacter(byteAt(end))) --end;
  sink_(Piece::cutStart, held.substr(0, end));
  if (end < held.size()) sink_(Piece::cutRest, held.substr(end));
  pending_ = std::string();  // gives back the long line's memory
  cutting_ = true;
}

}  // namespace vorn
