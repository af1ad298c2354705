#pragma once

#include <string>
#include <vector>

#include "tui/draw/layout.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The palette's blocks, drawn in place of the tab row and the body.
std::vector<Block> viewPalette(const Model& m);
// The editor's line with the selection, or the caret as a block, highlighted.
std::string renderLine(const Palette& p);

}  // namespace vorn::tui
