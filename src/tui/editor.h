#pragma once

#include <string>

#include "tui/palette_state.h"

namespace vorn::tui {

// The palette opened in the line editor with the given line.
Palette editLine(std::string line);

}  // namespace vorn::tui
