#pragma once

#include <string>

#include "tui/state/model.h"

// Mouse and copying.
namespace vorn::tui {

Cmd mouse(Model& m, const Mouse& ev);
// A left click at column x, row y of the frame.
Cmd click(Model& m, int x, int y);
// The first row a data view draws with its row cursor at `cursor`.
int viewStart(const Model& m, int cursor);
// What "y" copies on the current screen and tab; empty for nothing.
std::string copyValue(const Model& m);
// Copies what the current tab has selected to the clipboard.
Cmd copy(Model& m);

}  // namespace vorn::tui
