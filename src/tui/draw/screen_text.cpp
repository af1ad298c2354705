#include "tui/draw/screen_text.h"

#include "base/display.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {

namespace {
constexpr int kTabStop = 8;
// The most cells one character (a grapheme cluster, or the visible escape
// of one byte) can take; a beginning this much wider than asked for ends
// beyond the place where the line is cut.
constexpr int kWidestCharacter = 8;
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
      if (cellWidth(shown) > cells + kWidestCharacter) return shown;
    }
  }
  return screenText(text);
}

}  // namespace vorn::tui
