#include "cmd/deployments/deployments.h"

#include "cmd/root/families.h"

namespace vorn::cmd {

std::unique_ptr<cli::Command> deploymentsCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({.use = "deployments", .shortHelp = "Manage deployments"});
  cmd->add(consoleAccessCmd(deps));
  cmd->add(deploymentsAlertsCmd(deps));
  cmd->add(deploymentsEnvCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
