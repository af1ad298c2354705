#pragma once

#include <string>

#include "tui/state/model.h"

namespace vorn::tui {

// Program name, organisation, balance and where the view is.
std::string header(const Model& m);

}  // namespace vorn::tui
