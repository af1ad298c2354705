#pragma once

#include <memory>

#include "cli/command.h"
#include "session/deps.h"

namespace vorn::cmd {

// "add <name> --kind … --url …": adds a channel and shows its signing key once.
std::unique_ptr<cli::Command> notificationsAddCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
