#pragma once

#include "tui/state/model.h"

namespace vorn::tui {

// Offers a key press to the keys of every mode, then to the mode that takes
// keys now (the question, the overlays, the prompts, the picker and the
// palette take every other key), and else to the screen's key table: its
// tab row, the current data view's actions, its everyday keys and its own,
// in that order.
Cmd key(Model& m, const Key& k);

}  // namespace vorn::tui
