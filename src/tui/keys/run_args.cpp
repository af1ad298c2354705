/*
 * Wraps the words into a run with the terminal whose outcome comes back as CommandDoneMsg.
 */
#include "tui/keys/view_actions.h"

namespace vorn::tui {

Cmd runArgs(const Model& m, const std::vector<std::string>& args) {
  if (!m.opt.run) return {};
  return RunWithTerminal{m.opt.run(args), [](ErrorPtr err) -> Msg { return CommandDoneMsg{std::move(err)}; }};
}

}  // namespace vorn::tui
