#pragma once

#include "tui/draw/lines.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The body of the current data view.
Lines renderView(const Model& m);

}  // namespace vorn::tui
