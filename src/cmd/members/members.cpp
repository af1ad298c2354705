#include "cmd/members/members.h"

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/fixed_columns.h"
#include "client/client.h"
#include "cmd/shared/families.h"
#include "session/member_lookup.h"

namespace vorn::cmd {

namespace {

constexpr const char* kTransferOwnerLongHelp =
    "Hand the organisation to another member. Only its owner can, the member must\n"
    "already belong to the organisation, and you stay on as an admin. Only the new\n"
    "owner can hand it back.";

const std::vector<size_t> kOrgMemberColumns = {42, 30, 8};

std::unique_ptr<cli::Command> membersListCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "list",
      .shortHelp = "List org members",
      .run =
          [deps](cli::Command& cmd, const cli::Args&) {
            auto members = deps->client->listOrgMembers(cmd.context());
            if (members.empty()) {
              cmd.out() << "No members.\n";
              return;
            }
            cmd.out() << text::fixedColumns(kOrgMemberColumns, {"PRINCIPAL ID", "EMAIL", "ROLE"});
            cmd.out() << std::string(86, '-') << "\n";
            for (const auto& member : members) {
              cmd.out() << text::fixedColumns(kOrgMemberColumns, {member.principalID, member.email, member.role});
            }
          },
  });
}

std::unique_ptr<cli::Command> membersRemoveCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "remove <principalID>",
      .shortHelp = "Remove a member from the org",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            deps->client->removeOrgMember(cmd.context(), args[0]);
            cmd.out() << fmt::format("Member {} removed.\n", text::visible(args[0]));
          },
  });
}

std::unique_ptr<cli::Command> membersSetRoleCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "set-role <principalID> <admin|member>",
      .shortHelp = "Change an org member's role",
      .args = cli::exactArgs(2),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            if (args[1] != "admin" && args[1] != "member") throw Error("role must be 'admin' or 'member'");
            deps->client->updateMemberRole(cmd.context(), args[0], args[1]);
            cmd.out() << fmt::format("Member {} role set to {}.\n", text::visible(args[0]), args[1]);
          },
  });
}

std::unique_ptr<cli::Command> membersTransferOwnerCmd(session::DepsPtr deps) {
  auto confirmed = std::make_shared<bool>(false);
  auto cmd = cli::Command::make({
      .use = "transfer-owner <email|principalID>",
      .shortHelp = "Hand the organisation to another member; you stay on as an admin",
      .longHelp = kTransferOwnerLongHelp,
      .args = cli::exactArgs(1),
      .run =
          [deps, confirmed](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            auto member = session::resolveMember(ctx, *deps, args[0]);
            std::string name = text::visible(session::memberName(member));
            if (!*confirmed) {
              throw Error(fmt::format("this hands the organisation to {}; run again with --yes to confirm", name));
            }
            deps->client->transferOwnership(ctx, member.principalID);
            cmd.out() << fmt::format("{} now owns the organisation; you are an admin.\n", name);
          },
  });
  cmd->flags().addToggle("yes", 0, confirmed.get(), false, "Confirm the handover");
  return cmd;
}

}  // namespace

std::unique_ptr<cli::Command> membersCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({.use = "members", .shortHelp = "Manage org members and invitations"});
  cmd->add(membersListCmd(deps));
  cmd->add(membersInviteCmd(deps));
  cmd->add(membersRemoveCmd(deps));
  cmd->add(membersSetRoleCmd(deps));
  cmd->add(membersInvitationsCmd(deps));
  cmd->add(membersTransferOwnerCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
