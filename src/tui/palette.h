#pragma once

#include "tui/model.h"

namespace vorn::tui {

// Every key while the palette or the line editor is open.
Cmd paletteKey(Model& m, const Key& k);

}  // namespace vorn::tui
