#include "tui/views/org_picker_view.h"

#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {

std::vector<std::string> viewOrgs(const Model& m) {
  std::vector<std::string> lines{styled(Style::title, "Switch org"), ""};
  if (m.orgs.list.empty()) {
    lines.push_back(styled(Style::dim, "You belong to no org."));
    return lines;
  }
  for (size_t i = 0; i < m.orgs.list.size(); ++i) {
    const client::MyOrg& org = m.orgs.list[i];
    std::string row = padRight(screenText(org.name), 24) + " " + padRight(screenText(org.role), 8);
    std::string mark = org.current ? styled(Style::ok, "  in use") : "";
    bool atCursor = static_cast<int>(i) == m.orgs.cursor;
    lines.push_back((atCursor ? styled(Style::selected, "› " + row) : "  " + row) + mark);
  }
  return lines;
}

}  // namespace vorn::tui
