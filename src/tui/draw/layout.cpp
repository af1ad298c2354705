#include "tui/draw/layout.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "tui/draw/key_help.h"
#include "tui/draw/status_line.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

constexpr int kLeastRoom = 5;
// Rows of the app screen outside the log window but the key help: header,
// blank, tab row, blank, five summary lines and a blank, the badge line,
// the "newer lines below" line, the blank after the body and the status line.
constexpr int kAppScreenRows = 14;
constexpr int kKeyHelpRows = 2;
// Header, blank, tab row and blank above a list; one blank below it.
constexpr int kRowsAroundList = 5;
// Header, blank, an overlay's title and blank above its list; a blank and
// the hint below it.
constexpr int kRowsAroundOverlayList = 6;

// The cursor, the rows and the window of the list the current tab draws.
struct ListWindow {
  int cursor = 0;
  int count = 0;
  int rows = 0;
};

std::optional<ListWindow> currentList(const Model& m) {
  if (currentView(m) != nullptr) {
    if (m.vw.err || m.vw.header.empty()) return std::nullopt;
    return ListWindow{m.vw.cursor, static_cast<int>(visibleRows(m).size()), tableRoom(m)};
  }
  if (m.screen == Screen::app) return std::nullopt;
  return ListWindow{m.cursor, listLen(m), listRoom(m)};
}

// Takes up to `excess` rows from the blocks that yield so, down to `keep`
// rows each, from the side each block gives them up on.
void giveUp(const std::vector<Block>& blocks, std::vector<Shown>& shown, Yield yield, size_t keep,
            size_t& excess) {
  for (size_t i = 0; i < blocks.size() && excess > 0; ++i) {
    if (blocks[i].yield != yield || shown[i].count <= keep) continue;
    const size_t given = std::min(excess, shown[i].count - keep);
    if (blocks[i].kept == BodyKept::last) shown[i].from += given;
    shown[i].count -= given;
    excess -= given;
  }
}

}  // namespace

int room(const Model& m) {
  return std::max(kLeastRoom, m.height - kAppScreenRows - static_cast<int>(keyHelp(m).size()));
}

int overlayRoom(const Model& m) { return std::max(kLeastRoom, m.height - kAppScreenRows - kKeyHelpRows); }

int bodyRows(const Model& m) {
  if (m.height <= 0) return INT_MAX;
  int rows = m.height - kRowsAroundList - static_cast<int>(keyHelp(m).size());
  if (!statusLine(m).empty()) --rows;
  return rows;
}

int listRoom(const Model& m) {
  int rows = bodyRows(m);
  if (m.screen == Screen::projects && m.tab == 1 && rows != INT_MAX) --rows;  // the All apps header
  return std::max(1, rows);
}

int windowRows(const Model& m, int besideRows) {
  const int rows = bodyRows(m);
  if (rows == INT_MAX) return room(m);
  return std::max(1, std::min(room(m), rows - besideRows));
}

int tableRoom(const Model& m) { return windowRows(m, 1); }

int pickerRoom(const Model& m) {
  if (m.height <= 0) return INT_MAX;
  int rows = m.height - kRowsAroundOverlayList;
  if (!statusLine(m).empty()) --rows;
  return std::max(1, rows);
}

int paletteRoom(const Model& m) { return std::min(overlayRoom(m), pickerRoom(m)); }

int windowStart(int cursor, int count, int rows) {
  if (count <= 0 || rows <= 0) return 0;
  cursor = std::clamp(cursor, 0, count - 1);
  return cursor < rows ? 0 : cursor - rows + 1;
}

int windowTop(const Model& m) {
  const std::optional<ListWindow> list = currentList(m);
  if (!list || list->count <= 0) return 0;
  const int cursor = std::clamp(list->cursor, 0, list->count - 1);
  int top = m.listTop;
  if (cursor < top) {
    top = cursor;
  } else if (cursor >= top + list->rows) {
    top = cursor - list->rows + 1;
  }
  return std::clamp(top, 0, std::max(0, list->count - list->rows));
}

Block gap() { return Block{.lines = {""}, .yield = Yield::blank}; }

std::vector<Shown> fitBlocks(const std::vector<Block>& blocks, int height) {
  std::vector<Shown> shown;
  size_t total = 0;
  for (const Block& block : blocks) {
    shown.push_back(Shown{0, block.lines.size()});
    total += block.lines.size();
  }
  if (height <= 0 || total <= static_cast<size_t>(height)) return shown;
  size_t excess = total - static_cast<size_t>(height);
  giveUp(blocks, shown, Yield::body, 1, excess);
  for (Yield yield : {Yield::blank, Yield::heading, Yield::moreHelp, Yield::body}) giveUp(blocks, shown, yield, 0, excess);
  for (size_t i = blocks.size(); i-- > 0 && excess > 0;) {
    const size_t given = std::min(excess, shown[i].count);
    shown[i].count -= given;
    excess -= given;
  }
  return shown;
}

Lines joinShown(std::vector<Block> blocks, const std::vector<Shown>& shown) {
  Lines frame;
  for (size_t i = 0; i < blocks.size(); ++i) {
    auto first = blocks[i].lines.begin() + static_cast<std::ptrdiff_t>(shown[i].from);
    frame.insert(frame.end(), std::make_move_iterator(first),
                 std::make_move_iterator(first + static_cast<std::ptrdiff_t>(shown[i].count)));
  }
  return frame;
}

Lines joinAll(std::vector<Block> blocks) {
  std::vector<Shown> all = fitBlocks(blocks, 0);
  return joinShown(std::move(blocks), all);
}

}  // namespace vorn::tui
