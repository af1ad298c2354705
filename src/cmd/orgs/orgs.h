#pragma once

#include <memory>

#include "cli/command.h"
#include "session/deps.h"

namespace vorn::cmd {

// "set-limits": changes the limits of the caller's organisation, or of the
// one its own --org names.
std::unique_ptr<cli::Command> orgsSetLimitsCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
