/*
 * Moves the cursor, switches tabs and goes down from projects to apps to one app and back, by
 * changing the model in place. Functions that need fresh data set loading and return the load as a
 * command for the loop to run; an empty command means nothing is to be fetched. Screen, project
 * and app are set before the load is made, since a reply whose origin differs from what is shown
 * gets dropped.
 */
#include "tui/state/navigation.h"

#include <algorithm>

#include "tui/state/follow.h"
#include "tui/state/loads.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

// With a count of 5, index 7 becomes 4 and -1 becomes 0. A count of 0 also gives 0, which is no
// valid row, so callers that read the row check for an empty list first.
int clampIndex(int index, int count) {
  if (index >= count) index = count - 1;
  return index < 0 ? 0 : index;
}

// The index of the first element that matches; 0 when none does.
template <class T, class Match>
int firstIndex(const std::vector<T>& list, Match matches) {
  auto found = std::find_if(list.begin(), list.end(), matches);
  return found == list.end() ? 0 : static_cast<int>(found - list.begin());
}

}  // namespace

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
  // Emptied before the load, so that the rows and cursor of the tab just left do not appear under
  // the new one. The filter stays.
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
    // The cursor counts rows that pass the filter, so the row is taken from the filtered list, and
    // the filter is cleared only afterwards.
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
    m.log.lines.clear();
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
  stopFollow(m);
  m.notice.clear();
  m.err.reset();
  // On the lists a data tab is a level of its own: from tab 3 of the apps screen, the first back
  // shows tab 0 and the second the projects. The app screen is left from whichever tab is current.
  if (m.screen != Screen::app && m.tab != 0) return setTab(m, 0);
  m.tab = 0;
  m.vw = ViewState{};
  if (m.screen == Screen::apps) {
    m.screen = Screen::projects;
    // Puts the cursor on the project just left, or on the first row if it is no longer listed.
    m.cursor = firstIndex(m.projects, [&](const client::Project& p) { return p.id == m.project.id; });
  } else if (m.screen == Screen::app) {
    m.screen = Screen::apps;
    m.cursor = firstIndex(m.apps, [&](const client::Deployment& d) { return d.appName == m.app.appName; });
  }
  return {};
}

Cmd openFromAll(Model& m) {
  std::vector<AllRow> rows = visibleAll(m);
  if (rows.empty()) return {};
  int index = std::clamp(m.cursor, 0, static_cast<int>(rows.size()) - 1);
  // Moving out of the row is fine because visibleAll returned copies; the rows in m.all stay
  // whole.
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
  m.log.lines.clear();
  m.events.clear();
  // The apps list loads too, so that going back lands on a loaded screen;
  // until it comes the list of the project shown before must not stand in.
  m.apps.clear();
  return batch({loadApps(m), loadApp(m)});
}

}  // namespace vorn::tui
