#include "tui/draw/key_help.h"

#include <initializer_list>
#include <utility>

#include "base/text.h"
#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/keys/key_table.h"
#include "tui/state/visible.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {

namespace {

constexpr std::string_view kItemSeparator = " · ";

// The current data view's action keys with their labels; empty without any.
std::string viewHelp(const Model& m) {
  const ViewDef* view = currentView(m);
  if (view == nullptr) return {};
  std::vector<std::string> keys;
  for (const Action& action : view->actions) keys.push_back(action.key + " " + action.label);
  return text::join(keys, kItemSeparator);
}

// The hint items of the bindings that work on the current tab.
std::vector<std::string> hints(const std::vector<KeyBinding>& bindings, const Model& m) {
  std::vector<std::string> items;
  for (const KeyBinding& binding : bindings) {
    if (binding.hint.empty() || !binding.worksOn(m)) continue;
    items.push_back(screenText(binding.hint.of(m)));
  }
  return items;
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

// The overlay's place for the binding of a key: its keys padded to
// keyCells, then what it does padded to textCells (0: the row's last).
struct OverlayCell {
  std::string_view key;
  int keyCells = 0;
  int textCells = 0;
};
using OverlayRow = std::vector<OverlayCell>;

// Read from the projects screen, which has every key that means the same
// everywhere as well as "enter" to open.
const std::vector<OverlayRow> kEverywhere{
    {{"k", 20, 15}, {"enter", 17, 12}, {"esc", 6}},
    {{"tab", 20, 15}, {"/", 17, 12}, {"r", 6}},
    {{":", 20}},
    {{"!", 20}},
    {{"y", 20, 35}, {"O", 3, 14}, {"q", 3}},
};
const std::vector<OverlayRow> kAppKeys{
    {{"c", 2, 10}, {"f", 2, 12}, {"R", 2, 10}, {"s", 2, 8}, {"x", 2, 7}, {"u", 2}},
    {{"D", 2, 10}, {"o", 2, 24}, {"a", 2}},
};

OverlayHelp overlayHelp(const KeyTable& table, std::string_view key) {
  const KeyBinding* binding = table.listing(key);
  return binding != nullptr ? binding->help : OverlayHelp{};
}

std::string overlayLine(const KeyTable& table, const OverlayRow& row) {
  std::string line = "  ";
  for (const OverlayCell& cell : row) {
    OverlayHelp help = overlayHelp(table, cell.key);
    line += padRight(help.keys, cell.keyCells) + padRight(help.text, cell.textCells);
  }
  return line;
}

// "n new project, D delete project"
std::string overlayList(const KeyTable& table, std::initializer_list<std::string_view> keys) {
  std::vector<std::string> items;
  for (std::string_view key : keys) {
    OverlayHelp help = overlayHelp(table, key);
    items.push_back(std::string(help.keys) + " " + std::string(help.text));
  }
  return text::join(items, ", ");
}

}  // namespace

// Under a data view's actions the second line is the one of the lists,
// whose rows the everyday keys select, on the app screen as well.
std::string help(const Model& m) {
  const KeyTable& table = keyTable(m.screen);
  const std::string viewKeys = viewHelp(m);
  const KeyTable& everydayTable = viewKeys.empty() ? table : keyTable(Screen::projects);
  std::vector<std::string> everyday = hints(everydayTable.tabRow, m);
  for (std::string& item : hints(everydayTable.everyday, m)) everyday.push_back(std::move(item));
  std::string own = viewKeys.empty() ? text::join(hints(table.own, m), kItemSeparator) : screenText(viewKeys);
  return own + "\n" + text::join(everyday, kItemSeparator);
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
  const KeyTable& projects = keyTable(Screen::projects);
  Lines lines{"Everywhere"};
  for (const OverlayRow& row : kEverywhere) lines.push_back(overlayLine(projects, row));
  const Lines screens{
      "",
      "Org (projects screen)",
      "  Projects, All apps, Ledger (t top up), Payments, Members, Invites, Teams,",
      "  Tokens, Approvals, Audit, Channels; " + overlayList(projects, {"n", "D"}),
      "",
      "Project",
      "  Apps (" + overlayList(keyTable(Screen::apps), {"+", "n"}) + "), Sandboxes, Secrets,",
      "  Volumes, Databases, Jobs, Network",
      "",
      "App",
      "  Logs, Events, Metrics, Revisions (b roll back), Env, Alerts, Staged",
  };
  lines.insert(lines.end(), screens.begin(), screens.end());
  for (const OverlayRow& row : kAppKeys) lines.push_back(overlayLine(keyTable(Screen::app), row));
  lines.insert(lines.end(), {"", "Every change asks first (y/n). The keys of a view are shown at the bottom.", ""});
  return lines;
}

}  // namespace vorn::tui
