#pragma once

#include <optional>

#include "tui/model.h"

// The Files tab of the app screen.
namespace vorn::tui {

// The own keys of the Files tab; nothing when the key is not one of them.
std::optional<Cmd> filesKey(Model& m, const Key& k);
// The rows of a "volumes ls" listing keyed by entry name and type word.
ViewState fileRows(ViewState state);

}  // namespace vorn::tui
