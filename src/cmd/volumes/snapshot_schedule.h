#pragma once

#include <memory>
#include <ostream>
#include <string_view>

#include "cli/command.h"
#include "client/records.h"
#include "session/deps.h"

namespace vorn::cmd {

// "schedule <volume>" under snapshots: shows the automatic daily snapshot,
// or sets what the flags on the command line say.
std::unique_ptr<cli::Command> snapshotsScheduleCmd(session::DepsPtr deps);

// The policy in a sentence or two: off, or its hour and retention, then the
// failure of the last run or the time of the last run.
void printPolicy(std::ostream& out, std::string_view volumeName, const client::SnapshotPolicy& policy);

}  // namespace vorn::cmd
