#pragma once

#include "tui/draw/lines.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The activity overlay's lines.
Lines viewActivity(const Model& m);

}  // namespace vorn::tui
