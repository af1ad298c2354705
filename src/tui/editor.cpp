/*
 * Builds a palette that is already open and editing, with hist at -1.
 */
#include "tui/editor.h"

namespace vorn::tui {

Palette editLine(std::string line) {
  return Palette{.open = true, .editing = true, .line = std::move(line), .hist = -1};
}

}  // namespace vorn::tui
