#pragma once

#include <vector>

#include "tui/draw/layout.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The organisation picker's blocks, drawn in place of the tab row and the
// body: its title, and a window of the list that holds the highlighted row.
std::vector<Block> viewOrgs(const Model& m);

}  // namespace vorn::tui
