#include "tui/state/follow.h"

#include <algorithm>
#include <chrono>

#include "tui/state/loads.h"
#include "tui/state/navigation.h"

namespace vorn::tui {

namespace {

constexpr size_t kFollowedLines = 5000;

// Takes the entries waiting in the follower's queue; only one waitLine is
// outstanding at a time, so lines reach the model in the order read.
Cmd waitLine(std::shared_ptr<Follower> f) {
  return Task{[f = std::move(f)](const Context&) -> Msg {
    FollowBatch taken = f->lines.takeAll();
    if (taken.lines.empty()) return FollowEndMsg{.f = f, .err = std::move(taken.err)};
    return LogLineMsg{.f = f, .lines = std::move(taken.lines)};
  }};
}

bool current(const Model& m, const std::shared_ptr<Follower>& f) { return m.follow != nullptr && f == m.follow; }

// Appends a followed line and keeps the newest kFollowedLines. A scrolled-up
// window stays on its lines while new ones arrive below.
void appendFollowed(Model& m, client::Time now, std::string_view text) {
  m.logs.push_back(client::LogLine{.time = now, .text = std::string(text)});
  bool visibleDropped = false;
  if (m.logs.size() > kFollowedLines) {
    auto firstKept = m.logs.end() - static_cast<std::ptrdiff_t>(kFollowedLines);
    visibleDropped = std::any_of(m.logs.begin(), firstKept, [&](const LogEntry& l) { return logShown(m, l); });
    m.logs.erase(m.logs.begin(), firstKept);
  }
  if (m.scroll > 0 && !visibleDropped && logShown(m, m.logs.back())) ++m.scroll;
}

}  // namespace

Cmd loadAll(Model& m) {
  return Task{[api = m.api, projects = m.projects, origin = startLoad(m, Load::all)](const Context& ctx) -> Msg {
    AllMsg msg{.origin = origin};
    for (const client::Project& project : projects) {
      std::vector<client::Deployment> deployments;
      try {
        deployments = api->listDeployments(ctx, project.id);
      } catch (...) {
        ErrorPtr cause = captureError(std::current_exception());
        return ErrMsg{origin, std::make_shared<Error>(project.name + ": " + cause->message(), cause)};
      }
      for (client::Deployment& app : latestPerApp(deployments)) {
        msg.rows.push_back(AllRow{.project = project, .app = std::move(app)});
      }
    }
    return msg;
  }};
}

std::vector<AllRow> visibleAll(const Model& m) {
  std::vector<AllRow> shownRows;
  for (const AllRow& row : m.all) {
    const client::Deployment& app = row.app;
    if (match(m, row.project.name + " " + app.appName + " " + app.status + " " + app.kind + " " + app.hostname)) {
      shownRows.push_back(row);
    }
  }
  return shownRows;
}

Cmd openFromAll(Model& m) {
  std::vector<AllRow> rows = visibleAll(m);
  if (rows.empty()) return {};
  int index = std::clamp(m.cursor, 0, static_cast<int>(rows.size()) - 1);
  AllRow& row = rows[static_cast<size_t>(index)];
  m.project = std::move(row.project);
  m.app = std::move(row.app);
  m.screen = Screen::app;
  m.tab = 0;
  m.filter.clear();
  m.scroll = 0;
  m.loading = true;
  m.notice.clear();
  m.status.reset();
  m.metrics.reset();
  m.logs.clear();
  m.events.clear();
  // The apps list loads too, so that going back lands on a loaded screen;
  // until it comes the list of the project shown before must not stand in.
  m.apps.clear();
  return batch({loadApps(m), loadApp(m)});
}

Cmd startFollow(Model& m) {
  auto f = std::make_shared<Follower>(Context().withCancel());
  f->start(m.api, m.project.id, m.app.appName);
  m.follow = f;
  // Live lines carry no replica, so a replica choice would hide them all.
  m.replica.clear();
  m.notice = "Following live logs (f stops)";
  return waitLine(std::move(f));
}

Cmd onLogLine(Model& m, LogLineMsg msg) {
  if (!current(m, msg.f)) return {};
  client::Time now = client::Time::fromTimePoint(std::chrono::system_clock::now());
  for (size_t i = 0; i < msg.lines.size(); ++i) appendFollowed(m, now, msg.lines[i]);
  return waitLine(std::move(msg.f));
}

void onFollowEnd(Model& m, const FollowEndMsg& msg) {
  if (!current(m, msg.f)) return;
  m.follow.reset();
  if (msg.err) {
    m.err = std::make_shared<Error>("live logs: " + msg.err->message(), msg.err);
  } else {
    m.notice = "Live logs ended";
  }
}

}  // namespace vorn::tui
