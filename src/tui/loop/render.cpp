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

// The blocks of the main screen that the mouse looks for, by their place in
// mainScreen.
constexpr size_t kTabRowBlock = 2;
constexpr size_t kBodyBlock = 4;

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

Block heading(std::string line) { return Block{.lines = {std::move(line)}, .yield = Yield::heading}; }

// The status line, when there is one, and the hint or key help under it,
// whose first line stays with the status line.
std::vector<Block> footer(const Model& m, Lines help) {
  std::vector<Block> blocks{gap()};
  if (std::string status = statusLine(m); !status.empty()) blocks.push_back(Block{.lines = {std::move(status)}});
  Block first;
  Block more{.yield = Yield::moreHelp};
  for (std::string& line : help) (first.lines.empty() ? first : more).lines.push_back(std::move(line));
  blocks.push_back(std::move(first));
  blocks.push_back(std::move(more));
  return blocks;
}

// The hint line under a mode's block, made from its key table.
Lines modeHint(const Model& m, Mode mode) { return {styled(Style::dim, modeTable(m, mode)->hintLine(m))}; }

std::vector<Block> withFooter(std::vector<Block> blocks, std::vector<Block> bottom) {
  blocks.insert(blocks.end(), std::make_move_iterator(bottom.begin()), std::make_move_iterator(bottom.end()));
  return blocks;
}

// The app screen's summary goes before the newest log lines under it, and a
// list's first rows before the selected one.
std::vector<Block> mainScreen(const Model& m) {
  const BodyKept kept = currentView(m) != nullptr ? renderViewKept(m) : BodyKept::last;
  return withFooter({heading(header(m)), gap(), heading(tabRow(m)), gap(),
                     Block{.lines = body(m), .yield = Yield::body, .kept = kept}},
                    footer(m, keyHelp(m)));
}

// The overlays keep the header and take the place of the tab row, the body
// and the key help, in this order of precedence.
std::vector<Block> frameBlocks(const Model& m) {
  const Mode mode = drawnMode(m);
  std::vector<Block> top{heading(header(m)), gap()};
  const Block closes{.lines = {styled(Style::dim, "any key closes")}};
  switch (mode) {
    case Mode::overlay:
      if (m.showActivity) return withFooter(withFooter(std::move(top), viewActivity(m)), {gap(), closes});
      return withFooter(std::move(top), {Block{.lines = helpOverlay(), .yield = Yield::body}, closes});
    case Mode::orgPicker:
      return withFooter(withFooter(std::move(top), viewOrgs(m)), footer(m, modeHint(m, mode)));
    case Mode::palette:
      return withFooter(withFooter(std::move(top), viewPalette(m)), footer(m, modeHint(m, mode)));
    default:
      break;
  }
  return mainScreen(m);
}

}  // namespace

Frame view(const Model& m) {
  std::vector<Block> blocks = frameBlocks(m);
  std::vector<Shown> shown = fitBlocks(blocks, m.height);
  return fit(joinShown(std::move(blocks), shown), m.width);
}

int Placement::bodyLine(int y) const {
  if (y < bodyTop || y >= bodyTop + bodyCount) return -1;
  return bodyFrom + y - bodyTop;
}

Placement placement(const Model& m) {
  const std::vector<Block> blocks = mainScreen(m);
  const std::vector<Shown> shown = fitBlocks(blocks, m.height);
  Placement at;
  int row = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const int count = static_cast<int>(shown[i].count);
    if (i == kTabRowBlock && count > 0) at.tabRow = row;
    if (i == kBodyBlock) at = Placement{at.tabRow, row, static_cast<int>(shown[i].from), count};
    row += count;
  }
  return at;
}

}  // namespace vorn::tui
