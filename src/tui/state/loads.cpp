#include "tui/state/loads.h"

#include <fmt/format.h>

#include <unordered_map>

#include "tui/state/data_views.h"
#include "tui/state/load_book.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

constexpr int64_t kLogLines = 500;
constexpr int64_t kEvents = 50;

std::vector<Load> reloadKinds(const Model& m) {
  if (currentView(m) != nullptr) return {Load::view};
  if (m.screen == Screen::projects && m.tab == 1) return {Load::all};
  if (m.screen == Screen::apps) return {Load::apps};
  if (m.screen == Screen::app) return {Load::app};
  return {Load::header, Load::projects};
}

}  // namespace

Cmd init(Model& m) { return batch({loadHeader(m), loadProjects(m), tick(m)}); }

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
      return loadFailure(origin);
    }
  }};
}

Cmd loadApps(Model& m) {
  return Task{[api = m.api, project = m.project.id, origin = startLoad(m, Load::apps)](const Context& ctx) -> Msg {
    try {
      return AppsMsg{origin, api->listDeployments(ctx, project)};
    } catch (...) {
      return loadFailure(origin);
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
      return loadFailure(origin);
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

Cmd loadView(Model& m) {
  const ViewDef* view = currentView(m);
  if (view == nullptr) return {};
  if (auto found = m.opt.tables.find(view->name); found != m.opt.tables.end()) {
    return Task{[table = found->second, project = m.project, app = m.app.appName, name = view->name,
                 origin = startLoad(m, Load::view)](const Context& ctx) -> Msg {
      ViewMsg msg{.origin = origin, .name = name};
      try {
        msg.table = table(ctx, project, app);
      } catch (...) {
        msg.err = captureError(std::current_exception());
      }
      return msg;
    }};
  }
  if (!m.opt.capture || view->args.empty()) return {};
  // View arguments hold only {project}, {app} and {dir}, which need no row.
  return Task{[capture = m.opt.capture, args = expand(m, view->args), name = view->name,
               origin = startLoad(m, Load::view)](const Context& ctx) -> Msg {
    Captured captured = capture(ctx, args);
    return ViewMsg{.origin = origin, .name = name, .out = std::move(captured.out), .err = std::move(captured.err)};
  }};
}

Cmd restart(Model& m) {
  return Task{[api = m.api, project = m.project.id, app = m.app.appName,
               origin = startLoad(m, Load::restart)](const Context& ctx) -> Msg {
    try {
      api->restartDeployment(ctx, project, app);
      return RestartedMsg{origin};
    } catch (...) {
      return loadFailure(origin);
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
