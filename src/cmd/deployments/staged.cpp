// A version staged beside production (deploy --stage): shown, promoted or
// discarded.

#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "client/client.h"
#include "cmd/deployments/deployments.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

// The client gets the app name as it stands in args[0], and text::visible is applied only to what
// is shown. The record has come back before the first line is written, so a request that throws
// prints none of the four.
std::unique_ptr<cli::Command> deploymentsStagedCmd(session::DepsPtr deps) {
  return appCommand(
      deps, {.use = "staged <app>", .shortHelp = "Show the version waiting beside production (vornctl deploy --stage)"},
      [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const std::string& app = args[0];
        auto staged = withStep(fmt::format("staged version of {}", text::visible(app)),
                               [&] { return deps->client->getStagedDeployment(cmd.context(), project.id, app); });
        // The terminal view reads these four lines by their labels.
        cmd.out() << fmt::format("Waiting:     {}\nProduction:  {}\nURL:         {}\nSince:       {}\n",
                                 text::visible(staged.image), text::visible(staged.liveImage),
                                 text::visible(staged.nextURL), text::visible(staged.since));
      });
}

// One word serves three ends: the command's name, the label of the step and the decision sent to
// the client. Renaming the command therefore also changes what is sent.
std::unique_ptr<cli::Command> deploymentsDecideCmd(session::DepsPtr deps, const std::string& word,
                                                   std::string shortHelp, std::string successFormat) {
  // The handler runs after this function has returned, so it holds its own copies of word and
  // successFormat; word captured by reference could dangle.
  return appCommand(deps, {.use = word + " <app>", .shortHelp = std::move(shortHelp)},
                    [deps, word, successFormat = std::move(successFormat)](
                        cli::Command& cmd, const cli::Args& args, const client::Project& project) {
                      const std::string& app = args[0];
                      withStep(fmt::format("{} {}", word, text::visible(app)),
                               [&] { deps->client->decideStagedDeployment(cmd.context(), project.id, app, word); });
                      // The format is checked only at run time and gets one argument, the app:
                      // "Discarded {}" with web gives "Discarded web". A second placeholder would
                      // throw after the decision was sent.
                      cmd.out() << fmt::format(fmt::runtime(successFormat), text::visible(app)) + "\n";
                    });
}

}  // namespace vorn::cmd
