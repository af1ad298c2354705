/*
 * Builds commands that look up their project before acting. The four public builders funnel into
 * commandInProject, which wraps the caller's action in the spec's run function: input check first,
 * then the app name check for app commands, then the look-up, then the action.
 */
#include "cmd/shared/project_command.h"

#include "client/request_path.h"
#include "cmd/shared/flags.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

namespace {

// Whether the first argument names an app, which goes into request paths.
enum class FirstArgument { any, app };

std::unique_ptr<cli::Command> commandInProject(session::DepsPtr deps, cli::CommandSpec spec, FirstArgument first,
                                               InputCheck check, ProjectAction act) {
  // The flag writes this string and the run function reads it later. The closure shares ownership,
  // so the raw pointer handed to projectFlag stays valid after this builder returns.
  auto project = std::make_shared<std::string>();
  spec.run = [deps, project, first, check = std::move(check), act = std::move(act)](cli::Command& cmd,
                                                                                     const cli::Args& args) {
    // The check is optional; calling an empty std::function would throw.
    if (check) check(cmd, args);
    const Context& ctx = cmd.context();
    act(cmd, args,
        first == FirstArgument::app ? projectOfApp(ctx, *deps, *project, args.at(0))
                                    : session::resolveProject(ctx, *deps, *project));
  };
  auto cmd = cli::Command::make(std::move(spec));
  projectFlag(*cmd, project.get());
  return cmd;
}

}  // namespace

client::Project projectOfApp(const Context& ctx, const session::Deps& deps, const std::string& project,
                             const std::string& app) {
  // Must stay ahead of the look-up, so that a bad app name fails before any request.
  client::checkPathValue(app);
  return session::resolveProject(ctx, deps, project);
}

std::unique_ptr<cli::Command> projectCommand(session::DepsPtr deps, cli::CommandSpec spec, ProjectAction act) {
  return projectCommand(std::move(deps), std::move(spec), {}, std::move(act));
}

std::unique_ptr<cli::Command> projectCommand(session::DepsPtr deps, cli::CommandSpec spec, InputCheck check,
                                             ProjectAction act) {
  return commandInProject(std::move(deps), std::move(spec), FirstArgument::any, std::move(check), std::move(act));
}

std::unique_ptr<cli::Command> appCommand(session::DepsPtr deps, cli::CommandSpec spec, ProjectAction act) {
  return appCommand(std::move(deps), std::move(spec), {}, std::move(act));
}

std::unique_ptr<cli::Command> appCommand(session::DepsPtr deps, cli::CommandSpec spec, InputCheck check,
                                         ProjectAction act) {
  // An argument rule set by the caller is kept, but it must still demand a first argument, because
  // the run function reads args.at(0).
  if (!spec.args) spec.args = cli::exactArgs(1);
  return commandInProject(std::move(deps), std::move(spec), FirstArgument::app, std::move(check), std::move(act));
}

}  // namespace vorn::cmd
