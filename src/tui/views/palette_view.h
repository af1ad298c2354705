#pragma once

#include <string>

#include "tui/draw/lines.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The palette's lines, drawn in place of the tab row and the body.
Lines viewPalette(const Model& m);
// The editor's line with the selection, or the caret as a block, highlighted.
std::string renderLine(const Palette& p);

}  // namespace vorn::tui
