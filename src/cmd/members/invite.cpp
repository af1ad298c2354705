#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/members/members.h"

namespace vorn::cmd {

namespace {

struct InviteOptions {
  std::string role;
  std::vector<std::string> projects;
};

// "<project-id>:<role>", split at the first colon. The id is not looked up:
// the platform checks it.
client::ProjectRoleEntry projectAccess(const std::string& value) {
  auto colon = value.find(':');
  if (colon == std::string::npos) {
    throw Error(fmt::format("invalid --project flag {}: expected <project-id>:<role>", text::quoted(value)));
  }
  client::ProjectRoleEntry entry{.projectID = value.substr(0, colon), .role = value.substr(colon + 1)};
  if (entry.role != "editor" && entry.role != "viewer") {
    throw Error(fmt::format("project role must be 'editor' or 'viewer', got {}", text::quoted(entry.role)));
  }
  return entry;
}

std::string invitationNextSteps(const client::InvitationCreated& created) {
  std::string email = text::visible(created.email);
  std::string token = text::visible(created.token);
  if (created.emailSent) {
    return fmt::format("\nThe invitation was mailed to {}. They accept it with:\n  vornctl accept-invite {}\n", email,
                       token);
  }
  return fmt::format("\nNo mail was sent. Share this token with {}. They should run:\n  vornctl accept-invite {}\n",
                     email, token);
}

void invite(cli::Command& cmd, const session::Deps& deps, const InviteOptions& opts, const std::string& email) {
  client::CreateInvitationRequest request{.email = email, .orgRole = opts.role};
  for (const auto& value : opts.projects) request.projectRoles.push_back(projectAccess(value));
  auto created = deps.client->createInvitation(cmd.context(), request);
  cmd.out() << fmt::format(
      "Invitation created.\n"
      "  Token:      {}\n"
      "  Email:      {}\n"
      "  Role:       {}\n"
      "  Expires at: {}\n",
      text::visible(created.token), text::visible(created.email), text::visible(created.orgRole),
      text::visible(created.expiresAt));
  cmd.out() << invitationNextSteps(created);
}

}  // namespace

std::unique_ptr<cli::Command> membersInviteCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<InviteOptions>();
  auto cmd = cli::Command::make({
      .use = "invite <email>",
      .shortHelp = "Invite a user to the org by email",
      .args = cli::exactArgs(1),
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) { invite(cmd, *deps, *opts, args[0]); },
  });
  auto& flags = cmd->flags();
  flags.addText("role", 0, &opts->role, "member", "Org role to assign: 'admin' or 'member'");
  flags.addList("project", 0, &opts->projects, {}, "Project access as <project-id>:<editor|viewer> (repeatable)");
  // Its --project values are project access entries, not a project name the
  // workspace could fill in.
  cmd->annotate("vornctl/no-workspace-project", "true");
  return cmd;
}

}  // namespace vorn::cmd
