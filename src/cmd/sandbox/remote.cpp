// console and exec under sandbox: the app paths of the exec gateway.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "cmd/sandbox/sandbox.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/remote_app.h"

namespace vorn::cmd {

namespace {

// Appended to the long help of both commands here. sandboxCmd spells out the same sentence in its
// own help text, so a change of wording has to be made in both places.
constexpr const char* kLoginNote =
    "It needs an interactive login: run \"vornctl login\". A personal access token (--token) is\n"
    "refused.";

// Attaches to the session "main", made on first use, so a dropped
// connection leaves the work running.
const std::vector<std::string> kSessionCommand = {"tmux", "new", "-A", "-s", "main"};

struct ConsoleOptions {
  std::string project;
  bool raw = false;
};

}  // namespace

std::unique_ptr<cli::Command> sandboxConsoleCmd(session::DepsPtr deps) {
  // The flags write through raw pointers into this object after the function has returned. The run
  // closure's copy of the shared pointer keeps it alive until then, which a local variable would
  // not.
  auto opts = std::make_shared<ConsoleOptions>();
  auto cmd = cli::Command::make({
      .use = "console <name> --project <project> [--raw]",
      .shortHelp = "Open your tmux session in a sandbox",
      .longHelp = std::string("Open an interactive session in a running sandbox. It attaches to the tmux session\n"
                              "\"main\" (created on first use), so reconnecting returns to your work. --raw opens a "
                              "plain\n"
                              "login shell instead, without tmux.\n\n") +
                  kLoginNote,
      .args = cli::exactArgs(1),
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) {
        std::optional<std::vector<std::string>> words;
        // With --raw the optional stays without a value, which is how openConsole is told to start
        // a plain shell and not a given command. Otherwise it receives the tmux words.
        if (!opts->raw) words = kSessionCommand;
        openConsole(cmd, *deps, opts->project, args[0], "", words);
      },
  });
  projectFlag(*cmd, &opts->project);
  cmd->flags().addToggle("raw", 0, &opts->raw, false, "Plain shell, no tmux");
  return cmd;
}

std::unique_ptr<cli::Command> sandboxExecCmd(session::DepsPtr deps) {
  auto project = std::make_shared<std::string>();
  auto cmd = cli::Command::make({
      .use = "exec <name> --project <project> -- <command> [args...]",
      .shortHelp = "Run one command in a running sandbox",
      .longHelp = std::string("Run one command in a running sandbox. stdin, stdout and stderr are passed through\n"
                              "unchanged and vornctl exits with the command's exit code.\n\n") +
                  kLoginNote,
      .example = "  vornctl sandbox exec dev --project shop -- ls -l /home/vorn",
      .run = [deps, project](cli::Command& cmd, const cli::Args& args) {
        // No args rule is set on this command, so the count is checked here, before args[0] and
        // the range after it are used. One argument must stand before the "--" and at least one
        // after it: "exec dev -- ls -l" gives {dev, ls, -l} with the dash at 1 and passes, while
        // "exec dev ls" has no dash and "exec dev --" has no command.
        if (cmd.argsLenAtDash() != 1 || args.size() < 2) {
          throw Error("usage: vornctl sandbox exec <name> --project <project> -- <command> [args...]");
        }
        // The sandbox name is dropped and the rest goes on as separate words, {ls, -l} in the
        // example, not joined into one string.
        runRemote(cmd, *deps, *project, args[0], "", {args.begin() + 1, args.end()});
      },
  });
  projectFlag(*cmd, project.get());
  return cmd;
}

}  // namespace vorn::cmd
