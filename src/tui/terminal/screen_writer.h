#pragma once

#include <string>
#include <vector>

#include "tui/terminal/colours.h"
#include "tui/terminal/input_events.h"

namespace vorn::tui {

// The frame: one text per screen line, at most height lines, each no wider
// than width cells.
using Frame = std::vector<std::string>;

// Turns frames into terminal output: only the lines that changed since the
// last frame, each placed absolutely on a row cleared first, clipped to the
// screen's height, with its colours reduced to what the terminal shows.
// After invalidate every line is written again.
class ScreenWriter {
 public:
  explicit ScreenWriter(ColourDepth colours = ColourDepth::trueColour) : colours_(colours) {}

  std::string update(const Frame& next, WindowSize size);
  void invalidate() { full_ = true; }

 private:
  ColourDepth colours_;
  Frame shown_;
  int shownHeight_ = 0;
  bool full_ = true;
};

}  // namespace vorn::tui
