#include "tui/loop/mouse.h"

#include "tui/draw/layout.h"
#include "tui/draw/tab_row.h"
#include "tui/loop/render.h"
#include "tui/state/mode.h"
#include "tui/state/navigation.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

// Whether the mouse is left to a mode that holds the keys: all but the two
// prompts, which type into the status line of a screen still shown and
// still live under the pointer.
bool blocked(const Model& m) { return activeMode(m, {Mode::logSearch, Mode::filter}) != Mode::normal; }

// The row of the current list drawn on the given line of the body, whose
// header lines come first; -1 for none.
int rowAt(const Model& m, int line, int headerLines, int count) {
  const int index = windowTop(m) + line - headerLines;
  return line >= headerLines && index < count ? index : -1;
}

// The All apps table has a header line over its rows.
Cmd clickList(Model& m, int line) {
  if (m.screen == Screen::app) return {};
  const int index = rowAt(m, line, m.screen == Screen::projects && m.tab == 1 ? 1 : 0, listLen(m));
  if (index < 0) return {};
  if (index == m.cursor) return open(m);
  m.cursor = index;
  return {};
}

// A data view's rows are under its header line.
void clickDataRow(Model& m, int line) {
  const int index = rowAt(m, line, 1, static_cast<int>(visibleRows(m).size()));
  if (index >= 0) m.vw.cursor = index;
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
  const Placement at = placement(m);
  if (y == at.tabRow) {
    int tab = tabAt(m, x);
    return tab < 0 ? Cmd{} : setTab(m, tab);
  }
  const int line = at.bodyLine(y);
  if (line < 0) return {};
  if (currentView(m) != nullptr) {
    clickDataRow(m, line);
    return {};
  }
  return clickList(m, line);
}

}  // namespace vorn::tui
