/*
 * Keeps the list of commands that were run, and builds the command that runs one on the terminal
 * and reports back with a CommandDoneMsg.
 */
#include "tui/keys/activity.h"

#include <chrono>

#include "tui/keys/command_line.h"

namespace vorn::tui {

namespace {
constexpr size_t kActivityKept = 100;
}

void record(Model& m, const std::vector<std::string>& args) {
  m.activity.push_back(Activity{.at = std::chrono::system_clock::now(), .cmd = commandLine(args)});
  if (m.activity.size() > kActivityKept) {
    // With 101 entries, end - 100 is begin + 1, so just the oldest one goes.
    m.activity.erase(m.activity.begin(), m.activity.end() - kActivityKept);
  }
}

Cmd runArgs(const Model& m, const std::vector<std::string>& args) {
  if (!m.opt.run) return {};
  return RunWithTerminal{m.opt.run(args), [](ErrorPtr err) -> Msg { return CommandDoneMsg{std::move(err)}; }};
}

}  // namespace vorn::tui
