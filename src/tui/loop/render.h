#pragma once

#include "tui/state/model.h"
#include "tui/terminal/screen_writer.h"

namespace vorn::tui {

// The frame of the model; drawing never changes the model.
Frame view(const Model& m);

}  // namespace vorn::tui
