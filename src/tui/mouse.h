#pragma once

#include "tui/model.h"

// Mouse and copying.
namespace vorn::tui {

Cmd mouse(Model& m, const Mouse& ev);
// Copies what the current tab has selected to the clipboard.
Cmd copy(Model& m);

}  // namespace vorn::tui
