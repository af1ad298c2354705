#include "tui/keys/app_keys.h"

#include <fmt/format.h>

#include <algorithm>

#include "tui/keys/activity.h"
#include "tui/keys/editor.h"
#include "tui/keys/org_picker.h"
#include "tui/keys/view_actions.h"
#include "tui/state/follow.h"
#include "tui/state/loads.h"

namespace vorn::tui {

namespace {

constexpr size_t kReplicaShown = 8;

void askToRun(Model& m, const std::string& verb) {
  m.confirm = Question::run;
  m.pending = {"deployments", verb, m.app.appName, "--project", m.project.name};
}

void openAddress(Model& m) {
  if (m.app.hostname.empty() || !m.opt.open) {
    m.err = std::make_shared<Error>("this app has no public address");
    return;
  }
  if (openHost(m, m.app.hostname)) m.err.reset();
}

void chooseNextReplica(Model& m) {
  m.log.replica = nextReplica(m);
  m.scroll = 0;
  m.notice = m.log.replica.empty() ? "All replicas" : "Replica " + m.log.replica.substr(0, kReplicaShown);
}

Cmd toggleFollow(Model& m) {
  if (m.log.follow) {
    stopFollow(m);
    m.notice = "Live logs stopped";
    return {};
  }
  m.tab = 0;
  m.scroll = 0;
  return startFollow(m);
}

Cmd openConsole(Model& m) {
  if (!m.opt.console) return {};
  if (m.app.kind == "sandbox" || m.app.execEnabled) return console(m);
  m.confirm = Question::console;
  m.notice.clear();
  return {};
}

}  // namespace

Cmd appKey(Model& m, const Key& k) {
  const std::string name = k.name();
  if (name == "a") {
    m.notice = m.autoRefresh ? "Auto refresh off" : "Auto refresh on";
    m.autoRefresh = !m.autoRefresh;
  } else if (name == "c") {
    return openConsole(m);
  } else if (name == "f") {
    return toggleFollow(m);
  } else if (name == "D") {
    askToRun(m, "delete");
  } else if (name == "s") {
    askToRun(m, "start");
  } else if (name == "x") {
    askToRun(m, "stop");
  } else if (name == "R") {
    m.confirm = Question::restart;
    m.notice.clear();
  } else if (name == "S") {
    m.log.searching = true;
    m.log.searchInput.clear();
  } else if (name == "u") {
    m.pal = editLine(fmt::format("deployments update {} --project {} --cpu {} --memory {} ", m.app.appName,
                                 m.project.name, m.app.cpu, m.app.memoryMB));
  } else if (name == "m") {
    m.metricRange = nextRange(m);
    m.tab = 2;
    m.loading = true;
    return loadApp(m);
  } else if (name == "o") {
    openAddress(m);
  } else if (name == "p") {
    chooseNextReplica(m);
  }
  return {};
}

Cmd confirmKey(Model& m, const Key& k) {
  const Question question = std::exchange(m.confirm, Question::none);
  std::vector<std::string> words = std::exchange(m.pending, {});
  if (k.name() != "y") {
    m.notice = "Cancelled";
    return {};
  }
  m.notice.clear();
  switch (question) {
    case Question::run:
      record(m, words);
      return runArgs(m, words);
    case Question::console:
      m.loading = true;
      return enableExec(m);
    case Question::restart:
      m.loading = true;
      return restart(m);
    case Question::none:
      break;
  }
  return {};
}

std::string nextRange(const Model& m) {
  const std::vector<std::string>& ranges = metricRanges();
  auto found = std::find(ranges.begin(), ranges.end(), m.metricRange);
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
  std::vector<std::string> cycle{""};
  for (std::string& r : replicas(m)) cycle.push_back(std::move(r));
  auto found = std::find(cycle.begin(), cycle.end(), m.log.replica);
  if (found == cycle.end() || found + 1 == cycle.end()) return "";
  return *(found + 1);
}

}  // namespace vorn::tui
