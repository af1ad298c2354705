/*
 * Holds the handlers behind the keys that screens share and builds the binding lists that keyTable
 * places around a screen's own keys. A handler changes the model in place and returns a command,
 * an empty one when the changed state is all that is needed. The lists differ by screen only in
 * key names and hint texts; the handlers read what they need from the model when the key is
 * pressed.
 */
#include "tui/keys/everyday_keys.h"

#include "tui/keys/copy.h"
#include "tui/keys/editor.h"
#include "tui/keys/org_picker.h"
#include "tui/state/follow.h"
#include "tui/state/loads.h"
#include "tui/state/navigation.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

// Signed, so that tab arithmetic that passes through -1 does not turn into a huge unsigned number.
int tabCount(const Model& m) { return static_cast<int>(tabNames(m).size()); }

// Wraps at the end: with four tabs, tab 3 gives (3 + 1) % 4 = 0. The remainder needs at least one
// tab.
Cmd nextTab(Model& m, const Key&) { return setTab(m, (m.tab + 1) % tabCount(m)); }

// The count is added before the remainder because % keeps the sign of its left side in C++: with
// four tabs, tab 0 gives (0 - 1 + 4) % 4 = 3, where -1 % 4 would stay -1.
Cmd previousTab(Model& m, const Key&) { return setTab(m, (m.tab - 1 + tabCount(m)) % tabCount(m)); }

// A digit beyond the last tab does nothing.
Cmd tabOfDigit(Model& m, const Key& k) {
  // "1" gives index 0 and "9" gives 8. The first character is read unchecked, so this handler may
  // be bound to digit names only.
  const int index = k.name()[0] - '1';
  if (index >= tabCount(m)) return {};
  return setTab(m, index);
}

// The step is a template argument because KeyBinding::run is a plain function pointer, which
// cannot carry a distance with it.
template <int step>
Cmd moveBy(Model& m, const Key&) {
  move(m, step);
  return {};
}

Cmd openPalette(Model& m, const Key&) {
  // A fresh Palette drops the filter, cursor and line of an earlier use.
  m.pal = Palette{.open = true};
  return {};
}

Cmd openEditor(Model& m, const Key&) {
  // The line editor lives in the same Palette state, so this replaces whatever the palette held.
  m.pal = editLine("");
  return {};
}

Cmd openFilter(Model& m, const Key&) {
  // Opening the prompt already discards the previous filter. The positions return to the top with
  // it, since they counted rows of the list as it was filtered before.
  m.filtering = true;
  m.filter.clear();
  m.cursor = 0;
  m.scroll = 0;
  m.vw.cursor = 0;
  return {};
}

Cmd reloadScreen(Model& m, const Key&) {
  m.loading = true;
  m.notice.clear();
  return reload(m);
}

Cmd copyName(Model& m, const Key&) { return copy(m); }

Cmd openActivity(Model& m, const Key&) {
  m.showActivity = true;
  return {};
}

Cmd pickOrg(Model& m, const Key&) {
  // Choosing in the picker ends in this callback, so without one the list is not even loaded.
  if (!m.opt.switchOrg) return {};
  m.loading = true;
  return loadOrgs(m);
}

Cmd openHelp(Model& m, const Key&) {
  m.showHelp = true;
  return {};
}

// A log search or a replica choice goes first, then the filter, then the
// screen or tab.
Cmd goBack(Model& m, const Key&) {
  // One press undoes one layer: with a log search and a filter both set on the app screen, the
  // first press clears the search, the second the filter, and the third calls back().
  if (m.screen == Screen::app && (!m.log.search.empty() || !m.log.replica.empty())) {
    m.log.search.clear();
    m.log.replica.clear();
    m.loading = true;
    return loadApp(m);
  }
  if (!m.filter.empty()) {
    m.filter.clear();
    m.cursor = 0;
    m.vw.cursor = 0;
    return {};
  }
  return back(m);
}

Cmd quit(Model& m, const Key&) {
  stopFollow(m);
  return Quit{};
}

Cmd suspendView(Model&, const Key&) { return Suspend{}; }

Cmd closeOverlays(Model& m, const Key&) {
  // Both flags are cleared because one table serves both overlays.
  m.showHelp = false;
  m.showActivity = false;
  return {};
}

}  // namespace

// The first row's hint and help speak for the rows below it, which have empty texts and so stay
// off the hint line.
std::vector<KeyBinding> tabRowKeys(Screen screen) {
  const std::vector<std::string_view> digits{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
  if (screen == Screen::app) {
    return {
        {{"tab", "right", "l"}, nextTab, {"←/→ view"}, {"tab, 1-9", "switch view"}},
        {{"shift+tab", "left", "h"}, previousTab},
        {digits, tabOfDigit},
    };
  }
  return {
      {{"tab"}, nextTab, {"tab view"}, {"tab, 1-9", "switch view"}},
      {{"shift+tab"}, previousTab},
      {digits, tabOfDigit},
  };
}

std::vector<KeyBinding> everydayKeys(Screen screen) {
  const bool app = screen == Screen::app;
  return {
      {{"k", "up"}, moveBy<-1>, {app ? "↑/↓ scroll" : "↑/↓ select"}, {"↑/↓ or j/k, mouse", "move"}},
      {{"j", "down"}, moveBy<1>},
      {{"pgup"}, moveBy<-10>},
      {{"pgdown"}, moveBy<10>},
      {{":"}, openPalette, {": commands"}, {":", "all vornctl commands, filled in with project and app"}},
      {{"/"}, openFilter, {"/ filter"}, {"/", "filter"}},
      {{"r"}, reloadScreen, {"r reload"}, {"r", "reload"}},
      {{"y"}, copyName, {"y copy"}, {"y", "copy name, id or address"}},
      {{"H"}, openActivity, {"H activity"}},
      {{"O"}, pickOrg, {"O org"}, {"O", "switch org"}},
      {{"?"}, openHelp, {"? help"}},
      app ? KeyBinding{{"esc", "backspace"}, goBack, {"esc back"}, {"esc", "back"}}
          : KeyBinding{{"h", "left", "esc", "backspace"}, goBack, {}, {"esc", "back"}},
      {{"q", "ctrl+c"}, quit, {"q quit"}, {"q", "quit"}},
      {{"!"}, openEditor, {}, {"!", "type any vornctl command"}},
  };
}

std::vector<KeyBinding> everyModeKeys() { return {{{"ctrl+z"}, suspendView}}; }

// The table has no rows, so ModeTable::press finds no binding and falls through to closeOverlays.
ModeTable overlayKeys() { return {.other = closeOverlays}; }

}  // namespace vorn::tui
