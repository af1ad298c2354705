#pragma once

#include <string>

#include "tui/state/model.h"

// Copying what the current tab has selected.
namespace vorn::tui {

// What "y" copies on the current screen and tab; empty for nothing.
std::string copyValue(const Model& m);
// Copies what the current tab has selected to the clipboard.
Cmd copy(Model& m);

}  // namespace vorn::tui
