/*
 * Builds the command that allows or forbids console and exec in one app. One callback accepts or
 * refuses the word typed after the app name, and another turns it into the access value and sends
 * it. The second relies on the first having run.
 */
#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/deployments/deployments.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

std::unique_ptr<cli::Command> consoleAccessCmd(session::DepsPtr deps) {
  return appCommand(
      deps,
      {
          .use = "console-access <app> on|off --project <project>",
          .shortHelp = "Allow or forbid console and exec in an app",
          .longHelp = "Turn console and exec access to an app on or off. While it is off, \"vornctl\n"
                      "console\" and \"vornctl exec\" are refused for this app. Needs the editor role.",
          .args = cli::exactArgs(2),
          .completeArgs =
              [](const cli::Args& given) {
                // Words are offered only when the app name is already there, as they belong to the
                // second argument.
                return given.size() == 1 ? std::vector<cli::Completion>{{"on"}, {"off"}}
                                         : std::vector<cli::Completion>{};
              },
      },
      [](const cli::Command&, const cli::Args& args) {
        const std::string& word = args[1];
        // The comparison is exact, so "On" or "true" is refused too.
        if (word != "on" && word != "off") throw Error(fmt::format("say on or off, not {}", text::quoted(word)));
      },
      [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const std::string& app = args[0];
        const std::string& word = args[1];
        // Whatever is not "on" counts as off, so without the check above a typing error would
        // switch access off.
        auto access = word == "on" ? client::ExecAccess::on : client::ExecAccess::off;
        withStep("console access", [&] { deps->client->setExecEnabled(cmd.context(), project.id, app, access); });
        cmd.out() << fmt::format("Console access for {} is {}.\n", text::visible(app), word);
      });
}

}  // namespace vorn::cmd
