#pragma once

#include <memory>

#include "cli/command.h"
#include "session/deps.h"

namespace vorn::cmd {

// "members": who may act in one project beyond the organisation's owners
// and admins.
std::unique_ptr<cli::Command> projectsMembersCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
