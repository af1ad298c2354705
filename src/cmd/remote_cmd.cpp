// The commands that reach inside a running app: exec, console, and
// console-access under deployments, which allows or forbids both.

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/deployments.h"
#include "cmd/families.h"
#include "cmd/project.h"
#include "cmd/remote.h"

namespace vorn::cmd {

namespace {

constexpr const char* accessNote =
    "Exec must be enabled per deployment first; an editor can do that. It needs an\n"
    "interactive login: run \"vornctl login\". A personal access token (--token) is refused.";

struct RemoteOptions {
  std::string project;
  std::string replica;
};

void remoteFlags(cli::Command& cmd, RemoteOptions& opts) {
  projectFlag(cmd, &opts.project);
  cmd.flags().addText("replica", 0, &opts.replica, "", "Replica (allocation ID) when several are running");
}

}  // namespace

std::unique_ptr<cli::Command> appExecCmd(DepsPtr deps) {
  auto opts = std::make_shared<RemoteOptions>();
  auto cmd = cli::Command::make({
      .use = "exec <app> --project <project> [--replica <id>] -- <command> [args...]",
      .shortHelp = "Run one command in a running app",
      .longHelp = fmt::format(
          "Run one command in a running app VM, as the app's own user, environment and working\n"
          "directory. stdin, stdout and stderr are passed through unchanged and vornctl exits with the\n"
          "command's exit code.\n\n{}",
          accessNote),
      .example = "  vornctl exec web --project shop -- ls -l /app",
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) {
        if (cmd.argsLenAtDash() != 1 || args.size() < 2) {
          throw Error("usage: vornctl exec <app> --project <project> -- <command> [args...]");
        }
        runRemote(cmd, *deps, opts->project, args[0], opts->replica, {args.begin() + 1, args.end()});
      },
  });
  remoteFlags(*cmd, *opts);
  return cmd;
}

std::unique_ptr<cli::Command> appConsoleCmd(DepsPtr deps) {
  auto opts = std::make_shared<RemoteOptions>();
  auto cmd = cli::Command::make({
      .use = "console <app> --project <project> [--replica <id>]",
      .shortHelp = "Open an interactive shell in a running app",
      .longHelp = fmt::format(
          "Open an interactive shell in a running app VM, as the app's own user, environment and\n"
          "working directory. Images without a shell cannot open a console; use exec instead.\n\n{}",
          accessNote),
      .args = cli::exactArgs(1),
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) {
        openConsole(cmd, *deps, opts->project, args[0], opts->replica, std::nullopt);
      },
  });
  remoteFlags(*cmd, *opts);
  return cmd;
}

std::unique_ptr<cli::Command> consoleAccessCmd(DepsPtr deps) {
  auto project = std::make_shared<std::string>();
  auto cmd = cli::Command::make({
      .use = "console-access <app> on|off --project <project>",
      .shortHelp = "Allow or forbid console and exec in an app",
      .longHelp = "Turn console and exec access to an app on or off. While it is off, \"vornctl\n"
                  "console\" and \"vornctl exec\" are refused for this app. Needs the editor role.",
      .args = cli::exactArgs(2),
      .run = [deps, project](cli::Command& cmd, const cli::Args& args) {
        const std::string& app = args[0];
        const std::string& word = args[1];
        if (word != "on" && word != "off") throw Error(fmt::format("say on or off, not {}", text::quoted(word)));
        const Context& ctx = cmd.context();
        client::Project found = resolveProject(ctx, *deps, *project);
        withStep("console access", [&] { deps->client->setExecEnabled(ctx, found.id, app, word == "on"); });
        cmd.out() << fmt::format("Console access for {} is {}.\n", app, word);
      },
      .completeArgs = [](const cli::Args& given) {
        return given.size() == 1 ? std::vector<std::string>{"on", "off"} : std::vector<std::string>{};
      },
  });
  projectFlag(*cmd, project.get());
  return cmd;
}

}  // namespace vorn::cmd
