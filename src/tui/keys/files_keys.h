#pragma once

#include <optional>

#include "tui/state/model.h"

namespace vorn::tui {

// The own keys of the Files tab; nothing when the key is not one of them.
std::optional<Cmd> filesKey(Model& m, const Key& k);

}  // namespace vorn::tui
