/*
 * Gives commands on one app a common frame: one argument, a project flag and a lookup before the
 * action runs. The action is called only when the name check and the lookup both succeeded.
 */
#include "cmd/deployments/app_project.h"

#include "client/request_path.h"
#include "cmd/shared/flags.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

client::Project projectOfApp(const Context& ctx, const session::Deps& deps, const std::string& project,
                             const std::string& app) {
  client::checkPathValue(app);
  return session::resolveProject(ctx, deps, project);
}

std::unique_ptr<cli::Command> appCommand(session::DepsPtr deps, cli::CommandSpec spec, AppAction act) {
  auto project = std::make_shared<std::string>();
  // Replaces argument rules and run step set by the caller; other fields are kept.
  spec.args = cli::exactArgs(1);
  spec.run = [deps, project, act = std::move(act)](cli::Command& cmd, const cli::Args& args) {
    const std::string& app = args[0];
    act(cmd, projectOfApp(cmd.context(), *deps, *project, app), app);
  };
  auto cmd = cli::Command::make(std::move(spec));
  projectFlag(*cmd, project.get());
  return cmd;
}

}  // namespace vorn::cmd
