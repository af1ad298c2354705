/*
 * Builds the commands that fetch what the view shows. A loader stamps an Origin with startLoad
 * when it is made and copies what it needs from the model into its closure, so that the run never
 * reads the model; the reply carries the Origin back for settling. reload picks the loaders by
 * view, screen and tab, and timerReload first checks that none of their kinds is in flight.
 * Failures come back as messages as well: an ErrMsg for most loads, an empty part for the header
 * and the app's extras, and an error inside the ViewMsg for data views.
 */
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

// Names the kinds that reload starts, by the same tests in the same order; a branch changed in one
// must change in the other, or timerReload checks the wrong loads.
std::vector<Load> reloadKinds(const Model& m) {
  if (currentView(m) != nullptr) return {Load::view};
  if (m.screen == Screen::projects && m.tab == 1) return {Load::all};
  if (m.screen == Screen::apps) return {Load::apps};
  if (m.screen == Screen::app) return {Load::app};
  return {Load::header, Load::projects};
}

// A data view's failure, of its table or its command, is held in the view.
std::function<Msg(ErrorPtr)> viewFailure(const Origin& origin, const std::string& name) {
  return [origin, name](ErrorPtr err) -> Msg { return ViewMsg{.origin = origin, .name = name, .err = std::move(err)}; };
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
    // One kind still out holds back the whole reload: on the project list, a slow header read
    // delays the projects too.
    if (loadInFlight(m, kind)) return {};
  }
  return reload(m);
}

Cmd tick(const Model& m) {
  return Timer{m.opt.refresh, []() -> Msg { return TickMsg{}; }};
}

// The header shows no error: a read that fails leaves its text empty.
Cmd loadHeader(Model& m) {
  const Origin origin = startLoad(m, Load::header);
  auto read = [api = m.api, origin](const Context& ctx) -> Msg {
    HeaderMsg msg{.origin = origin};
    client::Org org;
    try {
      org = api->getOrg(ctx);
    } catch (...) {
      rethrowIfStopped(ctx);
      // Without the org there is no id to ask a balance for, so both texts stay empty; a balance
      // that fails below still leaves the org's name.
      return msg;
    }
    msg.org = org.name;
    try {
      client::Balance balance = api->getBalance(ctx, org.id);
      // Amounts are millionths of a euro: 12345678 shows as "12.35 EUR". The full balance stands
      // in only when the spendable one is absent, not when it is zero.
      int64_t micro = balance.spendableMicroEUR.value_or(balance.microEUR);
      msg.balance = fmt::format("{:.2f} EUR", static_cast<double>(micro) / 1e6);
    } catch (...) {
      rethrowIfStopped(ctx);
    }
    return msg;
  };
  // Still carries the origin, so that a failed header read is counted in like any other reply.
  return Task{.run = std::move(read), .failed = [origin](ErrorPtr) -> Msg { return HeaderMsg{.origin = origin}; }};
}

Cmd loadProjects(Model& m) {
  const Origin origin = startLoad(m, Load::projects);
  return loadTask(origin, [api = m.api, origin](const Context& ctx) -> Msg {
    return ProjectsMsg{origin, api->listProjects(ctx)};
  });
}

Cmd loadApps(Model& m) {
  const Origin origin = startLoad(m, Load::apps);
  return loadTask(origin, [api = m.api, project = m.project.id, origin](const Context& ctx) -> Msg {
    return AppsMsg{origin, api->listDeployments(ctx, project)};
  });
}

// The status decides: when it fails, the load does.
Cmd loadApp(Model& m) {
  const Origin origin = startLoad(m, Load::app);
  // Project, app and range are copied now, so that the request fits its origin even if the model
  // changes before the task runs.
  auto read = [api = m.api, project = m.project.id, app = m.app.appName, range = m.metricRange,
               origin](const Context& ctx) -> Msg {
    AppMsg msg{.origin = origin, .status = api->getDeploymentStatus(ctx, project, app)};
    // The rest is best effort: a part that fails stays empty until a later
    // load. A stop ends the load.
    try {
      msg.logs = api->getLogHistory(ctx, project, app, "1h", "", "", kLogLines).lines;
    } catch (...) {
      rethrowIfStopped(ctx);
    }
    try {
      msg.events = api->listDeploymentEvents(ctx, project, app, kEvents).events;
    } catch (...) {
      rethrowIfStopped(ctx);
    }
    try {
      msg.metrics = api->getDeploymentMetrics(ctx, project, app, range);
    } catch (...) {
      rethrowIfStopped(ctx);
    }
    return msg;
  };
  return loadTask(origin, std::move(read));
}

Cmd loadAll(Model& m) {
  const Origin origin = startLoad(m, Load::all);
  return loadTask(origin, [api = m.api, projects = m.projects, origin](const Context& ctx) -> Msg {
    AllMsg msg{.origin = origin};
    for (const client::Project& project : projects) {
      std::vector<client::Deployment> deployments;
      try {
        deployments = api->listDeployments(ctx, project.id);
      } catch (...) {
        rethrowIfStopped(ctx);
        ErrorPtr cause = captureError(std::current_exception());
        // One failing project ends the whole load and drops the rows gathered so far; its name
        // leads the message, as in "shop: timeout".
        return ErrMsg{origin, std::make_shared<Error>(project.name + ": " + cause->message(), cause)};
      }
      // The returned list lives until the loop ends and belongs to nobody else, so its deployments
      // can be moved out.
      for (client::Deployment& app : latestPerApp(deployments)) {
        msg.rows.push_back(AllRow{.project = project, .app = std::move(app)});
      }
    }
    return msg;
  });
}

Cmd loadView(Model& m) {
  const ViewDef* view = currentView(m);
  if (view == nullptr) return {};
  // A table function goes before capture, and the view's arguments are then not used.
  if (auto found = m.opt.tables.find(view->name); found != m.opt.tables.end()) {
    const Origin origin = startLoad(m, Load::view);
    auto read = [table = found->second, project = m.project, app = m.app.appName, name = view->name,
                 origin](const Context& ctx) -> Msg {
      return ViewMsg{.origin = origin, .name = name, .table = table(ctx, project, app)};
    };
    return Task{.run = std::move(read), .failed = viewFailure(origin, view->name)};
  }
  // Returns before startLoad: a stamp without a task would never be settled, and timerReload would
  // then skip this kind for good.
  if (!m.opt.capture || view->args.empty()) return {};
  // View arguments hold only {project}, {app} and {dir}, which need no row.
  std::vector<std::string> args = expand(m, view->args);
  const Origin origin = startLoad(m, Load::view);
  auto read = [capture = m.opt.capture, args = std::move(args), name = view->name, origin](const Context& ctx) -> Msg {
    Captured result = capture(ctx, args);
    return ViewMsg{.origin = origin, .name = name, .out = std::move(result.out), .err = std::move(result.err)};
  };
  return Task{.run = std::move(read), .failed = viewFailure(origin, view->name)};
}

// Counted as a load of its own kind, so that settleLoad refuses the reply once another app is
// open.
Cmd restart(Model& m) {
  const Origin origin = startLoad(m, Load::restart);
  auto ask = [api = m.api, project = m.project.id, app = m.app.appName, origin](const Context& ctx) -> Msg {
    api->restartDeployment(ctx, project, app);
    return RestartedMsg{origin};
  };
  return loadTask(origin, std::move(ask));
}

// Keeps each name's index in `kept`, so that a newer deployment takes over the slot of the older
// one. Apps a, b, a created at "1", "2", "3" give a at "3", then b at "2"; on equal texts the
// first stays.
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
