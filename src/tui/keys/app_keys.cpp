/*
 * Binds the keys of the app screen to handlers that change the model and return a command, often
 * an empty one. appScreenKeys is the table; entries with made build their hint from the model, so
 * the hint follows the current state. Restart, start, stop and delete run nothing themselves: they
 * put a question into m.confirm, and all but restart also leave the arguments in m.pending. The
 * cycling keys take their next value from nextReplica and nextRange, which leave the model alone.
 */
#include "tui/keys/app_keys.h"

#include <fmt/format.h>

#include <algorithm>

#include "tui/keys/app_console.h"
#include "tui/keys/editor.h"
#include "tui/keys/view_actions.h"
#include "tui/state/follow.h"
#include "tui/state/loads.h"

namespace vorn::tui {

namespace {

Cmd openAddress(Model& m, const Key&) {
  if (m.app.hostname.empty() || !m.opt.open) {
    m.err = std::make_shared<Error>("this app has no public address");
    return {};
  }
  // An earlier error is cleared only when openHost returns true.
  if (openHost(m, m.app.hostname)) m.err.reset();
  return {};
}

Cmd chooseNextReplica(Model& m, const Key&) {
  m.log.replica = nextReplica(m);
  m.scroll = 0;
  m.notice = m.log.replica.empty() ? "All replicas" : "Replica " + m.log.replica.substr(0, kReplicaShown);
  return {};
}

Cmd toggleFollow(Model& m, const Key&) {
  if (m.log.follow) {
    stopFollow(m);
    m.notice = "Live logs stopped";
    return {};
  }
  m.tab = 0;
  m.scroll = 0;
  return startFollow(m);
}

Cmd openConsole(Model& m, const Key&) {
  if (!m.opt.console) return {};
  // A sandbox, or an app with access already on, opens at once; any other app gets the question
  // first.
  if (m.app.kind == "sandbox" || m.app.execEnabled) return console(m);
  m.confirm = Question::console;
  m.notice.clear();
  return {};
}

Cmd toggleAutoRefresh(Model& m, const Key&) {
  // Read before the flip, so the notice names the new state: when refresh was on, it says "Auto
  // refresh off".
  m.notice = m.autoRefresh ? "Auto refresh off" : "Auto refresh on";
  m.autoRefresh = !m.autoRefresh;
  return {};
}

Cmd askToRestart(Model& m, const Key&) {
  m.confirm = Question::restart;
  m.notice.clear();
  return {};
}

Cmd openSearch(Model& m, const Key&) {
  m.log.searching = true;
  m.log.searchInput.clear();
  return {};
}

Cmd editScale(Model& m, const Key&) {
  // The blank at the end lets the next option be typed straight on, since editLine puts the caret
  // there when the line has no placeholder.
  m.pal = editLine(fmt::format("deployments update {} --project {} --cpu {} --memory {} ", m.app.appName,
                               m.project.name, m.app.cpu, m.app.memoryMB));
  return {};
}

Cmd nextMetricRange(Model& m, const Key&) {
  // Set before loadApp is called, so that the load starts from the new range.
  m.metricRange = nextRange(m);
  m.tab = 2;
  m.loading = true;
  return loadApp(m);
}

// "deployments <verb>" of the open app, asked first.
Cmd askToRun(Model& m, const char* verb) {
  m.confirm = Question::run;
  m.pending = {"deployments", verb, m.app.appName, "--project", m.project.name};
  return {};
}

Cmd askToStart(Model& m, const Key&) { return askToRun(m, "start"); }
Cmd askToStop(Model& m, const Key&) { return askToRun(m, "stop"); }
Cmd askToDelete(Model& m, const Key&) { return askToRun(m, "delete"); }

std::string followHint(const Model& m) { return m.log.follow ? "f stop live" : "f live"; }
std::string rangeHint(const Model& m) { return "m range (" + m.metricRange + ")"; }
std::string autoRefreshHint(const Model& m) { return std::string("a auto (") + (m.autoRefresh ? "on" : "off") + ")"; }

}  // namespace

std::vector<KeyBinding> appScreenKeys() {
  return {
      {{"c"}, openConsole, {"c console"}, {"c", "console"}},
      {{"f"}, toggleFollow, {.made = followHint}, {"f", "live logs"}},
      {{"S"}, openSearch, {"S search"}},
      {{"p"}, chooseNextReplica, {"p replica"}},
      {{"m"}, nextMetricRange, {.made = rangeHint}},
      {{"R"}, askToRestart, {"R restart"}, {"R", "restart"}},
      {{"s"}, askToStart, {"s start"}, {"s", "start"}},
      {{"x"}, askToStop, {"x stop"}, {"x", "stop"}},
      {{"u"}, editScale, {"u scale"}, {"u", "scale"}},
      {{"D"}, askToDelete, {"D delete"}, {"D", "delete"}},
      {{"o"}, openAddress, {"o open"}, {"o", "open in browser"}},
      {{"a"}, toggleAutoRefresh, {.made = autoRefreshHint}, {"a", "auto refresh on/off"}},
  };
}

std::string nextRange(const Model& m) {
  const std::vector<std::string>& ranges = metricRanges();
  auto found = std::find(ranges.begin(), ranges.end(), m.metricRange);
  // The last range, and one that isn't in the list, both lead to the first, so metricRanges must
  // not be empty.
  if (found == ranges.end() || found + 1 == ranges.end()) return ranges.front();
  return *(found + 1);
}

std::vector<std::string> replicas(const Model& m) {
  std::vector<std::string> seen;
  for (const client::LogLine& line : m.log.lines) {
    if (!line.alloc.empty() && std::find(seen.begin(), seen.end(), line.alloc) == seen.end()) {
      seen.push_back(line.alloc);
    }
  }
  return seen;
}

std::string nextReplica(const Model& m) {
  // The empty name stands for all replicas and starts the cycle. With log lines from b, a and b
  // the cycle is "", b, a; after a, or after a replica that is no longer in the lines, comes ""
  // again.
  std::vector<std::string> cycle{""};
  for (std::string& r : replicas(m)) cycle.push_back(std::move(r));
  auto found = std::find(cycle.begin(), cycle.end(), m.log.replica);
  if (found == cycle.end() || found + 1 == cycle.end()) return "";
  return *(found + 1);
}

}  // namespace vorn::tui
