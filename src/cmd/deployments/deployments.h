#pragma once

#include <memory>
#include <string>

#include "cli/command.h"
#include "session/deps.h"

// The children of the deployments group, each in a file of its own family.
namespace vorn::cmd {

// Lifecycle: "list", and "get", "stop", "delete", "start", "restart" and
// "update" of one app.
std::unique_ptr<cli::Command> deploymentsListCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> deploymentsGetCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> deploymentsStopCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> deploymentsDeleteCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> deploymentsStartCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> deploymentsRestartCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> deploymentsUpdateCmd(session::DepsPtr deps);

// "console-access <app> on|off": allows or forbids console and exec in an app.
std::unique_ptr<cli::Command> consoleAccessCmd(session::DepsPtr deps);

// "schedule <app>": shows, changes, pauses, resumes or removes the start and
// stop timetable.
std::unique_ptr<cli::Command> deploymentsScheduleCmd(session::DepsPtr deps);

// "revisions <app>" lists the history; "rollback <app> [revision]" puts an
// earlier revision back into service.
std::unique_ptr<cli::Command> deploymentsRevisionsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> deploymentsRollbackCmd(session::DepsPtr deps);

// "staged <app>" shows the version waiting beside production; the command
// "<word> <app>" sends the decision word ("promote" or "discard") about it
// and prints the success format, whose one "{}" is the app name.
std::unique_ptr<cli::Command> deploymentsStagedCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> deploymentsDecideCmd(session::DepsPtr deps, const std::string& word,
                                                   std::string shortHelp, std::string successFormat);

// "metrics <app>": usage over a range, a row with a small chart per series.
std::unique_ptr<cli::Command> deploymentsMetricsCmd(session::DepsPtr deps);

// "events <app>": starts, stops, restarts and resizes, newest first.
std::unique_ptr<cli::Command> deploymentsEventsCmd(session::DepsPtr deps);

// "alerts list|set|delete": the alert rules of a deployment.
std::unique_ptr<cli::Command> deploymentsAlertsCmd(session::DepsPtr deps);

// "env list|set|unset": the environment of a running deployment.
std::unique_ptr<cli::Command> deploymentsEnvCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
