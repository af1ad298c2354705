/*
 * Derives what is on screen from the model without changing it: which tabs exist, which data view
 * is current and which rows pass the filter. The lists are filtered afresh on every call and
 * returned as copies, so nothing needs refreshing when the filter or the data changes. Cursors
 * count rows of these filtered lists, not of the lists in the model, so a cursor must be applied
 * to the matching function's result.
 */
#include "tui/state/visible.h"

#include <algorithm>

#include "base/text.h"
#include "tui/state/view_tables.h"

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

// Unicode lower case, as the filter compares.
std::string lower(std::string_view s) { return text::caseFold(s); }

}  // namespace

// The count matters as much as the names: it is the offset at which the screen's data views begin,
// and other code tests the tabs by number, such as 1 for All apps or Events.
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
  // On the app screen with 3 built-in tabs, tab 4 gives index 1, the Env view, while tab 2 gives
  // -1 and so null.
  int index = m.tab - static_cast<int>(builtinTabs(m.screen).size());
  if (index < 0 || index >= static_cast<int>(views.size())) return nullptr;
  return &views[index];
}

bool match(const Model& m, std::string_view text) {
  if (m.filter.empty()) return true;
  // Both sides are folded, so "WEB" finds "my-web-app".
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
    // The fields are joined by spaces into one text, so a filter can reach across two neighbours:
    // "web run" finds an app "web" whose status or kind next to it begins with "run".
    if (match(m, d.appName + " " + d.kind + " " + d.status + " " + d.hostname)) shown.push_back(d);
  }
  return shown;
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

bool logShown(const Model& m, const LogEntry& line) {
  // An empty replica stands for all of them. The filter is checked only for lines of the chosen
  // replica.
  if (!m.log.replica.empty() && line.alloc != m.log.replica) return false;
  return m.filter.empty() || line.holds(lower(m.filter));
}

// Meant for built-in tabs: on a data view it would still count the list beneath, which is why move
// asks currentView first.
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

std::vector<ViewRow> visibleRows(const Model& m) {
  std::vector<ViewRow> shown;
  for (const ViewRow& row : m.vw.rows) {
    if (match(m, row.text)) shown.push_back(row);
  }
  return shown;
}

std::optional<ViewRow> selectedRow(const Model& m) {
  if (currentView(m) == nullptr) return std::nullopt;
  std::vector<ViewRow> shown = visibleRows(m);
  if (shown.empty()) return std::nullopt;
  // The cursor may lie beyond the end once a filter has shortened the list: 5 with three rows left
  // gives row 2. The check for an empty list must come first, as clamp needs an upper bound not
  // below 0.
  return shown[static_cast<size_t>(std::clamp(m.vw.cursor, 0, static_cast<int>(shown.size()) - 1))];
}

// Empty both when no row is selected and when the selected row has no key.
std::string rowKey(const Model& m) {
  std::optional<ViewRow> row = selectedRow(m);
  return row ? row->key : "";
}

std::string rowKey2(const Model& m) {
  std::optional<ViewRow> row = selectedRow(m);
  return row ? row->key2 : "";
}

}  // namespace vorn::tui
