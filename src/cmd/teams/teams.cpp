/*
 * Builds the "teams" command group, whose subcommands list, create and delete teams and change
 * their members and projects. Apart from create, the subcommands that change something first turn
 * the typed team, member or project into a record through the session lookups, then send the
 * change by ID through the shared client. The success line is printed last, so a call that throws
 * leaves no such message. Membership and project access each have one client call for both
 * directions, told apart by its last argument.
 */
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/families.h"
#include "session/member_lookup.h"
#include "session/project_lookup.h"
#include "session/team_lookup.h"

namespace vorn::cmd {

namespace {

// The MEMBERS cell: emails joined by a comma and a space, in the order the client gave them. A
// team without members shows "-" instead of a blank cell.
std::string teamMembersText(const client::Team& team) {
  if (team.members.empty()) return "-";
  std::vector<std::string> emails;
  for (const auto& member : team.members) emails.push_back(member.email);
  return text::join(emails, ", ");
}

// The PROJECTS cell, one "name (role)" for each project: web as editor and api as viewer give "web
// (editor), api (viewer)". No projects gives "-".
std::string teamProjectsText(const client::Team& team) {
  if (team.projects.empty()) return "-";
  std::vector<std::string> projects;
  for (const auto& project : team.projects) projects.push_back(project.projectName + " (" + project.role + ")");
  return text::join(projects, ", ");
}

std::unique_ptr<cli::Command> teamsListCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "list",
      .shortHelp = "List teams with their members and projects",
      .args = cli::noArgs(),
      .run =
          [deps](cli::Command& cmd, const cli::Args&) {
            auto teams = deps->client->listTeams(cmd.context());
            // Without teams the command returns before the table is begun, so no bare header row
            // appears.
            if (teams.empty()) {
              cmd.out() << "No teams yet. Create one with: vornctl teams create <name>\n";
              return;
            }
            TableWriter table(cmd.out());
            table.row({"TEAM", "MEMBERS", "PROJECTS"});
            for (const auto& team : teams) table.row({team.name, teamMembersText(team), teamProjectsText(team)});
            table.flush();
          },
  });
}

std::unique_ptr<cli::Command> teamsCreateCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "create <name>",
      .shortHelp = "Create a team",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            deps->client->createTeam(cmd.context(), args[0]);
            // The typed name fills both places of {0}: for ops the hint reads "vornctl teams add
            // ops <email>".
            cmd.out() << fmt::format("Team {0} created. Add people with: vornctl teams add {0} <email>\n",
                                     text::visible(args[0]));
          },
  });
}

std::unique_ptr<cli::Command> teamsDeleteCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "delete <team>",
      .shortHelp = "Delete a team; its members lose the projects they had through it",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            // Deletion goes by ID, so the argument is resolved first; the message then shows the
            // record's name, not the typed text.
            auto team = session::resolveTeam(ctx, *deps, args[0]);
            deps->client->deleteTeam(ctx, team.id);
            cmd.out() << fmt::format("Team {} deleted.\n", text::visible(team.name));
          },
  });
}

// "add" and "remove": one run, told apart by the membership change.
std::unique_ptr<cli::Command> teamsMembershipCmd(session::DepsPtr deps, client::Membership membership) {
  // Worked out once while the command is built: it picks the usage and help here and, captured by
  // value, the wording in run, while membership itself goes to the client.
  bool adding = membership == client::Membership::add;
  return cli::Command::make({
      .use = adding ? "add <team> <email|principalID>" : "remove <team> <email|principalID>",
      .shortHelp = adding ? cli::HelpText("Add a member to a team") : cli::HelpText("Remove a member from a team"),
      .args = cli::exactArgs(2),
      .run =
          [deps, membership, adding](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            auto team = session::resolveTeam(ctx, *deps, args[0]);
            // Both lookups come before the change, so one that throws leaves the membership as it
            // was.
            auto member = session::resolveMember(ctx, *deps, args[1]);
            deps->client->setTeamMember(ctx, team.id, member.principalID, membership);
            cmd.out() << fmt::format("{} {} team {}.\n", text::visible(session::memberName(member)),
                                     adding ? "added to" : "removed from", text::visible(team.name));
          },
  });
}

std::unique_ptr<cli::Command> teamsGrantCmd(session::DepsPtr deps) {
  // The flag is given a raw pointer to this string, and run reads it after this function has
  // returned. The lambda's copy of the shared pointer keeps the string alive until then.
  auto role = std::make_shared<std::string>();
  auto cmd = cli::Command::make({
      .use = "grant <team> <project>",
      .shortHelp = "Give a team a project (--role editor or viewer)",
      .args = cli::exactArgs(2),
      .run =
          [deps, role](cli::Command& cmd, const cli::Args& args) {
            // Checked before any request: an empty role would take the project away.
            if (*role != "editor" && *role != "viewer") throw Error("--role must be editor or viewer");
            const Context& ctx = cmd.context();
            auto team = session::resolveTeam(ctx, *deps, args[0]);
            auto project = session::resolveProject(ctx, *deps, args[1]);
            deps->client->setTeamProject(ctx, team.id, project.id, *role);
            cmd.out() << fmt::format("Team {} is now {} on project {}.\n", text::visible(team.name), text::visible(*role),
                                     text::visible(project.name));
          },
  });
  // The default, viewer, is one of the two values run accepts, so leaving out --role gives the
  // lesser access.
  cmd->flags().addText("role", 0, role.get(), "viewer", "editor (may change) or viewer (may only look)");
  return cmd;
}

std::unique_ptr<cli::Command> teamsRevokeCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "revoke <team> <project>",
      .shortHelp = "Take a project away from a team",
      .args = cli::exactArgs(2),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            auto team = session::resolveTeam(ctx, *deps, args[0]);
            auto project = session::resolveProject(ctx, *deps, args[1]);
            // The empty role is what takes the project away; teamsGrantCmd makes the same call
            // with editor or viewer.
            deps->client->setTeamProject(ctx, team.id, project.id, "");
            cmd.out() << fmt::format("Team {} no longer has project {}.\n", text::visible(team.name),
                                     text::visible(project.name));
          },
  });
}

}  // namespace

std::unique_ptr<cli::Command> teamsCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({.use = "teams", .shortHelp = "Group members into teams and give teams projects"});
  cmd->add(teamsListCmd(deps));
  cmd->add(teamsCreateCmd(deps));
  cmd->add(teamsDeleteCmd(deps));
  cmd->add(teamsMembershipCmd(deps, client::Membership::add));
  cmd->add(teamsMembershipCmd(deps, client::Membership::remove));
  cmd->add(teamsGrantCmd(deps));
  cmd->add(teamsRevokeCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
