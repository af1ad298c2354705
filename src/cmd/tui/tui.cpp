/*
 * Opens the interactive view, either from its own command or from the root command run without a
 * sub-command. Both ways end in openView, which builds the view's API and options and hands them
 * to runView. The root command first asks rootOpensView and prints its help where the view can't
 * be used; the tui command goes straight to the view.
 */
#include "cmd/tui/tui.h"

#include "cmd/shared/families.h"
#include "cmd/shared/services.h"
#include "cmd/tui/view_services.h"
#include "tui/loop/run.h"
#include "tui/state/client_api.h"
#include "tui/terminal/terminal_kind.h"

namespace vorn::cmd {

namespace {

constexpr const char* kLong =
    "Open the interactive terminal view. It is also what \"vornctl\" without a\n"
    "command opens in a terminal.\n"
    "\n"
    "Keys: arrows or j/k move, enter opens, esc goes back, / filters the list or the\n"
    "logs, r reloads, : opens the palette with every vornctl command (filled in with\n"
    "the open project and app). On an app: left/right, tab or 1-3 switch between\n"
    "logs, events and metrics, up/down scroll, a toggles the auto refresh, R\n"
    "restarts (after y), c opens a console, o opens the app in the browser. q quits.";

// The API and the options share the client in deps, so an organisation switch made through the
// options also holds for what the API reads afterwards.
void openView(const cli::Command& cmd, const session::DepsPtr& deps) {
  runView(tui::clientAPI(deps->client), tuiOptions(cmd.root(), deps));
}

}  // namespace

// Called through this variable by openView, so a test that assigns another function covers both
// commands without a terminal.
std::function<void(std::shared_ptr<tui::API>, tui::Options)> runView = tui::run;

std::unique_ptr<cli::Command> tuiCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "tui",
      .shortHelp = "Browse projects, apps, logs, events and metrics interactively",
      .longHelp = kLong,
      .args = cli::noArgs(),
      .run = [deps](cli::Command& cmd, const cli::Args&) { openView(cmd, deps); },
  });
}

cli::RunFunc rootRunFunc(session::DepsPtr deps) {
  return [deps](cli::Command& cmd, const cli::Args&) {
    if (!rootOpensView()) {
      cmd.printHelp();
      return;
    }
    openView(cmd, deps);
  };
}

// Both conditions are needed: a session can be interactive on a terminal that can't place the
// cursor, which a full-screen view relies on. The terminal kind is looked up only if the first
// test holds.
bool rootOpensView() { return isInteractive() && tui::terminalKindOfEnvironment().addressesCursor; }

}  // namespace vorn::cmd
