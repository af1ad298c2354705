#pragma once

#include <memory>
#include <string>

#include "base/context.h"
#include "cli/command.h"
#include "client/client.h"
#include "session/deps.h"

namespace vorn::cmd {

// Stores the organisation (empty: none) in the active workspace: the one of
// --workspace, else VORN_WORKSPACE, else the file's current one.
void saveWorkspaceOrg(const cli::Command& cmd, const client::MyOrg& org);

// "set-limits": changes the limits of the caller's organisation, or of the
// one its own --org names.
std::unique_ptr<cli::Command> orgsSetLimitsCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
