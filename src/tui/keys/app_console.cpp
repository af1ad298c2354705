/*
 * Turns on console access as a load task, and opens the console as a process on the terminal; both
 * report back through a message.
 */
#include "tui/keys/app_console.h"

#include "tui/state/load_book.h"

namespace vorn::tui {

Cmd enableExec(Model& m) {
  const Origin origin = startLoad(m, Load::execOn);
  // The names are captured by copy, so the task doesn't read the model while it runs.
  auto turnOn = [api = m.api, project = m.project.id, app = m.app.appName, origin](const Context& ctx) -> Msg {
    try {
      api->setExecEnabled(ctx, project, app, client::ExecAccess::on);
      return ExecOnMsg{origin};
    } catch (...) {
      // Comes before the ErrMsg, so that a stopped task isn't reported as a failed one.
      rethrowIfStopped(ctx);
      return ErrMsg{origin, std::make_shared<Error>(wrapCurrent("console access"))};
    }
  };
  return loadTask(origin, std::move(turnOn));
}

Cmd console(Model& m) {
  if (!m.opt.console) return {};
  return RunWithTerminal{.process = m.opt.console(m.project.name, m.app.appName, m.app.kind),
                         .done = [](ErrorPtr err) -> Msg { return ConsoleDoneMsg{std::move(err)}; }};
}

}  // namespace vorn::tui
