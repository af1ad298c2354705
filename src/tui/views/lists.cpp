/*
 * Formats projects, all apps or one project's apps as rows of text, then cuts them to the screen
 * with windowed. Each view formats its whole visible list first, because the window and m.cursor
 * are positions in that list. While m.loading is set, an empty list is not reported as empty.
 */
#include "tui/views/lists.h"

#include <fmt/format.h>

#include <algorithm>

#include "tui/draw/layout.h"
#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/draw/value_text.h"
#include "tui/state/visible.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {

namespace {

std::string kindText(const client::Deployment& app) { return app.kind.empty() ? "app" : screenText(app.kind); }

// The rows of a list in its window, the selected one marked and highlighted.
// The selection's colours take the whole row: a status or host name keeps
// none of its own there, which would stand on the selection's background.
Lines windowed(const Model& m, const std::vector<std::string>& texts) {
  Lines lines;
  int count = static_cast<int>(texts.size());
  int rows = listRoom(m);
  int start = windowTop(m);
  // The end never passes the list: 12 rows with start 5 and room for 10 give min(10, 7), so end is
  // 12.
  int end = start + std::min(rows, count - start);
  for (int i = start; i < end; ++i) {
    // The mark and the two blanks are equally wide, so text does not shift when the selection
    // moves.
    lines.push_back(i == m.cursor ? styled(Style::selected, "› " + plainText(texts[i])) : "  " + texts[i]);
  }
  return lines;
}

}  // namespace

Lines viewProjects(const Model& m) {
  std::vector<std::string> rows;
  for (const client::Project& p : visibleProjects(m)) rows.push_back(screenText(p.name));
  if (rows.empty()) return m.loading ? Lines{} : Lines{styled(Style::dim, "No projects.")};
  return windowed(m, rows);
}

Lines viewAll(const Model& m) {
  // The widths match the padRight calls below, and the two leading blanks match what windowed puts
  // before a row.
  Lines lines{styled(Style::dim,
                     fmt::format("  {:<20} {:<24} {:<8} {:<10} {}", "PROJECT", "APP", "KIND", "STATUS", "ADDRESS"))};
  std::vector<std::string> rows;
  for (const AllRow& row : visibleAll(m)) {
    rows.push_back(padRight(screenText(row.project.name), 20) + " " + padRight(screenText(row.app.appName), 24) + " " +
                   padRight(kindText(row.app), 8) + " " + padRight(statusText(row.app.status), 10) + " " +
                   screenText(row.app.hostname));
  }
  // There is no return here: the heading stays, and windowed adds nothing for an empty list.
  if (rows.empty() && !m.loading) lines.push_back(styled(Style::dim, "  No apps."));
  Lines shown = windowed(m, rows);
  lines.insert(lines.end(), shown.begin(), shown.end());
  return lines;
}

Lines viewApps(const Model& m) {
  std::vector<std::string> rows;
  for (const client::Deployment& app : visibleApps(m)) {
    std::string row = padRight(screenText(app.appName), 24) + " " + padRight(kindText(app), 8) + " " +
                      padRight(statusText(app.status), 10) + fmt::format(" {} CPU {:5} MB", app.cpu, app.memoryMB);
    // The host name comes last, as its varying width would shift any column after it.
    if (!app.hostname.empty()) row += styled(Style::dim, "  " + screenText(app.hostname));
    rows.push_back(std::move(row));
  }
  if (rows.empty()) return m.loading ? Lines{} : Lines{styled(Style::dim, "No apps in this project.")};
  return windowed(m, rows);
}

}  // namespace vorn::tui
