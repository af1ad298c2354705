/*
 * Lets a user list the pending invitations and revoke one by its id. Both subcommands hang under
 * one parent, hold the same Deps and ask the platform through its client. The id a revoke needs is
 * the first column of the list.
 */
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/fixed_columns.h"
#include "client/client.h"
#include "cmd/members/members.h"

namespace vorn::cmd {

namespace {

// Three widths for four columns: the expiry comes last and is given none. The heading and the rows
// share them, so that they line up.
const std::vector<size_t> kInvitationColumns = {36, 30, 8};

std::unique_ptr<cli::Command> invitationsListCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "list",
      .shortHelp = "List pending invitations",
      .run =
          [deps](cli::Command& cmd, const cli::Args&) {
            auto invitations = deps->client->listInvitations(cmd.context());
            if (invitations.empty()) {
              cmd.out() << "No pending invitations.\n";
              return;
            }
            cmd.out() << text::fixedColumns(kInvitationColumns, {"ID", "EMAIL", "ROLE", "EXPIRES"});
            cmd.out() << std::string(70, '-') << "\n";
            for (const auto& invitation : invitations) {
              cmd.out() << text::fixedColumns(
                  kInvitationColumns, {invitation.id, invitation.email, invitation.orgRole, invitation.expiresAt});
            }
          },
  });
}

std::unique_ptr<cli::Command> invitationsRevokeCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "revoke <id>",
      .shortHelp = "Revoke a pending invitation",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            // exactArgs(1) ensures that args[0] exists. If the call throws, the confirmation below
            // is not printed.
            deps->client->revokeInvitation(cmd.context(), args[0]);
            // The id went to the platform as typed; only the printed copy passes through
            // text::visible.
            cmd.out() << fmt::format("Invitation {} revoked.\n", text::visible(args[0]));
          },
  });
}

}  // namespace

std::unique_ptr<cli::Command> membersInvitationsCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({.use = "invitations", .shortHelp = "Manage pending invitations"});
  cmd->add(invitationsListCmd(deps));
  cmd->add(invitationsRevokeCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
