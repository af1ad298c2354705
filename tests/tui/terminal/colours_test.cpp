/*
 * Checks how colour sequences are cut down to what a terminal can show. One test sends a styled
 * line through a ScreenWriter into an emulated terminal and reads back the look of single cells;
 * the other compares the bytes that reduceColours returns for given sequences and depths.
 */
#include "tui/terminal/colours.h"

#include <gtest/gtest.h>

#include "tui/draw/style.h"
#include "tui/terminal/screen_writer.h"
#include "tui/terminal_screen.h"

namespace vorn::tui {
namespace {

// Without colour the selected row is still marked, in reverse video, and
// keeps its bold; the rest of the line has the terminal's own colours.
TEST(Colours, WithoutColourTheSelectedRowShowsInReverse) {
  testing::TerminalScreen screen(20, 1);
  // The title takes cells 0 to 6 and the blank cell 7, so the selected text begins at column 8,
  // where the look is read below.
  const std::string line = styled(Style::title, "vornctl") + " " + styled(Style::selected, "› web");
  screen.write(ScreenWriter(ColourDepth::none).update({line}, {20, 1}));
  EXPECT_EQ(screen.rows()[0], "vornctl › web");
  testing::CellLook title = screen.look(0, 0);
  EXPECT_TRUE(title.bold);
  EXPECT_FALSE(title.reverse);
  EXPECT_EQ(title.fg, -1);
  testing::CellLook selected = screen.look(0, 8);
  EXPECT_TRUE(selected.bold);
  EXPECT_TRUE(selected.reverse);
  EXPECT_EQ(selected.fg, -1);
  EXPECT_EQ(selected.bg, -1);
}

// In the 256-colour palette grey 128 becomes 244, since the grey ramp runs from 232 in steps of 10
// from 8: 8 + 10 * 12 = 128.
TEST(Colours, EachColourBecomesTheNearestTheTerminalHas) {
  struct Case {
    std::string sequence;
    ColourDepth depth;
    std::string sent;
  } cases[] = {
      {"\x1b[38;2;255;0;0m", ColourDepth::palette256, "\x1b[38;5;196m"},
      {"\x1b[48;2;128;128;128m", ColourDepth::palette256, "\x1b[48;5;244m"},
      {"\x1b[38;2;0;0;0m", ColourDepth::palette256, "\x1b[38;5;16m"},
      {"\x1b[38;2;34;197;94m", ColourDepth::basic16, "\x1b[32m"},
      {"\x1b[38;2;239;68;68m", ColourDepth::basic16, "\x1b[91m"},
      {"\x1b[48;2;234;179;8m", ColourDepth::basic16, "\x1b[43m"},
      // Figures far beyond 255 are still nearest to the brightest.
      {"\x1b[38;2;2147483647;0;0m", ColourDepth::basic16, "\x1b[91m"},
      {"\x1b[48;2;2147483647;2147483647;2147483647m", ColourDepth::palette256, "\x1b[48;5;231m"},
      {"\x1b[38;5;99m", ColourDepth::basic16, "\x1b[38;5;99m"},
      {"\x1b[38;5;99;1m", ColourDepth::none, "\x1b[1m"},
      {"\x1b[38;2;1;2;3m", ColourDepth::none, ""},
      {"\x1b[0m", ColourDepth::none, "\x1b[0m"},
      {"\x1b[m", ColourDepth::none, "\x1b[m"},
      {"\x1b[2J", ColourDepth::none, "\x1b[2J"},
  };
  for (const Case& c : cases) {
    // The trace leaves out the escape byte, so a failure message does not set colours on the
    // console.
    SCOPED_TRACE(c.sequence.substr(1));
    EXPECT_EQ(reduceColours("a" + c.sequence + "b", c.depth), "a" + c.sent + "b");
  }
}

}  // namespace
}  // namespace vorn::tui
