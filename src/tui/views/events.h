#pragma once

#include "tui/draw/lines.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The Events tab of the app screen.
Lines viewEvents(const Model& m);

}  // namespace vorn::tui
