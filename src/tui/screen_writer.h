#pragma once

#include <string>

#include "tui/render.h"

namespace vorn::tui {

// Turns frames into terminal output: only the lines that changed since the
// last frame, each placed absolutely and cleared to its end, clipped to the
// screen's height. After invalidate every line is written again.
class ScreenWriter {
 public:
  std::string update(const Frame& next, int height);
  void invalidate() { full_ = true; }

 private:
  Frame shown_;
  int shownHeight_ = 0;
  bool full_ = true;
};

}  // namespace vorn::tui
