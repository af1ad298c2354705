#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/fixed_columns.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/projects/projects.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

namespace {

const std::vector<size_t> kProjectMemberColumns = {42, 8};

std::unique_ptr<cli::Command> projectMembersListCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "list <project-name>",
      .shortHelp = "List members of a project",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            auto project = session::resolveProject(ctx, *deps, args[0]);
            auto members = deps->client->listProjectMembers(ctx, project.id);
            if (members.empty()) {
              cmd.out() << "No explicit project members (owner/admin have implicit access).\n";
              return;
            }
            cmd.out() << text::fixedColumns(kProjectMemberColumns, {"PRINCIPAL ID", "ROLE"});
            for (const auto& member : members) {
              cmd.out() << text::fixedColumns(kProjectMemberColumns, {member.principalID, member.role});
            }
          },
  });
}

std::unique_ptr<cli::Command> projectMembersAddCmd(session::DepsPtr deps) {
  auto role = std::make_shared<std::string>();
  auto cmd = cli::Command::make({
      .use = "add <project-name> <principalID>",
      .shortHelp = "Add or update a project member",
      .args = cli::exactArgs(2),
      .run =
          [deps, role](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            auto project = session::resolveProject(ctx, *deps, args[0]);
            // The platform decides which roles it accepts.
            deps->client->upsertProjectMember(ctx, project.id, args[1], *role);
            cmd.out() << fmt::format("Member {} added to project {} with role {}.\n", text::visible(args[1]),
                                     text::quoted(project.name), text::visible(*role));
          },
  });
  cmd->flags().addText("role", 0, role.get(), "viewer", "Project role: 'editor' or 'viewer'");
  return cmd;
}

std::unique_ptr<cli::Command> projectMembersRemoveCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "remove <project-name> <principalID>",
      .shortHelp = "Remove a project member",
      .args = cli::exactArgs(2),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            auto project = session::resolveProject(ctx, *deps, args[0]);
            deps->client->removeProjectMember(ctx, project.id, args[1]);
            cmd.out() << fmt::format("Member {} removed from project {}.\n", text::visible(args[1]),
                                     text::quoted(project.name));
          },
  });
}

}  // namespace

std::unique_ptr<cli::Command> projectsMembersCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({.use = "members", .shortHelp = "Manage project-level members"});
  cmd->add(projectMembersListCmd(deps));
  cmd->add(projectMembersAddCmd(deps));
  cmd->add(projectMembersRemoveCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
