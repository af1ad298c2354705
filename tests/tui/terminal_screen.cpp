/*
 * Emulates a terminal with libvterm so that tests can see what written bytes show. Bytes go in
 * through write, and rows and look read the resulting cells back as text or as attributes and
 * colours. The free functions at the end join this with the session's enter sequence and a new
 * ScreenWriter to show a whole frame.
 */
#include "tui/terminal_screen.h"

#include <vterm.h>

#include "tui/terminal/screen_writer.h"
#include "tui/terminal/session_guard.h"

namespace vorn::testing {

namespace {

void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For example › is U+203A: 0xE0 | 2, 0x80 | 0 and 0x80 | 0x3A give E2 80 BA.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// libvterm takes the rows before the columns. The screen is obtained from the terminal, so vt_ has
// to be initialised before screen_.
TerminalScreen::TerminalScreen(int width, int height)
    : width_(width), height_(height), vt_(vterm_new(height, width)), screen_(vterm_obtain_screen(vt_)) {
  // Without this the bytes of a character such as › would be read one by one.
  vterm_set_utf8(vt_, 1);
  vterm_screen_reset(screen_, 1);
}

// The screen belongs to the terminal and goes with it.
TerminalScreen::~TerminalScreen() { vterm_free(vt_); }

void TerminalScreen::write(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

std::vector<std::string> TerminalScreen::rows() const {
  std::vector<std::string> rows;
  for (int row = 0; row < height_; ++row) {
    std::string text;
    for (int column = 0; column < width_;) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      // An empty cell still takes its column, so the text after it keeps its place.
      if (cell.chars[0] == 0) text += ' ';
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) appendUtf8(text, cell.chars[i]);
      // A wide character covers two cells, and the second has no text of its own. The step is at
      // least 1, so the loop ends.
      column += cell.width > 0 ? cell.width : 1;
    }
    // In a blank row nothing is found, and npos + 1 wraps to 0, which erases the whole text.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(std::move(text));
  }
  return rows;
}

CellLook TerminalScreen::look(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  // The colour is taken by value because the conversion rewrites it in place as RGB.
  auto colour = [&](VTermColor c, bool isDefault) -> int64_t {
    if (isDefault) return -1;
    vterm_screen_convert_color_to_rgb(screen_, &c);
    return (int64_t{c.rgb.red} << 16) | (int64_t{c.rgb.green} << 8) | c.rgb.blue;
  };
  return CellLook{.bold = cell.attrs.bold != 0,
                  .reverse = cell.attrs.reverse != 0,
                  .fg = colour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)),
                  .bg = colour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg))};
}

std::string frameBytes(const tui::Frame& frame, int width, int height) {
  return tui::SessionGuard::enterSequence + tui::ScreenWriter().update(frame, {width, height});
}

std::vector<std::string> shownRows(const tui::Frame& frame, int width, int height) {
  TerminalScreen screen(width, height);
  screen.write(frameBytes(frame, width, height));
  return screen.rows();
}

}  // namespace vorn::testing
