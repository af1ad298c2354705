#include "tui/terminal/screen_writer.h"

#include <fmt/format.h>

#include <algorithm>

#include "tui/terminal/cells.h"

namespace vorn::tui {

std::string ScreenWriter::update(const Frame& next, WindowSize size) {
  const int height = size.height;
  if (height != shownHeight_) full_ = true;
  const size_t rows = height > 0 ? static_cast<size_t>(height) : 0;
  std::string out;
  // Whatever had the console before may have left attributes set, which
  // clearing would paint with.
  if (full_ && rows > 0) out += kResetAttributes;
  for (size_t row = 0; row < rows; ++row) {
    const bool had = row < shown_.size();
    const bool has = row < next.size();
    if (!full_ && had == has && (!has || shown_[row] == next[row])) continue;
    // The row is cleared before it is written rather than after: terminals
    // differ in how many cells joined emoji take, so what a line leaves of
    // the row cannot be known from its text.
    out += fmt::format("\x1b[{};1H\x1b[2K", row + 1);
    if (has) {
      out += reduceColours(next[row], colours_);
      // Attributes end with the line.
      if (!next[row].ends_with(kResetAttributes)) out += kResetAttributes;
    }
  }
  shown_.assign(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(std::min(rows, next.size())));
  shownHeight_ = height;
  full_ = false;
  return out;
}

}  // namespace vorn::tui
