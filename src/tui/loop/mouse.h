#pragma once

#include "tui/state/model.h"

// The mouse on the frame as the views draw it.
namespace vorn::tui {

Cmd mouse(Model& m, const Mouse& ev);
// A left click at column x, row y of the frame.
Cmd click(Model& m, int x, int y);

}  // namespace vorn::tui
