#pragma once

#include <memory>

#include "cli/command.h"
#include "session/deps.h"

// The children of the deployments group that live in files of their own.
namespace vorn::cmd {

// "console-access <app> on|off": allows or forbids console and exec in an app.
std::unique_ptr<cli::Command> consoleAccessCmd(session::DepsPtr deps);

// "alerts list|set|delete": the alert rules of a deployment.
std::unique_ptr<cli::Command> deploymentsAlertsCmd(session::DepsPtr deps);

// "env list|set|unset": the environment of a running deployment.
std::unique_ptr<cli::Command> deploymentsEnvCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
