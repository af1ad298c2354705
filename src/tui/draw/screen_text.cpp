#include "tui/draw/screen_text.h"

#include "base/display.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {

namespace {
constexpr int kTabStop = 8;
// The most cells by which a beginning that ends inside a character shows
// otherwise than the whole text: the visible escapes (\xNN) of three bytes
// of a four-byte character. A beginning this much wider than asked for
// shows, up to beyond the place where the line is cut, what the whole
// text shows there.
constexpr int kCutShortCells = 12;
}

std::string screenText(std::string_view text) {
  std::string out;
  int cells = 0;
  size_t from = 0;
  for (size_t tab = text.find('\t'); tab != std::string_view::npos; tab = text.find('\t', from)) {
    std::string piece = text::visible(text.substr(from, tab - from));
    int blanks = kTabStop - (cells + cellWidth(piece)) % kTabStop;
    out += piece;
    out.append(static_cast<size_t>(blanks), ' ');
    cells += cellWidth(piece) + blanks;
    from = tab + 1;
  }
  out += text::visible(text.substr(from));
  return out;
}

std::string screenTextUpTo(std::string_view text, int cells) {
  if (cells > 0) {
    for (size_t bytes = 4 * static_cast<size_t>(cells) + 64; bytes < text.size(); bytes *= 2) {
      std::string shown = screenText(text.substr(0, bytes));
      if (cellWidth(shown) > cells + kCutShortCells) return shown;
    }
  }
  return screenText(text);
}

}  // namespace vorn::tui
