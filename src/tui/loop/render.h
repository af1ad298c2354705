#pragma once

#include <string>
#include <vector>

#include "tui/state/model.h"

namespace vorn::tui {

// The frame: one text per screen line, at most height lines, each no wider
// than width cells. Drawing never changes the model.
using Frame = std::vector<std::string>;

Frame view(const Model& m);

}  // namespace vorn::tui
