#pragma once

#include <string>
#include <vector>

#include "tui/keys/key_table.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The own keys of the app screen.
std::vector<KeyBinding> appScreenKeys();

std::string nextRange(const Model& m);
// Replicas met in the loaded log lines, in order of appearance.
std::vector<std::string> replicas(const Model& m);
std::string nextReplica(const Model& m);

}  // namespace vorn::tui
