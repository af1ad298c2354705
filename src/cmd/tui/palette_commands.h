#pragma once

#include <vector>

#include "cli/command.h"
#include "tui/state/services.h"

namespace vorn::cmd {

// Every runnable command below the root, depth first with siblings by
// name, a command before its own sub-commands; hidden ones, help,
// completion and tui are left out with everything below them.
std::vector<tui::Command> paletteCommands(const cli::Command& root);

}  // namespace vorn::cmd
