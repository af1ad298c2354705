#include "tui/keys/dispatch.h"

#include <algorithm>

#include "base/text.h"
#include "tui/keys/app_keys.h"
#include "tui/keys/copy.h"
#include "tui/keys/editor.h"
#include "tui/keys/org_picker.h"
#include "tui/keys/palette.h"
#include "tui/keys/search.h"
#include "tui/keys/view_actions.h"
#include "tui/state/follow.h"
#include "tui/state/loads.h"
#include "tui/state/navigation.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

// The last character of a UTF-8 text removed.
void dropLastCharacter(std::string& s) {
  if (s.empty()) return;
  size_t end = s.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.erase(end);
}

Cmd backChain(Model& m) {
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

std::optional<int> moveStep(const std::string& name) {
  if (name == "k" || name == "up") return -1;
  if (name == "j" || name == "down") return 1;
  if (name == "pgup") return -10;
  if (name == "pgdown") return 10;
  return std::nullopt;
}

// The keys that mean the same on every screen; nothing for the others.
std::optional<Cmd> globalKey(Model& m, const std::string& name) {
  if (std::optional<int> step = moveStep(name)) {
    move(m, *step);
    return Cmd{};
  }
  if (name == "h" || name == "left" || name == "esc" || name == "backspace") return backChain(m);
  if (name == "l" || name == "right" || name == "enter") {
    if (currentView(m) != nullptr || m.screen == Screen::app) return Cmd{};
    return open(m);
  }
  if (name == "q" || name == "ctrl+c") {
    stopFollow(m);
    return Cmd{Quit{}};
  }
  if (name == "r") {
    m.loading = true;
    m.notice.clear();
    return reload(m);
  }
  if (name == "y") return copy(m);
  if (name == "!") {
    m.pal = editLine("");
    return Cmd{};
  }
  if (name == "/") {
    m.filtering = true;
    m.filter.clear();
    m.cursor = 0;
    m.scroll = 0;
    m.vw.cursor = 0;
    return Cmd{};
  }
  if (name == ":") {
    m.pal = Palette{.open = true};
    return Cmd{};
  }
  if (name == "?") {
    m.showHelp = true;
    return Cmd{};
  }
  if (name == "H") {
    m.showActivity = true;
    return Cmd{};
  }
  if (name == "O") {
    if (!m.opt.switchOrg) return Cmd{};
    m.loading = true;
    return loadOrgs(m);
  }
  return std::nullopt;
}

// A paste is text for the prompts and the editor, and never a key press:
// nowhere else is it taken, so pasted letters answer no question and run
// no key's command.
Cmd pasteKey(Model& m, const Key& k) {
  const bool overlay = m.confirm != Question::none || m.showHelp || m.showActivity;
  if (overlay || m.orgs.open) return {};
  if (m.log.searching) return searchKey(m, k);
  if (m.pal.open) return paletteKey(m, k);
  if (m.filtering) return filterKey(m, k);
  return {};
}

}  // namespace

Cmd key(Model& m, const Key& k) {
  if (k.paste) return pasteKey(m, k);
  if (m.confirm != Question::none) return confirmKey(m, k);
  if (m.showHelp || m.showActivity) {
    m.showHelp = false;
    m.showActivity = false;
    return {};
  }
  if (m.log.searching) return searchKey(m, k);
  if (m.orgs.open) return orgKey(m, k);
  if (m.pal.open) return paletteKey(m, k);
  if (m.filtering) return filterKey(m, k);
  if (std::optional<Cmd> cmd = tabKey(m, k)) return std::move(*cmd);
  if (std::optional<Cmd> cmd = viewKey(m, k)) return std::move(*cmd);
  const std::string name = k.name();
  if (std::optional<Cmd> cmd = globalKey(m, name)) {
    // Keys that only move or open a mode go on to the screen, which binds none of them.
    if (!cmd->empty()) return std::move(*cmd);
  }
  switch (m.screen) {
    case Screen::projects:
      return projectsKey(m, k);
    case Screen::apps:
      return appsKey(m, k);
    case Screen::app:
      return appKey(m, k);
  }
  return {};
}

std::optional<Cmd> tabKey(Model& m, const Key& k) {
  const int n = static_cast<int>(tabNames(m).size());
  const std::string name = k.name();
  const bool onApp = m.screen == Screen::app;
  int next = -1;
  if (name == "tab" || (onApp && (name == "right" || name == "l"))) {
    next = (m.tab + 1) % n;
  } else if (name == "shift+tab" || (onApp && (name == "left" || name == "h"))) {
    next = (m.tab - 1 + n) % n;
  } else if (name.size() == 1 && name[0] >= '1' && name[0] <= '9' && name[0] - '1' < n) {
    next = name[0] - '1';
  }
  if (next < 0) return std::nullopt;
  return setTab(m, next);
}

Cmd filterKey(Model& m, const Key& k) {
  const std::string name = k.paste ? std::string() : k.name();
  if (name == "esc" || name == "ctrl+c") {
    m.filtering = false;
    m.filter.clear();
  } else if (name == "enter") {
    m.filtering = false;
  } else if (name == "backspace") {
    dropLastCharacter(m.filter);
  } else {
    m.filter += k.text;
  }
  m.cursor = 0;
  m.scroll = 0;
  return {};
}

Cmd projectsKey(Model& m, const Key& k) {
  if (m.tab != 0) return {};
  const std::string name = k.name();
  if (name == "D") {
    std::vector<client::Project> shown = visibleProjects(m);
    if (shown.empty()) return {};
    int index = std::clamp(m.cursor, 0, static_cast<int>(shown.size()) - 1);
    m.confirm = Question::run;
    m.pending = {"projects", "delete", shown[index].name};
  } else if (name == "n") {
    m.pal = editLine("projects create ");
  }
  return {};
}

Cmd appsKey(Model& m, const Key& k) {
  if (m.tab != 0) return {};
  const std::string name = k.name();
  if (name == "+") {
    m.confirm = Question::run;
    m.pending = {"deploy", "--project", m.project.name};
  } else if (name == "n") {
    m.pal = editLine("sandbox create NAME --project " + m.project.name + " ");
  }
  return {};
}

}  // namespace vorn::tui
