/*
 * Builds the command that opens an interactive shell in a running app, passing the parsed project,
 * app name and replica on to openConsole.
 */
#include <fmt/format.h>

#include "cmd/shared/families.h"
#include "cmd/shared/remote_app.h"

namespace vorn::cmd {

std::unique_ptr<cli::Command> appConsoleCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<RemoteOptions>();
  auto cmd = cli::Command::make({
      .use = "console <app> --project <project> [--replica <id>]",
      .shortHelp = "Open an interactive shell in a running app",
      .longHelp = fmt::format(
          "Open an interactive shell in a running app VM, as the app's own user, environment and\n"
          "working directory. Images without a shell cannot open a console; use exec instead.\n\n{}",
          kConsoleAccessNote),
      .args = cli::exactArgs(1),
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) {
        // exactArgs(1) above guarantees that args[0] exists. The options are shared so that they
        // outlive this function.
        openConsole(cmd, *deps, opts->project, args[0], opts->replica, std::nullopt);
      },
  });
  remoteFlags(*cmd, *opts);
  return cmd;
}

}  // namespace vorn::cmd
