#include "tui/draw/key_help.h"

#include <utility>

#include "base/text.h"
#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/state/visible.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {

namespace {

constexpr std::string_view kCommonKeys =
    "tab view · ↑/↓ select · : commands · / filter · r reload · y copy · H activity · O org · ? help · q quit";
constexpr std::string_view kAppCommonKeys =
    "←/→ view · ↑/↓ scroll · : commands · / filter · r reload · y copy · H activity · O org · ? help · esc back · q "
    "quit";

constexpr std::string_view kItemSeparator = " · ";

// The current data view's action keys with their labels; empty without any.
std::string viewHelp(const Model& m) {
  const ViewDef* view = currentView(m);
  if (view == nullptr) return {};
  std::vector<std::string> keys;
  for (const Action& action : view->actions) keys.push_back(action.key + " " + action.label);
  return text::join(keys, " · ");
}

std::string appKeys(const Model& m) {
  return std::string("c console · ") + (m.log.follow ? "f stop live" : "f live") +
         " · S search · p replica · m range (" + screenText(m.metricRange) +
         ") · R restart · s start · x stop · u scale · D delete · o open · a auto (" + (m.autoRefresh ? "on" : "off") +
         ")";
}

// Broken between items, so a key stays with what it does, and inside an
// item only when the item alone is wider than the screen.
std::vector<std::string> wrapItems(const std::string& line, int width) {
  const int separatorCells = cellWidth(kItemSeparator);
  std::vector<std::string> lines;
  std::string current;
  int currentCells = 0;
  for (const std::string& item : text::split(line, kItemSeparator)) {
    int itemCells = cellWidth(item);
    if (!current.empty() && currentCells + separatorCells + itemCells <= width) {
      current += kItemSeparator;
      current += item;
      currentCells += separatorCells + itemCells;
      continue;
    }
    if (!current.empty()) lines.push_back(std::exchange(current, {}));
    if (itemCells <= width) {
      current = item;
      currentCells = itemCells;
      continue;
    }
    std::vector<std::string> parts = wrapWords(item, width);
    current = parts.back();
    currentCells = cellWidth(current);
    parts.pop_back();
    lines.insert(lines.end(), parts.begin(), parts.end());
  }
  lines.push_back(current);
  return lines;
}

}  // namespace

std::string help(const Model& m) {
  std::string viewKeys = viewHelp(m);
  if (!viewKeys.empty()) return screenText(viewKeys) + "\n" + std::string(kCommonKeys);
  if (m.screen == Screen::app) return appKeys(m) + "\n" + std::string(kAppCommonKeys);
  if (m.screen == Screen::apps && m.tab == 0)
    return "enter open · + deploy here · n new sandbox\n" + std::string(kCommonKeys);
  if (m.screen == Screen::projects && m.tab == 0)
    return "enter open · n new project · D delete\n" + std::string(kCommonKeys);
  return "enter open\n" + std::string(kCommonKeys);
}

// Dimmed and padded to the width; before the first window size not wrapped.
Lines keyHelp(const Model& m) {
  Lines lines;
  for (const std::string& line : text::split(help(m), "\n")) {
    if (m.width <= 0) {
      lines.push_back(styled(Style::dim, line));
      continue;
    }
    for (const std::string& part : wrapItems(line, m.width))
      lines.push_back(styled(Style::dim, padRight(part, m.width)));
  }
  return lines;
}

Lines helpOverlay() {
  return {
      "Everywhere",
      "  ↑/↓ or j/k, mouse   move           enter or click   open        esc   back",
      "  tab, 1-9            switch view    /                filter      r     reload",
      "  :                   all vornctl commands, filled in with project and app",
      "  !                   type any vornctl command",
      "  y                   copy name, id or address           O  switch org    q  quit",
      "",
      "Org (projects screen)",
      "  Projects, All apps, Ledger (t top up), Payments, Members, Invites, Teams,",
      "  Tokens, Approvals, Audit, Channels; n new project, D delete project",
      "",
      "Project",
      "  Apps (+ deploy from this folder, n new sandbox), Sandboxes, Secrets,",
      "  Volumes, Databases, Jobs, Network",
      "",
      "App",
      "  Logs, Events, Metrics, Revisions (b roll back), Env, Alerts, Staged",
      "  c console   f live logs   R restart   s start   x stop   u scale",
      "  D delete    o open in browser         a auto refresh on/off",
      "",
      "Every change asks first (y/n). The keys of a view are shown at the bottom.",
      "",
  };
}

}  // namespace vorn::tui
