#pragma once

#include <string>

#include "tui/state/model.h"

namespace vorn::tui {

// The tabs of the screen, the active one highlighted.
std::string tabRow(const Model& m);
// The tab whose cells in the tab row cover column x, or -1.
int tabAt(const Model& m, int x);

}  // namespace vorn::tui
