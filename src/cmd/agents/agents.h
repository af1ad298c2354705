#pragma once

#include <memory>

#include "cli/command.h"
#include "session/deps.h"

namespace vorn::cmd {

// "budget": lists, sets and removes the agents' daily and VM limits.
std::unique_ptr<cli::Command> agentsBudgetCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
