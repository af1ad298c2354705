#include "cmd/deployments/deployments.h"

#include "cmd/root/families.h"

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
  return cmd;
}

}  // namespace vorn::cmd
