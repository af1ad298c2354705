/*
 * Assembles the set of callbacks and ready data that the view works with. Most callbacks carry a
 * copy of one Launcher, which leads them to the root command and the shared Deps. The palette's
 * commands and the history are read once, while the options are built; the tables are functions
 * that fetch when called.
 */
#include "cmd/tui/view_services.h"

#include "base/metric_format.h"
#include "client/client.h"
#include "cmd/shared/org_switch.h"
#include "cmd/tui/desktop.h"
#include "cmd/tui/history.h"
#include "cmd/tui/launchers.h"
#include "cmd/tui/palette_commands.h"
#include "cmd/tui/tables.h"

namespace vorn::cmd {

tui::Options tuiOptions(const cli::Command& root, const session::DepsPtr& deps) {
  // Copies of the launcher share the root by plain pointer and Deps by shared ownership, so the
  // root command must outlive the returned options.
  Launcher launcher{.self = selfPath(), .root = &root, .deps = deps};
  return tui::Options{
      .console = [launcher](const std::string& project, const std::string& app,
                            const std::string& kind) { return consoleProcess(launcher, project, app, kind); },
      .switchOrg =
          [launcher](const client::MyOrg& org) {
            // The choice is saved before the client changes, so if saving throws, the client stays
            // on its former organisation.
            saveWorkspaceOrg(*launcher.root, org);
            launcher.deps->client->setOrg(org.zitadelID);
          },
      .open = launchBrowser,
      .format = [](double value, const std::string& unit) { return metrics::formatMetric(unit, value); },
      .spark = [](const std::vector<double>& values, int width) { return metrics::sparkline(values, width); },
      .commands = paletteCommands(root),
      .run = [launcher](const std::vector<std::string>& args) { return commandProcess(launcher, args); },
      .capture = [launcher](const Context& ctx,
                            const std::vector<std::string>& args) { return capture(ctx, launcher, args); },
      .tables = tuiTables(deps->client),
      .history = loadHistory(root.err()),
      .saveHistory = saveHistory,
      .copy = copyText,
  };
}

}  // namespace vorn::cmd
