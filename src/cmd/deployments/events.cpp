#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/short_forms.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "cmd/deployments/app_project.h"
#include "cmd/deployments/deployments.h"
#include "cmd/shared/flags.h"

namespace vorn::cmd {

namespace {

struct EventsOptions {
  std::string project;
  int64_t limit = 20;
};

}  // namespace

std::unique_ptr<cli::Command> deploymentsEventsCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<EventsOptions>();
  auto cmd = cli::Command::make({
      .use = "events <app>",
      .shortHelp = "List what happened to a deployment: starts, stops, restarts, resizes",
      .args = cli::exactArgs(1),
      .run =
          [deps, opts](cli::Command& cmd, const cli::Args& args) {
            const std::string& app = args[0];
            const Context& ctx = cmd.context();
            auto project = projectOfApp(ctx, *deps, opts->project, app);
            auto found = withStep(
                "events", [&] { return deps->client->listDeploymentEvents(ctx, project.id, app, opts->limit); });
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
            table.flush();
            auto shown = static_cast<int64_t>(found.events.size());
            if (shown < found.total) {
              cmd.out() << fmt::format("\nShowing {} of {}. More with --limit.\n", shown, found.total);
            }
          },
      .outputErrors = cli::OutputErrors::ignored,
  });
  projectFlag(*cmd, &opts->project);
  cmd->flags().addInt64("limit", 0, &opts->limit, 20, "How many events to show (newest first)");
  return cmd;
}

}  // namespace vorn::cmd
