#include "tui/draw/layout.h"

#include <algorithm>
#include <climits>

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
// Header, blank, the palette's title and blank above its list; a blank and
// the hint below it.
constexpr int kRowsAroundPalette = 6;

bool onList(const Model& m) { return currentView(m) == nullptr && m.screen != Screen::app; }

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

int paletteRoom(const Model& m) {
  if (m.height <= 0) return overlayRoom(m);
  int rows = m.height - kRowsAroundPalette;
  if (!statusLine(m).empty()) --rows;
  return std::max(1, std::min(overlayRoom(m), rows));
}

int windowStart(int cursor, int count, int rows) {
  if (count <= 0 || rows <= 0) return 0;
  cursor = std::clamp(cursor, 0, count - 1);
  return cursor < rows ? 0 : cursor - rows + 1;
}

int listOffset(const Model& m) {
  if (!onList(m)) return 0;
  return windowStart(m.cursor, listLen(m), listRoom(m));
}

Lines stack(Lines top, Lines body, Lines bottom, int height, BodyKept kept) {
  if (height > 0) {
    int bodyRows = std::max(1, height - static_cast<int>(top.size() + bottom.size()));
    if (static_cast<int>(body.size()) > bodyRows) {
      const size_t given = body.size() - static_cast<size_t>(bodyRows);
      if (kept == BodyKept::last) {
        body.erase(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(given));
      } else {
        body.resize(static_cast<size_t>(bodyRows));
      }
    }
  }
  Lines frame = std::move(top);
  frame.insert(frame.end(), std::make_move_iterator(body.begin()), std::make_move_iterator(body.end()));
  frame.insert(frame.end(), std::make_move_iterator(bottom.begin()), std::make_move_iterator(bottom.end()));
  if (height > 0 && static_cast<int>(frame.size()) > height) frame.resize(static_cast<size_t>(height));
  return frame;
}

}  // namespace vorn::tui
