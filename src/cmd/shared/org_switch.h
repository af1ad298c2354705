#pragma once

#include "cli/command.h"
#include "client/records_orgs.h"

namespace vorn::cmd {

// Stores the organisation (empty: none) in the active workspace: the one of
// --workspace, else VORN_WORKSPACE, else the file's current one.
void saveWorkspaceOrg(const cli::Command& cmd, const client::MyOrg& org);

}  // namespace vorn::cmd
