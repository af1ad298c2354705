#pragma once

#include <memory>

#include "cli/command.h"
#include "cmd/deps.h"

// The children of the volumes group that live in files of their own.
namespace vorn::cmd {

// The files on a volume of a running app: "ls", "cp" and "rm".
std::unique_ptr<cli::Command> volumesLsCmd(DepsPtr deps);
std::unique_ptr<cli::Command> volumesCpCmd(DepsPtr deps);
std::unique_ptr<cli::Command> volumesRmCmd(DepsPtr deps);

}  // namespace vorn::cmd
