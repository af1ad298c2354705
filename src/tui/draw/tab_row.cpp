/*
 * Draws the tabs and maps a column back to a tab. Both directions build their text with label(),
 * so the widths counted match the ones drawn.
 */
#include "tui/draw/tab_row.h"

#include <string>

#include "tui/draw/style.h"
#include "tui/state/visible.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {

namespace {

// Tabs 1 to 9 carry the digit key that selects them.
constexpr int kNumberedTabs = 9;

std::string label(int index, const std::string& name) {
  return index < kNumberedTabs ? std::to_string(index + 1) + " " + name : name;
}

}  // namespace

std::string tabRow(const Model& m) {
  std::vector<std::string> names = tabNames(m);
  std::string row;
  for (int j = 0; j < static_cast<int>(names.size()); ++j) {
    std::string text = label(j, names[j]);
    row += j == m.tab ? styled(Style::selected, " " + text + " ") : styled(Style::tab, styled(Style::dim, text));
  }
  return row;
}

int tabAt(const Model& m, int x) {
  std::vector<std::string> names = tabNames(m);
  int start = 0;
  for (int j = 0; j < static_cast<int>(names.size()); ++j) {
    // The 2 is the blank on each side of a label, active or not. "1 Logs" covers columns 0 to 7,
    // and "2 Events" after it 8 to 17.
    int width = cellWidth(label(j, names[j])) + 2;
    if (x >= start && x < start + width) return j;
    start += width;
  }
  return -1;
}

}  // namespace vorn::tui
