// start, stop, delete and reset under sandbox. They use the ordinary
// deployment operations, which act on any deployment of the name, so each
// reads the deployment first: a mistyped name must never stop, wipe or
// delete a production app or a managed database.

#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/sandbox/sandbox.h"
#include "cmd/shared/confirm.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

namespace {

struct LifecycleOptions {
  std::string project;
  bool yes = false;
};

// The project, after checking that the name is a sandbox in it. A failed
// read is reported under the step of the action it guards.
client::Project sandboxProject(const Context& ctx, const session::Deps& deps, const std::string& projectName,
                               const std::string& name, std::string_view step) {
  auto project = projectOfApp(ctx, deps, projectName, name);
  auto deployment = withStep(step, [&] { return deps.client->getDeployment(ctx, project.id, name); });
  if (deployment.kind != "sandbox") {
    throw Error(fmt::format("{} in project {} is not a sandbox — list the sandboxes with: vornctl sandbox list "
                            "--project {}",
                            text::quoted(name), text::quoted(projectName), text::visible(projectName)));
  }
  return project;
}

std::string_view word(SandboxTransition transition) {
  return transition == SandboxTransition::start ? "start" : "stop";
}

}  // namespace

std::unique_ptr<cli::Command> sandboxLifecycleCmd(session::DepsPtr deps, SandboxTransition transition) {
  auto opts = std::make_shared<LifecycleOptions>();
  const std::string verb(word(transition));
  auto cmd = cli::Command::make({
      .use = verb + " <name> --project <project>",
      .shortHelp = transition == SandboxTransition::start
                       ? cli::HelpText("Start a stopped sandbox")
                       : cli::HelpText("Stop a sandbox (files are kept, running processes end)"),
      .args = cli::exactArgs(1),
      .run = [deps, opts, transition, verb](cli::Command& cmd, const cli::Args& args) {
        const Context& ctx = cmd.context();
        const std::string& name = args[0];
        const std::string step = verb + " sandbox";
        auto project = sandboxProject(ctx, *deps, opts->project, name, step);
        withStep(step, [&] {
          if (transition == SandboxTransition::start) {
            deps->client->startDeployment(ctx, project.id, name);
          } else {
            deps->client->stopDeployment(ctx, project.id, name);
          }
        });
        cmd.out() << fmt::format("Sandbox {}: {} requested.\n", text::quoted(name), verb);
      },
  });
  projectFlag(*cmd, &opts->project);
  return cmd;
}

std::unique_ptr<cli::Command> sandboxDeleteCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<LifecycleOptions>();
  auto cmd = cli::Command::make({
      .use = "delete <name> --project <project> [--yes]",
      .shortHelp = "Delete a sandbox and everything on its disk",
      .args = cli::exactArgs(1),
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) {
        const std::string& name = args[0];
        // Asked before anything is sent.
        std::string question =
            fmt::format("Delete sandbox {} and everything on its disk? This cannot be undone.", text::quoted(name));
        if (!confirmDestructive(cmd.context(), cmd, opts->yes, "delete", question)) return;
        const Context& ctx = cmd.context();
        auto project = sandboxProject(ctx, *deps, opts->project, name, "delete sandbox");
        withStep("delete sandbox", [&] { deps->client->deleteDeployment(ctx, project.id, name); });
        cmd.out() << fmt::format("Sandbox {} deleted.\n", text::quoted(name));
      },
  });
  projectFlag(*cmd, &opts->project);
  cmd->flags().addToggle("yes", 0, &opts->yes, false, "Do not ask for confirmation");
  return cmd;
}

std::unique_ptr<cli::Command> sandboxResetCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<LifecycleOptions>();
  auto cmd = cli::Command::make({
      .use = "reset <name> --project <project> [--yes]",
      .shortHelp = "Replace a stopped sandbox's disk with a fresh copy of the current base image",
      .longHelp = "Delete the sandbox's disk and clone it again from the current base image. Everything\n"
                  "you changed on the filesystem is lost. Only a stopped sandbox can be reset: stop it first.",
      .args = cli::exactArgs(1),
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) {
        const std::string& name = args[0];
        std::string question = fmt::format(
            "Reset sandbox {}? Everything on its disk is replaced by a fresh base image.", text::quoted(name));
        if (!confirmDestructive(cmd.context(), cmd, opts->yes, "reset", question)) return;
        const Context& ctx = cmd.context();
        auto project = sandboxProject(ctx, *deps, opts->project, name, "reset sandbox");
        // Whether it is stopped is the platform's to judge.
        withStep("reset sandbox", [&] { deps->client->resetDeployment(ctx, project.id, name); });
        cmd.out() << fmt::format("Sandbox {} reset. Start it with: vornctl sandbox start {} --project {}\n",
                                 text::quoted(name), text::visible(name), text::visible(opts->project));
      },
  });
  projectFlag(*cmd, &opts->project);
  cmd->flags().addToggle("yes", 0, &opts->yes, false, "Do not ask for confirmation");
  return cmd;
}

}  // namespace vorn::cmd
