#pragma once

#include <memory>

#include "cli/command.h"
#include "session/deps.h"

namespace vorn::cmd {

// "set --type … --name … …": creates or replaces the billing profile.
std::unique_ptr<cli::Command> billingSetCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
