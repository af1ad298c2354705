#include "tui/state/loads.h"

#include <fmt/format.h>

#include <unordered_map>

#include "tui/state/data_views.h"
#include "tui/state/follow.h"
#include "tui/state/navigation.h"

namespace vorn::tui {

namespace {

constexpr int64_t kLogLines = 500;
constexpr int64_t kEvents = 50;

std::string currentTabName(const Model& m) {
  std::vector<std::string> names = tabNames(m);
  if (m.tab < 0 || m.tab >= static_cast<int>(names.size())) return {};
  return names[m.tab];
}

bool onOpenProject(const Model& m, const Origin& o) { return o.project == m.project.id; }
bool onOpenApp(const Model& m, const Origin& o) {
  return m.screen == Screen::app && o.screen == Screen::app && onOpenProject(m, o) && o.app == m.app.appName;
}

// Whether a reply still belongs to what the view shows.
bool stillShown(const Model& m, const Origin& o) {
  if (o.kind == Load::switchOrg) return true;
  if (o.org != m.loads.orgSwitches) return false;
  switch (o.kind) {
    case Load::header:
    case Load::projects:
    case Load::orgs:
    case Load::switchOrg:
      return true;
    case Load::apps:
      // Also while one of the project's apps is open, so that going back
      // lands on its loaded list.
      return m.screen != Screen::projects && o.screen != Screen::projects && onOpenProject(m, o);
    case Load::all:
      return m.screen == Screen::projects && o.view == currentTabName(m);
    case Load::view:
      return m.screen == o.screen && onOpenProject(m, o) && o.app == m.app.appName && o.view == currentTabName(m);
    case Load::app:
    case Load::search:
    case Load::restart:
    case Load::execOn:
      return onOpenApp(m, o);
  }
  return false;
}

ErrMsg failure(const Origin& origin) { return ErrMsg{origin, captureError(std::current_exception())}; }

std::vector<Load> reloadKinds(const Model& m) {
  if (currentView(m) != nullptr) return {Load::view};
  if (m.screen == Screen::projects && m.tab == 1) return {Load::all};
  if (m.screen == Screen::apps) return {Load::apps};
  if (m.screen == Screen::app) return {Load::app};
  return {Load::header, Load::projects};
}

}  // namespace

Origin startLoad(Model& m, Load kind) {
  Origin origin{.kind = kind,
                .org = m.loads.orgSwitches,
                .screen = m.screen,
                .project = m.project.id,
                .app = m.app.appName,
                .view = currentTabName(m),
                .seq = ++m.loads.lastSeq};
  ++m.loads.inFlight[kind];
  return origin;
}

bool settleLoad(Model& m, const Origin& origin) {
  int& out = m.loads.inFlight[origin.kind];
  if (out > 0) --out;
  if (!stillShown(m, origin)) return false;
  uint64_t& newest = m.loads.newestTaken[origin.kind];
  if (origin.seq < newest) return false;
  newest = origin.seq;
  return true;
}

bool replyAwaited(const Model& m) {
  for (const auto& [kind, out] : m.loads.inFlight) {
    if (kind != Load::header && out > 0) return true;
  }
  return false;
}

bool loadInFlight(const Model& m, Load kind) {
  auto found = m.loads.inFlight.find(kind);
  return found != m.loads.inFlight.end() && found->second > 0;
}

Cmd reload(Model& m) {
  if (currentView(m) != nullptr) return loadView(m);
  if (m.screen == Screen::projects && m.tab == 1) return loadAll(m);
  if (m.screen == Screen::apps) return loadApps(m);
  if (m.screen == Screen::app) return loadApp(m);
  return batch({loadHeader(m), loadProjects(m)});
}

Cmd timerReload(Model& m) {
  for (Load kind : reloadKinds(m)) {
    if (loadInFlight(m, kind)) return {};
  }
  return reload(m);
}

Cmd tick(const Model& m) {
  return Timer{m.opt.refresh, []() -> Msg { return TickMsg{}; }};
}

Cmd loadHeader(Model& m) {
  return Task{[api = m.api, origin = startLoad(m, Load::header)](const Context& ctx) -> Msg {
    HeaderMsg msg{.origin = origin};
    client::Org org;
    try {
      org = api->getOrg(ctx);
    } catch (...) {
      return msg;
    }
    msg.org = org.name;
    try {
      client::Balance balance = api->getBalance(ctx, org.id);
      int64_t micro = balance.spendableMicroEUR.value_or(balance.microEUR);
      msg.balance = fmt::format("{:.2f} EUR", static_cast<double>(micro) / 1e6);
    } catch (...) {
    }
    return msg;
  }};
}

Cmd loadProjects(Model& m) {
  return Task{[api = m.api, origin = startLoad(m, Load::projects)](const Context& ctx) -> Msg {
    try {
      return ProjectsMsg{origin, api->listProjects(ctx)};
    } catch (...) {
      return failure(origin);
    }
  }};
}

Cmd loadApps(Model& m) {
  return Task{[api = m.api, project = m.project.id, origin = startLoad(m, Load::apps)](const Context& ctx) -> Msg {
    try {
      return AppsMsg{origin, api->listDeployments(ctx, project)};
    } catch (...) {
      return failure(origin);
    }
  }};
}

Cmd loadApp(Model& m) {
  return Task{[api = m.api, project = m.project.id, app = m.app.appName, range = m.metricRange,
               origin = startLoad(m, Load::app)](const Context& ctx) -> Msg {
    AppMsg msg{.origin = origin};
    try {
      msg.status = api->getDeploymentStatus(ctx, project, app);
    } catch (...) {
      return failure(origin);
    }
    // The rest is best effort: a part that fails stays empty until a later load.
    try {
      msg.logs = api->getLogHistory(ctx, project, app, "1h", "", "", kLogLines).lines;
    } catch (...) {
    }
    try {
      msg.events = api->listDeploymentEvents(ctx, project, app, kEvents).events;
    } catch (...) {
    }
    try {
      msg.metrics = api->getDeploymentMetrics(ctx, project, app, range);
    } catch (...) {
    }
    return msg;
  }};
}

Cmd restart(Model& m) {
  return Task{[api = m.api, project = m.project.id, app = m.app.appName,
               origin = startLoad(m, Load::restart)](const Context& ctx) -> Msg {
    try {
      api->restartDeployment(ctx, project, app);
      return RestartedMsg{origin};
    } catch (...) {
      return failure(origin);
    }
  }};
}

std::vector<client::Deployment> latestPerApp(const std::vector<client::Deployment>& deployments) {
  std::vector<client::Deployment> kept;
  std::unordered_map<std::string, size_t> place;
  for (const client::Deployment& d : deployments) {
    auto [found, fresh] = place.try_emplace(d.appName, kept.size());
    if (fresh) {
      kept.push_back(d);
    } else if (d.createdAt > kept[found->second].createdAt) {
      kept[found->second] = d;
    }
  }
  return kept;
}

}  // namespace vorn::tui
