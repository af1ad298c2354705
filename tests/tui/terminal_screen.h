#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/loop/render.h"

struct VTerm;
struct VTermScreen;

namespace vorn::testing {

// How one cell looks: its colours as 0xRRGGBB, -1 for the terminal's default.
struct CellLook {
  bool bold = false;
  bool reverse = false;
  int64_t fg = -1;
  int64_t bg = -1;
};

// A terminal emulator of a fixed size in this process: fed the bytes a
// screen writer sends, it is read back cell by cell.
class TerminalScreen {
 public:
  TerminalScreen(int width, int height);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void write(std::string_view bytes);
  // The text of every row, blanks at the end dropped.
  std::vector<std::string> rows() const;
  CellLook look(int row, int column) const;

 private:
  int width_;
  int height_;
  VTerm* vt_;
  VTermScreen* screen_;
};

// The bytes the view sends to show a frame on a fresh console: the
// session's opening sequence, then the screen writer's first frame.
std::string frameBytes(const tui::Frame& frame, int width, int height);

// What a frame shows on a terminal of its size.
std::vector<std::string> shownRows(const tui::Frame& frame, int width, int height);

}  // namespace vorn::testing
