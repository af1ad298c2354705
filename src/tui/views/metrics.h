#pragma once

#include "tui/draw/lines.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The Metrics tab of the app screen.
Lines viewMetrics(const Model& m);

}  // namespace vorn::tui
