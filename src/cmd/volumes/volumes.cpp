/*
 * Assembles the volumes command group: the parent holds just a name and help text, with no run
 * handler of its own, and the subcommands added here do the work.
 */
#include "cmd/volumes/volumes.h"

#include "cmd/shared/families.h"

namespace vorn::cmd {

std::unique_ptr<cli::Command> volumesCmd(session::DepsPtr deps) {
  auto cmd =
      cli::Command::make({.use = "volumes", .shortHelp = "Manage volumes (persistent block storage) for a project"});
  cmd->add(volumesCreateCmd(deps));
  cmd->add(volumesListCmd(deps));
  cmd->add(volumesDestroyCmd(deps));
  cmd->add(volumesResizeCmd(deps));
  cmd->add(volumesSnapshotsCmd(deps));
  cmd->add(volumesLsCmd(deps));
  cmd->add(volumesCpCmd(deps));
  cmd->add(volumesRmCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
