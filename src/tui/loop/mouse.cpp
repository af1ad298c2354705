#include "tui/loop/mouse.h"

#include <algorithm>

#include "tui/draw/layout.h"
#include "tui/draw/tab_row.h"
#include "tui/state/navigation.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

// Rows of the frame as render lays them out.
constexpr int kTabRow = 2;
constexpr int kBodyRow = 4;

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

}  // namespace vorn::tui
