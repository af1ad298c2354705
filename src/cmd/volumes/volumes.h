#pragma once

#include <memory>
#include <string>

#include "base/context.h"
#include "cli/command.h"
#include "client/records.h"
#include "session/deps.h"

// The children of the volumes group that live in files of their own.
namespace vorn::cmd {

// A project's volumes: "create", "list", "destroy" and "resize".
std::unique_ptr<cli::Command> volumesCreateCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> volumesListCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> volumesDestroyCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> volumesResizeCmd(session::DepsPtr deps);

// The recovery points of a volume, with their schedule.
std::unique_ptr<cli::Command> volumesSnapshotsCmd(session::DepsPtr deps);

// The files on a volume of a running app: "ls", "cp" and "rm".
std::unique_ptr<cli::Command> volumesLsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> volumesCpCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> volumesRmCmd(session::DepsPtr deps);

// The project's first volume of exactly that name. Throws "list volumes:
// ..." and "volume %q not found in project %q".
client::Volume findVolume(const Context& ctx, const session::Deps& deps, const client::Project& project,
                          const std::string& name);

}  // namespace vorn::cmd
