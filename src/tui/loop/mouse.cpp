#include "tui/loop/mouse.h"

#include <algorithm>

#include "tui/draw/draw.h"
#include "tui/draw/layout.h"
#include "tui/state/data_views.h"
#include "tui/state/follow.h"
#include "tui/state/navigation.h"

namespace vorn::tui {

namespace {

// Rows of the frame as render lays them out.
constexpr int kTabRow = 2;
constexpr int kBodyRow = 4;

// The index clamped into a list of count rows; count must be above 0.
int clamped(int index, int count) { return std::clamp(index, 0, count - 1); }

// Whether the mouse is left to the dialogs that hold the keys.
bool blocked(const Model& m) {
  return m.pal.open || m.orgs.open || m.showHelp || m.confirm != Question::none;
}

Cmd clickList(Model& m, int y) {
  if (m.screen == Screen::app) return {};
  int first = m.screen == Screen::projects && m.tab == 1 ? kBodyRow + 1 : kBodyRow;
  // The list scrolls with its cursor; the drawn rows begin at its window.
  int index = y - first + listOffset(m);
  if (y < first || index >= listLen(m)) return {};
  if (index == m.cursor) return open(m);
  m.cursor = index;
  return {};
}

void clickDataRow(Model& m, int y) {
  int count = static_cast<int>(visibleRows(m).size());
  int start = std::max(0, std::min(viewStart(m, m.vw.cursor), count - 1));
  int index = y - (kBodyRow + 1) + start;
  if (y >= kBodyRow + 1 && index < count) m.vw.cursor = index;
}

}  // namespace

Cmd mouse(Model& m, const Mouse& ev) {
  if (blocked(m)) return {};
  if (ev.button == MouseButton::wheelUp) {
    move(m, -1);
  } else if (ev.button == MouseButton::wheelDown) {
    move(m, 1);
  } else if (ev.button == MouseButton::left && ev.action == MouseAction::release) {
    return click(m, ev.x, ev.y);
  }
  return {};
}

Cmd click(Model& m, int x, int y) {
  if (y == kTabRow) {
    int tab = tabAt(m, x);
    return tab < 0 ? Cmd{} : setTab(m, tab);
  }
  if (currentView(m) != nullptr) {
    clickDataRow(m, y);
    return {};
  }
  return clickList(m, y);
}

int viewStart(const Model& m, int cursor) { return cursor < tableRoom(m) ? 0 : cursor - tableRoom(m) + 1; }

std::string copyValue(const Model& m) {
  if (currentView(m) != nullptr) {
    std::vector<ViewRow> rows = visibleRows(m);
    if (m.vw.cursor >= 0 && m.vw.cursor < static_cast<int>(rows.size()) && !rows[m.vw.cursor].key.empty()) {
      return rows[m.vw.cursor].key;
    }
  }
  switch (m.screen) {
    case Screen::projects: {
      if (m.tab == 1) {
        std::vector<AllRow> rows = visibleAll(m);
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
