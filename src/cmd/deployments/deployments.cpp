/*
 * Assembles the deployments group from its children, each built by a function of its own. The
 * group itself only has a name and a short help; a new child has to be added here to be reachable.
 * Each builder receives its own copy of the dependency pointer, and the group takes over the
 * finished command.
 */
#include "cmd/deployments/deployments.h"

#include "cmd/shared/families.h"

namespace vorn::cmd {

std::unique_ptr<cli::Command> deploymentsCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({.use = "deployments", .shortHelp = "Manage deployments"});
  cmd->add(deploymentsListCmd(deps));
  cmd->add(deploymentsGetCmd(deps));
  cmd->add(deploymentsStopCmd(deps));
  cmd->add(deploymentsDeleteCmd(deps));
  cmd->add(deploymentsStartCmd(deps));
  cmd->add(deploymentsRestartCmd(deps));
  cmd->add(deploymentsUpdateCmd(deps));
  cmd->add(consoleAccessCmd(deps));
  cmd->add(deploymentsScheduleCmd(deps));
  cmd->add(deploymentsRevisionsCmd(deps));
  cmd->add(deploymentsRollbackCmd(deps));
  cmd->add(deploymentsMetricsCmd(deps));
  cmd->add(deploymentsEventsCmd(deps));
  cmd->add(deploymentsAlertsCmd(deps));
  cmd->add(deploymentsEnvCmd(deps));
  cmd->add(deploymentsStagedCmd(deps));
  // Promote and discard come from one builder and differ only in these texts. Nothing checks that
  // a help or success text fits its word, so change them together.
  cmd->add(deploymentsDecideCmd(deps, "promote", "Make the staged version production; the old one stops",
                                "{}: the staged version is now production."));
  cmd->add(deploymentsDecideCmd(deps, "discard", "Stop the staged version; production stays as it is",
                                "{}: the staged version is discarded; production is unchanged."));
  return cmd;
}

}  // namespace vorn::cmd
