#pragma once

#include <vector>

#include "tui/state/view_state.h"

namespace vorn::tui {

// The data views of the projects, apps and app screens, in tab order.
const std::vector<ViewDef>& orgViews();
const std::vector<ViewDef>& projectViews();
const std::vector<ViewDef>& appViews();

}  // namespace vorn::tui
