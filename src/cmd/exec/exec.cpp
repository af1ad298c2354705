/*
 * Builds the command that runs a single program in an app: it checks the shape of the arguments
 * and leaves the rest to runRemote.
 */
#include <fmt/format.h>

#include "base/error.h"
#include "cmd/shared/families.h"
#include "cmd/shared/remote_app.h"

namespace vorn::cmd {

std::unique_ptr<cli::Command> appExecCmd(session::DepsPtr deps) {
  // Shared with the handler, because the flags write into it after this function has returned.
  auto opts = std::make_shared<RemoteOptions>();
  auto cmd = cli::Command::make({
      .use = "exec <app> --project <project> [--replica <id>] -- <command> [args...]",
      .shortHelp = "Run one command in a running app",
      .longHelp = fmt::format(
          "Run one command in a running app VM, as the app's own user, environment and working\n"
          "directory. stdin, stdout and stderr are passed through unchanged and vornctl exits with the\n"
          "command's exit code.\n\n{}",
          kConsoleAccessNote),
      .example = "  vornctl exec web --project shop -- ls -l /app",
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) {
        // "exec web -- ls -l /app" has one argument before the dash and four in all, so ls -l /app
        // is run; "exec web --" has only one and is refused.
        if (cmd.argsLenAtDash() != 1 || args.size() < 2) {
          throw Error("usage: vornctl exec <app> --project <project> -- <command> [args...]");
        }
        runRemote(cmd, *deps, opts->project, args[0], opts->replica, {args.begin() + 1, args.end()});
      },
  });
  remoteFlags(*cmd, *opts);
  return cmd;
}

}  // namespace vorn::cmd
