#pragma once

#include <memory>

#include "cli/command.h"
#include "session/deps.h"

// The children of the sandbox group that live in files of their own.
namespace vorn::cmd {

enum class SandboxTransition { start, stop };

// start, stop, delete and reset: each acts only on a deployment of kind
// "sandbox".
std::unique_ptr<cli::Command> sandboxLifecycleCmd(session::DepsPtr deps, SandboxTransition transition);
std::unique_ptr<cli::Command> sandboxDeleteCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> sandboxResetCmd(session::DepsPtr deps);

// A session or one command in a running sandbox, over the exec gateway.
std::unique_ptr<cli::Command> sandboxConsoleCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> sandboxExecCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
