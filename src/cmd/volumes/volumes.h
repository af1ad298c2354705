#pragma once

#include <memory>

#include "cli/command.h"
#include "session/deps.h"

// The children of the volumes group that live in files of their own.
namespace vorn::cmd {

// The files on a volume of a running app: "ls", "cp" and "rm".
std::unique_ptr<cli::Command> volumesLsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> volumesCpCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> volumesRmCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
