#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tui/model.h"

namespace vorn::tui {

// The keys of the current data view; nothing when the key is not one of them.
std::optional<Cmd> viewKey(Model& m, const Key& k);
// Runs vornctl with the arguments on the terminal; nothing without a runner.
Cmd runArgs(const Model& m, const std::vector<std::string>& args);

}  // namespace vorn::tui
