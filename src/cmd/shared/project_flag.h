#pragma once

#include <string>

#include "cli/command.h"

namespace vorn::cmd {

// Declares the required local --project flag ("Project name (required)").
void projectFlag(cli::Command& cmd, std::string* target);

}  // namespace vorn::cmd
