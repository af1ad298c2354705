#pragma once

#include <string>
#include <vector>

#include "tui/model.h"

namespace vorn::tui {

// Every key while the palette or the line editor is open.
Cmd paletteKey(Model& m, const Key& k);
// The palette's lines, drawn in place of the tab row and the body.
std::vector<std::string> viewPalette(const Model& m);

}  // namespace vorn::tui
