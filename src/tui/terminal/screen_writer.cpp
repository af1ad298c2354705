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
  for (size_t row = 0; row < rows; ++row) {
    const bool had = row < shown_.size();
    const bool has = row < next.size();
    if (!full_ && had == has && (!has || shown_[row] == next[row])) continue;
    out += fmt::format("\x1b[{};1H", row + 1);
    if (has) out += next[row];
    // Attributes end with the line, so that clearing paints the plain background.
    if (!has || !next[row].ends_with(kResetAttributes)) out += kResetAttributes;
    if (!has || size.width <= 0 || cellWidth(next[row]) < size.width) out += "\x1b[K";
  }
  shown_.assign(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(std::min(rows, next.size())));
  shownHeight_ = height;
  full_ = false;
  return out;
}

}  // namespace vorn::tui
