#include "cmd/projects/projects.h"

#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/families.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

namespace {

// What both "projects" and "projects list" print.
void listProjects(cli::Command& cmd, const session::Deps& deps) {
  auto projects = withStep("list projects", [&] { return deps.client->listProjects(cmd.context()); });
  if (projects.empty()) {
    cmd.out() << "No projects. Create one with: vornctl projects create <name>\n";
    return;
  }
  TableWriter table(cmd.out());
  table.row({"ID", "NAME", "CREATED"});
  for (const auto& project : projects) table.row({project.id, project.name, project.createdAt});
  table.flush();
}

std::unique_ptr<cli::Command> projectsListCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "list",
      .shortHelp = "List projects",
      .run = [deps](cli::Command& cmd, const cli::Args&) { listProjects(cmd, *deps); },
  });
}

std::unique_ptr<cli::Command> projectsCreateCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "create <name>",
      .shortHelp = "Create a project (provisions overlay network)",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            auto project =
                withStep("create project", [&] { return deps->client->createProject(cmd.context(), args[0]); });
            cmd.out() << fmt::format("Project {} created (ID: {})\n", text::quoted(project.name),
                                     text::visible(project.id));
          },
  });
}

std::unique_ptr<cli::Command> projectsGetCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "get <name>",
      .shortHelp = "Get a project by name",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            auto project = session::resolveProject(cmd.context(), *deps, args[0]);
            cmd.out() << fmt::format("Name:      {}\nID:        {}\nCreated:   {}\n", text::visible(project.name),
                                     text::visible(project.id), text::visible(project.createdAt));
          },
  });
}

std::unique_ptr<cli::Command> projectsDeleteCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "delete <name>",
      .shortHelp = "Delete a project by name",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            auto project = session::resolveProject(ctx, *deps, args[0]);
            withStep("delete project", [&] { deps->client->deleteProject(ctx, project.id); });
            cmd.out() << fmt::format("Project {} deleted.\n", text::quoted(project.name));
          },
  });
}

}  // namespace

std::unique_ptr<cli::Command> projectsCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({
      .use = "projects",
      .shortHelp = "Manage projects",
      .run = [deps](cli::Command& cmd, const cli::Args&) { listProjects(cmd, *deps); },
  });
  cmd->add(projectsListCmd(deps));
  cmd->add(projectsCreateCmd(deps));
  cmd->add(projectsGetCmd(deps));
  cmd->add(projectsDeleteCmd(deps));
  cmd->add(projectsMembersCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
