#include "tui/state/navigation.h"

#include "base/text.h"
#include "tui/state/data_views.h"
#include "tui/state/follow.h"
#include "tui/state/loads.h"

namespace vorn::tui {

namespace {

const std::vector<ViewDef>& viewsOf(Screen screen) {
  switch (screen) {
    case Screen::projects:
      return orgViews();
    case Screen::apps:
      return projectViews();
    case Screen::app:
      return appViews();
  }
  return orgViews();
}

int clampIndex(int index, int count) {
  if (index >= count) index = count - 1;
  return index < 0 ? 0 : index;
}

// Unicode lower case, as the filter compares.
std::string lower(std::string_view s) { return text::caseFold(s); }

}  // namespace

const std::vector<std::string>& builtinTabs(Screen screen) {
  static const std::vector<std::string> projects{"Projects", "All apps"};
  static const std::vector<std::string> apps{"Apps"};
  static const std::vector<std::string> app{"Logs", "Events", "Metrics"};
  switch (screen) {
    case Screen::projects:
      return projects;
    case Screen::apps:
      return apps;
    case Screen::app:
      return app;
  }
  return projects;
}

std::vector<std::string> tabNames(const Model& m) {
  std::vector<std::string> names = builtinTabs(m.screen);
  for (const ViewDef& def : viewsOf(m.screen)) names.push_back(def.name);
  return names;
}

const ViewDef* currentView(const Model& m) {
  const std::vector<ViewDef>& views = viewsOf(m.screen);
  int index = m.tab - static_cast<int>(builtinTabs(m.screen).size());
  if (index < 0 || index >= static_cast<int>(views.size())) return nullptr;
  return &views[index];
}

bool match(const Model& m, std::string_view text) {
  if (m.filter.empty()) return true;
  return lower(text).find(lower(m.filter)) != std::string::npos;
}

std::vector<client::Project> visibleProjects(const Model& m) {
  std::vector<client::Project> shown;
  for (const client::Project& p : m.projects) {
    if (match(m, p.name)) shown.push_back(p);
  }
  return shown;
}

std::vector<client::Deployment> visibleApps(const Model& m) {
  std::vector<client::Deployment> shown;
  for (const client::Deployment& d : m.apps) {
    if (match(m, d.appName + " " + d.kind + " " + d.status + " " + d.hostname)) shown.push_back(d);
  }
  return shown;
}

bool logShown(const Model& m, const LogEntry& line) {
  if (!m.replica.empty() && line.alloc != m.replica) return false;
  return m.filter.empty() || line.holds(lower(m.filter));
}

int listLen(const Model& m) {
  switch (m.screen) {
    case Screen::projects:
      if (m.tab == 1) return static_cast<int>(visibleAll(m).size());
      return static_cast<int>(visibleProjects(m).size());
    case Screen::apps:
      return static_cast<int>(visibleApps(m).size());
    case Screen::app:
      return 0;
  }
  return 0;
}

void move(Model& m, int step) {
  if (currentView(m) != nullptr) {
    m.vw.cursor = clampIndex(m.vw.cursor + step, static_cast<int>(visibleRows(m).size()));
    return;
  }
  if (m.screen == Screen::app) {
    // Logs count back from the newest line, so "up" shows older ones.
    m.scroll += m.tab == 1 ? step : -step;
    if (m.scroll < 0) m.scroll = 0;
    return;
  }
  m.cursor = clampIndex(m.cursor + step, listLen(m));
}

Cmd setTab(Model& m, int tab) {
  if (tab == m.tab) return {};
  m.tab = tab;
  m.scroll = 0;
  m.cursor = 0;
  m.err.reset();
  m.notice.clear();
  m.vw = ViewState{};
  if (currentView(m) != nullptr) {
    m.loading = true;
    return loadView(m);
  }
  if (m.screen == Screen::projects && tab == 1) {
    m.loading = true;
    return loadAll(m);
  }
  return {};
}

Cmd open(Model& m) {
  if (m.screen == Screen::projects) {
    if (m.tab == 1) return openFromAll(m);
    std::vector<client::Project> shown = visibleProjects(m);
    if (shown.empty()) return {};
    m.project = shown[clampIndex(m.cursor, static_cast<int>(shown.size()))];
    m.screen = Screen::apps;
    m.cursor = 0;
    m.apps.clear();
    m.loading = true;
    m.notice.clear();
    m.filter.clear();
    return loadApps(m);
  }
  if (m.screen == Screen::apps) {
    std::vector<client::Deployment> shown = visibleApps(m);
    if (shown.empty()) return {};
    m.app = shown[clampIndex(m.cursor, static_cast<int>(shown.size()))];
    m.screen = Screen::app;
    m.status.reset();
    m.logs.clear();
    m.events.clear();
    m.metrics.reset();
    m.tab = 0;
    m.scroll = 0;
    m.loading = true;
    m.notice.clear();
    m.filter.clear();
    return loadApp(m);
  }
  return {};
}

Cmd back(Model& m) {
  m.notice.clear();
  m.err.reset();
  stopFollow(m);
  if (m.screen != Screen::app && m.tab != 0) return setTab(m, 0);
  m.tab = 0;
  m.vw = ViewState{};
  if (m.screen == Screen::apps) {
    m.screen = Screen::projects;
    m.cursor = 0;
    for (size_t i = 0; i < m.projects.size(); ++i) {
      if (m.projects[i].id == m.project.id) {
        m.cursor = static_cast<int>(i);
        break;
      }
    }
  } else if (m.screen == Screen::app) {
    m.screen = Screen::apps;
    m.cursor = 0;
    for (size_t i = 0; i < m.apps.size(); ++i) {
      if (m.apps[i].appName == m.app.appName) {
        m.cursor = static_cast<int>(i);
        break;
      }
    }
  }
  return {};
}

void stopFollow(Model& m) {
  if (!m.follow) return;
  m.follow->cancel();
  m.follow.reset();
}

}  // namespace vorn::tui
