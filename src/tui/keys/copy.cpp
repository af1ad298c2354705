/*
 * Finds the text that stands for the current selection and hands it to m.opt.copy. copyValue tries
 * the row key of the current view first and falls back to the screen's own item; copy then reports
 * through m.notice or m.err, and its command is empty either way.
 */
#include "tui/keys/copy.h"

#include <algorithm>

#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

// The index clamped into a list of count rows; count must be above 0.
int clamped(int index, int count) { return std::clamp(index, 0, count - 1); }

}  // namespace

std::string copyValue(const Model& m) {
  if (currentView(m) != nullptr) {
    std::vector<ViewRow> rows = visibleRows(m);
    // This cursor is checked, not clamped: outside the rows, or on a row without a key, the screen
    // below decides.
    if (m.vw.cursor >= 0 && m.vw.cursor < static_cast<int>(rows.size()) && !rows[m.vw.cursor].key.empty()) {
      return rows[m.vw.cursor].key;
    }
  }
  switch (m.screen) {
    case Screen::projects: {
      if (m.tab == 1) {
        std::vector<AllRow> rows = visibleAll(m);
        // The empty list is handled first, because clamped would give std::clamp an upper bound of
        // -1.
        return rows.empty() ? "" : rows[clamped(m.cursor, static_cast<int>(rows.size()))].app.appName;
      }
      std::vector<client::Project> shown = visibleProjects(m);
      return shown.empty() ? "" : shown[clamped(m.cursor, static_cast<int>(shown.size()))].name;
    }
    case Screen::apps: {
      std::vector<client::Deployment> shown = visibleApps(m);
      return shown.empty() ? "" : shown[clamped(m.cursor, static_cast<int>(shown.size()))].appName;
    }
    case Screen::app:
      return m.app.hostname.empty() ? m.app.appName : "https://" + m.app.hostname;
  }
  return {};
}

Cmd copy(Model& m) {
  std::string value = copyValue(m);
  if (value.empty() || !m.opt.copy) {
    m.err = std::make_shared<Error>("nothing to copy");
    return {};
  }
  try {
    m.opt.copy(value);
  } catch (...) {
    m.err = std::make_shared<Error>(wrapCurrent("copy"));
    return {};
  }
  m.notice = "Copied " + value;
  m.err.reset();
  return {};
}

}  // namespace vorn::tui
