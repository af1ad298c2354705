#pragma once

#include <string>
#include <vector>

#include "tui/state/model.h"

// The vornctl commands the view runs on the terminal, and the list of them.
namespace vorn::tui {

// Appends a running command to the activity list, its arguments quoted as
// the questions show them, keeping the last 100.
void record(Model& m, const std::vector<std::string>& args);
// Runs vornctl with the arguments on the terminal; nothing without a runner.
Cmd runArgs(const Model& m, const std::vector<std::string>& args);

}  // namespace vorn::tui
