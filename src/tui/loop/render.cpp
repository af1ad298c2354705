#include "tui/loop/render.h"

#include "tui/draw/fit.h"
#include "tui/draw/header.h"
#include "tui/draw/key_help.h"
#include "tui/draw/layout.h"
#include "tui/draw/status_line.h"
#include "tui/draw/style.h"
#include "tui/draw/tab_row.h"
#include "tui/keys/key_table.h"
#include "tui/state/mode.h"
#include "tui/state/visible.h"
#include "tui/views/activity_view.h"
#include "tui/views/app_view.h"
#include "tui/views/data_view.h"
#include "tui/views/lists.h"
#include "tui/views/org_picker_view.h"
#include "tui/views/palette_view.h"

namespace vorn::tui {

namespace {

Lines body(const Model& m) {
  if (currentView(m) != nullptr) return renderView(m);
  switch (m.screen) {
    case Screen::apps:
      return viewApps(m);
    case Screen::app:
      return viewApp(m);
    case Screen::projects:
      break;
  }
  return m.tab == 1 ? viewAll(m) : viewProjects(m);
}

// A blank row, the status line when there is one, and the hint or key help.
Lines footer(const Model& m, Lines hint) {
  Lines lines{""};
  if (std::string status = statusLine(m); !status.empty()) lines.push_back(std::move(status));
  lines.insert(lines.end(), hint.begin(), hint.end());
  return lines;
}

// The hint line under a mode's block, made from its key table.
Lines modeHint(const Model& m, Mode mode) { return {styled(Style::dim, modeTable(m, mode)->hintLine(m))}; }

// The overlays keep the header and take the place of the tab row, the body
// and the key help, in this order of precedence; the question and the
// prompts show in the status line of whatever is drawn.
Lines render(const Model& m) {
  Lines top{header(m), ""};
  const Mode mode = activeMode(m, {Mode::question, Mode::logSearch, Mode::filter});
  switch (mode) {
    case Mode::overlay:
      if (m.showActivity) {
        return stack(top, viewActivity(m), {"", styled(Style::dim, "any key closes")}, m.height, BodyKept::first);
      }
      return stack(top, helpOverlay(), {styled(Style::dim, "any key closes")}, m.height, BodyKept::first);
    case Mode::orgPicker:
      return stack(top, viewOrgs(m), footer(m, modeHint(m, mode)), m.height, BodyKept::first);
    case Mode::palette:
      return stack(top, viewPalette(m), footer(m, modeHint(m, mode)), m.height, BodyKept::first);
    default:
      break;
  }
  top.push_back(tabRow(m));
  top.emplace_back();
  // The app screen's summary goes before the newest log lines under it,
  // and a list's first rows before the selected one.
  const BodyKept kept = currentView(m) != nullptr ? renderViewKept(m) : BodyKept::last;
  return stack(top, body(m), footer(m, keyHelp(m)), m.height, kept);
}

}  // namespace

Frame view(const Model& m) { return fit(render(m), m.width); }

}  // namespace vorn::tui
