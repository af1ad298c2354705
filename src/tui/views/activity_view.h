#pragma once

#include <vector>

#include "tui/draw/layout.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The activity overlay's blocks: its title, and the newest entries.
std::vector<Block> viewActivity(const Model& m);

}  // namespace vorn::tui
