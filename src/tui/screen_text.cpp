/*
 * Replaces each tab by blanks up to the next stop and passes the text between tabs through
 * text::visible.
 */
#include "tui/screen_text.h"

#include "base/display.h"
#include "tui/cells.h"

namespace vorn::tui {

namespace {
constexpr int kTabStop = 8;
}

std::string screenText(std::string_view text) {
  std::string out;
  int cells = 0;
  size_t from = 0;
  for (size_t tab = text.find('\t'); tab != std::string_view::npos; tab = text.find('\t', from)) {
    std::string piece = text::visible(text.substr(from, tab - from));
    // Never 0: after "ab" it is 6, and at a stop a full 8.
    int blanks = kTabStop - (cells + cellWidth(piece)) % kTabStop;
    out += piece;
    out.append(static_cast<size_t>(blanks), ' ');
    cells += cellWidth(piece) + blanks;
    from = tab + 1;
  }
  out += text::visible(text.substr(from));
  return out;
}

}  // namespace vorn::tui
