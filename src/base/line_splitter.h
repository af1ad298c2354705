#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vorn {

// Splits a byte stream into lines, holding at most the cut size of one line,
// so that a line that never ends cannot fill the memory. A line longer than
// that is handed on in two kinds of piece: its kept start, cut before a
// character that would be split, and then the rest as it arrives.
class LineSplitter {
 public:
  static constexpr size_t cutSize = size_t{1} << 20;
  // Leads the kept start of a cut line wherever it is shown, so that a reader
  // sees it before the text rather than after a megabyte of it.
  static constexpr std::string_view cutMark = "[vornctl: line cut at 1 MiB] ";

  enum class Piece {
    line,      // a whole line, with its line feed when it had one
    cutStart,  // the first cutSize bytes or fewer of a longer line
    cutRest,   // more of the cut line, with its line feed at the end
  };
  using Sink = std::function<void(Piece piece, std::string_view text)>;

  explicit LineSplitter(Sink sink) : sink_(std::move(sink)) {}

  void feed(std::string_view data);
  // The stream ended: a last line without a line feed is handed on whole.
  void finish();

 private:
  void cut(char next);

  Sink sink_;
  std::string pending_;   // the start of a line whose end has not arrived
  bool cutting_ = false;  // the rest of a cut line is arriving
};

}  // namespace vorn
