#pragma once

#include <optional>

#include "tui/state/model.h"

namespace vorn::tui {

// Offers a key press to the question, the overlays, the prompts, the tab
// row, the data view, the global keys and the screen, in that order.
Cmd key(Model& m, const Key& k);
// The command of a tab key, nothing when the key is none.
std::optional<Cmd> tabKey(Model& m, const Key& k);
Cmd filterKey(Model& m, const Key& k);
Cmd projectsKey(Model& m, const Key& k);
Cmd appsKey(Model& m, const Key& k);

}  // namespace vorn::tui
