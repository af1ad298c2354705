#pragma once

#include <memory>

#include "cli/command.h"
#include "session/deps.h"

// The children of the deployments group that live in files of their own.
namespace vorn::cmd {

// "console-access <app> on|off": allows or forbids console and exec in an app.
std::unique_ptr<cli::Command> consoleAccessCmd(session::DepsPtr deps);

// "metrics <app>": usage over a range, a row with a small chart per series.
std::unique_ptr<cli::Command> deploymentsMetricsCmd(session::DepsPtr deps);

// "events <app>": starts, stops, restarts and resizes, newest first.
std::unique_ptr<cli::Command> deploymentsEventsCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
