#pragma once

#include <string>

#include "cli/command.h"

// Flags that commands of several families declare alike.
namespace vorn::cmd {

// Declares the required local --project flag ("Project name (required)").
void projectFlag(cli::Command& cmd, std::string* target);

// Declares the --force switch of the commands that ask before they destroy
// ("Skip confirmation prompt").
void forceFlag(cli::Command& cmd, bool* target);

}  // namespace vorn::cmd
