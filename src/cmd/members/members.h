#pragma once

#include <memory>

#include "cli/command.h"
#include "session/deps.h"

namespace vorn::cmd {

// "invite <email>": invites a person, optionally with access to projects.
std::unique_ptr<cli::Command> membersInviteCmd(session::DepsPtr deps);

// "invitations": the pending invitations, with "list" and "revoke".
std::unique_ptr<cli::Command> membersInvitationsCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
