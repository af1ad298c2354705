/*
 * Builds the command that shows what has happened to a deployment as a table. The callback passes
 * the --limit value to the client, prints one row for each event in the order received, and adds a
 * closing line when the platform holds more events than were listed.
 */
#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/short_forms.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "cmd/deployments/deployments.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

std::unique_ptr<cli::Command> deploymentsEventsCmd(session::DepsPtr deps) {
  // Shared between the flag, which writes it during parsing, and the callback, which reads it
  // afterwards. The default 20 is repeated where the flag is registered, so change both together.
  auto limit = std::make_shared<int64_t>(20);
  auto cmd = appCommand(
      deps,
      {.use = "events <app>",
       .shortHelp = "List what happened to a deployment: starts, stops, restarts, resizes"},
      [deps, limit](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const std::string& app = args[0];
        auto found = withStep("events", [&] {
          return deps->client->listDeploymentEvents(cmd.context(), project.id, app, *limit);
        });
        if (found.events.empty()) {
          cmd.out() << fmt::format("{} has no recorded events yet.\n", text::visible(app));
          return;
        }
        TableWriter table(cmd.out());
        table.row({"WHEN", "ACTION", "OUTCOME", "BY", "DETAIL"});
        for (const auto& event : found.events) {
          table.row({text::visible(text::when(event.createdAt)), text::visible(event.action),
                     text::visible(event.outcome), text::visibleOrDash(event.actor),
                     text::visibleOrDash(event.detail)});
        }
        // Flushed before the closing line is written, so that line follows the rows.
        table.flush();
        auto shown = static_cast<int64_t>(found.events.size());
        // The closing line appears only for a partial list: 20 events out of 57 print "Showing 20
        // of 57", while 20 out of 20 print nothing more.
        if (shown < found.total) {
          cmd.out() << fmt::format("\nShowing {} of {}. More with --limit.\n", shown, found.total);
        }
      });
  cmd->flags().addInt64("limit", 0, limit.get(), 20, "How many events to show (newest first)");
  return cmd;
}

}  // namespace vorn::cmd
