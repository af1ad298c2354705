/*
 * Cuts the org list to a window placed by the clamped cursor and pads name and role into columns.
 * The body keeps its last lines when space runs short, as the highlighted row may be among them.
 */
#include "tui/views/org_picker_view.h"

#include <algorithm>

#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {

namespace {

Lines orgRows(const Model& m) {
  if (m.orgs.list.empty()) return {styled(Style::dim, "You belong to no org.")};
  const int count = static_cast<int>(m.orgs.list.size());
  // The clamp needs a count of at least 1, which the return for an empty list ensures.
  const int cursor = std::clamp(m.orgs.cursor, 0, count - 1);
  const int rows = pickerRoom(m);
  const int start = windowStart(cursor, count, rows);
  const int end = std::min(count, start + rows);
  Lines lines;
  for (int i = start; i < end; ++i) {
    const client::MyOrg& org = m.orgs.list[static_cast<size_t>(i)];
    std::string row = padRight(screenText(org.name), 24) + " " + padRight(screenText(org.role), 8);
    std::string mark = org.current ? styled(Style::ok, "  in use") : "";
    // The mark is added after the highlight, so it keeps its own style on the selected row.
    lines.push_back((i == cursor ? styled(Style::selected, "› " + row) : "  " + row) + mark);
  }
  return lines;
}

}  // namespace

std::vector<Block> viewOrgs(const Model& m) {
  return {Block{.lines = {styled(Style::title, "Switch org")}, .yield = Yield::heading}, gap(),
          Block{.lines = orgRows(m), .yield = Yield::body, .kept = BodyKept::last}};
}

}  // namespace vorn::tui
