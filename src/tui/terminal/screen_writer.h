#pragma once

#include <string>
#include <vector>

#include "tui/terminal/input_events.h"

namespace vorn::tui {

// The frame: one text per screen line, at most height lines, each no wider
// than width cells.
using Frame = std::vector<std::string>;

// Turns frames into terminal output: only the lines that changed since the
// last frame, each placed absolutely, clipped to the screen's height. What
// a shorter line leaves of the row is cleared; a line that fills the row is
// not followed by a clear, which with autowrap off would erase its last
// cell. After invalidate every line is written again.
class ScreenWriter {
 public:
  // A width of 0 or less (not known yet) clears after every line.
  std::string update(const Frame& next, WindowSize size);
  void invalidate() { full_ = true; }

 private:
  Frame shown_;
  int shownHeight_ = 0;
  bool full_ = true;
};

}  // namespace vorn::tui
