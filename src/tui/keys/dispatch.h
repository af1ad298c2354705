#pragma once

#include "tui/state/model.h"

namespace vorn::tui {

// Offers a key press to the keys of every mode, then to the question, the
// overlays and the prompts, which take every other key, and then to the
// screen's key table: its tab row, the current data view's actions, its
// everyday keys and its own, in that order.
Cmd key(Model& m, const Key& k);
// Every key while the filter prompt is open.
Cmd filterKey(Model& m, const Key& k);

}  // namespace vorn::tui
