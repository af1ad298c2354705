/*
 * Cuts each line on its own, so the number of rows stays the same.
 */
#include "tui/draw/fit.h"

#include "tui/terminal/cells.h"

namespace vorn::tui {

Lines fit(Lines lines, int width) {
  if (width <= 0) return lines;
  for (std::string& line : lines) line = cutToWidth(line, width);
  return lines;
}

}  // namespace vorn::tui
